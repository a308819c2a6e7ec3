#include "media/vision/InstMotionDetect.h"

#include "graph/OutputTrigger.h"
#include "primitives/gui/InputValues.h"

namespace
{

enum MotionDetectInput
{
    kMotionInFrame,
    kMotionInThreshold,
    kMotionInDuration,
    kMotionInMinTimeDelta,
    kMotionInMaxTimeDelta,
};

enum MotionDetectOutput
{
    kMotionOutHistory,
    kMotionOutMotionFound,
    kMotionOutCentresX,
    kMotionOutCentresY,
    kMotionOutWidths,
    kMotionOutHeights,
    kMotionOutAngles,
};

} // namespace

CInstMotionDetect::CInstMotionDetect(CInstCustom* parent, platform::PointF position)
    : CInstMotionDetect(parent, position, GetProcessClock())
{
}

CInstMotionDetect::CInstMotionDetect(CInstCustom* parent, platform::PointF position,
                                     const platform::IClock& clock)
    : CInstOpenCVProcessor(kTypeId, parent, position), m_tracker(clock)
{
}

bool CInstMotionDetect::R2L_GetBoolean(int32_t, int index)
{
    return index == kMotionOutMotionFound && m_motionFound;
}

CInst::FloatArray* CInstMotionDetect::R2L_GetFloatArray(int32_t, int index)
{
    switch (index)
    {
    case kMotionOutCentresX:
        return &m_tracker.m_centresX;
    case kMotionOutCentresY:
        return &m_tracker.m_centresY;
    case kMotionOutWidths:
        return &m_tracker.m_widths;
    case kMotionOutHeights:
        return &m_tracker.m_heights;
    case kMotionOutAngles:
        return &m_tracker.m_angles;
    default:
        return nullptr;
    }
}

bool CInstMotionDetect::Apply(const CVisionImage& input, CVisionImage& output, int32_t stepPassId)
{
    auto floatOr = [&](int input, float fallback)
    { return IsInputConnected(*this, input) ? InputFloat(*this, input, stepPassId) : fallback; };
    const int threshold = IsInputConnected(*this, kMotionInThreshold)
                              ? InputInt(*this, kMotionInThreshold, stepPassId)
                              : 30;
    m_tracker.m_duration = floatOr(kMotionInDuration, 1.0f);
    m_tracker.m_minTimeDelta = floatOr(kMotionInMinTimeDelta, 0.05f);
    m_tracker.m_maxTimeDelta = floatOr(kMotionInMaxTimeDelta, 0.5f);
    m_tracker.Update(input, output, threshold);
    m_motionFound = !m_tracker.m_centresX.empty();
    return true;
}

void CInstMotionDetect::TriggerResults(int32_t stepPassId)
{
    for (int output = kMotionOutMotionFound; output <= kMotionOutAngles; ++output)
        TriggerOutput(*this, output, stepPassId);
}
