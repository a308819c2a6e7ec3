#pragma once
// The bypass preset: a boolean preset that the preset manager hands the host as its bypass
// switch. In the exported plug-in it always takes part in programs and is always a host
// parameter; elsewhere its inputs decide, as for the boolean preset.

#include "engine/InstPresetFloat.h"

class CInstPresetBypass : public CInstPresetBool
{
public:
    static constexpr int16_t kTypeId = 463;
    CInstPresetBypass(CInstCustom* parent, platform::PointF position);

    int32_t GetPresetType() override { return kPresetTypeBypass; }
    std::string GetPresetTypeName() override { return "Bypass"; }
    bool IsInPrograms() override;
    bool IsHostParameter() override;
};
