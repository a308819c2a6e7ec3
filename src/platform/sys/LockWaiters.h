#pragma once
// The threads that wait for a mutex of a rank, for a thread that takes the mutex again and
// again (the GUI thread's passes, the host's blocks). The mutex hands itself at each release to
// a waiter asleep in it, where the system takes priority inheritance (InheritingMutex.h), but a
// thread that takes it back at once after letting go still takes it before a waiter that is
// not asleep in it yet (or before any, where the system refuses the protocol), for as long as
// it goes on. The GUI lock and the audio mutex are each alone at their rank.

#include "platform/sys/LockOrder.h"

#include <chrono>
#include <cstdint>

namespace lockorder
{

// Threads that wait now for a mutex of the rank: in lock(), or in a wait that shows as a live
// block's (RankedMutex::TryLockUntil).
int32_t CountWaiting(Rank rank);
// Among them, the live blocks: a block rendered ahead of the clock gives the mutex back to them
// when it finds one waiting after it took it.
int32_t CountLiveWaiting(Rank rank);
// Among them, those that wait in lock() (a timer's trigger, an editor call, a pass).
int32_t CountBlockingWaiters(Rank rank);
// Waits, at most until the deadline, while threads wait in lock() of a mutex of the rank, so
// that they take it first. The caller sleeps meanwhile: a waiter that takes the mutex wakes it.
// Takes no lock and allocates nothing, so the audio thread may wait this way. True when none
// was left waiting.
bool LetWaitingIn(Rank rank, std::chrono::steady_clock::time_point deadline);
// The same for the threads that wait in lock() only: a live block lets them in, and leaves the
// live blocks of other instances, which wait as it does, to the mutex.
bool LetBlockingWaitersIn(Rank rank, std::chrono::steady_clock::time_point deadline);
// How long a thread that takes a mutex again and again, and may wait (the GUI thread's passes,
// the engine's idle ticks), lets the waiting threads take it first at most.
constexpr std::chrono::milliseconds kLetWaitingInAtMost{50};

} // namespace lockorder
