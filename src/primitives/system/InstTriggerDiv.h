#pragma once
// Passes every n-th trigger of its input; a new divisor restarts the count.

#include "graph/Inst.h"

class CInstTriggerDiv final : public CInst
{
public:
    static constexpr int16_t kTypeId = 231;
    CInstTriggerDiv(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Input 0 counts; input 1 reads the divisor and restarts the count.
    void L2R_TriggerId(int32_t passId, int index) override;
    // Reads the divisor; nothing fires.
    void UpdateOutputs() override;
    // A link of the divisor input came or went: the divisor is read again.
    void OnInputUnlinked(int index) override;
    // Only the divisor input counts as linked, while it has links.
    bool IsInputLinked(int index) override;

    int32_t m_divisor = 1;
    int32_t m_count = 0;

private:
    void ReadDivisor();
};
