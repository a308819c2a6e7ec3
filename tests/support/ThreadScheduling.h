#pragma once
// The scheduling of the calling thread, as the kernel keeps it for that thread alone.

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct ThreadScheduling
{
    int policy = SCHED_OTHER;
    int nice = 0;
    bool operator==(const ThreadScheduling&) const = default;
};

inline ThreadScheduling CurrentThreadScheduling()
{
    ThreadScheduling scheduling;
    sched_param parameters{};
    pthread_getschedparam(pthread_self(), &scheduling.policy, &parameters);
    scheduling.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return scheduling;
}

// Raises the calling thread to real-time priority (first in, first out); false where the
// system refuses it.
inline bool RaiseToRealTime(int priority)
{
    sched_param parameters{};
    parameters.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0;
}

// The priority the kernel runs a thread of this process at now, lent priority included, as
// /proc shows it: 0 to 39 for normal threads, below 0 at a real-time priority.
inline long KernelPriority(pid_t thread)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/task/%d/stat", int(thread));
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return 0;
    char text[1024] = {};
    const size_t length = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    text[length] = '\0';
    // The fields after the name, which closes with the last ')': state is field 3, priority 18.
    const char* at = std::strrchr(text, ')');
    if (at == nullptr)
        return 0;
    at += 2;
    for (int field = 3; field < 18 && at != nullptr; ++field)
    {
        at = std::strchr(at, ' ');
        if (at != nullptr)
            ++at;
    }
    return at != nullptr ? std::strtol(at, nullptr, 10) : 0;
}
