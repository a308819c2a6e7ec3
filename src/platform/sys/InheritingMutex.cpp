/*
 * Sets up one recursive pthread mutex, with priority inheritance where the system grants it, and
 * locks it blocking, at once or up to a steady-clock deadline; failing to create it or to lock it
 * blocking aborts the process, while the try calls return false.
 */
#include "platform/sys/InheritingMutex.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace platform
{
namespace
{

// Splits off the whole seconds: 2,500,000,000 ns becomes tv_sec 2 and tv_nsec 500,000,000.
timespec ToTimespec(std::chrono::nanoseconds since)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec time{};
    time.tv_sec = time_t(seconds.count());
    time.tv_nsec = long((since - seconds).count());
    return time;
}

} // namespace

InheritingMutex::InheritingMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    // The mutex is created here only if the protocol was accepted; when either call fails, the
    // attempt below creates it instead.
    m_inherits = pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT) == 0 &&
                 pthread_mutex_init(&m_mutex, &attributes) == 0;
    if (!m_inherits)
    {
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
        if (pthread_mutex_init(&m_mutex, &attributes) != 0)
            std::abort();
    }
    pthread_mutexattr_destroy(&attributes);
}

InheritingMutex::~InheritingMutex()
{
    pthread_mutex_destroy(&m_mutex);
}

void InheritingMutex::lock()
{
    if (pthread_mutex_lock(&m_mutex) != 0)
        std::abort();
}

bool InheritingMutex::try_lock()
{
    return pthread_mutex_trylock(&m_mutex) == 0;
}

bool InheritingMutex::try_lock_until(std::chrono::steady_clock::time_point deadline)
{
    if (try_lock())
        return true;
    if (deadline <= std::chrono::steady_clock::now())
        return false;
    // On Linux the steady clock counts from the zero of CLOCK_MONOTONIC, so its reading serves
    // unchanged as the absolute time.
    const timespec until = ToTimespec(deadline.time_since_epoch());
    int result = pthread_mutex_clocklock(&m_mutex, CLOCK_MONOTONIC, &until);
    if (result == EINVAL)
    {
        // A kernel without monotonic deadlines for such mutexes: the same wait on the
        // calendar clock.
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= left.zero())
            return try_lock();
        // pthread_mutex_timedlock takes an absolute calendar time, so what is left of the wait,
        // say 30 ms, is added to the present.
        const timespec calendar =
            ToTimespec(std::chrono::system_clock::now().time_since_epoch() +
                       std::chrono::duration_cast<std::chrono::nanoseconds>(left));
        result = pthread_mutex_timedlock(&m_mutex, &calendar);
    }
    return result == 0;
}

void InheritingMutex::unlock()
{
    pthread_mutex_unlock(&m_mutex);
}

} // namespace platform
