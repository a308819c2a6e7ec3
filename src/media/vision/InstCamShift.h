#pragma once
// Follows a coloured object: a step without tracking learns the object's hue from the start
// rectangle, later steps find it again; a reset stops tracking until the next step learns anew.
// Every step and reset triggers the outputs, whether or not anything changed.
//
// Inputs: 0 Bitmap frame, 1 Area start rectangle, 2 Trigger step, 3 Trigger reset, 4 Int
// saturation minimum, 5 Int value minimum. Outputs: 0 Area tracked box (none unless
// tracking), 1 Float angle in degrees, 2 Boolean tracking. A step learns or follows on a copy
// of the frame outside every pass (on the GUI thread after the pass, holding no lock); a later
// pass puts the results in place under the audio mutex and triggers the outputs, and each
// thread but the audio thread reads a box of its own.

#include "engine/OutsidePass.h"
#include "graph/RequestLock.h"
#include "media/vision/CamShiftTracker.h"
#include "media/vision/InstOpenCVBase.h"

#include <memory>
#include <optional>
#include <string>

class CInstCamShift : public CInstOpenCVBase
{
public:
    static constexpr int16_t kTypeId = 597;
    CInstCamShift(CInstCustom* parent, platform::PointF position);

    void L2R_TriggerId(int32_t passId, int index) override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;

    void Step();
    const CCamShiftTracker& GetTracker() const { return *m_tracker; }

private:
    struct StepRequest
    {
        CVisionImage frame;
        // The rectangle to learn; else whether to follow.
        std::optional<platform::RectF> start;
        bool follow = false;
        int saturationMinimum = 0;
        int valueMinimum = 0;
        std::shared_ptr<CCamShiftTracker> tracker;
        uint32_t resets = 0;
    };
    struct StepResult
    {
        std::optional<platform::RectF> start;
        std::optional<CCamShiftTracker::Box> box;
        std::optional<std::string> error;
        uint32_t resets = 0;
    };
    static StepResult RunStep(StepRequest& request);
    // A later pass: the results of a step, unless a reset came meanwhile, then the outputs.
    void TakeStep(const StepResult& result);
    void TriggerResults(int32_t passId);

    platform::RectF m_start{0, 0, 0, 0};
    // What the outputs answer, put in place by the GUI thread's step under the audio mutex; a
    // paint reads what it took while the mutex was free (RequestLock.h).
    platform::RectF m_box{0, 0, 0, 0};
    float m_angle = 0;
    bool m_tracking = false;
    CThreadAnswers<std::optional<platform::RectF>> m_boxes;
    CPaintKept<float> m_paintedAngle;
    CPaintKept<bool> m_paintedTracking;
    // Used by the steps alone, outside the passes, one at a time.
    std::shared_ptr<CCamShiftTracker> m_tracker;
    // A step that learns is on its way; the resets so far.
    bool m_learning = false;
    uint32_t m_resets = 0;
    COutsidePassWork<StepRequest, StepResult> m_step;
};
