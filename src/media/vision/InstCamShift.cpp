#include "media/vision/InstCamShift.h"

#include "engine/AudioEngineLock.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverChecks.h"
#include "primitives/gui/InputValues.h"

#include <cmath>

namespace
{

enum CamShiftInput
{
    kCamShiftInFrame,
    kCamShiftInStart,
    kCamShiftInStep,
    kCamShiftInReset,
    kCamShiftInSaturationMinimum,
    kCamShiftInValueMinimum,
};

enum CamShiftOutput
{
    kCamShiftOutBox,
    kCamShiftOutAngle,
    kCamShiftOutTracking,
};

// A whole pixel of a stored coordinate, truncated; a value no int holds gives 0, which the
// library then refuses as it would any window outside the frame.
int WholePixel(float value)
{
    return std::isfinite(value) && std::fabs(value) < 1e9f ? int(value) : 0;
}

} // namespace

CInstCamShift::CInstCamShift(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVBase(kTypeId, parent, position)
{
}

void CInstCamShift::L2R_TriggerId(int32_t, int index)
{
    if ((index != kCamShiftInStep && index != kCamShiftInReset) || DeferToGuiThread(index))
        return;
    if (index == kCamShiftInStep)
    {
        if (CheckOpenCvDlls(true, true))
            Step();
        return;
    }
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_tracking = false;
    }
    TriggerResults(NewPassId());
}

platform::RectF* CInstCamShift::R2L_GetArea(int32_t, int index)
{
    CRequestLock lock(GetSynth());
    return index == kCamShiftOutBox && m_tracking ? m_boxes.Answer(GetSynth(), m_box) : nullptr;
}

float CInstCamShift::R2L_GetFloat(int32_t, int index)
{
    CRequestLock lock(GetSynth());
    return index == kCamShiftOutAngle ? m_angle : 0.0f;
}

bool CInstCamShift::R2L_GetBoolean(int32_t, int index)
{
    CRequestLock lock(GetSynth());
    return index == kCamShiftOutTracking && m_tracking;
}

void CInstCamShift::Step()
{
    const int32_t passId = NewPassId();
    InputFrame frame = GetInputFrame(kCamShiftInFrame, passId);
    if (frame.image != nullptr)
    {
        m_tracker.m_saturationMinimum = InputInt(*this, kCamShiftInSaturationMinimum, passId);
        m_tracker.m_valueMinimum = InputInt(*this, kCamShiftInValueMinimum, passId);
        try
        {
            // The results are put in place under the audio mutex, which the audio thread holds
            // while it reads them.
            if (!m_tracking)
            {
                if (const platform::RectF* start = InputArea(*this, kCamShiftInStart, passId))
                {
                    m_start = *start;
                    m_tracker.StartTracking(*frame.image,
                                            {WholePixel(start->X), WholePixel(start->Y),
                                             WholePixel(start->Width), WholePixel(start->Height)});
                    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
                    m_angle = 0;
                    m_tracking = true;
                    m_box = m_start;
                }
            }
            else
            {
                const CCamShiftTracker::Box box = m_tracker.Track(*frame.image);
                OptionalAudioEngineGuard lock(GetSynth() != nullptr);
                m_angle = box.angle;
                m_box = {box.centreX - box.width / 2, box.centreY - box.height / 2, box.width,
                         box.height};
            }
        }
        catch (const CVisionError& error)
        {
            ReportOpenCvError(error);
        }
    }
    TriggerResults(passId);
}

void CInstCamShift::TriggerResults(int32_t passId)
{
    for (int output : {kCamShiftOutBox, kCamShiftOutAngle, kCamShiftOutTracking})
        TriggerOutput(*this, output, passId);
}
