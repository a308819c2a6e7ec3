#pragma once
// The scheduling of the calling thread, as the kernel keeps it for that thread alone.

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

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
