#pragma once
// The threads of this process as the kernel lists them. A thread that was joined leaves the
// list a moment after the join returns (the join ends when the thread has let go of its
// memory, the listing when it has gone through the rest of its exit), later still on a loaded
// machine: a test that checks the count after a join waits for the count it expects. A count
// of all the threads also holds what earlier tests left on their way out, so a test that looks
// for a thread of its own counts the threads of that name.

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

// The threads whose name (as the kernel keeps it, at most 15 characters) is the given one; all
// of them for none.
inline int CountThreads(const char* name = nullptr)
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
        {
            if (entry->d_name[0] == '.')
                continue;
            if (name == nullptr)
            {
                ++count;
                continue;
            }
            std::string comm;
            std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"),
                         comm);
            count += comm == name;
        }
        closedir(tasks);
    }
    return count;
}

// The count once it meets the test, looked at again for up to a minute.
inline int ThreadCountOnce(const std::function<bool(int)>& test, const char* name = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int count = CountThreads(name);
    while (!test(count) && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = CountThreads(name);
    }
    return count;
}

// The count once it is the one expected.
inline int ThreadCountOnceItIs(int expected, const char* name = nullptr)
{
    return ThreadCountOnce([expected](int count) { return count == expected; }, name);
}
