#pragma once
// The base of the hardware components that poll their device: a component on the central
// 10 ms ticker, whose Tick each family gives its work. Detaching and attaching count and
// leave the ticker alone: the component stays registered from its construction (with an
// engine) until it is destroyed or its engine announces that it closes.

#include "engine/InstTicker.h"
#include "hardware/IOComponentAttachment.h"

class CInstIOComponentTickerBase : public CIOComponentAttachment<CInstTicker10>
{
public:
    // Counted when built inside an engine; the ticker base has joined the attach list.
    CInstIOComponentTickerBase(int16_t typeCode, CInstCustom* parent, platform::PointF position);
};
