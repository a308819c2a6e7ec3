// The tests' user folders change the environment while threads of the product may read it (the
// script interpreter as it starts, the font library, our folder look-ups): such a reader sees
// the old folders or the new ones whole.
#include "ScopedUserFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace
{

// The value of the variable in the environment array, walked as a reader without a lock walks
// it (and here in instrumented code, so a walk through a freed array is reported).
std::string ValueIn(char** environment, const char* name)
{
    const size_t length = std::strlen(name);
    for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry)
    {
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    }
    return {};
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST(ScopedUserFolders, AThreadReadingTheEnvironmentMeanwhileSeesTheOldFoldersOrTheNewOnes)
{
    const std::string firstHome = ValueIn(environ, "HOME");
    const std::string firstData = ValueIn(environ, "XDG_DATA_HOME");
    std::atomic<bool> stop = false;
    std::atomic<int> reads = 0;
    std::atomic<int> mixed = 0;
    std::thread reader(
        [&]
        {
            while (!stop.load())
            {
                char** environment = __atomic_load_n(&environ, __ATOMIC_ACQUIRE);
                const std::string home = ValueIn(environment, "HOME");
                const std::string data = ValueIn(environment, "XDG_DATA_HOME");
                const std::string temp = ValueIn(environment, "TMPDIR");
                const bool before = home == firstHome && data == firstData;
                const bool within = EndsWith(home, "/home") &&
                                    data == home.substr(0, home.size() - 5) + "/data" &&
                                    temp == home.substr(0, home.size() - 5) + "/temp";
                mixed += !before && !within;
                ++reads;
            }
        });
    // Rounds until the reader has looked often, at most a bounded number.
    for (int round = 0; round < 300 || (reads.load() < 1000 && round < 100000); ++round)
        ScopedUserFolders folders;
    stop = true;
    reader.join();
    EXPECT_EQ(mixed.load(), 0) << "of " << reads.load() << " reads";
    EXPECT_EQ(ValueIn(environ, "HOME"), firstHome);
    EXPECT_EQ(ValueIn(environ, "XDG_DATA_HOME"), firstData);
}
