#pragma once
// The growth check of the value and reader fuzzers: the work (WorkCounter.h) of a step at n
// and 4n beyond that of an empty input, and with VELMORANT_VALUES_TIME_GROWTH set (the script,
// not CI, whose machine's load would make it vary) the thread's processor time too. Growth
// beyond kMostGrowth is a finding: linear work grows 4 times from n to 4n, n log n a little
// more, work in the square of its input 16 times.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz
{

constexpr double kMostGrowth = 8.0;
// The readers of ReaderGrowth.cpp; the seed maker writes a seed for each.
constexpr int kGrowthReaderCount = 12;
// Below so much work or time at 4n (beyond that of an empty input), growth is not looked at: a
// step's own cost hides what the input adds.
constexpr uint64_t kLeastGrowthWork = 2'000'000;
constexpr double kLeastGrowthSeconds = 0.25;

// What a step cost its thread: work and processor time.
struct StepCost
{
    uint64_t work = 0;
    double seconds = 0;
};

[[noreturn]] inline void Finding(const std::string& what, const std::string& how)
{
    std::fprintf(stderr, "fuzzer finding: %s %s\n", what.c_str(), how.c_str());
    std::abort();
}

inline void CheckGrowth(const std::string& what, const StepCost& empty, const StepCost& atN,
                        const StepCost& at4N)
{
    static const bool timeGrowth = std::getenv("VELMORANT_VALUES_TIME_GROWTH") != nullptr;
    const double base = double(std::min(empty.work, atN.work));
    const double workN = std::max(double(atN.work) - base, 1.0);
    const double work4N = double(at4N.work) - base;
    if (work4N > double(kLeastGrowthWork) && work4N > kMostGrowth * workN)
        Finding(what, "grew its work " + std::to_string(work4N / workN) + " times from n to 4n (" +
                          std::to_string(uint64_t(workN)) + " to " +
                          std::to_string(uint64_t(work4N)) + ")");
    if (!timeGrowth)
        return;
    const double secondsBase = std::min(empty.seconds, atN.seconds);
    const double secondsN = std::max(atN.seconds - secondsBase, 1e-3);
    const double seconds4N = at4N.seconds - secondsBase;
    if (seconds4N > kLeastGrowthSeconds && seconds4N > kMostGrowth * secondsN)
        Finding(what, "grew its time " + std::to_string(seconds4N / secondsN) +
                          " times from n to 4n (" + std::to_string(secondsN) + " s to " +
                          std::to_string(seconds4N) + " s)");
}

} // namespace fuzz
