#include "engine/AudioEngineLock.h"

#include "platform/AudioThread.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/LockWaiters.h"

#include <atomic>
#include <ctime>

namespace
{

// Relaxed: counters for reports, which publish no other data.
struct HoldCounters
{
    struct Kind
    {
        std::atomic<int64_t> longest{0};
        std::atomic<int64_t> mostCpu{0};
        std::atomic<uint64_t> holds{0};
    };
    Kind render;
    Kind other;
    Kind guiPass;
};

HoldCounters& Counters()
{
    static HoldCounters& counters = *new HoldCounters;
    return counters;
}

// Relaxed: a switch for measurements, which publishes no data.
std::atomic<bool> g_measureRenderHolds{false};

// The passes of GUI-lock holders open on this thread.
thread_local int32_t t_guiPasses = 0;

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The calling thread's CPU time.
int64_t ThreadCpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void RaiseTo(std::atomic<int64_t>& longest, int64_t value)
{
    int64_t seen = longest.load(std::memory_order_relaxed);
    while (value > seen && !longest.compare_exchange_weak(seen, value, std::memory_order_relaxed))
    {
    }
}

} // namespace

void AudioEngineMutex::lock()
{
    m_mutex.lock();
    Taken();
}

bool AudioEngineMutex::try_lock()
{
    if (!m_mutex.try_lock())
        return false;
    Taken();
    return true;
}

bool AudioEngineMutex::try_lock_for(std::chrono::microseconds wait)
{
    if (!m_mutex.try_lock_for(wait))
        return false;
    Taken();
    return true;
}

bool AudioEngineMutex::try_lock_until(std::chrono::steady_clock::time_point deadline)
{
    if (!m_mutex.try_lock_until(deadline))
        return false;
    Taken();
    return true;
}

bool AudioEngineMutex::TryLockUntil(std::chrono::steady_clock::time_point deadline,
                                    lockorder::Wait wait)
{
    if (!m_mutex.TryLockUntil(deadline, wait))
        return false;
    Taken();
    return true;
}

void AudioEngineMutex::Taken()
{
    if (m_mutex.GetDepth() > 1)
        return;
    m_takenRendering = platform::IsAudioThread();
    m_takenByGuiPass = !m_takenRendering && t_guiPasses > 0;
    // The holds of other threads are the ones a block may wait for: their CPU time tells a
    // preempted holder from a slow one. A block's own are timed only on request.
    m_timed = !m_takenRendering || g_measureRenderHolds.load(std::memory_order_relaxed);
    if (!m_timed)
        return;
    m_takenAt = Now();
    m_takenCpu = ThreadCpuNow();
}

void AudioEngineMutex::unlock()
{
    if (m_mutex.GetDepth() == 1 && m_timed)
    {
        // The CPU clock is read inside the clock's reading, so that a hold's CPU time never
        // counts more than the hold.
        const int64_t cpu = ThreadCpuNow() - m_takenCpu;
        const int64_t held = Now() - m_takenAt;
        auto count = [&](HoldCounters::Kind& kind)
        {
            RaiseTo(kind.longest, held);
            RaiseTo(kind.mostCpu, cpu);
            kind.holds.fetch_add(1, std::memory_order_relaxed);
        };
        count(m_takenRendering ? Counters().render : Counters().other);
        if (m_takenByGuiPass)
            count(Counters().guiPass);
    }
    m_mutex.unlock();
}

AudioEngineMutex& GetAudioEngineMutex()
{
    // Never destroyed: an audio thread may hold it while the process exits.
    static AudioEngineMutex& mutex = *new AudioEngineMutex;
    return mutex;
}

namespace
{

// Takes the lock's mutex as the wait says, the lock owning it after.
bool TakeUntil(std::unique_lock<AudioEngineMutex>& lock,
               std::chrono::steady_clock::time_point deadline, lockorder::Wait wait)
{
    if (!lock.mutex()->TryLockUntil(deadline, wait))
        return false;
    lock = std::unique_lock<AudioEngineMutex>(*lock.mutex(), std::adopt_lock);
    return true;
}

} // namespace

bool LockAudioEngineAfterWaiters(std::unique_lock<AudioEngineMutex>& lock,
                                 std::chrono::steady_clock::time_point deadline)
{
    // A holder takes it again at once: the waiters wait for it.
    if (lock.mutex()->IsHeldByThisThread())
    {
        lock.lock();
        return true;
    }
    // The live blocks of other instances are its peers: the mutex decides between them, and a
    // live block that slept until they are through would wake late.
    if (lockorder::CountBlockingWaiters(lockorder::kAudioRank) == 0 && lock.try_lock())
        return true;
    // A waiting block that stepped aside for a thread of lower priority would lend it nothing.
    if (!lock.mutex()->InheritsPriority())
        lockorder::LetBlockingWaitersIn(lockorder::kAudioRank, deadline);
    return TakeUntil(lock, deadline, lockorder::Wait::kLiveBlock);
}

bool LockAudioEngineBehindLiveBlocks(std::unique_lock<AudioEngineMutex>& lock,
                                     std::chrono::steady_clock::time_point deadline)
{
    if (lock.mutex()->IsHeldByThisThread())
    {
        lock.lock();
        return true;
    }
    for (;;)
    {
        lockorder::LetWaitingIn(lockorder::kAudioRank, deadline);
        if (!TakeUntil(lock, deadline, lockorder::Wait::kUnseen))
            return false;
        // A live block that came to wait while this one took the mutex goes first: it waits
        // until the mutex is free, and this block waits for it in LetWaitingIn.
        if (lockorder::CountLiveWaiting(lockorder::kAudioRank) == 0 ||
            std::chrono::steady_clock::now() >= deadline)
            return true;
        lock.unlock();
    }
}

namespace
{

// The passes of GUI-lock holders take the mutex from the library's start on: every user of the
// mutex links this file.
[[maybe_unused]] const bool g_guiPassHooksInstalled = []
{
    platform::GuiPassHooks hooks;
    hooks.holds = [] { return GetAudioEngineMutex().IsHeldByThisThread(); };
    hooks.enter = &EnterGuiPass;
    hooks.leave = &LeaveGuiPass;
    hooks.release = &ReleaseAudioEngineForModalLoop;
    hooks.retake = &RetakeAudioEngineAfterModalLoop;
    platform::SetGuiPassHooks(hooks);
    return true;
}();

} // namespace

void EnterGuiPass()
{
    AudioEngineMutex& mutex = GetAudioEngineMutex();
    ++t_guiPasses;
    // A pass follows another at once: a waiter not yet asleep in the mutex would find it taken
    // again.
    if (!mutex.IsHeldByThisThread())
        lockorder::LetWaitingIn(lockorder::kAudioRank,
                                std::chrono::steady_clock::now() + lockorder::kLetWaitingInAtMost);
    mutex.lock();
}

void LeaveGuiPass()
{
    GetAudioEngineMutex().unlock();
    --t_guiPasses;
}

int32_t ReleaseAudioEngineForModalLoop()
{
    AudioEngineMutex& mutex = GetAudioEngineMutex();
    if (platform::IsAudioThread() || !mutex.IsHeldByThisThread())
        return 0;
    const int32_t holds = mutex.GetDepth();
    for (int32_t hold = 0; hold < holds; ++hold)
        mutex.unlock();
    return holds;
}

void RetakeAudioEngineAfterModalLoop(int32_t holds)
{
    AudioEngineMutex& mutex = GetAudioEngineMutex();
    for (int32_t hold = 0; hold < holds; ++hold)
        mutex.lock();
}

void LockAudioEngine()
{
    GetAudioEngineMutex().lock();
}

void UnlockAudioEngine()
{
    GetAudioEngineMutex().unlock();
}

AudioEngineHoldTimes GetAudioEngineHoldTimes()
{
    const HoldCounters& counters = Counters();
    AudioEngineHoldTimes times;
    times.longestRenderHold = counters.render.longest.load(std::memory_order_relaxed);
    times.mostRenderHoldCpu = counters.render.mostCpu.load(std::memory_order_relaxed);
    times.renderHolds = counters.render.holds.load(std::memory_order_relaxed);
    times.longestOtherHold = counters.other.longest.load(std::memory_order_relaxed);
    times.mostOtherHoldCpu = counters.other.mostCpu.load(std::memory_order_relaxed);
    times.otherHolds = counters.other.holds.load(std::memory_order_relaxed);
    times.longestGuiPassHold = counters.guiPass.longest.load(std::memory_order_relaxed);
    times.mostGuiPassHoldCpu = counters.guiPass.mostCpu.load(std::memory_order_relaxed);
    times.guiPassHolds = counters.guiPass.holds.load(std::memory_order_relaxed);
    return times;
}

void MeasureRenderHolds(bool measure)
{
    g_measureRenderHolds.store(measure, std::memory_order_relaxed);
}

void ResetAudioEngineHoldTimes()
{
    for (HoldCounters::Kind* kind : {&Counters().render, &Counters().other, &Counters().guiPass})
    {
        kind->longest.store(0, std::memory_order_relaxed);
        kind->mostCpu.store(0, std::memory_order_relaxed);
        kind->holds.store(0, std::memory_order_relaxed);
    }
}
