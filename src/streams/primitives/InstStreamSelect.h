#pragma once
// Per-lane selection: input 2 where the selector (input 3) is not 0 as a float, input 1 where it
// is, bit for bit. A mask of all ones, which is not a number, counts as true.

#include "streams/primitives/InstStreamPrimitive.h"

class CInstStreamSelect : public CInstStreamPrimitive
{
public:
    static constexpr int16_t kTypeId = 1139;
    static const StreamPrimitiveCode& GetCodeOfClass();
    CInstStreamSelect(int16_t typeCode, CInstCustom* parent, platform::PointF position);
};

class CInstStreamSelectDouble : public CInstStreamPrimitive
{
public:
    static constexpr int16_t kTypeId = 1140;
    static const StreamPrimitiveCode& GetCodeOfClass();
    CInstStreamSelectDouble(int16_t typeCode, CInstCustom* parent, platform::PointF position);
};
