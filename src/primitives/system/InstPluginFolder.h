#pragma once
// Host-state components: the plug-in folder, and the request to quit the application.

#include "graph/Inst.h"

class CInstPluginFolder final : public CInst
{
public:
    static constexpr int16_t kTypeId = 456;
    CInstPluginFolder(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // In the exported run modes the folder of the plug-in file; while editing the linked
    // input's text, else the preferred VST plug-in folder.
    std::string R2L_GetString(int32_t passId, int index) override;
};

// Asks the application frame to quit. The plug-in has no application frame: the host owns the
// process, so the trigger does nothing here.
class CInstQuitExe final : public CInst
{
public:
    static constexpr int16_t kTypeId = 558;
    CInstQuitExe(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
};
