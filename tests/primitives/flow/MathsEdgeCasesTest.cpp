// The polymorphic maths components on the values their links carry: one table of cases per
// family, each case the component, its inputs and the value at its output, whose type the
// component settles from the inputs' links.

#include "MathsBench.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{

// The expected reciprocal of zero, for either sign of the zero. Division by zero in the Divide
// cases gives kInfinity instead, so the two constants can't be exchanged.
constexpr float kLargestFloat = std::numeric_limits<float>::max();

// Keys for the factory, passed through a Case to MathsBench. The bench casts what it gets to
// CInstAllBase without a check, so an id added here has to belong to a component derived from that
// class.
enum MathsId : int
{
    kAdd = 1042,
    kSubtract = 1043,
    kMultiply = 1044,
    kDivide = 1045,
    kMax = 1046,
    kMin = 1047,
    kModulo = 1170,
    kPow = 675,
    kAtan2 = 1194,
    kHypot = 1199,
    kInverse = 466,
    kReciprocal = 465,
    kSin = 651,
    kCos = 652,
    kTan = 654,
    kAsin = 655,
    kAcos = 656,
    kAtan = 658,
    kSinh = 659,
    kCosh = 664,
    kTanh = 665,
    kLog10 = 666,
    kLog2 = 667,
    kLn = 668,
    kPitchToHz = 671,
    kHzToPitch = 672,
    kAbs = 1166,
    kToDecibel = 371,
    kFromDecibel = 429,
    kAnd = 676,
    kOr = 677,
    kXor = 678,
    kShiftLeft = 679,
    kShiftRight = 680,
};

struct Case
{
    // Shown in failure output through PrintTo only. The tables pass no name generator, so
    // GoogleTest numbers the tests by position, and a case inserted in the middle shifts the
    // numbers of those after it.
    const char* name;
    int typeId;
    // One Value for each input connector, in connector order. The order matters even where the
    // usual notation suggests another: Pow raises the second input to the first, so {2, 3} gives 3
    // * 3 = 9, and Atan2 takes y from the second input and x from the first.
    std::vector<Value> inputs;
    // Its type is checked as well as its content: an int array plus a float has to come out as a
    // float array, {1, -2} + 0.5 = {1.5, -1.5}, and an int array holding rounded numbers would
    // fail.
    Value expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it the parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// Shared by the tables below. In those with two inputs, a scalar is applied to each element of an
// array, and of two arrays the longer sets the length: {1, 2, 3} + {10} = {11, 2, 3}. A scalar
// with an empty array gives an empty array.
class MathsValue : public ::testing::TestWithParam<Case>
{
};

TEST_P(MathsValue, OutputTypeAndValueFollowTheInputs)
{
    const Case& c = GetParam();
    // Each case gets its own graph, so neither settled types nor stored results carry over from
    // one case to the next. The constructor has linked the inputs by the time the first Pull reads
    // the output's type.
    MathsBench bench(c.typeId, c.inputs);
    Value result = bench.Pull(1);
    EXPECT_TRUE(SameValue(result, c.expected)) << result << " instead of " << c.expected;
    // Pulled again in a later pass, the same result.
    Value again = bench.Pull(2);
    // EXPECT rather than ASSERT lets this check run even when the first pull failed, which tells a
    // wrong result from one that changes between passes. Such a change could come from a component
    // writing into the arrays its sources lend it.
    EXPECT_TRUE(SameValue(again, c.expected)) << again << " instead of " << c.expected;
}

const float kAllBits = std::bit_cast<float>(0xFFFFFFFFu);

// Add, the telling member.
INSTANTIATE_TEST_SUITE_P(
    Add, MathsValue,
    ::testing::Values(
        Case{"Floats", kAdd, {F(1.5f), F(2.25f)}, F(3.75f)},
        Case{"IntsWrap", kAdd, {I(INT32_MAX), I(1)}, I(INT32_MIN)},
        Case{"TextsJoin", kAdd, {S("ab"), S("cd")}, S("abcd")},
        Case{"ShorterArrayCountsAsZero", kAdd, {FA({1, 2, 3}), FA({10})}, FA({11, 2, 3})},
        Case{"ArrayAndScalar", kAdd, {FA({1, 2}), F(5)}, FA({6, 7})},
        Case{"ScalarAndEmptyArray", kAdd, {F(5), FA({})}, FA({})},
        Case{"ScalarAndMissingArray", kAdd, {F(5), Missing(kCtFloatArray)}, FA({})},
        Case{"IntArrayAndFloatGiveFloats", kAdd, {IA({1, -2}), F(0.5f)}, FA({1.5f, -1.5f})},
        Case{"IntArrays", kAdd, {IA({1, 2, 3}), IA({10, 20})}, IA({11, 22, 3})},
        Case{"IntAndIntArray", kAdd, {I(1), IA({1, 2})}, IA({2, 3})},
        Case{"TextArrayAndText", kAdd, {SA({"a", "b"}), S("x")}, SA({"ax", "bx"})},
        Case{"TextAndTextArray", kAdd, {S("x"), SA({"a"})}, SA({"xa"})},
        Case{"TextArrays", kAdd, {SA({"a", "b"}), SA({"c"})}, SA({"ac", "b"})},
        Case{"Points", kAdd, {P(1, 2), P(10, 20)}, P(11, 22)},
        Case{"PointAndFloat", kAdd, {P(1, 2), F(0.5f)}, P(1.5f, 2.5f)},
        Case{"IntAndPoint", kAdd, {I(3), P(1, 2)}, P(4, 5)},
        Case{"PointArrayAndPoint",
             kAdd,
             {PA({{1, 2}, {3, 4}}), P(10, 20)},
             PA({{11, 22}, {13, 24}})},
        Case{"FloatArrayAndPointArray",
             kAdd,
             {FA({1, 2, 3}), PA({{10, 20}})},
             PA({{11, 21}, {2, 2}, {3, 3}})},
        Case{"AreaGrownByFloat", kAdd, {A(0, 0, 10, 10), F(2)}, A(-2, -2, 14, 14)},
        Case{"AreaGrownByInt", kAdd, {A(0, 0, 10, 10), I(1)}, A(-1, -1, 12, 12)},
        Case{"PointMovesArea", kAdd, {P(3, 4), A(0, 0, 10, 10)}, A(3, 4, 10, 10)},
        Case{"AreaMovedByPoint", kAdd, {A(1, 1, 10, 10), P(3, 4)}, A(4, 5, 10, 10)},
        Case{"FloatBeforeArea", kAdd, {F(1), A(0, 0, 10, 10)}, A(-1, -1, 12, 12)}));

// An area reacts by the other operand's type. A point moves it, a float added or subtracted grows
// or shrinks it on every side, and multiplying or dividing scales it about its centre: (0, 0, 10,
// 10) * 2 = (-5, -5, 20, 20). Division by zero gives +infinity for floats, even for 0 / 0 and -1 /
// -0, but 0 for ints; modulo by zero gives 0. Where an array runs out, its element counts as zero,
// so 8 divided by nothing is infinity. Max and Min instead keep the element that exists: the
// smaller of 9 and nothing is 9.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, MathsValue,
    ::testing::Values(
        Case{"SubtractArrays", kSubtract, {FA({5}), FA({1, 2})}, FA({4, -2})},
        Case{"SubtractIntsWrap", kSubtract, {I(INT32_MIN), I(1)}, I(INT32_MAX)},
        Case{"SubtractPointFromArea", kSubtract, {A(0, 0, 10, 10), P(3, 4)}, A(-3, -4, 10, 10)},
        Case{"SubtractFloatFromArea", kSubtract, {A(0, 0, 10, 10), F(1)}, A(1, 1, 8, 8)},
        Case{"SubtractAreaFromFloat", kSubtract, {F(1), A(0, 0, 10, 10)}, A(1, 1, 8, 8)},
        Case{"SubtractAreaFromPoint", kSubtract, {P(3, 4), A(0, 0, 10, 10)}, A(-3, -4, 10, 10)},
        Case{"MultiplyArrays", kMultiply, {FA({1, 2, 3}), FA({2})}, FA({2, 0, 0})},
        Case{"MultiplyPointByFloat", kMultiply, {P(2, 3), F(2)}, P(4, 6)},
        Case{"MultiplyIntsWrap", kMultiply, {I(65536), I(65536)}, I(0)},
        Case{"MultiplyArea", kMultiply, {A(0, 0, 10, 10), F(2)}, A(-5, -5, 20, 20)},
        Case{"DivideArrays", kDivide, {FA({6, 8}), FA({2})}, FA({3, kInfinity})},
        Case{"DivideZeroByZero", kDivide, {F(0), F(0)}, F(kInfinity)},
        Case{"DivideByMinusZero", kDivide, {F(-1), F(-0.0f)}, F(kInfinity)},
        Case{"DivideIntByZero", kDivide, {I(7), I(0)}, I(0)},
        Case{"DivideIntsTruncate", kDivide, {I(-7), I(2)}, I(-3)},
        Case{"DivideMostNegativeByMinusOne", kDivide, {I(INT32_MIN), I(-1)}, I(INT32_MIN)},
        Case{"DividePointByPoint", kDivide, {P(2, 3), P(0, 3)}, P(kInfinity, 1)},
        Case{"DivideArea", kDivide, {A(0, 0, 10, 10), F(2)}, A(2.5f, 2.5f, 5, 5)},
        Case{"DivideAreaByZero", kDivide, {A(0, 0, 10, 10), F(0)}, A(5, 5, 0, 0)},
        Case{"DivideIntArrayByInt", kDivide, {IA({7, -7}), I(2)}, IA({3, -3})},
        Case{"ModuloInts", kModulo, {I(-7), I(2)}, I(-1)},
        Case{"ModuloFloats", kModulo, {F(5.5f), F(2)}, F(1.5f)},
        Case{"ModuloFloatByZero", kModulo, {F(5.5f), F(0)}, F(0)},
        Case{"ModuloIntByZero", kModulo, {I(5), I(0)}, I(0)},
        Case{"ModuloMostNegativeByMinusOne", kModulo, {I(INT32_MIN), I(-1)}, I(0)},
        Case{"ModuloByMissingElement", kModulo, {FA({5, 7}), FA({2})}, FA({1, 0})},
        Case{"MaxArrays", kMax, {FA({1, 9}), FA({5})}, FA({5, 9})},
        Case{"MinArrays", kMin, {FA({1, 9}), FA({5})}, FA({1, 9})},
        Case{"MaxPoints", kMax, {P(1, 8), P(4, 2)}, P(4, 8)},
        Case{"MinPoints", kMin, {P(1, 8), P(4, 2)}, P(1, 2)},
        Case{"MaxIntArrays", kMax, {IA({-3}), IA({-5, -1})}, IA({-3, -1})},
        Case{"MinIntArrays", kMin, {IA({-3, 4}), IA({-5})}, IA({-5, 4})},
        Case{"MaxWithNaNKeepsFirst", kMax, {F(1), F(std::nanf(""))}, F(1)},
        Case{"MinWithNaNFirstKeepsIt", kMin, {F(std::nanf("")), F(1)}, F(std::nanf(""))},
        Case{"PowFloats", kPow, {F(2), F(3)}, F(9)}, Case{"PowInts", kPow, {I(2), I(3)}, I(9)},
        Case{"PowFraction", kPow, {F(0.5f), F(2)}, F(Rounded(std::pow(2.0, 0.5)))},
        Case{"Atan2", kAtan2, {F(0), F(1)}, F(1.5707964f)},
        Case{"Atan2ThirdQuadrant", kAtan2, {F(-1), F(-1)}, F(std::atan2(-1.0f, -1.0f))},
        Case{"Atan2Arrays",
             kAtan2,
             {FA({1, 0}), F(1)},
             FA({std::atan2(1.0f, 1.0f), std::atan2(1.0f, 0.0f)})},
        Case{"Hypot", kHypot, {F(3), F(4)}, F(5)},
        Case{"HypotArrays", kHypot, {FA({3, 5}), FA({4})}, FA({5, 5})}));

// These take one input and work on each element or coordinate. Inverse changes the sign, so 0
// becomes -0, which SameFloat tells apart, and INT32_MIN stays as it is because its positive
// counterpart doesn't fit. Arguments outside the domain of Asin, Acos and the logarithms give 0
// instead of NaN or infinity, and a NaN does too for Asin and Ln. This holds for single elements:
// Log2 of {0.5, -1, 1024} is {-1, 0, 10}. Most expected results are calculated in double and
// narrowed by Rounded, so they have to match to the last bit.
INSTANTIATE_TEST_SUITE_P(
    Functions, MathsValue,
    ::testing::Values(
        Case{"InverseFloat", kInverse, {F(1.5f)}, F(-1.5f)},
        Case{"InverseZeroIsMinusZero", kInverse, {F(0)}, F(-0.0f)},
        Case{"InverseIntArray", kInverse, {IA({1, -2})}, IA({-1, 2})},
        Case{"InversePoint", kInverse, {P(1, -2)}, P(-1, 2)},
        Case{"InverseMostNegative", kInverse, {I(INT32_MIN)}, I(INT32_MIN)},
        Case{"InverseMissingArray", kInverse, {Missing(kCtFloatArray)}, FA({})},
        Case{"ReciprocalOfZero", kReciprocal, {F(0)}, F(kLargestFloat)},
        Case{"ReciprocalOfMinusZero", kReciprocal, {F(-0.0f)}, F(kLargestFloat)},
        Case{"Reciprocal", kReciprocal, {F(4)}, F(0.25f)},
        Case{"ReciprocalPointArray", kReciprocal, {PA({{2, 0}})}, PA({{0.5f, kLargestFloat}})},
        Case{"SinArray", kSin, {FA({0, 1.5707964f})}, FA({0, 1})},
        Case{"Sin", kSin, {F(0.5f)}, F(Rounded(std::sin(0.5)))},
        Case{"Cos", kCos, {F(0.5f)}, F(Rounded(std::cos(0.5)))},
        Case{"CosPoint", kCos, {P(0, 1)}, P(1, Rounded(std::cos(1.0)))},
        Case{"Tan", kTan, {F(0.5f)}, F(Rounded(std::tan(0.5)))},
        Case{"Asin", kAsin, {F(0.5f)}, F(Rounded(std::asin(0.5)))},
        Case{"AsinOutsideDomain", kAsin, {F(-1.5f)}, F(0)},
        Case{"AsinOfNaN", kAsin, {F(std::nanf(""))}, F(0)},
        Case{"AcosOutsideDomain", kAcos, {F(1.5f)}, F(0)}, Case{"AcosOfOne", kAcos, {F(1)}, F(0)},
        Case{"Acos", kAcos, {F(-1)}, F(Rounded(std::acos(-1.0)))},
        Case{"Atan", kAtan, {F(2)}, F(Rounded(std::atan(2.0)))},
        Case{"Sinh", kSinh, {F(1)}, F(Rounded(std::sinh(1.0)))},
        Case{"Cosh", kCosh, {F(1)}, F(Rounded(std::cosh(1.0)))},
        Case{"Tanh", kTanh, {F(1)}, F(Rounded(std::tanh(1.0)))},
        Case{"Log10", kLog10, {F(1000)}, F(3)}, Case{"Log10OfZero", kLog10, {F(0)}, F(0)},
        Case{"Log2", kLog2, {F(8)}, F(3)},
        Case{"Log2Array", kLog2, {FA({0.5f, -1, 1024})}, FA({-1, 0, 10})},
        Case{"LnOfZero", kLn, {F(0)}, F(0)}, Case{"LnOfMinusOne", kLn, {F(-1)}, F(0)},
        Case{"LnOfNaN", kLn, {F(std::nanf(""))}, F(0)},
        Case{"Ln", kLn, {F(10)}, F(Rounded(std::log(10.0)))}));

// Pitch 69 is 440 Hz and 12 steps double the frequency, so 81 gives 880 and 57 gives 220. Pitch 60
// lies 9 steps below 69, hence the exponent -9 / 12 = -0.75. There the power is narrowed to float
// before it is multiplied by 440; rounding only the product could change the last bit. In the
// other direction, zero, negative and NaN frequencies give pitch 0, also within a point: (880, -1)
// becomes (81, 0).
INSTANTIATE_TEST_SUITE_P(
    Pitch, MathsValue,
    ::testing::Values(Case{"PitchToHzOf69", kPitchToHz, {F(69)}, F(440)},
                      Case{"PitchToHzOf81", kPitchToHz, {F(81)}, F(880)},
                      Case{"PitchToHzOf57", kPitchToHz, {F(57)}, F(220)},
                      Case{"PitchToHzArray",
                           kPitchToHz,
                           {FA({69, 60})},
                           FA({440, Rounded(std::pow(2.0, -0.75)) * 440})},
                      Case{"HzToPitchOf440", kHzToPitch, {F(440)}, F(69)},
                      Case{"HzToPitchOfZero", kHzToPitch, {F(0)}, F(0)},
                      Case{"HzToPitchOfNaN", kHzToPitch, {F(std::nanf(""))}, F(0)},
                      Case{"HzToPitchPoint", kHzToPitch, {P(880, -1)}, P(81, 0)}));

// Abs has to clear the sign of -0, which SameFloat checks, and leaves INT32_MIN unchanged, also
// inside an array. Decibels are 20 * log10(x), so 10 gives 20 and 100 gives 40; the way back is 10
// to the power x / 20, so -20 gives 0.1. Unlike Log10, ToDecibel doesn't replace results outside
// the domain: 0 gives -infinity and a negative input NaN. For 0.5 the logarithm is narrowed to
// float first and then multiplied by 20, so the expected value is written in that order.
INSTANTIATE_TEST_SUITE_P(
    AbsAndDecibels, MathsValue,
    ::testing::Values(Case{"AbsFloatArray", kAbs, {FA({-1.5f, 2})}, FA({1.5f, 2})},
                      Case{"AbsPointArray", kAbs, {PA({{-1, 2}})}, PA({{1, 2}})},
                      Case{"AbsIntArray", kAbs, {IA({-3, INT32_MIN, 4})}, IA({3, INT32_MIN, 4})},
                      Case{"AbsMostNegativeInt", kAbs, {I(INT32_MIN)}, I(INT32_MIN)},
                      Case{"AbsInt", kAbs, {I(-5)}, I(5)}, Case{"AbsFloat", kAbs, {F(-0.0f)}, F(0)},
                      Case{"AbsPoint", kAbs, {P(-1, -2)}, P(1, 2)},
                      Case{"AbsMissingArray", kAbs, {Missing(kCtPointArray)}, PA({})},
                      Case{"ToDecibelOfOne", kToDecibel, {F(1)}, F(0)},
                      Case{"ToDecibelOfTen", kToDecibel, {F(10)}, F(20)},
                      Case{"ToDecibelOfZero", kToDecibel, {F(0)}, F(-kInfinity)},
                      Case{"ToDecibelOfNegative", kToDecibel, {F(-1)}, F(std::nanf(""))},
                      Case{"ToDecibelArray",
                           kToDecibel,
                           {FA({100, 0.5f})},
                           FA({40, 20 * Rounded(std::log10(0.5))})},
                      Case{"ToDecibelMissingArray", kToDecibel, {Missing(kCtFloatArray)}, FA({})},
                      Case{"FromDecibelOfZero", kFromDecibel, {F(0)}, F(1)},
                      Case{"FromDecibelOfMinus20", kFromDecibel, {F(-20)}, F(0.1f)},
                      Case{"FromDecibelArray", kFromDecibel, {FA({0, 20})}, FA({1, 10})}));

// A Boolean beside another type works as a gate for And: true passes the value, false gives zeros
// or empty texts and keeps an array's length. False with -3.5 has to give +0; multiplying by zero
// would leave -0, which SameFloat rejects. Between int arrays a missing element counts as 0, so
// {12, 7} and {10} give {8, 0}. Shift counts use their low five bits: 33 shifts by 1, 32 by 0 and
// -1 by 31. Shifting right keeps the sign, so INT32_MIN shifted by 31 is -1.
INSTANTIATE_TEST_SUITE_P(
    Bitwise, MathsValue,
    ::testing::Values(
        Case{"AndInts", kAnd, {I(12), I(10)}, I(8)},
        Case{"AndIntWithTrue", kAnd, {I(12), B(true)}, I(12)},
        Case{"AndIntWithFalse", kAnd, {I(12), B(false)}, I(0)},
        Case{"AndTrueWithInt", kAnd, {B(true), I(-7)}, I(-7)},
        Case{"AndBooleans", kAnd, {B(true), B(true)}, B(true)},
        Case{"AndBooleansOneFalse", kAnd, {B(true), B(false)}, B(false)},
        Case{"AndFloatWithTrue", kAnd, {F(3.5f), B(true)}, F(3.5f)},
        Case{"AndFloatWithFalse", kAnd, {F(3.5f), B(false)}, F(0)},
        Case{"AndFalseWithNegativeFloat", kAnd, {B(false), F(-3.5f)}, F(0)},
        Case{"AndTextWithFalse", kAnd, {S("text"), B(false)}, S("")},
        Case{"AndTextWithTrue", kAnd, {S("text"), B(true)}, S("text")},
        Case{"AndTrueWithText", kAnd, {B(true), S("text")}, S("text")},
        Case{"AndPointWithTrue", kAnd, {P(1.5f, -2), B(true)}, P(1.5f, -2)},
        Case{"AndFalseWithPoint", kAnd, {B(false), P(1.5f, -2)}, P(0, 0)},
        Case{"AndAreaWithTrue", kAnd, {A(1, 2, 3, 4), B(true)}, A(1, 2, 3, 4)},
        Case{"AndFalseWithArea", kAnd, {B(false), A(1, 2, 3, 4)}, A(0, 0, 0, 0)},
        Case{"AndIntArrayWithInt", kAnd, {IA({12, 7}), I(10)}, IA({8, 2})},
        Case{"AndIntWithIntArray", kAnd, {I(10), IA({12, 7})}, IA({8, 2})},
        Case{"AndIntArrays", kAnd, {IA({12, 7}), IA({10})}, IA({8, 0})},
        Case{"AndIntArrayWithFalse", kAnd, {IA({12, 7}), B(false)}, IA({0, 0})},
        Case{"AndTrueWithIntArray", kAnd, {B(true), IA({12, 7})}, IA({12, 7})},
        Case{"AndFloatArrayWithTrue", kAnd, {FA({1.5f, -2}), B(true)}, FA({1.5f, -2})},
        Case{"AndFalseWithFloatArray", kAnd, {B(false), FA({1.5f, -2})}, FA({0, 0})},
        Case{"AndTextArrayWithFalse", kAnd, {SA({"a", "b"}), B(false)}, SA({"", ""})},
        // A Boolean beside a text array passes or blanks every element, as beside any array.
        Case{"AndTrueWithTextArray", kAnd, {B(true), SA({"a", "b", "c"})}, SA({"a", "b", "c"})},
        Case{"AndTextArrayWithTrue", kAnd, {SA({"a", "b", "c"}), B(true)}, SA({"a", "b", "c"})},
        Case{"AndPointArrayWithTrue", kAnd, {PA({{1, 2}}), B(true)}, PA({{1, 2}})},
        Case{"AndFalseWithPointArray", kAnd, {B(false), PA({{1, 2}})}, PA({{0, 0}})},
        Case{"OrInts", kOr, {I(12), I(3)}, I(15)},
        Case{"OrBooleans", kOr, {B(false), B(true)}, B(true)},
        Case{"OrIntArrays", kOr, {IA({12, 1}), IA({3})}, IA({15, 1})},
        Case{"OrIntAndIntArray", kOr, {I(1), IA({2, 4})}, IA({3, 5})},
        Case{"XorInts", kXor, {I(12), I(10)}, I(6)},
        Case{"XorTrueBooleans", kXor, {B(true), B(true)}, B(false)},
        Case{"XorDifferentBooleans", kXor, {B(false), B(true)}, B(true)},
        Case{"XorIntArrayAndInt", kXor, {IA({12, 10}), I(10)}, IA({6, 0})},
        Case{"ShiftLeftBy33", kShiftLeft, {I(1), I(33)}, I(2)},
        Case{"ShiftLeftBy32", kShiftLeft, {I(5), I(32)}, I(5)},
        Case{"ShiftLeftByMinusOne", kShiftLeft, {I(1), I(-1)}, I(INT32_MIN)},
        Case{"ShiftLeftIntArray", kShiftLeft, {IA({1, 3}), I(2)}, IA({4, 12})},
        Case{"ShiftLeftByIntArray", kShiftLeft, {I(1), IA({0, 4})}, IA({1, 16})},
        Case{"ShiftRightNegative", kShiftRight, {I(-8), I(1)}, I(-4)},
        Case{"ShiftRightByMinusOne", kShiftRight, {I(INT32_MIN), I(-1)}, I(-1)},
        Case{"ShiftRightIntArrays", kShiftRight, {IA({16, -16}), IA({2, 3})}, IA({4, -2})}));

} // namespace
