#pragma once
// The base of the hardware components whose device delivers data on threads of its own or
// through callbacks of a vendor library; those values arrive as sync events, which each
// family's OnSyncEvent interprets.

#include "hardware/IOComponentAttachment.h"
#include "primitives/system/InstSync.h"

class CInstIOComponentBase : public CIOComponentAttachment<CInstSync>
{
public:
    // Counted and in the attach list when built inside an engine.
    CInstIOComponentBase(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    // Leaves the attach list, so that the module keeps no pointer to it; the count stays.
    ~CInstIOComponentBase() override;
};
