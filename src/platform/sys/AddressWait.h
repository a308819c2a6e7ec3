#pragma once
// Waiting for a 32-bit counter to change, with a deadline, and waking its waiters: the
// system's address wait (futex), which takes no lock, so a thread that must not wait for
// another's lock (the audio thread) may wait this way for a bounded time.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform
{

// Returns when the value differs from expected, when woken, or at the deadline (which may be
// time_point::max(), no limit); callers look at the value again. False once the deadline has
// passed.
bool WaitWhileEqual(const std::atomic<int32_t>& value, int32_t expected,
                    std::chrono::steady_clock::time_point deadline);
// Wakes every thread waiting on the value.
void WakeAllWaiting(std::atomic<int32_t>& value);

} // namespace platform
