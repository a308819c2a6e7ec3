/*
 * Supplies the arithmetic and the descriptions of the one-input maths components. Each class has a
 * static kMember, with its ids, texts, older ids and type table, and a ComputeFloat that maps one
 * value; the classes keep no state of their own here. Where a function is undefined for part of
 * the float range, the input is tested before the library call, so the fallback value replaces the
 * NaN or infinity that the call would give.
 */
#include "primitives/flow/InstAllFunctions.h"

#include "primitives/flow/MathsTypeTables.h"
#include "registry/ConnectorTypes.h"

#include <cmath>
#include <limits>

namespace
{

using Legacy = CInstAllBase::LegacyTypeId;

// Marks the one place where a double result loses precision on its way back to float.
float Rounded(double value)
{
    return static_cast<float>(value);
}

// False for NaN too.
bool InUnitRange(float value)
{
    // Both comparisons are false for NaN, so it takes the same path as a value out of range. The
    // ends count as inside: asin and acos are defined at -1 and 1.
    return value >= -1.0f && value <= 1.0f;
}

// Two older ids lead to the same class and differ only in the type they give the input.
constexpr Legacy kInverseIds[] = {{303, {kCtInt}}, {305, {kCtFloat}}};
constexpr Legacy kReciprocalIds[] = {{306, {kCtFloat}}};
constexpr Legacy kSinIds[] = {{410, {kCtFloat}}};
constexpr Legacy kCosIds[] = {{411, {kCtFloat}}};
// Both older ids stand for a float tangent, so either one ends up as the same component.
constexpr Legacy kTanIds[] = {{39, {kCtFloat}}, {412, {kCtFloat}}};
constexpr Legacy kAsinIds[] = {{413, {kCtFloat}}};
constexpr Legacy kAcosIds[] = {{414, {kCtFloat}}};
constexpr Legacy kAtanIds[] = {{415, {kCtFloat}}};
constexpr Legacy kSinhIds[] = {{416, {kCtFloat}}};
constexpr Legacy kCoshIds[] = {{417, {kCtFloat}}};
constexpr Legacy kTanhIds[] = {{418, {kCtFloat}}};
constexpr Legacy kLog10Ids[] = {{240, {kCtFloat}}};

} // namespace

// The one entry here that uses SignedTypeTable, as this class computes integers as well as floats.
const MathsMember CInstAllInverse::kMember = {466,
                                              21751,
                                              "Inv",
                                              21752,
                                              "The input with its sign flipped.",
                                              kInverseIds,
                                              kFirstTypesVersion,
                                              &SignedTypeTable};

float CInstAllInverse::ComputeFloat(float value)
{
    return -value;
}

int32_t CInstAllInverse::ComputeInt(int32_t value)
{
    // Negating in unsigned arithmetic avoids signed overflow: for -2147483648 the subtraction
    // wraps to the same bit pattern, where a plain minus would be undefined. Other values come out
    // as usual, 5 as -5.
    return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

const MathsMember CInstAllReciprocal::kMember = {
    465,
    22133,
    "Reciprocal",
    22132,
    "One divided by the input; the largest float for an input of zero.",
    kReciprocalIds,
    kFirstTypesVersion,
    &FloatTypeTable};

float CInstAllReciprocal::ComputeFloat(float value)
{
    // Negative zero also compares equal to 0, so it gives the positive largest float too. A NaN
    // does not, and passes through the division as NaN.
    if (value == 0.0f)
        return std::numeric_limits<float>::max();
    return 1.0f / value;
}

const MathsMember CInstAllSin::kMember = {651,
                                          21813,
                                          "Sin",
                                          21814,
                                          "The sine of an angle in radians.",
                                          kSinIds,
                                          kFirstTypesVersion,
                                          &FloatTypeTable};

// There is no range test for sine, cosine and tangent: they accept any finite angle, and a NaN or
// infinite input comes out as NaN.
float CInstAllSin::ComputeFloat(float value)
{
    return Rounded(std::sin(double(value)));
}

const MathsMember CInstAllCos::kMember = {652,
                                          21815,
                                          "Cos",
                                          21816,
                                          "The cosine of an angle in radians.",
                                          kCosIds,
                                          kFirstTypesVersion,
                                          &FloatTypeTable};

// The angle is in radians: 0 gives 1 and pi gives -1.
float CInstAllCos::ComputeFloat(float value)
{
    return Rounded(std::cos(double(value)));
}

const MathsMember CInstAllTan::kMember = {654,
                                          21817,
                                          "Tan",
                                          21818,
                                          "The tangent of an angle in radians.",
                                          kTanIds,
                                          kFirstTypesVersion,
                                          &FloatTypeTable};

// No float equals pi / 2 exactly, so next to the pole the result is very large but finite.
float CInstAllTan::ComputeFloat(float value)
{
    return Rounded(std::tan(double(value)));
}

const MathsMember CInstAllAsin::kMember = {
    655,
    21819,
    "Asin",
    21820,
    "The angle in radians whose sine is the input; 0 outside -1 to 1.",
    kAsinIds,
    kFirstTypesVersion,
    &FloatTypeTable};

// Results lie between -pi / 2 and pi / 2: 1 gives about 1.5708, while 1.5 is out of range and
// gives 0.
float CInstAllAsin::ComputeFloat(float value)
{
    return InUnitRange(value) ? Rounded(std::asin(double(value))) : 0.0f;
}

const MathsMember CInstAllAcos::kMember = {
    656,
    21821,
    "Acos",
    21822,
    "The angle in radians whose cosine is the input; 0 outside -1 to 1.",
    kAcosIds,
    kFirstTypesVersion,
    &FloatTypeTable};

// Results lie between 0 and pi. The 0 for an input out of range is also the true answer for 1, so
// a caller cannot tell the two apart.
float CInstAllAcos::ComputeFloat(float value)
{
    return InUnitRange(value) ? Rounded(std::acos(double(value))) : 0.0f;
}

const MathsMember CInstAllAtan::kMember = {658,
                                           21823,
                                           "Atan",
                                           21824,
                                           "The angle in radians whose tangent is the input.",
                                           kAtanIds,
                                           kFirstTypesVersion,
                                           &FloatTypeTable};

// Defined for all inputs, so no test is needed; infinity gives pi / 2.
float CInstAllAtan::ComputeFloat(float value)
{
    return Rounded(std::atan(double(value)));
}

const MathsMember CInstAllSinh::kMember = {659,
                                           21825,
                                           "Sinh",
                                           21826,
                                           "The hyperbolic sine.",
                                           kSinhIds,
                                           kFirstTypesVersion,
                                           &FloatTypeTable};

// Grows like e^x / 2, so from a magnitude of about 89.4 the result no longer fits a float.
float CInstAllSinh::ComputeFloat(float value)
{
    return Rounded(std::sinh(double(value)));
}

const MathsMember CInstAllCosh::kMember = {664,
                                           21827,
                                           "Cosh",
                                           21828,
                                           "The hyperbolic cosine.",
                                           kCoshIds,
                                           kFirstTypesVersion,
                                           &FloatTypeTable};

// Even and at least 1: 2 and -2 both give about 3.76.
float CInstAllCosh::ComputeFloat(float value)
{
    return Rounded(std::cosh(double(value)));
}

const MathsMember CInstAllTanh::kMember = {665,
                                           21829,
                                           "Tanh",
                                           21830,
                                           "The hyperbolic tangent.",
                                           kTanhIds,
                                           kFirstTypesVersion,
                                           &FloatTypeTable};

// Stays between -1 and 1; a large input such as 20 rounds to exactly 1 as a float.
float CInstAllTanh::ComputeFloat(float value)
{
    return Rounded(std::tanh(double(value)));
}

const MathsMember CInstAllLog10::kMember = {
    666,
    22130,
    "Log10",
    22131,
    "The base-10 logarithm; 0 for an input that is not positive.",
    kLog10Ids,
    kFirstTypesVersion,
    &FloatTypeTable};

// The test is false for NaN as well as for zero and negative values. 1000 gives 3; 1 gives 0, the
// same as the fallback.
float CInstAllLog10::ComputeFloat(float value)
{
    return value > 0.0f ? Rounded(std::log10(double(value))) : 0.0f;
}

// No older ids lead here, so the list is empty and the version is 0; the same goes for the natural
// logarithm below.
const MathsMember CInstAllLog2::kMember = {
    667, 22173, "Log2",         22174, "The base-2 logarithm; 0 for an input that is not positive.",
    {},  0,     &FloatTypeTable};

// 8 gives 3 and 0.5 gives -1; the test keeps zero, negative values and NaN away from the library
// call.
float CInstAllLog2::ComputeFloat(float value)
{
    return value > 0.0f ? Rounded(std::log2(double(value))) : 0.0f;
}

const MathsMember CInstAllLn::kMember = {
    668,
    22175,
    "Ln",
    22176,
    "The natural logarithm; 0 for an input that is not positive.",
    {},
    0,
    &FloatTypeTable};

// Uses std::log, which is the natural logarithm: e gives 1.
float CInstAllLn::ComputeFloat(float value)
{
    return value > 0.0f ? Rounded(std::log(double(value))) : 0.0f;
}
