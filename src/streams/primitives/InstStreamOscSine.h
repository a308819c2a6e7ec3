#pragma once
// The sine oscillator and its Double twin. Inputs: frequency (in cycles per two samples, so
// 1.0 is half the sample rate), phase offset in cycles, sync (a rising edge restarts the phase
// at 0 on that sample); output: the sine of the phase before the sample's advance plus the
// offset, read from the 65536-entry sine table at the nearest entry. The phase keeps its sign
// and stays within one cycle.

#include "streams/primitives/InstStreamPrimitive.h"

class CInstStreamOscSine : public CInstStreamPrimitive
{
public:
    static constexpr int16_t kTypeId = 33;
    static const StreamPrimitiveCode& GetCodeOfClass();
    CInstStreamOscSine(int16_t typeCode, CInstCustom* parent, platform::PointF position);
};

class CInstStreamOscSineDouble : public CInstStreamPrimitive
{
public:
    static constexpr int16_t kTypeId = 1148;
    static const StreamPrimitiveCode& GetCodeOfClass();
    CInstStreamOscSineDouble(int16_t typeCode, CInstCustom* parent, platform::PointF position);
};
