#include "platform/sys/LockOrder.h"

#include "platform/sys/AddressWait.h"
#include "platform/sys/LockWaiters.h"

#include <algorithm>

#if VELMORANT_LOCK_ORDER_CHECK
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#if VELMORANT_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif
#endif

namespace
{

// The threads waiting in lock() of the mutexes of one rank, and the holders that wait for them
// to take it (LetWaitingIn) asleep on the count.
struct RankWaiters
{
    // Every waiter counts here, the live blocks among them in live too.
    std::atomic<int32_t> waiting{0};
    std::atomic<int32_t> live{0};
    std::atomic<int32_t> sleeping{0};
};

RankWaiters& WaitersAt(lockorder::Rank rank)
{
    constexpr int32_t kRanks = lockorder::kLeafRank + 1;
    static RankWaiters waiters[kRanks];
    return waiters[rank >= 0 && rank < kRanks ? rank : 0];
}

// The thread no longer waits (it took the mutex, or gave up). Sequentially consistent with the
// sleeper's count and look: either it sees the new count before it sleeps, or this thread sees
// it asleep and wakes it.
void StopWaiting(RankWaiters& waiters, bool live)
{
    if (live)
        waiters.live.fetch_sub(1);
    waiters.waiting.fetch_sub(1);
    if (waiters.sleeping.load() > 0)
        platform::WakeAllWaiting(waiters.waiting);
}

} // namespace

void RankedMutex::lock()
{
#if VELMORANT_LOCK_ORDER_CHECK
    lockorder::CheckTake(this, m_rank, m_name);
#endif
    if (!m_mutex.try_lock())
    {
        RankWaiters& waiters = WaitersAt(m_rank);
        waiters.waiting.fetch_add(1);
        m_mutex.lock();
        StopWaiting(waiters, false);
    }
    Taken();
}

namespace lockorder
{

int32_t CountWaiting(Rank rank)
{
    return WaitersAt(rank).waiting.load(std::memory_order_relaxed);
}

int32_t CountLiveWaiting(Rank rank)
{
    return WaitersAt(rank).live.load();
}

int32_t CountBlockingWaiters(Rank rank)
{
    const RankWaiters& waiters = WaitersAt(rank);
    return waiters.waiting.load() - waiters.live.load();
}

namespace
{

// The waiters that the caller lets in: every one, or those that are not live blocks.
int32_t Awaited(const RankWaiters& waiters, bool liveToo)
{
    return waiters.waiting.load() - (liveToo ? 0 : waiters.live.load());
}

bool LetIn(Rank rank, std::chrono::steady_clock::time_point deadline, bool liveToo)
{
    RankWaiters& waiters = WaitersAt(rank);
    while (Awaited(waiters, liveToo) > 0)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Asleep until a waiter that takes the mutex wakes it, at most to the deadline. A
        // waiter that arrives meanwhile wakes no one: its count is seen at the next look.
        waiters.sleeping.fetch_add(1);
        const int32_t waiting = waiters.waiting.load();
        if (Awaited(waiters, liveToo) > 0)
            platform::WaitWhileEqual(waiters.waiting, waiting, deadline);
        waiters.sleeping.fetch_sub(1);
    }
    return true;
}

} // namespace

bool LetWaitingIn(Rank rank, std::chrono::steady_clock::time_point deadline)
{
    return LetIn(rank, deadline, true);
}

bool LetBlockingWaitersIn(Rank rank, std::chrono::steady_clock::time_point deadline)
{
    return LetIn(rank, deadline, false);
}

} // namespace lockorder

bool RankedMutex::try_lock()
{
    if (!m_mutex.try_lock())
        return false;
    Taken();
    return true;
}

bool RankedMutex::try_lock_for(std::chrono::microseconds wait)
{
    if (wait.count() <= 0)
        return try_lock();
#if VELMORANT_LOCK_ORDER_CHECK
    // A bounded wait is still a wait.
    lockorder::CheckTake(this, m_rank, m_name);
#endif
#if defined(VELMORANT_THREAD_SANITIZER)
    // g++ 12's ThreadSanitizer does not see a timed lock and reports its unlock as that of an
    // unlocked mutex: it polls with plain tries for the same time instead.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool locked = false;
    while (!(locked = m_mutex.try_lock()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::min(std::chrono::microseconds(200), wait));
    if (!locked)
        return false;
#else
    if (!m_mutex.try_lock_for(wait))
        return false;
#endif
    Taken();
    return true;
}

bool RankedMutex::try_lock_until(std::chrono::steady_clock::time_point deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= left.zero())
        return try_lock();
    return try_lock_for(std::chrono::ceil<std::chrono::microseconds>(left));
}

bool RankedMutex::TryLockUntil(std::chrono::steady_clock::time_point deadline, lockorder::Wait wait)
{
    if (m_mutex.try_lock())
    {
        Taken();
        return true;
    }
    // A live block's wait is counted before it starts, so that a thread that takes the mutex
    // again and again lets the block take it first.
    RankWaiters& waiters = WaitersAt(m_rank);
    const bool live = wait == lockorder::Wait::kLiveBlock;
    if (live)
    {
        waiters.live.fetch_add(1);
        waiters.waiting.fetch_add(1);
    }
    bool taken = true;
    if (deadline == std::chrono::steady_clock::time_point::max())
    {
#if VELMORANT_LOCK_ORDER_CHECK
        lockorder::CheckTake(this, m_rank, m_name);
#endif
        m_mutex.lock();
        Taken();
    }
    else
        taken = try_lock_until(deadline);
    if (live)
        StopWaiting(waiters, true);
    return taken;
}

void RankedMutex::Taken()
{
    if (m_depth++ == 0)
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
#if VELMORANT_LOCK_ORDER_CHECK
    lockorder::NoteTaken(this, m_rank, m_name);
#endif
}

void RankedMutex::unlock()
{
#if VELMORANT_LOCK_ORDER_CHECK
    lockorder::NoteReleased(this);
#endif
    if (--m_depth == 0)
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
    m_mutex.unlock();
}

#if VELMORANT_LOCK_ORDER_CHECK
namespace lockorder
{
namespace
{

// Bounds of what a thread keeps: a thread holding more mutexes than this stops recording the
// extra ones (their releases are counted off the same way).
constexpr int32_t kMostHeld = 32;
constexpr int32_t kMostFrames = 24;
// The frames of the check itself at the top of a stack it takes: the sanitizer's own one around
// the C library's backtrace, and the function that asks.
#if VELMORANT_ADDRESS_SANITIZER
constexpr int32_t kOwnFrames = 2;
#else
constexpr int32_t kOwnFrames = 1;
#endif

struct Held
{
    const void* mutex;
    int32_t rank;
    const char* name;
    int32_t depth;
    void* frames[kMostFrames];
    int32_t frameCount;
};

// The calling thread's held mutexes, in the order it took them.
struct HeldList
{
    Held entries[kMostHeld];
    int32_t count;
    int32_t unrecorded;
};

thread_local HeldList t_held;

Held* Find(const void* mutex)
{
    for (int32_t i = 0; i < t_held.count; ++i)
        if (t_held.entries[i].mutex == mutex)
            return &t_held.entries[i];
    return nullptr;
}

// Frames as file and line where the sanitizer can tell them, as module and offset otherwise.
void PrintFrames(void* const* frames, int32_t count)
{
#if VELMORANT_ADDRESS_SANITIZER
    for (int32_t i = 0; i < count; ++i)
    {
        char line[512];
        // A return address: the call is the instruction before it.
        __sanitizer_symbolize_pc(static_cast<char*>(frames[i]) - 1, "%L %F", line, sizeof line);
        std::fprintf(stderr, "    #%d %s\n", int(i), line);
    }
#else
    std::fflush(stderr);
    backtrace_symbols_fd(frames, count, 2);
#endif
}

} // namespace

void CheckTake(const void* mutex, int32_t rank, const char* name)
{
    if (Find(mutex) != nullptr)
        return;
    const Held* wrong = nullptr;
    for (int32_t i = 0; i < t_held.count; ++i)
        if (t_held.entries[i].rank >= rank &&
            (wrong == nullptr || t_held.entries[i].rank > wrong->rank))
            wrong = &t_held.entries[i];
    if (wrong == nullptr)
        return;
    std::fprintf(stderr,
                 "Lock order broken: the %s (rank %d) is taken while this thread holds the %s "
                 "(rank %d), which comes after it.\n  Where the %s was taken:\n",
                 name, int(rank), wrong->name, int(wrong->rank), wrong->name);
    PrintFrames(wrong->frames + kOwnFrames,
                wrong->frameCount > kOwnFrames ? wrong->frameCount - kOwnFrames : 0);
    std::fprintf(stderr, "  Where the %s is taken:\n", name);
    void* frames[kMostFrames];
    const int32_t count = backtrace(frames, kMostFrames);
    PrintFrames(frames + kOwnFrames, count > kOwnFrames ? count - kOwnFrames : 0);
    std::fflush(stderr);
    std::abort();
}

void NoteTaken(const void* mutex, int32_t rank, const char* name)
{
    if (Held* held = Find(mutex))
    {
        ++held->depth;
        return;
    }
    if (t_held.count == kMostHeld)
    {
        ++t_held.unrecorded;
        return;
    }
    Held& held = t_held.entries[t_held.count++];
    held.mutex = mutex;
    held.rank = rank;
    held.name = name;
    held.depth = 1;
    held.frameCount = backtrace(held.frames, kMostFrames);
}

void NoteReleased(const void* mutex)
{
    Held* held = Find(mutex);
    if (held == nullptr)
    {
        if (t_held.unrecorded > 0)
            --t_held.unrecorded;
        return;
    }
    if (--held->depth > 0)
        return;
    Held* end = t_held.entries + t_held.count;
    for (Held* next = held + 1; next < end; ++next)
        *(next - 1) = *next;
    --t_held.count;
}

} // namespace lockorder
#endif
