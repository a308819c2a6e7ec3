#pragma once
// Per-lane stream comparison of input 1 with input 2 into a boolean stream (all bits set where
// it holds): less, less or equal, greater, greater or equal and equal, chosen by the type id.
// The greater forms are the negated less forms, so they also hold when either side is not a
// number. Older type ids of the float class are saved under their current ids.

#include "streams/primitives/InstStreamPrimitive.h"

class CInstStreamCompare : public CInstStreamPrimitive
{
public:
    CInstStreamCompare(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    static const StreamPrimitiveCode& GetCodeOfType(int16_t typeId);
    static std::span<const LegacyTypeId> GetLegacyTypeIds();
};

class CInstStreamCompareDouble : public CInstStreamPrimitive
{
public:
    CInstStreamCompareDouble(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    static const StreamPrimitiveCode& GetCodeOfType(int16_t typeId);
};
