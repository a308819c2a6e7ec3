#pragma once
// The threads of this process as the kernel lists them. A thread that was joined leaves the
// list a moment after the join returns (the join ends when the thread has let go of its
// memory, the listing when it has gone through the rest of its exit), later still on a loaded
// machine: a test that checks the count after a join waits for the count it expects.

#include <chrono>
#include <dirent.h>
#include <thread>

inline int CountThreads()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// The count once it is the one expected, looked at again for up to a minute.
inline int ThreadCountOnceItIs(int expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int count = CountThreads();
    while (count != expected && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = CountThreads();
    }
    return count;
}
