/*
 * Feeds frames to a motion history tracker and answers the regions it finds. The parameters are
 * read in the pass, the tracker runs in the work that PrepareOutsideStep returns, and the function
 * returned by that work puts the lists and the flag in place in a later pass. The base class then
 * replaces the history image and calls TriggerResults. Requests read the lists and the flag
 * through the answer holders, not from the tracker.
 */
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

// The five list outputs must stay consecutive and in the order of Lists, because R2L_GetFloatArray
// turns an output index into a list index by subtraction.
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
    : CInstOpenCVProcessor(kTypeId, parent, position),
      m_tracker(std::make_shared<CMotionHistoryTracker>(clock))
{
}

bool CInstMotionDetect::R2L_GetBoolean(int32_t, int index)
{
    return index == kMotionOutMotionFound &&
           m_paintedMotionFound.Read(GetSynth(), [this] { return m_motionFound; });
}

CInst::FloatArray* CInstMotionDetect::R2L_GetFloatArray(int32_t, int index)
{
    if (index < kMotionOutCentresX || index > kMotionOutAngles)
        return nullptr;
    // None for a paint that has not yet found the mutex free.
    const std::shared_ptr<Lists>& lists = *m_answers.Answer(GetSynth(), m_lists);
    // Output 4, the widths, gives 4 - 2 = 2, the third list. The array stays valid because the
    // thread's answer shares ownership of the lists.
    return lists != nullptr ? &(*lists)[size_t(index - kMotionOutCentresX)] : nullptr;
}

CInstOpenCVProcessor::OutsideStep CInstMotionDetect::PrepareOutsideStep(const CVisionImage&,
                                                                        int32_t stepPassId)
{
    // The fallback stands in for an unlinked input only: a linked input that gives 0 is passed on
    // as 0.
    auto floatOr = [&](int input, float fallback)
    { return IsInputConnected(*this, input) ? InputFloat(*this, input, stepPassId) : fallback; };
    const int threshold = IsInputConnected(*this, kMotionInThreshold)
                              ? InputInt(*this, kMotionInThreshold, stepPassId)
                              : 30;
    const double duration = floatOr(kMotionInDuration, 1.0f);
    const double minTimeDelta = floatOr(kMotionInMinTimeDelta, 0.05f);
    const double maxTimeDelta = floatOr(kMotionInMaxTimeDelta, 0.5f);
    // The tracker goes with the work, one step at a time; the lists reach the component only in
    // the later pass, while it lives.
    return [this, tracker = m_tracker, threshold, duration, minTimeDelta,
            maxTimeDelta](const CVisionImage& frame, CVisionImage& output) -> StepResults
    {
        tracker->m_duration = duration;
        tracker->m_minTimeDelta = minTimeDelta;
        tracker->m_maxTimeDelta = maxTimeDelta;
        tracker->Update(frame, output, threshold);
        // A copy, because the next Update refills the tracker's own lists while requests may still
        // read these.
        auto lists = std::make_shared<Lists>(Lists{tracker->m_centresX, tracker->m_centresY,
                                                   tracker->m_widths, tracker->m_heights,
                                                   tracker->m_angles});
        return [this, lists]() mutable
        {
            OptionalAudioEngineGuard lock(GetSynth() != nullptr);
            // The swap keeps the time under the mutex short: the previous lists move into the
            // lambda and are released with it, after the guard has gone.
            m_lists.swap(lists);
            // Set under the same lock as the lists, so that the flag and the lists belong to one
            // step. One region in the centres x list is enough for true.
            m_motionFound = !(*m_lists)[0].empty();
            return true;
        };
    };
}

void CInstMotionDetect::TriggerResults(int32_t stepPassId)
{
    // Output 0 is left out: the base class triggers it after these.
    for (int output = kMotionOutMotionFound; output <= kMotionOutAngles; ++output)
        TriggerOutput(*this, output, stepPassId);
}
