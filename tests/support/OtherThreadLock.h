#pragma once
// Holds a mutex on a thread of its own for the lifetime of the object: the constructor
// returns once the thread holds it, the destructor lets it go and joins the thread. For tests
// of code that must not wait for a mutex another thread holds. With it, probes that ask
// whether another thread can take a mutex.

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

// True when another thread can take the mutex right now (it is let go at once).
template <typename Mutex> bool OtherThreadTakes(Mutex& mutex)
{
    bool taken = false;
    std::thread other(
        [&]
        {
            taken = mutex.try_lock();
            if (taken)
                mutex.unlock();
        });
    other.join();
    return taken;
}

// True when another thread takes the mutex within a minute. For a check that the caller let
// a mutex go: the engine's other threads (the GUI thread, timers) take process-wide mutexes
// now and then, so a single try may meet one of them.
template <typename Mutex> bool OtherThreadTakesSoon(Mutex& mutex)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!OtherThreadTakes(mutex))
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// What read() answers once it differs from `earlier`, within a minute; `earlier` when it never
// does. For a reader that only tries a mutex: right after the test lets the mutex go, one of the
// engine's other threads may hold it a moment, and the reader then rightly answers its earlier
// copy.
template <typename Read> auto ReadOnceChanged(Read read, const decltype(read())& earlier)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    auto value = read();
    while (value == earlier && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        value = read();
    }
    return value;
}

// What read() answers once it equals `wanted`, within a minute; the last answer when it never
// does. For a reader made of several tries of a mutex, which may answer partly new copies while
// one of the engine's other threads holds the mutex a moment.
template <typename Read> auto ReadUntilEqual(Read read, const decltype(read())& wanted)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    auto value = read();
    while (value != wanted && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        value = read();
    }
    return value;
}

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

// Runs the work on a thread of its own while another thread holds the mutex: whether it
// finished before that thread let go, within half a minute, long enough for a loaded machine (a
// thread still waiting then waits for the other for good). The work then goes on and is waited
// for.
template <typename Mutex> bool FinishesWhileHeld(Mutex& mutex, const std::function<void()>& work)
{
    std::optional<OtherThreadLock<Mutex>> held(std::in_place, mutex);
    std::future<void> done = std::async(std::launch::async, work);
    const bool finished = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    held.reset();
    done.get();
    return finished;
}
