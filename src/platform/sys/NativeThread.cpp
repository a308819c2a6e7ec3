#include "platform/sys/NativeThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace platform
{

namespace
{

// Nice values of one thread (the kernel keeps one per thread, addressed by its id).
constexpr int kBelowNormalNiceSteps = 2;
constexpr int kLowestNice = 19;
constexpr int kTimeCriticalNice = -10;

struct ThreadStart
{
    std::string name;
    std::function<void()> body;
};

void* RunThread(void* argument)
{
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    NameCurrentThread(start->name.c_str());
    std::function<void()> body = std::move(start->body);
    start.reset();
    body();
    return nullptr;
}

// The kernel keeps 15 characters and refuses a longer name whole.
void NameNativeThread(pthread_t thread, const char* name)
{
    char shortened[16] = {};
    std::strncpy(shortened, name, sizeof(shortened) - 1);
    pthread_setname_np(thread, shortened);
}

} // namespace

void NameCurrentThread(const char* name)
{
    NameNativeThread(pthread_self(), name);
}

void NameThread(std::thread& thread, const char* name)
{
    if (thread.joinable())
        NameNativeThread(thread.native_handle(), name);
}

bool StartDetachedThread(const char* name, size_t stackSize, std::function<void()> body)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool made = false;
    if (pthread_attr_setstacksize(&attributes, stackSize) == 0)
    {
        auto start = std::make_unique<ThreadStart>(ThreadStart{name, std::move(body)});
        pthread_t thread;
        // Made joinable so that its handle stays valid while it is named here; detached after.
        if (pthread_create(&thread, &attributes, RunThread, start.get()) == 0)
        {
            start.release();
            NameNativeThread(thread, name);
            pthread_detach(thread);
            made = true;
        }
    }
    pthread_attr_destroy(&attributes);
    return made;
}

bool SetCurrentThreadPriority(ThreadPriority priority)
{
    if (priority == ThreadPriority::TimeCritical)
    {
        // The lowest real-time priority puts the thread ahead of all ordinary threads and
        // leaves the audio threads, which run at higher real-time priorities, ahead of it.
        sched_param parameters{};
        parameters.sched_priority = sched_get_priority_min(SCHED_FIFO);
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0)
            return true;
    }
    // Without the right to real-time scheduling, a nice value of the thread's own.
    const auto thread = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (nice == -1 && errno != 0)
        return false;
    const int wanted = priority == ThreadPriority::BelowNormal
                           ? std::min(nice + kBelowNormalNiceSteps, kLowestNice)
                           : std::min(nice, kTimeCriticalNice);
    return wanted == nice || setpriority(PRIO_PROCESS, thread, wanted) == 0;
}

} // namespace platform
