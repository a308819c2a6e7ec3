#pragma once
// The two-input maths components besides add: subtract, multiply, divide, remainder, maximum,
// minimum, power, two-argument arc tangent and hypotenuse. Each computes on whatever its links
// carry within its table, as CInstAllMaths3 lays out; a missing array element counts as 0
// except for maximum and minimum, which then take the other operand.

#include "graph/InstAllMaths3.h"
#include "primitives/flow/MathsMember.h"

class CInstAllSubtract final : public CMathsMember<CInstAllSubtract, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float first, float second, bool a, bool b) override;
    int32_t ComputeInt(int32_t first, int32_t second, bool a, bool b) override;
    // The area moved by minus the point.
    platform::RectF ComputeAreaPoint(const platform::RectF& area, platform::PointF point) override;
    // The area shrunk by the value on every side.
    platform::RectF ComputeAreaFloat(const platform::RectF& area, float value) override;
};

class CInstAllMultiply final : public CMathsMember<CInstAllMultiply, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float first, float second, bool a, bool b) override;
    int32_t ComputeInt(int32_t first, int32_t second, bool a, bool b) override;
    // The area scaled about its centre by the value.
    platform::RectF ComputeAreaFloat(const platform::RectF& area, float value) override;
};

class CInstAllDivide final : public CMathsMember<CInstAllDivide, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    // Under the older id that presets nothing, the types follow the links once the schematic
    // has loaded.
    CInstAllDivide(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    void UpdateOutputs() override;
    // A division by zero gives +infinity.
    float ComputeFloat(float first, float second, bool a, bool b) override;
    // Truncated toward zero; 0 for a division by zero, and the most negative integer divided
    // by -1 stays itself instead of trapping.
    int32_t ComputeInt(int32_t first, int32_t second, bool a, bool b) override;
    // The area scaled about its centre by 1 / value (0 for a value of 0).
    platform::RectF ComputeAreaFloat(const platform::RectF& area, float value) override;

    bool m_deriveTypesAfterLoad = false;
};

class CInstAllModulo final : public CMathsMember<CInstAllModulo, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    // With the sign of the first operand; 0 for a remainder by zero, and for the most negative
    // integer by -1.
    float ComputeFloat(float first, float second, bool a, bool b) override;
    int32_t ComputeInt(int32_t first, int32_t second, bool a, bool b) override;
};

class CInstAllMax final : public CMathsMember<CInstAllMax, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float first, float second, bool a, bool b) override;
    int32_t ComputeInt(int32_t first, int32_t second, bool a, bool b) override;
};

class CInstAllMin final : public CMathsMember<CInstAllMin, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float first, float second, bool a, bool b) override;
    int32_t ComputeInt(int32_t first, int32_t second, bool a, bool b) override;
};

// Input 1 raised to the power of input 0.
class CInstAllPow final : public CMathsMember<CInstAllPow, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float first, float second, bool a, bool b) override;
};

// The angle of the point (input 0, input 1), from -pi to pi.
class CInstAllAtan2 final : public CMathsMember<CInstAllAtan2, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float first, float second, bool a, bool b) override;
};

class CInstAllHypot final : public CMathsMember<CInstAllHypot, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float first, float second, bool a, bool b) override;
};
