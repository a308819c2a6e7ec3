// The table functions read the entry that their index rule selects: the input times 65536,
// rounded to the nearest integer and masked to 16 bits; the tangent divides the sine entry by
// the cosine entry, a quarter period further on.

#include "streams/primitives/InstStreamSin1.h"
#include "asm/WaveTables.h"
#include "streams/StreamBench.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// The index rule, with the 32-bit conversion's answer for values it cannot represent.
template <typename T> int TableIndex(T input)
{
    // The product is formed and rounded in T, so the float and double variants each get an index
    // in their own precision. 0.999999 gives about 65535.93, rounds to 65536 and masks to entry 0.
    const T scaled = std::nearbyint(input * T(65536));
    // The upper bound is exclusive because 2^31 is exact in float while INT32_MAX is not. With a
    // scale of 65536, inputs of 32768 and above fall outside.
    const bool representable = scaled >= T(INT32_MIN) && scaled < T(2147483648.0);
    // Masking wraps negative indexes into the period: -0.25 gives -16384, which becomes 49152. The
    // INT32_MIN fallback has its low 16 bits clear, so unrepresentable inputs such as 1e6 or 1e30
    // select entry 0.
    return int(representable ? int32_t(scaled) : INT32_MIN) & 65535;
}

// T must match the component's stream type, since it picks the source's connector type, the table
// and the width of the lanes read back. A failed ASSERT leaves only this call, so the caller's
// next type is still checked.
template <typename T> void CheckTableFunction(int typeId, TableFunction function)
{
    const std::vector<double> inputs = {0,     1,    -1,    7,        0.25,     -0.25, 0.5,
                                        0.125, 0.3,  -0.77, 1e-6,     12.34,    1e6,   3e9,
                                        -3e9,  1e30, -0.0,  0.999999, 2.0 / 3.0};
    StreamBench bench;
    const bool isDouble = sizeof(T) == 8;
    auto* source = bench.AddSource(isDouble ? kCtStreamDouble : kCtStream);
    CInst* component = bench.Add(typeId);
    ASSERT_NE(component, nullptr);
    bench.Link(source, 0, component, 0);
    bench.Watch(component, 0);
    bench.Compile();
    const T* sine = static_cast<const T*>(GetWaveTable(isDouble ? "dsine" : "sine"));
    const T* cosine = static_cast<const T*>(GetWaveTable(isDouble ? "dcosine" : "cosine"));
    // The mask is applied before the offset, so cosine index 65535 reads sine[81919]: the table
    // has to run a quarter period past its 65536 entries.
    ASSERT_EQ(cosine, sine + 16384);
    for (size_t first = 0; first < inputs.size(); first += 4)
    {
        std::array<T, 4> lanes{};
        // 19 inputs fill five groups of four; the modulo refills the last lane with input 0.
        for (size_t lane = 0; lane < 4; ++lane)
            lanes[lane] = T(inputs[(first + lane) % inputs.size()]);
        bench.Set(source, lanes);
        bench.Run(1);
        const std::array<T, 4> out = bench.Lanes<T>(component, 0);
        for (size_t lane = 0; lane < 4; ++lane)
        {
            // The index comes from the lane after its conversion to T, the same value the
            // component received.
            const int index = TableIndex(lanes[lane]);
            T expected = 0;
            switch (function)
            {
            case TableFunction::kSine:
                expected = sine[index];
                break;
            case TableFunction::kCosine:
                expected = cosine[index];
                break;
            case TableFunction::kTangent:
                expected = T(double(sine[index]) / double(cosine[index]));
                break;
            }
            EXPECT_EQ(out[lane], expected) << typeId << " input " << lanes[lane];
        }
    }
}

TEST(StreamTableFunctions, EachReadsTheEntryOfItsIndexRule)
{
    CheckTableFunction<float>(42, TableFunction::kSine);
    CheckTableFunction<float>(43, TableFunction::kCosine);
    CheckTableFunction<float>(44, TableFunction::kTangent);
    CheckTableFunction<double>(1145, TableFunction::kSine);
    CheckTableFunction<double>(1146, TableFunction::kCosine);
    CheckTableFunction<double>(1147, TableFunction::kTangent);
}

TEST(StreamTableFunctions, WholeCyclesAndQuarterCyclesGiveTheirValues)
{
    StreamBench bench;
    auto* source = bench.AddSource(kCtStream);
    CInst* sine = bench.Add(42);
    CInst* cosine = bench.Add(43);
    CInst* tangent = bench.Add(44);
    for (CInst* component : {sine, cosine, tangent})
    {
        bench.Link(source, 0, component, 0);
        bench.Watch(component, 0);
    }
    bench.Compile();
    // Whole cycles scale to multiples of 65536, so all four lanes select entry 0.
    bench.Set(source, std::array<float, 4>{0.0f, 1.0f, -1.0f, 5.0f});
    bench.Run(1);
    EXPECT_EQ(bench.Lanes<float>(sine, 0), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(bench.Lanes<float>(cosine, 0), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(bench.Lanes<float>(tangent, 0), (std::array<float, 4>{0, 0, 0, 0}));
    bench.Set(source, std::array<float, 4>{0.25f, -0.25f, 0.25f, -0.25f});
    bench.Run(1);
    EXPECT_EQ(bench.Lanes<float>(sine, 0), (std::array<float, 4>{1, -1, 1, -1}));
    const auto quarter = bench.Lanes<float>(tangent, 0);
    // At 0.25 the divisor is cosine[16384], which must be tiny but not zero for the quotient to
    // stay finite.
    EXPECT_TRUE(std::isfinite(quarter[0]));
    EXPECT_GT(std::fabs(quarter[0]), 1e6f);
}

} // namespace
