#pragma once
// Shows the host's vendor, product and vendor version. Until the plug-in has asked its host,
// the outputs mirror the inputs (String, String, Int) and triggers on them pass through; once
// the host is known the outputs show the host's values and fire when they arrive.

#include "graph/Inst.h"

constexpr int16_t kTypeIdVstHostInfo = 1117;

class CInstVstHostInfo : public CInst
{
public:
    CInstVstHostInfo(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    CInstVstHostInfo(CInstCustom* parent, platform::PointF position)
        : CInstVstHostInfo(kTypeIdVstHostInfo, parent, position)
    {
    }
    ~CInstVstHostInfo() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Attach() override;
    void Detach() override;
    void OnAttach() override;
    void OnDetach() override;

    // Index 0 the vendor, 1 the product; the input of the same index before the host is known.
    std::string R2L_GetString(int32_t passId, int index) override;
    // Index 2 the vendor version; input 2 before the host is known.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};
