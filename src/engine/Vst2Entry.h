#pragma once
// What the exported entry does for every new instance the host asks for.

#include "platform/vst/VstAbi.h"

// Starts the application object on the first call (the container of the library's own file;
// a failure is logged and leaves every call without instance), asks the host's version (0:
// no instance), makes the instance and hands out its effect record. Null whenever no instance
// is made; no exception leaves it.
platform::vst::AEffect* CreateVst2Effect(platform::vst::HostCallback host);

// Forgets a failed start, so that the next call tries again; for tests.
void ResetVst2EntryState();
