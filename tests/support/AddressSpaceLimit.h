#pragma once
// Lets the process map at most so many bytes more than it maps now, so that an allocation
// that must not be made fails where it would be made. For a child process (a death test):
// the limit stays for the rest of the process.

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

inline void LimitAddressSpaceGrowth(size_t bytes)
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    const bool read = statm != nullptr && std::fscanf(statm, "%lu", &pages) == 1;
    if (statm != nullptr)
        std::fclose(statm);
    if (!read)
        std::_Exit(3);
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + bytes;
    const rlimit space{limit, limit};
    if (setrlimit(RLIMIT_AS, &space) != 0)
        std::_Exit(4);
}
