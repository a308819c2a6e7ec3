#pragma once
// Shows a message box owned by the schematic window when triggered, and reports whether it
// was accepted (OK or Yes).

#include "graph/Inst.h"

class CInstMsgBox final : public CInst
{
public:
    static constexpr int16_t kTypeId = 18;
    CInstMsgBox(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // No input counts as linked: a new link shows no box.
    bool IsInputLinked(int index) override;
    // Input 0 shows the box; output 0 follows with the same pass id.
    void L2R_TriggerId(int32_t passId, int index) override;
    // True for OK and Yes, and before the first box.
    bool R2L_GetBoolean(int32_t passId, int index) override;

    // The box type of the button kind (1 OK and Cancel, 2 Yes and No, else OK) and the icon
    // kind (1 information, 2 question, 3 warning, 4 error, else none).
    static unsigned BoxType(int32_t buttonKind, int32_t iconKind);

private:
    int m_result;
};
