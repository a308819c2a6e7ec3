#pragma once
// A view-chain component that draws the components after it once per value from a start
// value up to (not including) an end value in steps; each pass has a fresh pass id, and the
// Float output answers the value of the pass. At most kMaxPasses passes, so a step that never
// reaches the end cannot hang the drawing. In a paint each pass's trigger runs holding the audio
// mutex, which the paint only tries (the components it reaches then take it again without
// waiting under the drawing mutex); while another thread holds it the loop stops there, and the
// view is drawn again after a later GUI pass.

#include "primitives/gui/InstViewBase.h"

#include <atomic>

class CInstDrawLoop : public CInstViewBase
{
public:
    static constexpr int16_t kTypeId = 116;
    static constexpr int kMaxPasses = 1001;
    CInstDrawLoop(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstDrawLoop(CInstCustom* parent, platform::PointF position)
        : CInstDrawLoop(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // Inputs: 1 start, 2 step (0: nothing is relayed), 3 end.
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
    // The value of the current (or last) pass; any thread.
    float R2L_GetFloat(int32_t passId, int index) override;

private:
    std::atomic<float> m_value{0};
};
