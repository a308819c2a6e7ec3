#pragma once
// Measures the bounds of a text laid out in an area with a font and a string format, once per
// pass of each requesting thread.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <atomic>

class CInstMeasureText final : public CInst
{
public:
    static constexpr int16_t kTypeId = 1015;
    CInstMeasureText(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // A new pass fires output 0 with the same pass id.
    void L2R_TriggerId(int32_t passId, int index) override;
    // The bounds, measured again for a new pass of the requesting thread, which keeps them
    // until it asks again.
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;

    // How many times the text was measured.
    int GetMeasureCount() const { return m_measureCount; }

private:
    struct Measured
    {
        int32_t passId = -1;
        platform::RectF bounds{0, 0, 0, 0};
    };

    platform::RectF Measure(int32_t passId);

    CThreadAnswers<Measured> m_measured;
    int32_t m_triggerPassId = -1;
    std::atomic<int> m_measureCount{0};
};
