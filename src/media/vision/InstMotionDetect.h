#pragma once
// Motion in a stream of frames: the motion history image, whether anything moves, and the
// centre, size and direction of each moving region.
//
// Inputs: 0 Bitmap frame, 1 Int difference threshold (30 unlinked), 2 Float history duration
// in seconds (1.0 unlinked), 3 Float minimum time delta (0.05 unlinked), 4 Float maximum time
// delta (0.5 unlinked). Outputs: 0 Bitmap history image, 1 Boolean motion found, 2 to 6
// FloatArray centres x, centres y, widths, heights, angles in degrees.

#include "graph/RequestLock.h"
#include "media/vision/InstOpenCVProcessor.h"
#include "media/vision/MotionHistoryTracker.h"

#include <array>
#include <memory>

class CInstMotionDetect : public CInstOpenCVProcessor
{
public:
    static constexpr int16_t kTypeId = 599;
    CInstMotionDetect(CInstCustom* parent, platform::PointF position);
    // With the clock that times the frames.
    CInstMotionDetect(CInstCustom* parent, platform::PointF position,
                      const platform::IClock& clock);

    bool R2L_GetBoolean(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    // The tracker's update runs outside every pass; its lists are put in place in the later
    // pass.
    OutsideStep PrepareOutsideStep(const CVisionImage& input, int32_t stepPassId) override;
    // Outputs 1 to 6 in order.
    void TriggerResults(int32_t stepPassId) override;

    const CMotionHistoryTracker& GetTracker() const { return *m_tracker; }

private:
    // Updated by the steps only, outside the passes, one at a time.
    std::shared_ptr<CMotionHistoryTracker> m_tracker;
    // What the outputs answer: the tracker's lists and flag of the last step, copied on the
    // GUI thread and put in place under the audio mutex, under which requests read them, so
    // that the audio thread never reads a list the step is refilling. Each thread but the audio
    // thread keeps the lists it was answered until it asks again.
    using Lists = std::array<FloatArray, 5>;
    std::shared_ptr<Lists> m_lists = std::make_shared<Lists>();
    CThreadAnswers<std::shared_ptr<Lists>> m_answers;
    bool m_motionFound = false;
    // What a paint read while the mutex was free.
    CPaintKept<bool> m_paintedMotionFound;
};
