/*
 * Computes and, or, exclusive or and the two shifts on a pair of operands. Each operator is a
 * MathsMember record, which gives its ids, texts, older ids and type table, plus Compute functions
 * for the value types it handles. These functions work on their arguments alone and keep no state,
 * so the same pair gives the same result at every call.
 */
#include "primitives/flow/InstAllBitwise.h"

#include "primitives/flow/MathsTypeTables.h"
#include "registry/ConnectorTypes.h"

#include <bit>

namespace
{

using Legacy = CInstAllBase::LegacyTypeId;

// An older id stands for the operator with both inputs preset: 439 is And on two Booleans, 507 And
// on two integers.
constexpr Legacy kAndIds[] = {{439, {kCtBoolean, kCtBoolean}}, {507, {kCtInt, kCtInt}}};
constexpr Legacy kOrIds[] = {{440, {kCtBoolean, kCtBoolean}}, {1022, {kCtInt, kCtInt}}};
constexpr Legacy kXorIds[] = {{1020, {kCtBoolean, kCtBoolean}}, {1021, {kCtInt, kCtInt}}};
constexpr Legacy kShiftLeftIds[] = {{508, {kCtInt, kCtInt}}};
constexpr Legacy kShiftRightIds[] = {{509, {kCtInt, kCtInt}}};

// Keeps a shift count within 0 to 31, as C++ leaves a 32-bit shift by a negative count or by 32
// and more undefined. A count of 33 shifts by 1, a count of -1 by 31.
constexpr uint32_t kShiftMask = 31;

} // namespace

// And has a type table of its own because it also pairs a Boolean with another type; Or and Xor
// share one.
const MathsMember CInstAllAnd::kMember = {
    676,
    22564,
    "And",
    22565,
    "Bitwise and of integers, logical and of Booleans; a Boolean passes or blanks a value of "
    "another type.",
    kAndIds,
    kFirstTypesVersion,
    &AndTypeTable};

const MathsMember CInstAllOr::kMember = {677,
                                         22587,
                                         "Or",
                                         22588,
                                         "Bitwise or of integers, logical or of Booleans.",
                                         kOrIds,
                                         kFirstTypesVersion,
                                         &BitwiseTypeTable};

const MathsMember CInstAllXor::kMember = {
    678,
    22612,
    "Xor",
    22613,
    "Bitwise exclusive or of integers; for Booleans, true when they differ.",
    kXorIds,
    kFirstTypesVersion,
    &BitwiseTypeTable};

const MathsMember CInstAllShiftLeft::kMember = {679,
                                                22591,
                                                "ShiftLeft",
                                                22592,
                                                "Input 0 shifted left by input 1 modulo 32.",
                                                kShiftLeftIds,
                                                kFirstTypesVersion,
                                                &ShiftTypeTable};

const MathsMember CInstAllShiftRight::kMember = {
    680,
    22593,
    "ShiftRight",
    22594,
    "Input 0 shifted right by input 1 modulo 32, keeping its sign.",
    kShiftRightIds,
    kFirstTypesVersion,
    &ShiftTypeTable};

// And --------------------------------------------------------------------------------------------

CInstAllAnd::CInstAllAnd(int16_t createdAs, CInstCustom* parent, platform::PointF position)
    : CMathsMember(createdAs, parent, position)
{
    // Lets the plain AND serve as the gate: 6 & 0xFFFFFFFF is 6 and 6 & 0 is 0. Were true read as
    // 1, 6 & 1 would blank the value.
    m_trueIsAllBits = true;
}

std::string CInstAllAnd::ComputeIntString(int32_t number, const std::string& text, bool, bool)
{
    return number != 0 ? text : std::string();
}

float CInstAllAnd::ComputeFloat(float first, float second, bool, bool)
{
    // Works on bits because all bits set, read as a float, is a NaN and arithmetic with it would
    // lose the other operand. ANDed with all ones a float passes unchanged, with 0 it becomes 0.0.
    return std::bit_cast<float>(std::bit_cast<uint32_t>(first) & std::bit_cast<uint32_t>(second));
}

bool CInstAllAnd::ComputeBoolean(bool first, bool second, bool, bool)
{
    return first && second;
}

int32_t CInstAllAnd::ComputeInt(int32_t first, int32_t second, bool, bool)
{
    return first & second;
}

// Or and Xor -------------------------------------------------------------------------------------

bool CInstAllOr::ComputeBoolean(bool first, bool second, bool, bool)
{
    return first || second;
}

int32_t CInstAllOr::ComputeInt(int32_t first, int32_t second, bool, bool)
{
    return first | second;
}

bool CInstAllXor::ComputeBoolean(bool first, bool second, bool, bool)
{
    return first != second;
}

int32_t CInstAllXor::ComputeInt(int32_t first, int32_t second, bool, bool)
{
    return first ^ second;
}

// Shifts -----------------------------------------------------------------------------------------

int32_t CInstAllShiftLeft::ComputeInt(int32_t first, int32_t second, bool, bool)
{
    // Shifted as unsigned, so bits pushed past the top are dropped: 1 shifted by 31 gives
    // -2147483648, and 3 shifted by 31 gives the same.
    return static_cast<int32_t>(static_cast<uint32_t>(first)
                                << (static_cast<uint32_t>(second) & kShiftMask));
}

// Rounds down, unlike a division: -7 shifted by 1 is -4, while -7 / 2 is -3. A shift by 31 leaves
// 0 or -1, the sign alone.
int32_t CInstAllShiftRight::ComputeInt(int32_t first, int32_t second, bool, bool)
{
    // Right shifts of negative integers are arithmetic in C++20.
    return first >> (static_cast<uint32_t>(second) & kShiftMask);
}
