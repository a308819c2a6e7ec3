#pragma once
// Measures the bounds of a text laid out in an area with a font and a string format, once per
// pass.

#include "graph/Inst.h"

class CInstMeasureText final : public CInst
{
public:
    static constexpr int16_t kTypeId = 1015;
    CInstMeasureText(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // A new pass fires output 0 with the same pass id.
    void L2R_TriggerId(int32_t passId, int index) override;
    // The bounds, measured again for a new pass.
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;

    // How many times the text was measured.
    int GetMeasureCount() const { return m_measureCount; }

private:
    void Measure(int32_t passId);

    platform::RectF m_bounds{0, 0, 0, 0};
    int32_t m_measuredPassId = -1;
    int32_t m_triggerPassId = -1;
    int m_measureCount = 0;
};
