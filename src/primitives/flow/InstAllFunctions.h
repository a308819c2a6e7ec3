/*
 * Declares one final class per function, all built the same way: CMathsMember receives the class
 * itself and the base CInstAllMaths2, the constructors are inherited, and the class adds a static
 * description and its own ComputeFloat. CInstAllInverse also overrides ComputeInt. A new function
 * therefore needs a class here and definitions of kMember and ComputeFloat in the source file.
 */
#pragma once
// The one-input maths functions: negation, reciprocal, the trigonometric and hyperbolic
// functions, their inverses and the logarithms. Each maps a float (points coordinate by
// coordinate, arrays element by element, as CInstAllMaths2 lays out); the functions are
// computed in double precision and rounded to float, and an input outside a function's domain
// (NaN included) gives 0.

#include "graph/InstAllMaths2.h"
#include "primitives/flow/MathsMember.h"

// Integers have their own override, so they are negated without a detour through float, which
// could not hold every 32-bit value exactly.
class CInstAllInverse final : public CMathsMember<CInstAllInverse, CInstAllMaths2>
{
public:
    // Defined in the source file. The class passes its own type to CMathsMember, so each class has
    // to declare a member of this name for itself.
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
    // In 32-bit wrapping arithmetic: the most negative integer stays itself.
    int32_t ComputeInt(int32_t value) override;
};

// An input of zero gives the largest float instead of infinity.
class CInstAllReciprocal final : public CMathsMember<CInstAllReciprocal, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

class CInstAllSin final : public CMathsMember<CInstAllSin, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

class CInstAllCos final : public CMathsMember<CInstAllCos, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

// Computed without a range test, like sine and cosine.
class CInstAllTan final : public CMathsMember<CInstAllTan, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

// Inputs from -1 to 1 give an angle in radians; anything else gives 0.
class CInstAllAsin final : public CMathsMember<CInstAllAsin, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

// Same input range as the arcsine, but here the fallback 0 is also the result for an input of 1.
class CInstAllAcos final : public CMathsMember<CInstAllAcos, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

// Accepts any number, so it has no fallback value.
class CInstAllAtan final : public CMathsMember<CInstAllAtan, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

class CInstAllSinh final : public CMathsMember<CInstAllSinh, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

class CInstAllCosh final : public CMathsMember<CInstAllCosh, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

// The result stays between -1 and 1.
class CInstAllTanh final : public CMathsMember<CInstAllTanh, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

// As with the other two logarithms, an input that is not above zero gives 0, which is also the
// logarithm of 1.
class CInstAllLog10 final : public CMathsMember<CInstAllLog10, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

class CInstAllLog2 final : public CMathsMember<CInstAllLog2, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

class CInstAllLn final : public CMathsMember<CInstAllLn, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};
