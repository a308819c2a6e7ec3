/*
 * Checks a float's range before a cast that C++ otherwise leaves undefined.
 */
#include "graph/MathsCache.h"

#include <climits>

int32_t TruncateToInt32(float value)
{
    constexpr float kLimit = 2147483648.0f;
    // Negated so that NaN, which fails both comparisons, lands here too.
    if (!(value >= -kLimit && value < kLimit))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
