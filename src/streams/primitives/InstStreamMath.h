#pragma once
// Per-lane stream arithmetic: add, subtract, multiply, divide, maximum, minimum, reciprocal,
// absolute value, negation and square root, chosen by the type id. Older type ids of the float
// class compute the operation of their current id and are saved under it. The Double twin does
// the same on double lanes; its reciprocal divides exactly, the float one is approximate.

#include "streams/primitives/InstStreamPrimitive.h"

class CInstStreamMath : public CInstStreamPrimitive
{
public:
    CInstStreamMath(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    // The operation of each type id, legacy ids included.
    static const StreamPrimitiveCode& GetCodeOfType(int16_t typeId);
    static std::span<const LegacyTypeId> GetLegacyTypeIds();
};

class CInstStreamMathDouble : public CInstStreamPrimitive
{
public:
    CInstStreamMathDouble(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    static const StreamPrimitiveCode& GetCodeOfType(int16_t typeId);
};
