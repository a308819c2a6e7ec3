// Priorities that a thread of the plug-in asks for itself: granted to that thread alone where
// the system allows them, and nothing changed where it does not.
#include "platform/sys/NativeThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

struct Scheduling
{
    int policy = SCHED_OTHER;
    int nice = 0;
    bool operator==(const Scheduling&) const = default;
};

Scheduling CurrentScheduling()
{
    Scheduling scheduling;
    sched_param parameters{};
    pthread_getschedparam(pthread_self(), &scheduling.policy, &parameters);
    scheduling.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return scheduling;
}

struct Asked
{
    bool granted = false;
    Scheduling before;
    Scheduling after;
};

// Asks for the priority on a thread of its own.
Asked AskOnNewThread(platform::ThreadPriority priority)
{
    Asked asked;
    std::thread(
        [&]
        {
            asked.before = CurrentScheduling();
            asked.granted = platform::SetCurrentThreadPriority(priority);
            asked.after = CurrentScheduling();
        })
        .join();
    return asked;
}

TEST(ThreadPriority, BelowNormalRaisesTheNiceValueOfTheCallingThreadOnly)
{
    const Scheduling caller = CurrentScheduling();
    const Asked asked = AskOnNewThread(platform::ThreadPriority::BelowNormal);
    EXPECT_TRUE(asked.granted);
    EXPECT_EQ(asked.before, caller);
    EXPECT_EQ(asked.after.policy, caller.policy);
    EXPECT_EQ(asked.after.nice, std::min(caller.nice + 2, 19));
    EXPECT_EQ(CurrentScheduling(), caller);
}

TEST(ThreadPriority, TimeCriticalIsRealTimeOrALowerNiceValueWhereAllowedAndNothingOtherwise)
{
    const Scheduling caller = CurrentScheduling();
    const Asked asked = AskOnNewThread(platform::ThreadPriority::TimeCritical);
    if (asked.granted)
        EXPECT_TRUE(asked.after.policy == SCHED_FIFO ||
                    (asked.after.policy == caller.policy && asked.after.nice <= -10))
            << asked.after.policy << " " << asked.after.nice;
    else
        EXPECT_EQ(asked.after, asked.before);
    EXPECT_EQ(CurrentScheduling(), caller);
}

} // namespace
