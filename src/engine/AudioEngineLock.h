#pragma once
// The process-wide audio mutex, one for every engine of the process: held by each audio
// callback while it renders and by every change of a running graph. It is recursive, so a
// thread that holds it may take it again. Lock order: the GUI lock, then the audio mutex, then
// an engine's value lock, then its drawing mutex (platform/sys/LockOrder.h).
//
// It measures how long it is held, from a thread's first take to its last release, on the clock
// and in the holder's CPU time (the difference is time the holder waited for a processor),
// kept apart for holds taken in the host's processing calls (platform::IsAudioThread) and for
// the holds of any other thread, which a block may have to wait for. The CPU time costs a
// system call at each end, and a block needs no figures of its own: the holds in processing
// calls are not timed until a tool asks for their figures (MeasureRenderHolds). The holds of
// passes that a holder of the GUI lock starts (platform/sys/GuiPass.h) count among the other
// threads' holds, and on their own too.

#include "platform/sys/LockOrder.h"

#include <chrono>
#include <cstdint>
#include <mutex>

class AudioEngineMutex
{
public:
    AudioEngineMutex() = default;
    AudioEngineMutex(const AudioEngineMutex&) = delete;
    AudioEngineMutex& operator=(const AudioEngineMutex&) = delete;

    void lock();
    bool try_lock();
    // Waits at most the given time.
    bool try_lock_for(std::chrono::microseconds wait);
    // Waits at most until the deadline; tries once when it has passed.
    bool try_lock_until(std::chrono::steady_clock::time_point deadline);
    // The same, showing the wait as wait says; time_point::max() waits without limit.
    bool TryLockUntil(std::chrono::steady_clock::time_point deadline, lockorder::Wait wait);
    void unlock();

    bool IsHeldByThisThread() const { return m_mutex.IsHeldByThisThread(); }
    bool InheritsPriority() const { return m_mutex.InheritsPriority(); }
    // How often the holder has taken it; for the holder alone.
    int32_t GetDepth() const { return m_mutex.GetDepth(); }

private:
    void Taken();

    RankedMutex m_mutex{lockorder::kAudioRank, "audio mutex"};
    // Written and read only by the holder.
    int64_t m_takenAt = 0;
    int64_t m_takenCpu = 0;
    bool m_takenRendering = false;
    bool m_takenByGuiPass = false;
    // False for a hold in a processing call while no tool asked for the figures.
    bool m_timed = false;
};

AudioEngineMutex& GetAudioEngineMutex();

// Takes the mutex for a live block (a host's block due in its time, a device's block), which
// takes it block after block: a thread that waits for it in lock() takes it first (the live
// blocks of other instances wait beside it), the take waits at most until the deadline, and
// meanwhile shows as a live block's (a block rendered ahead lets it in). A mutex that hands
// itself to its waiters in their order lets the earlier waiters in by itself, and a live block
// of a higher priority (a host's real-time audio thread) takes it before them, lending the
// holder its priority meanwhile. False when the mutex was not had by then.
bool LockAudioEngineAfterWaiters(std::unique_lock<AudioEngineMutex>& lock,
                                 std::chrono::steady_clock::time_point deadline);
// Takes the mutex for a block rendered ahead of the clock (offline, or a host that leads the
// clock), which waits after everyone: every thread that waits for the mutex takes it first, and
// a live block that comes to wait while the block takes it gets it back, until the deadline
// (time_point::max(): none). The wait itself lets nobody in. False when the mutex was not had
// by the deadline.
bool LockAudioEngineBehindLiveBlocks(std::unique_lock<AudioEngineMutex>& lock,
                                     std::chrono::steady_clock::time_point deadline);

// Takes the mutex, waiting without limit.
void LockAudioEngine();
void UnlockAudioEngine();

// Since the last reset, for each kind of hold: the longest on the clock, the most CPU time the
// holder spent in one, in nanoseconds, and how many there were.
struct AudioEngineHoldTimes
{
    int64_t longestRenderHold = 0;
    int64_t mostRenderHoldCpu = 0;
    uint64_t renderHolds = 0;
    int64_t longestOtherHold = 0;
    int64_t mostOtherHoldCpu = 0;
    uint64_t otherHolds = 0;
    // Among the other threads' holds, those of passes that a holder of the GUI lock started.
    int64_t longestGuiPassHold = 0;
    int64_t mostGuiPassHoldCpu = 0;
    uint64_t guiPassHolds = 0;
};
AudioEngineHoldTimes GetAudioEngineHoldTimes();
void ResetAudioEngineHoldTimes();
// Whether the holds in processing calls are timed and counted too from now on (a tool asked
// for the figures); until then their figures read 0.
void MeasureRenderHolds(bool measure);

// The engine's side of platform::GuiPassScope and platform::ModalLoopScope, installed with the
// mutex's first use: a pass takes the mutex (a thread that waits for it in lock() takes it
// first, within a bound), and a modal loop gives up every hold of the thread and takes them
// again after it.
void EnterGuiPass();
void LeaveGuiPass();
int32_t ReleaseAudioEngineForModalLoop();
void RetakeAudioEngineAfterModalLoop(int32_t holds);

// Holds the audio mutex for a scope.
class AudioEngineGuard
{
public:
    AudioEngineGuard() { LockAudioEngine(); }
    ~AudioEngineGuard() { UnlockAudioEngine(); }
    AudioEngineGuard(const AudioEngineGuard&) = delete;
    AudioEngineGuard& operator=(const AudioEngineGuard&) = delete;
};

// Holds the audio mutex for a scope only when asked to (a component attached to an engine);
// otherwise takes nothing.
class OptionalAudioEngineGuard
{
public:
    explicit OptionalAudioEngineGuard(bool take) : m_taken(take)
    {
        if (m_taken)
            LockAudioEngine();
    }
    ~OptionalAudioEngineGuard()
    {
        if (m_taken)
            UnlockAudioEngine();
    }
    OptionalAudioEngineGuard(const OptionalAudioEngineGuard&) = delete;
    OptionalAudioEngineGuard& operator=(const OptionalAudioEngineGuard&) = delete;

private:
    bool m_taken;
};
