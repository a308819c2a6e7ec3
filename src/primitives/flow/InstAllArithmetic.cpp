/*
 * Holds the id tables and the per-pair arithmetic of nine two-input components. Each Compute
 * function takes one pair of operands and returns one result without touching any state, so the
 * same function can serve single values and array elements. Integer versions are written so that
 * no operand pair reaches undefined behaviour, and zero divisors get fixed answers. Maximum and
 * minimum are the ones that look at the presence flags. Divide alone keeps a field, which decides
 * whether its connector types are derived again in UpdateOutputs.
 */
#include "primitives/flow/InstAllArithmetic.h"

#include "primitives/flow/MathsTypeTables.h"
#include "registry/ConnectorTypes.h"

#include <climits>
#include <cmath>
#include <limits>

namespace
{

using Legacy = CInstAllBase::LegacyTypeId;

// The older divide id whose types follow the links after the load.
constexpr int16_t kDivideFollowingLinks = 174;

constexpr Legacy kSubtractIds[] = {
    {63, {kCtFloat, kCtFloat}},
    {291, {kCtInt, kCtInt}},
    {548, {kCtFloatArray, kCtFloat}, false},
    {549, {kCtFloatArray, kCtFloatArray}},
};
constexpr Legacy kMultiplyIds[] = {
    {56, {kCtFloat, kCtFloat}},
    {164, {}},
    {289, {kCtInt, kCtInt}},
    {358, {kCtFloatArray, kCtFloat}, false},
    {502, {kCtFloatArray, kCtFloatArray}},
};
// The entry for kDivideFollowingLinks lists no types; the divide constructor tests for the same id
// and has them derived from the links instead.
constexpr Legacy kDivideIds[] = {
    {66, {kCtFloat, kCtFloat}, false},
    {kDivideFollowingLinks, {}, false},
    {290, {kCtInt, kCtInt}, false},
};
constexpr Legacy kModuloIds[] = {
    {173, {}, false},
    {301, {kCtInt, kCtInt}, false},
};
constexpr Legacy kMaxIds[] = {{58, {kCtFloat, kCtFloat}}, {299, {kCtInt, kCtInt}}};
constexpr Legacy kMinIds[] = {{57, {kCtFloat, kCtFloat}}, {300, {kCtInt, kCtInt}}};
constexpr Legacy kPowIds[] = {{99, {kCtFloat, kCtFloat}}};

// Lets subtraction and multiplication wrap modulo 2^32, where the signed operations would be
// undefined on overflow.
uint32_t Bits(int32_t value)
{
    return static_cast<uint32_t>(value);
}

// The area scaled about its centre: the new corner from the size before the scaling.
platform::RectF ScaleAboutCentre(const platform::RectF& area, float factor)
{
    // Moving the corner by half of the size lost keeps the centre in place: X 10 and width 100
    // with factor 0.5 give X 10 + 100 * 0.5 * 0.5 = 35 and width 50, centred on 60 as before. A
    // factor above 1 makes the shift negative, so the corner moves outward.
    return {area.X + area.Width * (1 - factor) * 0.5f, area.Y + area.Height * (1 - factor) * 0.5f,
            area.Width * factor, area.Height * factor};
}

// The larger (or smaller) operand; a missing one gives way to the other, and a NaN compares
// false, which keeps the first.
template <typename T> T Larger(T first, T second, bool a, bool b)
{
    // The flags come before the comparison, since a missing operand's value must not take part in
    // it.
    if (!a)
        return second;
    if (!b)
        return first;
    // Operand order matters for NaN: (NaN, 3) returns NaN, but (3, NaN) returns 3.
    return second > first ? second : first;
}

template <typename T> T Smaller(T first, T second, bool a, bool b)
{
    if (!a)
        return second;
    if (!b)
        return first;
    // A tie keeps the first operand too; (2, 5) finds 2 > 5 false and returns 2.
    return first > second ? second : first;
}

} // namespace

const MathsMember CInstAllSubtract::kMember = {
    1043,
    20170,
    "Sub",
    20169,
    "Subtracts input 1 from input 0: numbers, points, areas and arrays of them element by "
    "element.",
    kSubtractIds,
    0,
    &MovedAreaTypeTable};

const MathsMember CInstAllMultiply::kMember = {
    1044,
    20162,
    "Mul",
    20161,
    "Multiplies two values: numbers, points and arrays element by element; an area is scaled "
    "about its centre.",
    kMultiplyIds,
    0,
    &ScaledAreaTypeTable};

const MathsMember CInstAllDivide::kMember = {
    1045,
    20101,
    "Div",
    20100,
    "Divides input 0 by input 1; a division by zero gives infinity for floats and 0 for "
    "integers.",
    kDivideIds,
    0,
    &ScaledAreaTypeTable};

const MathsMember CInstAllModulo::kMember = {
    1170,
    20160,
    "Mod",
    20159,
    "The remainder of input 0 divided by input 1, with the sign of input 0; 0 for a divisor "
    "of zero.",
    kModuloIds,
    0,
    &NumericTypeTable};

const MathsMember CInstAllMax::kMember = {
    1046, 20156, "Max", 20155, "The larger of the two inputs.", kMaxIds, 0, &NumericTypeTable};

const MathsMember CInstAllMin::kMember = {
    1047, 20158, "Min", 20157, "The smaller of the two inputs.", kMinIds, 0, &NumericTypeTable};

const MathsMember CInstAllPow::kMember = {675,
                                          21859,
                                          "Pow",
                                          21860,
                                          "Input 1 raised to the power of input 0.",
                                          kPowIds,
                                          kFirstTypesVersion,
                                          &NumericTypeTable};

const MathsMember CInstAllAtan2::kMember = {
    1194,
    20586,
    "Atan2",
    20587,
    "The angle in radians, from -pi to pi, of the point with x at input 0 and y at input 1.",
    {},
    0,
    &FloatPairTypeTable};

const MathsMember CInstAllHypot::kMember = {
    1199,
    23416,
    "Hypot",
    23417,
    "The distance from the origin to the point with x at input 0 and y at input 1.",
    {},
    0,
    &FloatPairTypeTable};

// Subtract ---------------------------------------------------------------------------------------

float CInstAllSubtract::ComputeFloat(float first, float second, bool, bool)
{
    return first - second;
}

int32_t CInstAllSubtract::ComputeInt(int32_t first, int32_t second, bool, bool)
{
    // Wraps at the ends of the range: INT32_MIN - 1 gives INT32_MAX.
    return static_cast<int32_t>(Bits(first) - Bits(second));
}

platform::RectF CInstAllSubtract::ComputeAreaPoint(const platform::RectF& area,
                                                   platform::PointF point)
{
    return {area.X - point.X, area.Y - point.Y, area.Width, area.Height};
}

platform::RectF CInstAllSubtract::ComputeAreaFloat(const platform::RectF& area, float value)
{
    // The corner moves in by the value and each dimension loses it twice, once per side: (0, 0,
    // 100, 50) shrunk by 10 is (10, 10, 80, 30). A negative value grows the area.
    return {area.X + value, area.Y + value, area.Width - 2 * value, area.Height - 2 * value};
}

// Multiply ---------------------------------------------------------------------------------------

float CInstAllMultiply::ComputeFloat(float first, float second, bool, bool)
{
    return first * second;
}

int32_t CInstAllMultiply::ComputeInt(int32_t first, int32_t second, bool, bool)
{
    // The low 32 bits of a product are the same for signed and unsigned operands, so -3 * 4 is
    // still -12, and 65536 * 65536 wraps to 0.
    return static_cast<int32_t>(Bits(first) * Bits(second));
}

platform::RectF CInstAllMultiply::ComputeAreaFloat(const platform::RectF& area, float value)
{
    return ScaleAboutCentre(area, value);
}

// Divide -----------------------------------------------------------------------------------------

CInstAllDivide::CInstAllDivide(int16_t createdAs, CInstCustom* parent, platform::PointF position)
    : CMathsMember(createdAs, parent, position),
      m_deriveTypesAfterLoad(createdAs == kDivideFollowingLinks)
{
}

// Does nothing unless the component was made under kDivideFollowingLinks. The flag is not cleared
// here, so each call derives the types again.
void CInstAllDivide::UpdateOutputs()
{
    if (m_deriveTypesAfterLoad)
        UpdateConnectorTypes(true, -1);
}

float CInstAllDivide::ComputeFloat(float first, float second, bool, bool)
{
    // The test also matches -0.0, and the sign of the numerator is not looked at: -1 / 0 and 0 / 0
    // both give +infinity, where plain division would give -infinity and NaN.
    if (second == 0.0f)
        return std::numeric_limits<float>::infinity();
    return first / second;
}

int32_t CInstAllDivide::ComputeInt(int32_t first, int32_t second, bool, bool)
{
    if (second == 0)
        return 0;
    // The true quotient, 2^31, does not fit in 32 bits, which makes the division undefined; the
    // wrapped value is returned instead.
    if (first == INT32_MIN && second == -1)
        return INT32_MIN;
    return first / second;
}

platform::RectF CInstAllDivide::ComputeAreaFloat(const platform::RectF& area, float value)
{
    // Dividing by 4 scales by 0.25. A zero value shrinks the area to a point at its centre; an
    // infinite factor would leave no usable coordinates.
    return ScaleAboutCentre(area, value == 0.0f ? 0.0f : 1.0f / value);
}

// Modulo -----------------------------------------------------------------------------------------

float CInstAllModulo::ComputeFloat(float first, float second, bool, bool)
{
    // std::fmod would give NaN for a zero divisor.
    if (second == 0.0f)
        return 0.0f;
    return std::fmod(first, second);
}

int32_t CInstAllModulo::ComputeInt(int32_t first, int32_t second, bool, bool)
{
    // INT32_MIN % -1 is 0 mathematically, but its quotient overflows and the operation is
    // undefined, so it is answered before the % below. Otherwise truncation gives the first
    // operand's sign: -7 % 3 is -1.
    if (second == 0 || (first == INT32_MIN && second == -1))
        return 0;
    return first % second;
}

// Max and Min ------------------------------------------------------------------------------------

float CInstAllMax::ComputeFloat(float first, float second, bool a, bool b)
{
    // The flags are passed on because a missing element read as 0 would beat a negative one:
    // nothing against -5 must give -5.
    return Larger(first, second, a, b);
}

int32_t CInstAllMax::ComputeInt(int32_t first, int32_t second, bool a, bool b)
{
    return Larger(first, second, a, b);
}

float CInstAllMin::ComputeFloat(float first, float second, bool a, bool b)
{
    // Likewise, a missing element read as 0 would win over 5.
    return Smaller(first, second, a, b);
}

int32_t CInstAllMin::ComputeInt(int32_t first, int32_t second, bool a, bool b)
{
    return Smaller(first, second, a, b);
}

// Functions --------------------------------------------------------------------------------------

float CInstAllPow::ComputeFloat(float first, float second, bool, bool)
{
    // The operands are swapped, as input 1 is the base: 3 at input 0 and 2 at input 1 give 2^3 =
    // 8. The power is taken in double and rounded to float once.
    return static_cast<float>(std::pow(static_cast<double>(second), static_cast<double>(first)));
}

float CInstAllAtan2::ComputeFloat(float first, float second, bool, bool)
{
    // std::atan2 takes y first, while x is at input 0, hence the reversed order: x 0 and y 1 give
    // pi / 2.
    return std::atan2(second, first);
}

float CInstAllHypot::ComputeFloat(float first, float second, bool, bool)
{
    // std::hypot avoids overflow in the squares: 3e30 and 4e30 give 5e30, although their squares
    // exceed the float range.
    return std::hypot(first, second);
}
