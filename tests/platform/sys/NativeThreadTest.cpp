// Priorities that a thread of the plug-in asks for itself: granted to that thread alone where
// the system allows them, and nothing changed where it does not; and the names its threads
// bear.
#include "platform/sys/NativeThread.h"

#include "support/ThreadScheduling.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <thread>

namespace
{

struct Asked
{
    bool granted = false;
    ThreadScheduling before;
    ThreadScheduling after;
};

// Asks for the priority on a thread of its own.
Asked AskOnNewThread(platform::ThreadPriority priority)
{
    Asked asked;
    std::thread(
        [&]
        {
            asked.before = CurrentThreadScheduling();
            asked.granted = platform::SetCurrentThreadPriority(priority);
            asked.after = CurrentThreadScheduling();
        })
        .join();
    return asked;
}

TEST(ThreadPriority, BelowNormalRaisesTheNiceValueOfTheCallingThreadOnly)
{
    const ThreadScheduling caller = CurrentThreadScheduling();
    const Asked asked = AskOnNewThread(platform::ThreadPriority::BelowNormal);
    EXPECT_TRUE(asked.granted);
    EXPECT_EQ(asked.before, caller);
    EXPECT_EQ(asked.after.policy, caller.policy);
    EXPECT_EQ(asked.after.nice, std::min(caller.nice + 2, 19));
    EXPECT_EQ(CurrentThreadScheduling(), caller);
}

TEST(ThreadPriority, TimeCriticalIsRealTimeOrALowerNiceValueWhereAllowedAndNothingOtherwise)
{
    const ThreadScheduling caller = CurrentThreadScheduling();
    const Asked asked = AskOnNewThread(platform::ThreadPriority::TimeCritical);
    if (asked.granted)
        EXPECT_TRUE(asked.after.policy == SCHED_FIFO ||
                    (asked.after.policy == caller.policy && asked.after.nice <= -10))
            << asked.after.policy << " " << asked.after.nice;
    else
        EXPECT_EQ(asked.after, asked.before);
    EXPECT_EQ(CurrentThreadScheduling(), caller);
}

} // namespace

// A named thread shows in the process's thread list under its name before its body runs; a
// name longer than the system keeps is cut to 15 characters rather than refused.
TEST(NamedThread, RunsItsBodyUnderItsNameCutToFifteenCharacters)
{
    struct Case
    {
        const char* name;
        const char* shown;
    } cases[] = {{"vlm-test", "vlm-test"}, {"vlm-a-much-longer-name", "vlm-a-much-long"}};
    for (const Case& c : cases)
    {
        char seen[64] = {};
        std::thread thread = platform::StartNamedThread(
            c.name, [&] { pthread_getname_np(pthread_self(), seen, sizeof(seen)); });
        thread.join();
        EXPECT_STREQ(seen, c.shown);
    }
}
