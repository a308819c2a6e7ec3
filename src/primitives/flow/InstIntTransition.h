#pragma once
// Fires when the Int at its input goes from one given value straight to another.

#include "graph/Inst.h"

class CInstIntTransition final : public CInst
{
public:
    static constexpr int16_t kTypeId = 266;
    enum Input
    {
        kValue,
        kFrom,
        kTo,
    };

    CInstIntTransition(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // After a load the first comparison starts from the value the input has then.
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;

    int32_t m_last = -1;
};
