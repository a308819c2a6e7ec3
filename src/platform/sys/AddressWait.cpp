/*
 * Lets threads sleep until an atomic counter changes, using the futex system call directly. A
 * waker must change the counter before it calls WakeAllWaiting, or the woken threads find the old
 * value and wait again.
 */
#include "platform/sys/AddressWait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace platform
{

namespace
{

// The futex word is the atomic's own storage.
uint32_t* Word(const std::atomic<int32_t>& value)
{
    static_assert(sizeof(std::atomic<int32_t>) == sizeof(uint32_t) &&
                  std::atomic<int32_t>::is_always_lock_free);
    return reinterpret_cast<uint32_t*>(const_cast<std::atomic<int32_t>*>(&value));
}

} // namespace

bool WaitWhileEqual(const std::atomic<int32_t>& value, int32_t expected,
                    std::chrono::steady_clock::time_point deadline)
{
    if (value.load(std::memory_order_acquire) != expected)
        return true;
    timespec until{};
    const timespec* limit = nullptr;
    if (deadline != std::chrono::steady_clock::time_point::max())
    {
        // The steady clock is the monotonic clock, which the bitset wait takes as absolute.
        const auto since = deadline.time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        // Splits the deadline: 12,345,678,901 ns becomes 12 s and 345,678,901 ns.
        until.tv_sec = time_t(seconds.count());
        until.tv_nsec =
            long(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
        limit = &until;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
    // The kernel compares the word with expected again before sleeping, so a change made since the
    // load above is not missed.
    syscall(SYS_futex, Word(value), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, uint32_t(expected),
            limit, nullptr, FUTEX_BITSET_MATCH_ANY);
    // True does not prove a change: a signal also ends the wait early.
    return limit == nullptr || std::chrono::steady_clock::now() < deadline;
}

void WakeAllWaiting(std::atomic<int32_t>& value)
{
    syscall(SYS_futex, Word(value), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, INT_MAX, nullptr, nullptr, 0);
}

} // namespace platform
