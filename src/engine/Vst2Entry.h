#pragma once
// What the exported entry does for every new instance the host asks for.

#include "platform/sys/ProcessAnchor.h"
#include "platform/vst/VstAbi.h"

// Starts the application object on the first call (the container of the library's own file;
// a failure is logged and leaves every call without instance), asks the host's version (0:
// no instance), makes the instance and hands out its effect record. Null whenever no instance
// is made; no exception leaves it.
platform::vst::AEffect* CreateVst2Effect(platform::vst::HostCallback host);

// The exported entry: an instance of the library's own file, made by the runtime that serves
// its build in the process (platform/sys/ProcessAnchor.h): the runtime of an earlier copy of
// the same build, or this copy's, which then starts as CreateVst2Effect does and serves the
// later copies. anchor is the record every copy in the process shares.
platform::vst::AEffect* CreatePluginEffect(platform::vst::HostCallback host,
                                           platform::ProcessAnchor* anchor);

// This copy's runtime: its build id and its maker of effects.
const platform::SharedRuntime& GetOwnRuntime();

// Forgets a failed start, so that the next call tries again; for tests.
void ResetVst2EntryState();
