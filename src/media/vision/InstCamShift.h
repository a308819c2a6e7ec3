#pragma once
// Follows a coloured object: a step without tracking learns the object's hue from the start
// rectangle, later steps find it again; a reset stops tracking until the next step learns anew.
// Every step and reset triggers the outputs, whether or not anything changed.
//
// Inputs: 0 Bitmap frame, 1 Area start rectangle, 2 Trigger step, 3 Trigger reset, 4 Int
// saturation minimum, 5 Int value minimum. Outputs: 0 Area tracked box (none unless
// tracking), 1 Float angle in degrees, 2 Boolean tracking. The GUI thread's step puts the results
// in place under the audio mutex, and each thread but the audio thread reads a box of its own.

#include "graph/RequestLock.h"
#include "media/vision/CamShiftTracker.h"
#include "media/vision/InstOpenCVBase.h"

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
    const CCamShiftTracker& GetTracker() const { return m_tracker; }

private:
    void TriggerResults(int32_t passId);

    platform::RectF m_start{0, 0, 0, 0};
    platform::RectF m_box{0, 0, 0, 0};
    float m_angle = 0;
    bool m_tracking = false;
    CThreadAnswers<platform::RectF> m_boxes;
    CCamShiftTracker m_tracker;
};
