#pragma once
// Per-lane rounding through a 32-bit integer: to the nearest integer (ties to even) or toward
// zero, chosen by the type id. A value beyond the 32-bit range gives -2147483648.

#include "streams/primitives/InstStreamPrimitive.h"

class CInstStreamRound : public CInstStreamPrimitive
{
public:
    CInstStreamRound(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    static const StreamPrimitiveCode& GetCodeOfType(int16_t typeId);
};

class CInstStreamRoundDouble : public CInstStreamPrimitive
{
public:
    CInstStreamRoundDouble(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    static const StreamPrimitiveCode& GetCodeOfType(int16_t typeId);
};
