#pragma once
// A table of conditions and results: the value (input 1) is compared, as an integer, a float
// or a text as the type name (input 0) says, with each condition (input 3) by the operator
// (input 2); the result (input 4) beside the first condition that holds is the answer, the
// default (input 5) when none holds.

#include "graph/Inst.h"

class CInstIfThenElse final : public CInst
{
public:
    static constexpr int16_t kTypeId = 1006;
    CInstIfThenElse(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Reads every input with the pass id. Conditions beyond the last result are not tested;
    // without conditions or results the default answers.
    std::string R2L_GetString(int32_t passId, int index) override;
    // Fires the output once per pass id, with it.
    void L2R_TriggerId(int32_t passId, int index) override;

    int32_t m_lastPassId = -1;
};
