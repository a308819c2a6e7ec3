/*
 * Checks the random numbers: the fixed sequence of seed 1, a separate state for each thread, and
 * the range of the values.
 */
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Random, SeedOneGivesTheRunTimeSequence)
{
    platform::SeedRand(1);
    EXPECT_EQ(platform::Rand(), 41);
    EXPECT_EQ(platform::Rand(), 18467);
    EXPECT_EQ(platform::Rand(), 6334);
}

TEST(Random, EveryThreadStartsWithSeedOne)
{
    // With a state shared between threads, this seed would change the worker's first value from
    // 41.
    platform::SeedRand(99);
    platform::Rand();
    int first = -1;
    std::thread worker([&first] { first = platform::Rand(); });
    worker.join();
    EXPECT_EQ(first, 41);
}

TEST(Random, ValuesStayWithinFifteenBits)
{
    platform::SeedRand(12345);
    for (int i = 0; i < 10000; ++i)
    {
        int value = platform::Rand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, platform::kRandMax);
    }
}
