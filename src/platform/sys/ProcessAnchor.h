#pragma once
// Several plug-in files made from the plug-in's library may live in one process: each is a
// copy of the library, loaded by its own path, with its own copy of every static of the system.
// Some things can exist only once in a process (the script interpreter above all: the one Ruby
// library starts once), so the copies find one another through one record they all share, the
// process anchor: a GNU unique symbol of the plug-in's exports (PluginExports.cpp), which the
// dynamic loader binds to one definition for every copy, also when each is loaded with
// RTLD_LOCAL.
//
// The first copy of a build that is asked for an effect publishes its runtime there; every later
// copy of the same build (the same build id) hands the effects of its file to that runtime, so
// one copy's code serves every file of the build and every process-wide thing of the system
// exists once. A copy of another build keeps a runtime of its own, and the script interpreter
// belongs to the first runtime that starts it: no other runtime starts one.
//
// Every build reads the anchor, so its layout never changes: plain data behind a version, and
// records that are never freed (the library is never unmapped).

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform
{

struct SharedRuntime;

// Zero when the process starts.
struct ProcessAnchor
{
    // 0 free, 1 held: guards the fields below, for a few loads and stores at a time.
    std::atomic<uint32_t> lock;
    // 0 until a copy set the anchor up, then kAnchorLayout.
    uint32_t layout;
    // The runtime of each build, the latest published first.
    const SharedRuntime* runtimes;
    // The runtime that started the script interpreter; null before.
    const SharedRuntime* interpreterOwner;
    uint64_t reserved[5];
};
static_assert(sizeof(ProcessAnchor) == 64);

inline constexpr uint32_t kAnchorLayout = 1;
inline constexpr size_t kMostBuildIdBytes = 64;

// What a copy offers the later copies of its build.
struct SharedRuntime
{
    uint32_t layout = kAnchorLayout;
    // The linker's build id of the copy's library; a runtime without one is shared by none.
    uint32_t buildIdSize = 0;
    uint8_t buildId[kMostBuildIdBytes] = {};
    const SharedRuntime* next = nullptr;
    // Makes an effect of the plug-in file at libraryPath for the host's callback; null when it
    // makes none.
    void* (*createEffect)(const char* libraryPath, void* hostCallback) = nullptr;
};

// The anchor of the process, set by the exported entry before its first call into the system;
// a program that links the system (a tool, a test) gets one of its own.
void SetProcessAnchor(ProcessAnchor* anchor);
ProcessAnchor& GetProcessAnchor();

// The runtime published for the build of own (own itself when it was published), or null.
const SharedRuntime* FindRuntime(ProcessAnchor& anchor, const SharedRuntime& own);
// The runtime published for the build of own, publishing own (which is never freed) when there
// is none yet.
const SharedRuntime& FindOrPublishRuntime(ProcessAnchor& anchor, SharedRuntime& own);

// The process's script interpreter for the runtime: true when it belongs to the runtime
// already, or to none and now to it; false when another runtime has it.
bool ClaimScriptInterpreter(ProcessAnchor& anchor, const SharedRuntime& runtime);

} // namespace platform
