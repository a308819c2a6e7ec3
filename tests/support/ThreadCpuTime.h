#pragma once
// The processor time the calling thread has used: for tests that bound the work a step does,
// which a loaded machine stretches in wall time but not in the thread's own time.

#include <time.h>

inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
