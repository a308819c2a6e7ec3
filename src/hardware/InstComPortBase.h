#pragma once
// The base of the serial port components: a hardware component on sync events that counts in
// its engine's number of serial port components instead of the hardware count, and answers
// the serial port kind query.

#include "hardware/IOComponentAttachment.h"
#include "primitives/system/InstSync.h"

class CInstComPortBase : public CIOComponentAttachment<CInstSync>
{
public:
    // Counted and in the attach list when built inside an engine.
    CInstComPortBase(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    // Leaves the attach list; the count stays.
    ~CInstComPortBase() override;

    void OnDetach() override;
    void OnAttach() override;
    bool IsComPort() override { return true; }
};
