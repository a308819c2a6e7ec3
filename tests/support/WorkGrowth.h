#pragma once
// How the work of a step grows with its input: the step made for sizes n and 4n and each run
// in the thread's own processor time, the least of a few runs (and of as many as a tenth of a
// second takes), so that neither a busy machine nor a short step's noise decides. Work linear
// in n grows about 4 times, work in n log n a little more, square work 16 times: a test asks
// for less than kMostLinearGrowth.

#include "support/ThreadCpuTime.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>

inline constexpr double kMostLinearGrowth = 8.0;

// make(size) prepares the input of that size and returns the step to time on it.
inline double WorkGrowth(const std::function<std::function<void()>(size_t)>& make, size_t n,
                         int runs = 3)
{
    const auto least = [&](size_t size)
    {
        double best = 0;
        double total = 0;
        for (int run = 0; run < runs || (total < 0.1 && run < 100); ++run)
        {
            const std::function<void()> step = make(size);
            const double start = ThreadCpuSeconds();
            step();
            const double used = ThreadCpuSeconds() - start;
            best = run == 0 ? used : std::min(best, used);
            total += used;
        }
        return best;
    };
    const double small = least(n);
    const double large = least(4 * n);
    const double growth = large / std::max(small, 1e-6);
    std::printf("work growth from %zu to %zu: %.1f (%.4f s, %.4f s)\n", n, 4 * n, growth, small,
                large);
    return growth;
}
