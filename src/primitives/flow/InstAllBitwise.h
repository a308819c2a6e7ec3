#pragma once
// The bitwise and logic operators on integers and Booleans, element by element on integer
// arrays. And is also a gate: a Boolean operand passes a value of another type when true and
// blanks it (0, the empty text, zero coordinates, blank elements) when false; for it a true
// Boolean reads as all bits set.

#include "graph/InstAllMaths3.h"
#include "primitives/flow/MathsMember.h"

class CInstAllAnd final : public CMathsMember<CInstAllAnd, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    CInstAllAnd(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    // The text when the number is not 0, else the empty text.
    std::string ComputeIntString(int32_t number, const std::string& text, bool a, bool b) override;
    // The two bit patterns ANDed.
    float ComputeFloat(float first, float second, bool a, bool b) override;
    bool ComputeBoolean(bool first, bool second, bool a, bool b) override;
    int32_t ComputeInt(int32_t first, int32_t second, bool a, bool b) override;
};

class CInstAllOr final : public CMathsMember<CInstAllOr, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    bool ComputeBoolean(bool first, bool second, bool a, bool b) override;
    int32_t ComputeInt(int32_t first, int32_t second, bool a, bool b) override;
};

class CInstAllXor final : public CMathsMember<CInstAllXor, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    bool ComputeBoolean(bool first, bool second, bool a, bool b) override;
    int32_t ComputeInt(int32_t first, int32_t second, bool a, bool b) override;
};

// Shifts by the low five bits of input 1.
class CInstAllShiftLeft final : public CMathsMember<CInstAllShiftLeft, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    int32_t ComputeInt(int32_t first, int32_t second, bool a, bool b) override;
};

// Shifts arithmetically (the sign bit is copied in) by the low five bits of input 1.
class CInstAllShiftRight final : public CMathsMember<CInstAllShiftRight, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    int32_t ComputeInt(int32_t first, int32_t second, bool a, bool b) override;
};
