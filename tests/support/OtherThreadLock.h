#pragma once
// Holds a mutex on a thread of its own for the lifetime of the object: the constructor
// returns once the thread holds it, the destructor lets it go and joins the thread. For tests
// of code that must not wait for a mutex another thread holds.

#include <future>
#include <thread>

template <typename Mutex> class OtherThreadLock
{
public:
    explicit OtherThreadLock(Mutex& mutex)
    {
        std::promise<void> held;
        std::future<void> isHeld = held.get_future();
        m_thread = std::thread(
            [&mutex, &held, release = m_release.get_future()]() mutable
            {
                mutex.lock();
                held.set_value();
                release.wait();
                mutex.unlock();
            });
        isHeld.wait();
    }
    ~OtherThreadLock()
    {
        m_release.set_value();
        m_thread.join();
    }
    OtherThreadLock(const OtherThreadLock&) = delete;
    OtherThreadLock& operator=(const OtherThreadLock&) = delete;

private:
    std::promise<void> m_release;
    std::thread m_thread;
};
