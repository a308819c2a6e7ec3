#pragma once
// The one order in which a thread takes the plug-in's mutexes, and its check. Each mutex has a
// rank; a thread that holds some takes only mutexes of a higher rank (or one it holds already:
// they are recursive). A try never waits, so it may take any mutex; once held, that mutex
// counts like any other.
//
// In the instrumented tree every take is checked on the taking thread alone, so a wrong order
// fails a test even when no second thread is there to meet it: the take aborts, printing where
// the held mutex was taken and where the new one is taken. Elsewhere the check costs nothing.

#include "platform/Sanitizers.h"
#include "platform/sys/InheritingMutex.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#if defined(VELMORANT_ADDRESS_SANITIZER) && !defined(VELMORANT_LOCK_ORDER_CHECK)
#define VELMORANT_LOCK_ORDER_CHECK 1
#endif

namespace lockorder
{

// Lower ranks are taken first.
enum Rank : int32_t
{
    // The GUI lock: the GUI thread's passes and the host's editor calls hold it.
    kGuiRank = 5,
    // Device start, stop, pause and resume; taken before the audio mutex is.
    kDeviceRank = 10,
    // The process's audio mutex.
    kAudioRank = 20,
    // An engine's value lock: combined arrays are rebuilt under it.
    kValueRank = 30,
    // An engine's drawing mutex: painting, and view requests of the GUI thread.
    kDrawingRank = 40,
    // Short holds that take no other mutex: the redraw queue, the GUI-job list, the scheduler's
    // GUI heap, the MIDI routes.
    kLeafRank = 50,
};

// How a thread's bounded wait for a mutex shows to the threads that let waiters take it first
// (LockWaiters.h).
enum class Wait
{
    // Not at all: the thread takes the mutex after every other (a block rendered ahead).
    kUnseen,
    // As a waiter, and as one whose block is due (a live block): it goes first.
    kLiveBlock,
};

#if VELMORANT_LOCK_ORDER_CHECK
// A blocking take of the mutex is about to start on this thread: aborts when the thread holds
// a mutex of a higher rank than this one, or another of the same rank.
void CheckTake(const void* mutex, int32_t rank, const char* name);
// The thread now holds the mutex (once more, when it held it already).
void NoteTaken(const void* mutex, int32_t rank, const char* name);
// The thread lets go of one hold of the mutex.
void NoteReleased(const void* mutex);
#endif

} // namespace lockorder

// A recursive mutex with its rank in the lock order, which may be waited for a bounded time. It
// knows whether the calling thread holds it, for code that must not take a mutex of a lower
// rank then.
class RankedMutex
{
public:
    RankedMutex(lockorder::Rank rank, const char* name) : m_rank(rank), m_name(name) {}
    RankedMutex(const RankedMutex&) = delete;
    RankedMutex& operator=(const RankedMutex&) = delete;

    void lock();
    bool try_lock();
    // Waits at most the given time; a wait that may block is checked as a take.
    bool try_lock_for(std::chrono::microseconds wait);
    // Waits at most until the deadline; tries once when it has passed.
    bool try_lock_until(std::chrono::steady_clock::time_point deadline);
    // The same, showing the wait as wait says; time_point::max() waits without limit.
    bool TryLockUntil(std::chrono::steady_clock::time_point deadline, lockorder::Wait wait);
    void unlock();

    bool IsHeldByThisThread() const
    {
        return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // How often the holder has taken it; for the holder alone.
    int32_t GetDepth() const { return m_depth; }
    // Whether a waiter lends the holder its priority; then the waiters also take the mutex in
    // their order (the higher priority first, else the earlier), handed over at each release.
    bool InheritsPriority() const { return m_mutex.InheritsPriority(); }

private:
    void Taken();

    // A live block at real-time priority that waits for a holder of normal priority lends it
    // its priority.
    platform::InheritingMutex m_mutex;
    // Set by the holder on its first take and cleared on its last release; any thread compares
    // it with its own id, which only the holder can find there.
    std::atomic<std::thread::id> m_owner{};
    // Written and read only by the holder.
    int32_t m_depth = 0;
    const lockorder::Rank m_rank;
    const char* const m_name;
};
