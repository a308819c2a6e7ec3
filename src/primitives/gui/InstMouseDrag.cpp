/*
 * Follows a left-button drag from press to release and gives out points or an accumulated value.
 * Both components run the same course in L2R_Mouse: the press calls BeginDrag, captured moves
 * update the current state, and the end of the capture calls EndDrag. m_dragging, shared through
 * the base, keeps a second press from restarting a drag and is the value of output 3. State is
 * stored before the outputs are triggered, because readers fetch it in response.
 */
#include "primitives/gui/InstMouseDrag.h"

#include "editor/schematic/MouseEventInfo.h"
#include "engine/Helpers.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "platform/Archive.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/InstMouseCapture.h"
#include "primitives/gui/draw/CursorNames.h"

#include <algorithm>

namespace
{

constexpr int32_t kHiddenCursor = 14;
constexpr float kDefaultGain = 0.05f;
// The margin inside the work area that a hidden cursor may reach.
constexpr int32_t kScreenMargin = 5;

// Each axis is limited on its own, so a value stopped at one edge can still move along the other.
platform::PointF ClampedToUnit(platform::PointF point)
{
    return {std::clamp(point.X, 0.0f, 1.0f), std::clamp(point.Y, 0.0f, 1.0f)};
}

} // namespace

// CInstMouseDragBase -----------------------------------------------------------------------------

CInstMouseDragBase::CInstMouseDragBase(int16_t typeId, CInstCustom* parent,
                                       platform::PointF position)
    : CInst(typeId, parent, position)
{
}

CInstMouseDragBase::~CInstMouseDragBase()
{
    // A component deleted in the middle of a drag must not leave its pointer in the engine's list.
    if (!IsEngineClosing())
        RemoveFromEngineCaptures(*this);
}

bool CInstMouseDragBase::R2L_GetBoolean(int32_t, int index)
{
    return index == 3 && m_dragging;
}

CMouseTarget* CInstMouseDragBase::L2R_GetMousePositionInfo(int32_t, platform::PointF, int)
{
    // Without an answer from here, an area in front falls back to its own target, so a drag that
    // names no cursor changes nothing on screen.
    return m_dragging && m_target.m_code != -1 ? &m_target : nullptr;
}

void CInstMouseDragBase::BeginDrag(int32_t passId)
{
    AddToEngineCaptures(*this);
    if (CConnectorIn* input = GetInput(0))
        input->R2L_SetView(passId);
    m_dragging = true;
    // Kept in screen coordinates, unlike the event's points, because EndDrag and the accumulator
    // hand it back to SetCursorPos.
    m_screenStart = platform::WindowSystem::Get().GetCursorPos();
    const std::string cursor = Trimmed(InputString(*this, 1, NewPassId()));
    // A blank or missing name gives -1, the mark for no cursor of its own. The name is read once,
    // so a change during the drag has no effect until the next one.
    m_target.m_code = cursor.empty() ? -1 : ParseCursorName(cursor);
    m_target.m_text.clear();
}

void CInstMouseDragBase::EndDrag(int32_t passId)
{
    RemoveFromEngineCaptures(*this);
    if (CConnectorIn* input = GetInput(0))
        input->R2L_ClearView(passId);
    // Must come before the callers trigger output 3, whose reader would otherwise still get true.
    m_dragging = false;
    if (InputBoolean(*this, 2, NewPassId()))
        platform::WindowSystem::Get().SetCursorPos(m_screenStart);
}

// CInstMouseDrag ---------------------------------------------------------------------------------

CInstMouseDrag::CInstMouseDrag(CInstCustom* parent, platform::PointF position)
    : CInstMouseDragBase(kTypeId, parent, position)
{
}

std::string CInstMouseDrag::GetName()
{
    return ComponentText(23548, "Mouse Drag");
}

std::string CInstMouseDrag::GetHelpText()
{
    return ComponentText(23549, "The start, current and end points of a drag.");
}

void CInstMouseDrag::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int)
{
    // A press during a drag matches no branch and returns unclaimed, leaving the start point as it
    // was.
    if (event.m_kind == kMouseLeftDown && !m_dragging)
    {
        m_start = m_current = event.m_point;
        BeginDrag(passId);
        const int32_t triggerPass = NewPassId();
        // Output 1 fires as well, since the current point has just been set to the start; output 3
        // reports that dragging is now true.
        for (int output : {0, 1, 3})
            TriggerOutput(*this, output, triggerPass);
    }
    else if (event.m_kind == kMouseCapturedMove && m_dragging)
    {
        m_current = event.m_point;
        TriggerOutput(*this, 1, NewPassId());
    }
    else if (event.m_kind == kMouseCaptureEnded)
    {
        EndDrag(passId);
        m_end = event.m_point;
        const int32_t triggerPass = NewPassId();
        for (int output : {2, 3})
            TriggerOutput(*this, output, triggerPass);
    }
    else
        return;
    event.m_claimed = true;
}

platform::PointF CInstMouseDrag::R2L_GetPoint(int32_t, int index)
{
    switch (index)
    {
    case 0:
        return m_start;
    case 1:
        return m_current;
    case 2:
        return m_end;
    default:
        return {};
    }
}

// CInstMouseDragAccu -----------------------------------------------------------------------------

CInstMouseDragAccu::CInstMouseDragAccu(CInstCustom* parent, platform::PointF position)
    : CInstMouseDragBase(kTypeId, parent, position)
{
}

std::string CInstMouseDragAccu::GetName()
{
    return ComponentText(23560, "Mouse Drag Accumulator");
}

std::string CInstMouseDragAccu::GetHelpText()
{
    return ComponentText(23561, "A value in [0, 1] x [0, 1] changed by dragging.");
}

platform::PointF CInstMouseDragAccu::Gain(int32_t passId)
{
    return IsInputConnected(*this, 3) ? InputPoint(*this, 3, passId)
                                      : platform::PointF{kDefaultGain, kDefaultGain};
}

void CInstMouseDragAccu::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int)
{
    platform::WindowSystem& windows = platform::WindowSystem::Get();
    if (event.m_kind == kMouseLeftDown && !m_dragging)
    {
        platform::WindowRect limits = windows.GetMonitorWorkArea();
        // Moves each side inwards: a work area from 0 to 1920 across gives limits from 5 to 1915.
        // A visible cursor is not held to them.
        m_screenLimits = {limits.left + kScreenMargin, limits.top + kScreenMargin,
                          limits.right - kScreenMargin, limits.bottom - kScreenMargin};
        BeginDrag(passId);
        m_referencePosition = event.m_point;
        // The value is later worked out from this reference and the distance from the press, not
        // added up move by move, so rounding does not pile up.
        m_referenceValue = m_startValue = m_value;
        m_gain = Gain(NewPassId());
        const int32_t triggerPass = NewPassId();
        for (int output : {0, 1, 3})
            TriggerOutput(*this, output, triggerPass);
    }
    else if (event.m_kind == kMouseCapturedMove && m_dragging)
    {
        // A hidden cursor that leaves the limits goes back to where the drag began, and the value
        // reached so far becomes the new base, so the edge of the screen does not end the
        // movement.
        if (m_target.m_code == kHiddenCursor)
        {
            const platform::WindowPoint cursor = windows.GetCursorPos();
            if (!m_screenLimits.Contains(cursor.x, cursor.y))
            {
                m_referenceValue = m_value;
                windows.SetCursorPos(m_screenStart);
            }
        }
        const platform::PointF gain = Gain(NewPassId());
        // A new gain must not rescale the distance already covered: 4 units at 0.05 gave 0.2 and
        // would jump to 0.4 at 0.1. The value and position of this moment become the reference, so
        // this move itself adds nothing.
        if (gain.X != m_gain.X || gain.Y != m_gain.Y)
        {
            m_gain = gain;
            m_referenceValue = m_value;
            m_referencePosition = event.m_point;
        }
        // From 0.5 with gain 0.05, 4 units give 0.7 and 12 units give 1.1, limited to 1. The
        // reference is not limited, so the mouse must come back to under 10 units before the value
        // falls again.
        m_value = ClampedToUnit(
            {m_referenceValue.X + m_gain.X * (event.m_point.X - m_referencePosition.X),
             m_referenceValue.Y + m_gain.Y * (event.m_point.Y - m_referencePosition.Y)});
        TriggerOutput(*this, 1, NewPassId());
    }
    else if (event.m_kind == kMouseCaptureEnded)
    {
        EndDrag(passId);
        m_endValue = m_value;
        const int32_t triggerPass = NewPassId();
        for (int output : {2, 3})
            TriggerOutput(*this, output, triggerPass);
    }
    else
        return;
    event.m_claimed = true;
}

void CInstMouseDragAccu::L2R_TriggerId(int32_t passId, int index)
{
    // During a drag the next move would overwrite a value set here, so the trigger is ignored.
    // Setting the value fires no output.
    if (index == 4 && !m_dragging)
        m_value = ClampedToUnit(InputPoint(*this, 4, passId));
}

platform::PointF CInstMouseDragAccu::R2L_GetPoint(int32_t, int index)
{
    switch (index)
    {
    case 0:
        return m_startValue;
    case 1:
        return m_value;
    case 2:
        return m_endValue;
    default:
        return {};
    }
}

void CInstMouseDragAccu::Load(platform::Archive& archive, int)
{
    // X before Y, as Save writes them; the order is part of the stored format. The start and end
    // values are not stored.
    m_value.X = archive.Get<float>();
    m_value.Y = archive.Get<float>();
}

void CInstMouseDragAccu::Save(platform::Archive& archive)
{
    archive << m_value.X << m_value.Y;
}
