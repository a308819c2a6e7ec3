#pragma once
// A recursive mutex that lends its holder the priority of the threads that wait for it
// (priority inheritance): a host's real-time audio thread that waits for a mutex held by a
// thread of normal priority (another instance's block rendered ahead, a pass of the GUI
// thread) has that holder run at its own priority until it lets go, instead of behind every
// other thread of normal priority on the machine. Where the system refuses the protocol it is
// a plain recursive mutex.

#include <pthread.h>

#include <chrono>

namespace platform
{

class InheritingMutex
{
public:
    InheritingMutex();
    ~InheritingMutex();
    InheritingMutex(const InheritingMutex&) = delete;
    InheritingMutex& operator=(const InheritingMutex&) = delete;

    void lock();
    bool try_lock();
    // Waits at most until the deadline; tries once when it has passed.
    bool try_lock_until(std::chrono::steady_clock::time_point deadline);
    bool try_lock_for(std::chrono::microseconds wait)
    {
        return try_lock_until(std::chrono::steady_clock::now() + wait);
    }
    void unlock();

    // Whether the waiters' priority is lent to the holder (the system took the protocol).
    bool InheritsPriority() const { return m_inherits; }

private:
    pthread_mutex_t m_mutex;
    bool m_inherits = false;
};

} // namespace platform
