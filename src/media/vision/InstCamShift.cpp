/*
 * Runs colour tracking as steps that leave the graph pass and come back. Step reads the inputs
 * into a request, RunStep learns or follows with the tracker, and TakeStep stores the outcome
 * under the audio mutex and triggers the outputs. The tracking and learning flags decide whether a
 * step asks for a start rectangle or follows. A reset counter, copied into each request, lets
 * TakeStep recognise a result that a reset has overtaken.
 */
#include "media/vision/InstCamShift.h"

#include "engine/AudioEngineLock.h"
#include "graph/OutputTrigger.h"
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
    // The range test comes before the cast because converting a NaN or an out-of-range float to
    // int is undefined. 12.9 gives 12, -0.5 gives 0 and 3e9 gives 0.
    return std::isfinite(value) && std::fabs(value) < 1e9f ? int(value) : 0;
}

} // namespace

CInstCamShift::CInstCamShift(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVBase(kTypeId, parent, position), m_tracker(std::make_shared<CCamShiftTracker>()),
      m_step(&RunStep, [this](StepResult& result) { TakeStep(result); })
{
}

void CInstCamShift::L2R_TriggerId(int32_t, int index)
{
    // DeferToGuiThread is asked last, so an index other than step or reset is never handed on.
    if ((index != kCamShiftInStep && index != kCamShiftInReset) || DeferToGuiThread(index))
        return;
    if (index == kCamShiftInStep)
    {
        if (VisionLibraryChecked(index, [this, index] { L2R_TriggerId(NewPassId(), index); }))
            Step();
        return;
    }
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_tracking = false;
    }
    // A step on its way finds the reset when it is back, and leaves the answers as they are.
    ++m_resets;
    // Cleared along with the tracking flag, so the next step reads the start rectangle again even
    // if an earlier learning step is not back yet.
    m_learning = false;
    TriggerResults(NewPassId());
}

platform::RectF* CInstCamShift::R2L_GetArea(int32_t, int index)
{
    if (index != kCamShiftOutBox)
        return nullptr;
    // The box is answered only while tracking; after a reset m_box keeps its old value but is not
    // given out.
    return OptionalAnswer(GetSynth(), m_boxes, m_box, [this] { return m_tracking; });
}

float CInstCamShift::R2L_GetFloat(int32_t, int index)
{
    if (index != kCamShiftOutAngle)
        return 0.0f;
    return m_paintedAngle.Read(GetSynth(), [this] { return m_angle; });
}

bool CInstCamShift::R2L_GetBoolean(int32_t, int index)
{
    return index == kCamShiftOutTracking &&
           m_paintedTracking.Read(GetSynth(), [this] { return m_tracking; });
}

void CInstCamShift::Step()
{
    const int32_t passId = NewPassId();
    InputFrame frame = GetInputFrame(kCamShiftInFrame, passId);
    StepRequest request;
    // The start rectangle is read only when nothing is tracked or being learned. If the input
    // gives none, the request neither learns nor follows, and still ends in a trigger of the
    // outputs.
    if (frame.image != nullptr && !m_tracking && !m_learning)
        if (const platform::RectF* start = InputArea(*this, kCamShiftInStart, passId))
            request.start = *start;
    // Without a frame the answers go out as they are.
    if (frame.image == nullptr)
    {
        TriggerResults(passId);
        return;
    }
    // A step made while learning is under way also follows: steps run one at a time, so the
    // learning is done before this one starts.
    request.follow = m_tracking || m_learning;
    request.saturationMinimum = InputInt(*this, kCamShiftInSaturationMinimum, passId);
    request.valueMinimum = InputInt(*this, kCamShiftInValueMinimum, passId);
    // The work outlives this pass, so it needs pixels of its own: an owned frame is moved, a
    // borrowed one cloned.
    request.frame = frame.owned ? std::move(*frame.owned) : frame.image->Clone();
    request.tracker = m_tracker;
    request.resets = m_resets;
    // Set before the request is handed over, because the work may run at once and TakeStep then
    // clears the flag; set afterwards, it would stay true and block later learning.
    m_learning = m_learning || request.start.has_value();
    m_step.RequestOrRunAtOnce(GetSynth(), std::move(request));
}

// Static, and limited to what the request holds. The shared pointer keeps the tracker alive even
// if the component is destroyed while the step runs.
CInstCamShift::StepResult CInstCamShift::RunStep(StepRequest& request)
{
    const CSlowStep slow("vision step");
    StepResult result;
    result.start = request.start;
    result.resets = request.resets;
    CCamShiftTracker& tracker = *request.tracker;
    tracker.m_saturationMinimum = request.saturationMinimum;
    tracker.m_valueMinimum = request.valueMinimum;
    try
    {
        if (request.start)
        {
            const platform::RectF& start = *request.start;
            tracker.StartTracking(request.frame,
                                  {WholePixel(start.X), WholePixel(start.Y),
                                   WholePixel(start.Width), WholePixel(start.Height)});
        }
        else if (request.follow)
            result.box = tracker.Track(request.frame);
    }
    catch (const CVisionError& error)
    {
        // Kept as text so that the error is reported from TakeStep rather than thrown out of the
        // work.
        result.error = error.what();
    }
    return result;
}

void CInstCamShift::TakeStep(const StepResult& result)
{
    // A request made at reset count 2 that returns after a reset finds 3 here. Its box is dropped,
    // and m_learning is left alone because it may by now belong to a newer step.
    if (result.resets == m_resets)
    {
        // Cleared on failure too, so that the next step can try to learn again.
        if (result.start)
            m_learning = false;
        if (result.error)
            ReportOpenCvError(CVisionError(*result.error));
        else
        {
            // The results are put in place under the audio mutex, which the audio thread holds
            // while it reads them.
            OptionalAudioEngineGuard lock(GetSynth() != nullptr);
            if (result.start)
            {
                m_start = *result.start;
                m_angle = 0;
                m_tracking = true;
                m_box = m_start;
            }
            else if (result.box)
            {
                const CCamShiftTracker::Box& box = *result.box;
                m_angle = box.angle;
                // From centre to top left corner: centre x 100 with width 40 gives left edge 80.
                // The angle is kept apart, so the rectangle itself is upright.
                m_box = {box.centreX - box.width / 2, box.centreY - box.height / 2, box.width,
                         box.height};
            }
        }
    }
    else if (result.error)
        ReportOpenCvError(CVisionError(*result.error));
    TriggerResults(NewPassId());
}

void CInstCamShift::TriggerResults(int32_t passId)
{
    for (int output : {kCamShiftOutBox, kCamShiftOutAngle, kCamShiftOutTracking})
        TriggerOutput(*this, output, passId);
}
