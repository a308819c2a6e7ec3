#include "media/vision/InstMotionDetect.h"

#include "engine/AudioEngineLock.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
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
    CRequestLock lock(GetSynth());
    return index == kMotionOutMotionFound && m_motionFound;
}

CInst::FloatArray* CInstMotionDetect::R2L_GetFloatArray(int32_t, int index)
{
    if (index < kMotionOutCentresX || index > kMotionOutAngles)
        return nullptr;
    CRequestLock lock(GetSynth());
    return &(**m_answers.Answer(GetSynth(), m_lists))[size_t(index - kMotionOutCentresX)];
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
    auto lists =
        std::make_shared<Lists>(Lists{m_tracker.m_centresX, m_tracker.m_centresY,
                                      m_tracker.m_widths, m_tracker.m_heights, m_tracker.m_angles});
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_lists.swap(lists);
        m_motionFound = !(*m_lists)[0].empty();
    }
    return true;
}

void CInstMotionDetect::TriggerResults(int32_t stepPassId)
{
    for (int output = kMotionOutMotionFound; output <= kMotionOutAngles; ++output)
        TriggerOutput(*this, output, stepPassId);
}
