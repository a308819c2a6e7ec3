#include "platform/sys/ProcessAnchor.h"

#include <cstring>
#include <sched.h>

namespace platform
{
namespace
{

std::atomic<ProcessAnchor*> g_anchor{nullptr};

// Held for a few loads and stores: a copy that finds it taken yields until it is free.
class AnchorLock
{
public:
    explicit AnchorLock(ProcessAnchor& anchor) : m_anchor(anchor)
    {
        uint32_t free = 0;
        while (!m_anchor.lock.compare_exchange_weak(free, 1, std::memory_order_acquire))
        {
            free = 0;
            sched_yield();
        }
    }
    ~AnchorLock() { m_anchor.lock.store(0, std::memory_order_release); }
    AnchorLock(const AnchorLock&) = delete;
    AnchorLock& operator=(const AnchorLock&) = delete;

private:
    ProcessAnchor& m_anchor;
};

bool SameBuild(const SharedRuntime& a, const SharedRuntime& b)
{
    return a.layout == kAnchorLayout && b.layout == kAnchorLayout && a.buildIdSize > 0 &&
           a.buildIdSize == b.buildIdSize && a.buildIdSize <= kMostBuildIdBytes &&
           std::memcmp(a.buildId, b.buildId, a.buildIdSize) == 0;
}

// Sets up an anchor that no copy touched yet; false for one of a layout this build does not
// know, which it then leaves alone. Under the anchor's lock.
bool KnowsLayout(ProcessAnchor& anchor)
{
    if (anchor.layout == 0)
        anchor.layout = kAnchorLayout;
    return anchor.layout == kAnchorLayout;
}

// Under the anchor's lock.
const SharedRuntime* FindLocked(ProcessAnchor& anchor, const SharedRuntime& own)
{
    for (const SharedRuntime* runtime = anchor.runtimes; runtime; runtime = runtime->next)
        if (runtime == &own || SameBuild(*runtime, own))
            return runtime;
    return nullptr;
}

} // namespace

void SetProcessAnchor(ProcessAnchor* anchor)
{
    ProcessAnchor* none = nullptr;
    g_anchor.compare_exchange_strong(none, anchor);
}

ProcessAnchor& GetProcessAnchor()
{
    if (ProcessAnchor* anchor = g_anchor.load())
        return *anchor;
    // A program that links the system is the only copy of it in its process.
    static ProcessAnchor own{};
    SetProcessAnchor(&own);
    return *g_anchor.load();
}

const SharedRuntime* FindRuntime(ProcessAnchor& anchor, const SharedRuntime& own)
{
    AnchorLock lock(anchor);
    return KnowsLayout(anchor) ? FindLocked(anchor, own) : nullptr;
}

const SharedRuntime& FindOrPublishRuntime(ProcessAnchor& anchor, SharedRuntime& own)
{
    AnchorLock lock(anchor);
    if (!KnowsLayout(anchor))
        return own;
    if (const SharedRuntime* found = FindLocked(anchor, own))
        return *found;
    own.next = anchor.runtimes;
    anchor.runtimes = &own;
    return own;
}

bool ClaimScriptInterpreter(ProcessAnchor& anchor, const SharedRuntime& runtime)
{
    AnchorLock lock(anchor);
    if (!KnowsLayout(anchor))
        return false;
    if (!anchor.interpreterOwner)
        anchor.interpreterOwner = &runtime;
    return anchor.interpreterOwner == &runtime;
}

} // namespace platform
