#pragma once
// How the work of a step grows with its input: the step made for sizes n and 4n and each run
// in the thread's own processor time, the least of a few runs (and of as many as a tenth of a
// second takes), so that neither a busy machine nor a short step's noise decides. Work linear
// in n grows about 4 times, work in n log n a little more, square work 16 times: a test asks
// for less than kMostLinearGrowth. A growth at or over the bound the test asks for is measured
// again, three measures at most, and the least counts: a busy machine may slow the runs of one
// size through a whole measure, while work that grows faster than linear does so every time.

#include "support/ThreadCpuTime.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>

inline constexpr double kMostLinearGrowth = 8.0;

// make(size) prepares the input of that size and returns the step to time on it. The runs of
// the two sizes take turns, so that both meet the same state of the machine and of the
// allocator (the instrumented tree's hands out fresh pages, which cost the thread their
// mapping, until its quarantine of freed blocks fills).
inline double WorkGrowthOnce(const std::function<std::function<void()>(size_t)>& make, size_t n,
                             int runs)
{
    struct Least
    {
        size_t size;
        double best = 0;
        double total = 0;
    };
    Least small{n};
    Least large{4 * n};
    const auto time = [&make](Least& least, int run)
    {
        const std::function<void()> step = make(least.size);
        const double start = ThreadCpuSeconds();
        step();
        const double used = ThreadCpuSeconds() - start;
        least.best = run == 0 ? used : std::min(least.best, used);
        least.total += used;
    };
    const auto needs = [runs](const Least& least, int run)
    { return run < runs || (least.total < 0.1 && run < 100); };
    for (int run = 0; needs(small, run) || needs(large, run); ++run)
        for (Least* least : {&small, &large})
            if (needs(*least, run))
                time(*least, run);
    const double growth = large.best / std::max(small.best, 1e-6);
    std::printf("work growth from %zu to %zu: %.1f (%.4f s, %.4f s)\n", n, 4 * n, growth,
                small.best, large.best);
    return growth;
}

inline double WorkGrowth(const std::function<std::function<void()>(size_t)>& make, size_t n,
                         int runs = 3, double bound = kMostLinearGrowth)
{
    double least = WorkGrowthOnce(make, n, runs);
    for (int measure = 1; measure < 3 && least >= bound; ++measure)
        least = std::min(least, WorkGrowthOnce(make, n, runs));
    return least;
}
