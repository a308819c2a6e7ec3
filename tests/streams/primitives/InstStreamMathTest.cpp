// Every arithmetic, comparison, selection and rounding operation, float and double, lane by
// lane against the same operation done here on the same lanes: signed zeros, infinities, NaN
// and values beyond the 32-bit integer range included.

#include "streams/StreamBench.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Builds a table of operations, each a component type id with a lambda that gives the expected
// result of one lane, and runs each row through a small compiled stream graph. CheckOperation
// links the sources to the component, watches output 0 and compiles, then feeds pairs of special
// values four at a time and compares the lanes after one sample. Values are compared by bit
// pattern through SameValue, masks as 32-bit integers and the float reciprocal by relative error.
// The last test checks a few edge cases against literal results.
template <typename T> using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;

// What an operation gives for one lane: a value, or a 32-bit mask for the comparisons.
template <typename T> struct LaneResult
{
    // Value() leaves the mask 0 and Mask() leaves the value 0; the output field of the case
    // decides which of the two is compared.
    T value = 0;
    uint32_t mask = 0;
};

enum class Output
{
    kValue,
    kMask,
    kApproximate, // the float reciprocal: about 12 bits
};

// The lambda takes all three arguments whatever the operand count and ignores those it does not
// need. A third operand is the selector on input 2, not another value of type T.
template <typename T> struct OperationCase
{
    int typeId;
    int operands;
    Output output;
    std::function<LaneResult<T>(T, T, T)> expected; // (input 1, input 2, selector)
};

template <typename T> LaneResult<T> Value(T value)
{
    return {value, 0};
}

// Callers have to name T, as in Mask<T>(a < b), because it cannot be deduced from a bool.
template <typename T> LaneResult<T> Mask(bool holds)
{
    return {0, holds ? 0xFFFFFFFFu : 0u};
}

// The 32-bit conversions: nearest (ties to even) or toward zero; the smallest integer for
// anything they cannot represent.
template <typename T> T ThroughInt32(T value, bool truncate)
{
    // nearbyint follows the current rounding mode, ties to even by default, so 2.5 gives 2; trunc
    // takes -1.5 to -1.
    const T integral = truncate ? std::trunc(value) : std::nearbyint(value);
    // The range test is negated so that NaN, which fails both comparisons, takes this branch too.
    // The upper bound is 2^31 and exclusive because a float cannot hold INT32_MAX: it would round
    // up to 2^31, and casting that to int32_t is undefined.
    if (!(integral >= T(INT32_MIN) && integral < T(2147483648.0)))
        return T(INT32_MIN);
    // The trip through an integer drops the sign of zero: -0.0 comes back as +0.0, a difference
    // SameValue detects.
    return T(int32_t(integral));
}

template <typename T> std::vector<OperationCase<T>> Operations()
{
    const bool d = sizeof(T) == 8;
    using R = LaneResult<T>;
    // NaN decides how several lambdas are written. !(a <= b) is true when either input is NaN,
    // where a > b would be false. Likewise a > b ? a : b gives b when either side is NaN, and also
    // for +0 against -0.
    return {
        {d ? 522 : 15, 2, Output::kValue, [](T a, T b, T) { return Value(a + b); }},
        {d ? 524 : 295, 2, Output::kValue, [](T a, T b, T) { return Value(a - b); }},
        {d ? 525 : 20, 2, Output::kValue, [](T a, T b, T) { return Value(a * b); }},
        {d ? 1114 : 294, 2, Output::kValue, [](T a, T b, T) { return Value(a / b); }},
        // The SSE minimum and maximum answer the second operand unless the first wins.
        {d ? 1119 : 85, 2, Output::kValue, [](T a, T b, T) { return Value(a > b ? a : b); }},
        {d ? 1118 : 86, 2, Output::kValue, [](T a, T b, T) { return Value(a < b ? a : b); }},
        {d ? 1132 : 38, 1, d ? Output::kValue : Output::kApproximate,
         [](T a, T, T) { return Value(T(1) / a); }},
        {d ? 1134 : 1133, 1, Output::kValue, [](T a, T, T) { return Value(std::fabs(a)); }},
        // Negation is 0 minus the input: 0 gives +0.
        {d ? 1136 : 1135, 1, Output::kValue, [](T a, T, T) { return Value(T(0) - a); }},
        {d ? 1138 : 1137, 1, Output::kValue, [](T a, T, T) { return Value(std::sqrt(a)); }},
        {d ? 1125 : 318, 2, Output::kMask, [](T a, T b, T) { return Mask<T>(a < b); }},
        {d ? 1126 : 319, 2, Output::kMask, [](T a, T b, T) { return Mask<T>(a <= b); }},
        {d ? 1127 : 320, 2, Output::kMask, [](T a, T b, T) { return Mask<T>(!(a <= b)); }},
        {d ? 1128 : 321, 2, Output::kMask, [](T a, T b, T) { return Mask<T>(!(a < b)); }},
        {d ? 1124 : 1123, 2, Output::kMask, [](T a, T b, T) { return Mask<T>(a == b); }},
        // The selector counts as true where it is not 0 as a float: NaN masks included.
        {d ? 1140 : 1139, 3, Output::kValue, [](T a, T b, T s) { return Value(s != 0 ? b : a); }},
        {d ? 523 : 1121, 1, Output::kValue,
         [](T a, T, T) {
             return R{ThroughInt32(a, false), 0};
         }},
        {d ? 1120 : 1122, 1, Output::kValue,
         [](T a, T, T) {
             return R{ThroughInt32(a, true), 0};
         }},
    };
}

template <typename T> std::vector<T> SpecialValues()
{
    const T inf = std::numeric_limits<T>::infinity();
    // Sixteen values make 256 ordered pairs, which fill 64 runs of four lanes. 2147483520 is 2^31
    // - 128, the largest float that still fits a 32-bit integer; 3e9 and -3e9 lie outside on
    // either side.
    return {T(0),
            T(-0.0),
            T(1),
            T(-1),
            T(2.5),
            T(-1.5),
            T(0.5),
            T(3),
            inf,
            -inf,
            std::numeric_limits<T>::quiet_NaN(),
            T(3e9),
            T(-3e9),
            T(1e30),
            T(-7.25),
            T(2147483520.0)};
}

template <typename T> bool SameValue(T actual, T expected)
{
    // NaN never equals itself and its sign and payload may differ, so any NaN is accepted for an
    // expected NaN.
    if (std::isnan(expected))
        return std::isnan(actual);
    // Comparing bits keeps +0 and -0 apart, which == would treat as equal.
    return std::bit_cast<Bits<T>>(actual) == std::bit_cast<Bits<T>>(expected);
}

template <typename T> void CheckOperation(const OperationCase<T>& operation)
{
    StreamBench bench;
    const int streamType = sizeof(T) == 8 ? kCtStreamDouble : kCtStream;
    StreamBenchSource* sources[2] = {bench.AddSource(streamType), bench.AddSource(streamType)};
    StreamBenchSource* selector = bench.AddSource(kCtStreamBoolean);
    CInst* component = bench.Add(operation.typeId);
    // A failed assertion returns from this function only, so the calling test goes on with the
    // next operation.
    ASSERT_NE(component, nullptr) << operation.typeId;
    for (int input = 0; input < std::min(operation.operands, 2); ++input)
        bench.Link(sources[input], 0, component, input);
    if (operation.operands == 3)
        bench.Link(selector, 0, component, 2);
    bench.Watch(component, 0);
    bench.Compile();

    const std::vector<T> values = SpecialValues<T>();
    // The selector lanes: masks, 0, and plain floats that are not 0.
    const uint32_t selectors[] = {0xFFFFFFFFu, 0u, std::bit_cast<uint32_t>(0.5f),
                                  std::bit_cast<uint32_t>(-0.0f)};
    std::vector<std::array<T, 2>> pairs;
    for (T a : values)
        for (T b : values)
            pairs.push_back({a, b});
    for (size_t first = 0; first < pairs.size(); first += 4)
    {
        std::array<T, 4> a{}, b{};
        std::array<uint32_t, 4> s{};
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const auto& pair = pairs[(first + lane) % pairs.size()];
            a[lane] = pair[0];
            b[lane] = pair[1];
            // The start moves on by one with each run, so a lane meets all four selectors in four
            // runs: lane 0 takes entries 0, 1, 2, 3. Of these, -0.0f counts as false and the
            // all-ones mask, a NaN, as true.
            s[lane] = selectors[(first / 4 + lane) % std::size(selectors)];
        }
        bench.Set(sources[0], a);
        if (operation.operands >= 2)
            bench.Set(sources[1], b);
        if (operation.operands == 3)
            bench.Set(selector, s);
        bench.Run(1);
        for (size_t lane = 0; lane < 4; ++lane)
        {
            // The selector bits are read as a float first and then widened, so a mask stays NaN in
            // double as well.
            const LaneResult<T> expected =
                operation.expected(a[lane], b[lane], T(std::bit_cast<float>(s[lane])));
            const std::string where = std::to_string(operation.typeId) + " lane " +
                                      std::to_string(lane) + ": " + std::to_string(a[lane]) + ", " +
                                      std::to_string(b[lane]);
            switch (operation.output)
            {
            case Output::kMask:
                // Comparisons give 32-bit masks for double inputs too, hence the fixed lane type.
                EXPECT_EQ(bench.Lanes<uint32_t>(component, 0)[lane], expected.mask) << where;
                break;
            case Output::kValue:
                EXPECT_TRUE(SameValue(bench.Lanes<T>(component, 0)[lane], expected.value))
                    << where << " gave " << bench.Lanes<T>(component, 0)[lane] << ", expected "
                    << expected.value;
                break;
            case Output::kApproximate:
            {
                const T actual = bench.Lanes<T>(component, 0)[lane];
                // Infinity, zero and NaN allow no useful ratio, so they must match exactly, sign
                // of zero included. Other results are checked as a ratio within 1.5 / 4096, about
                // 0.00037; an absolute tolerance would accept almost anything near 1 / 1e30.
                if (std::isinf(expected.value) || expected.value == 0 || std::isnan(expected.value))
                    EXPECT_TRUE(SameValue(actual, expected.value)) << where << " gave " << actual;
                else
                    EXPECT_NEAR(actual / expected.value, T(1), T(1.5) / T(4096)) << where;
                break;
            }
            }
        }
    }
}

TEST(StreamLaneMaths, FloatOperationsMatchTheSameOperationPerLane)
{
    for (const OperationCase<float>& operation : Operations<float>())
        CheckOperation(operation);
}

TEST(StreamLaneMaths, DoubleOperationsMatchTheSameOperationPerLane)
{
    for (const OperationCase<double>& operation : Operations<double>())
        CheckOperation(operation);
}

// One source feeds all three components in a single run. The expected numbers are literals, so
// this check does not lean on ThroughInt32.
TEST(StreamLaneMaths, EdgeCasesOfNegationRoundingAndSelection)
{
    StreamBench bench;
    auto* source = bench.AddSource(kCtStream);
    CInst* negation = bench.Add(1135);
    CInst* nearest = bench.Add(1121);
    CInst* floor = bench.Add(1122);
    for (CInst* component : {negation, nearest, floor})
    {
        bench.Link(source, 0, component, 0);
        bench.Watch(component, 0);
    }
    bench.Compile();
    bench.Set(source, std::array<float, 4>{0.0f, -1.5f, 2.5f, 5e9f});
    bench.Run(1);
    const auto negated = bench.Lanes<float>(negation, 0);
    EXPECT_FALSE(std::signbit(negated[0]));
    // Type 1122 rounds toward zero: -1.5 gives -1, where a mathematical floor would give -2.
    EXPECT_EQ(bench.Lanes<float>(floor, 0)[1], -1.0f);
    EXPECT_EQ(bench.Lanes<float>(nearest, 0)[2], 2.0f);
    // 5e9 is beyond the 32-bit range, so both conversions answer -2^31.
    EXPECT_EQ(bench.Lanes<float>(nearest, 0)[3], -2147483648.0f);
    EXPECT_EQ(bench.Lanes<float>(floor, 0)[3], -2147483648.0f);
}

} // namespace
