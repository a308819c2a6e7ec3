#pragma once
// Host state as Boolean outputs: whether the host renders offline (triggered whenever that
// changes) and whether the engine runs a batch update, which suspends redraws.

#include "primitives/system/InstTempo.h"

class CInstOfflineMode final : public CInstPlaybackInfoBase
{
public:
    static constexpr int16_t kTypeId = 473;
    CInstOfflineMode(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    // True while the host renders offline, whatever the output.
    bool R2L_GetBoolean(int32_t passId, int index) override;
};

class CInstRedrawsSuspended final : public CInst
{
public:
    static constexpr int16_t kTypeId = 477;
    CInstRedrawsSuspended(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    // True while the engine's batch update count is above 0; false without an engine.
    bool R2L_GetBoolean(int32_t passId, int index) override;
};
