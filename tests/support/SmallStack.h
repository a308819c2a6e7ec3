#pragma once
// Runs code on a thread with a small stack, as a host may call the plug-in on one, for tests of
// readers that must bound how deep outside input makes them nest. A reader that does not
// overflows that stack: run such a test in a child process (FinishesOnSmallStack), so that the
// overflow ends the child and not the test run.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <pthread.h>

// The stack of the smallest host thread the readers must run on.
inline constexpr size_t kSmallStackBytes = 512 * 1024;

// Runs function on a new thread with a stack of stackBytes and waits for it to end.
inline void RunOnSmallStack(const std::function<void()>& function,
                            size_t stackBytes = kSmallStackBytes)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    auto run = [](void* argument) -> void*
    {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    const int created =
        pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&function));
    pthread_attr_destroy(&attributes);
    if (created != 0)
        std::abort();
    pthread_join(thread, nullptr);
}

// True when function returns on a small stack in a child process (it may throw: a thrown
// exception is a clean failure); a stack overflow or any other crash fails the test and answers
// false, so that the caller can skip what would crash the test run itself.
inline bool FinishesOnSmallStack(const std::function<void()>& function)
{
    auto failures = []
    {
        const ::testing::TestResult* result =
            ::testing::UnitTest::GetInstance()->current_test_info()->result();
        int count = 0;
        for (int i = 0; i < result->total_part_count(); ++i)
            count += result->GetTestPartResult(i).failed() ? 1 : 0;
        return count;
    };
    const int before = failures();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RunOnSmallStack(
                [&]
                {
                    try
                    {
                        function();
                    }
                    catch (...)
                    {
                    }
                });
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    return failures() == before;
}
