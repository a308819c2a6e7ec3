#pragma once
// What the value fuzzer leaves out for now, each with the fault it would report: a fault known
// and being mended stays out of the seed run until its mend lands, and comes back in then.

#include <array>
#include <cstddef>

enum class ValuePart
{
    kInputs = 0,
    kStored = 1,
    // Every input at once, and in pairs.
    kTogether = 2,
    // The counts and sizes of a stored record at once, and in pairs.
    kStoredTogether = 3,
    // The heavy inputs and the stored record at n and 4n.
    kGrowth = 4,
};
inline constexpr int kValuePartCount = 5;

struct ValueExclusion
{
    int typeId;
    // The input, the byte of the stored record, or -1 for all of them.
    int index;
    ValuePart part;
    const char* fault;
};

inline constexpr std::array<ValueExclusion, 0> kValueExclusions{};

inline bool IsExcluded(int typeId, int index, ValuePart part)
{
    for (const ValueExclusion& exclusion : kValueExclusions)
        if (exclusion.typeId == typeId && exclusion.part == part &&
            (exclusion.index == -1 || exclusion.index == index))
            return true;
    return false;
}
