// The script component's body on the schematic: its size, the parts a point falls on, and what
// the mouse does on them.

#include "editor/schematic/InstHandle.h"
#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/WindowSystem.h"
#include "script/component/InstRubyEdit.h"
#include "script/component/InstRubyEditBodyParts.h"

#include <algorithm>
#include <cmath>

using namespace ruby_edit_body;

namespace
{

// Lines of the status pane a wheel notch scrolls, and their height in grid units.
constexpr float kWheelLines = 3.0f;
constexpr float kStatusLineHeight = 1.525f;
// A press this many pixels from the splitter still takes it.
constexpr float kSplitterReachPixels = 2.0f;
// A gripper drag adds or deletes a connector once it is this far from its row; below the
// smaller distance it stays in its row.
constexpr float kGripperStep = 1.5f;
constexpr float kGripperRest = 0.5f;
// GetStatusPaneHeight and Gripper write the same 2.0 out, so all three must change together.
constexpr float kConnectorRow = 2.0f;

} // namespace

// The connector rows have first claim on the body: the longer side takes two units a row, at least
// two in all, and the pane gets what is left, up to m_consoleHeight. A body 10 high with three
// inputs leaves 4, so a wanted height of 6 gives 4. Zero means there is no pane, and callers test
// for it.
float CInstRubyEdit::GetStatusPaneHeight() const
{
    const auto rows = static_cast<float>(std::max(m_inputs.size(), m_outputs.size()));
    return std::max(std::min(m_consoleHeight, m_bodyHeight - std::max(2.0f * rows, 2.0f)), 0.0f);
}

bool CInstRubyEdit::Resize(platform::PointF size)
{
    return SetBodySize(size.X - kFrameWidth, size.Y - kFrameHeight);
}

// An image of 120 pixels made at scale 8 is 15 units high. Without an image the answer is 0, which
// also keeps the scroll bar hidden.
float CInstRubyEdit::GetStatusContentHeight() const
{
    return m_statusImage && m_statusImageScale > 0
               ? static_cast<float>(m_statusImage->GetHeight()) / m_statusImageScale
               : 0.0f;
}

CInstRubyEdit::StatusScrollBar CInstRubyEdit::GetStatusScrollBar() const
{
    StatusScrollBar bar;
    const float pane = GetStatusPaneHeight();
    const float visible = pane - kSplitterHeight;
    const float content = GetStatusContentHeight();
    if (visible <= 0 || content <= visible)
        return bar;
    bar.shown = true;
    bar.left = m_bodyWidth + 1.0f - kScrollBarWidth;
    bar.top = m_bodyHeight - pane + kSplitterHeight;
    bar.height = visible;
    bar.excess = content - visible;
    // The thumb shows the visible share of the contents, never shorter than the bar is wide.
    bar.thumbHeight = std::min(std::max(visible * visible / content, kScrollBarWidth), visible);
    // With a visible height of 8, contents of 16 and a scroll of 4, the thumb is 4 high, the
    // excess is 8 and the thumb starts 2 below the bar's top.
    bar.thumbTop = bar.top + (bar.height - bar.thumbHeight) *
                                 std::clamp(m_consoleScroll / bar.excess, 0.0f, 1.0f);
    return bar;
}

// Each hit is answered with the same member object, so the next hit overwrites it. The order
// settles overlaps: the button lies over the status pane and its scroll bar and is therefore
// tested first. The point is relative to the component.
CMouseTarget* CInstRubyEdit::GetMouseTarget(platform::PointF point)
{
    const float width = m_bodyWidth;
    const float height = m_bodyHeight;
    const float pane = GetStatusPaneHeight();
    auto answer = [this](int32_t part)
    {
        m_mouseTarget.m_code = part;
        m_mouseTarget.m_text.clear();
        return &m_mouseTarget;
    };
    const Box button = OnOffButton(width, height, pane);
    if (button.height > 0 && button.Contains(point.X, point.Y))
        return answer(kPartOnOffButton);
    // A Box excludes its right and bottom edges, so the line where the code pane ends belongs to
    // the splitter.
    if (CodePane(width, height, pane).Contains(point.X, point.Y))
        return answer(kPartCodePane);
    if (pane <= 0)
        return nullptr;
    if (Box{1.0f, height - pane, width, kSplitterHeight}.Contains(point.X, point.Y))
        return answer(kPartSplitter);
    if (Gripper(true, width, int(m_inputs.size())).Contains(point.X, point.Y) ||
        Gripper(false, width, int(m_outputs.size())).Contains(point.X, point.Y))
        return answer(kPartGripper);
    const StatusScrollBar bar = GetStatusScrollBar();
    if (bar.shown && Box{1.0f, bar.top, width, bar.height}.Contains(point.X, point.Y) &&
        point.X > width - 0.5f)
        return answer(kPartScrollBar);
    return nullptr;
}

// Mouse ------------------------------------------------------------------------------------------

void CInstRubyEdit::OnMouse(CMouseEventInfo& event)
{
    // PressBody and DragGripper use the synth without testing it and rely on this return.
    if (GetSynth() == nullptr)
        return;
    const platform::PointF point{event.m_point.X - float(m_x), event.m_point.Y - float(m_y)};
    switch (event.m_kind)
    {
    case kMouseLeftDown:
        PressBody(point, event);
        break;
    case kMouseCapturedMove:
        DragBody(point, event);
        break;
    case kMouseLeftUp:
    // A lost capture ends the drag as a released button does; otherwise the drag flags would stay
    // set.
    case kMouseCaptureEnded:
        ReleaseBody(event);
        break;
    case kMouseLeftDoubleClick:
        DoubleClickBody(point, event);
        break;
    case kMouseWheel:
    case kMouseCapturedWheel:
    {
        const float pane = GetStatusPaneHeight();
        if (pane > 0 &&
            Box{1.0f, m_bodyHeight - pane, m_bodyWidth, pane}.Contains(point.X, point.Y))
        {
            // The sign makes a positive wheel value reduce the scroll: a value of 1 moves it back
            // by 3 * 1.525 = 4.575 units.
            ScrollStatusPane(-kWheelLines * kStatusLineHeight * event.m_wheel);
            event.m_claimed = true;
            event.m_handled = true;
        }
        else if (CodePane(m_bodyWidth, m_bodyHeight, pane).Contains(point.X, point.Y))
        {
            ScrollCodeView(event.m_wheel);
            event.m_claimed = true;
            event.m_handled = true;
        }
        break;
    }
    default:
        break;
    }
}

bool CInstRubyEdit::IsNearSplitter(platform::PointF point, float zoom) const
{
    const float pane = GetStatusPaneHeight();
    if (pane <= 0 || point.X < 1.0f || point.X >= m_bodyWidth + 1.0f)
        return false;
    // The reach is fixed in pixels, so in grid units it shrinks as the zoom grows: 1 at zoom 2,
    // 0.25 at zoom 8.
    const float reach = zoom > 0 ? kSplitterReachPixels / zoom : 0.0f;
    const float top = m_bodyHeight - pane;
    return point.Y >= top - reach && point.Y <= top + kSplitterHeight + reach;
}

void CInstRubyEdit::RepaintBody()
{
    if (CSynth* synth = GetSynth())
        synth->RequestRedraw(this, nullptr, false);
}

// The first part hit takes the press. The code pane comes before the splitter, so a press just
// above the splitter opens the editor, and the extra reach counts below it.
void CInstRubyEdit::PressBody(platform::PointF point, CMouseEventInfo& event)
{
    CSynth* synth = GetSynth();
    const float pane = GetStatusPaneHeight();
    const Box button = OnOffButton(m_bodyWidth, m_bodyHeight, pane);
    if (button.height > 0 && button.Contains(point.X, point.Y))
    {
        // Being switched off and being in the error state are one and the same flag: painting
        // shows OFF for it, and arriving inputs are dropped while it is set.
        SetErrorState(!IsInErrorState(), false);
        event.m_handled = true;
        return;
    }
    // The code pane opens the code editor, its caret where the press was.
    if (CodePane(m_bodyWidth, m_bodyHeight, pane).Contains(point.X, point.Y))
    {
        OpenCodeEditor(&event.m_point);
        event.m_handled = true;
        return;
    }
    if (IsNearSplitter(point, event.m_zoom))
    {
        synth->CaptureMouse();
        m_draggingSplitter = true;
        event.m_handled = true;
        RepaintBody();
        return;
    }
    if (pane <= 0)
        return;
    const int inputs = int(m_inputs.size());
    const int outputs = int(m_outputs.size());
    const bool onInputs = Gripper(true, m_bodyWidth, inputs).Contains(point.X, point.Y);
    if (onInputs || Gripper(false, m_bodyWidth, outputs).Contains(point.X, point.Y))
    {
        synth->CaptureMouse();
        (onInputs ? m_draggingInputGripper : m_draggingOutputGripper) = true;
        m_dragRemainder = 0;
        // Chosen so that y minus the anchor is the gripper's row offset at the press: with three
        // inputs and a press at 6.5 the anchor is 0.5, and 6.5 - 0.5 = 2 * 3.
        m_dragAnchor = point.Y - kConnectorRow * float(onInputs ? inputs : outputs);
        event.m_handled = true;
        synth->RedrawComponentNow(this, false, false);
        return;
    }
    const StatusScrollBar bar = GetStatusScrollBar();
    if (!bar.shown ||
        !Box{bar.left, bar.top, kScrollBarWidth, bar.height}.Contains(point.X, point.Y))
        return;
    event.m_handled = true;
    if (point.Y >= bar.thumbTop && point.Y < bar.thumbTop + bar.thumbHeight)
    {
        synth->CaptureMouse();
        m_draggingScrollThumb = true;
        m_dragAnchor = point.Y;
        // In a thumb drag this field holds the scroll at the press; in a gripper drag it is the
        // gripper's offset from its row.
        m_dragRemainder = m_consoleScroll;
        RepaintBody();
        return;
    }
    ScrollStatusPane(point.Y < bar.thumbTop ? -bar.height : bar.height);
}

void CInstRubyEdit::DragBody(platform::PointF point, CMouseEventInfo& event)
{
    if (m_draggingSplitter)
    {
        const float rows = float(std::max(m_inputs.size(), m_outputs.size()));
        const float largest = m_bodyHeight - std::max(kConnectorRow * rows, kConnectorRow);
        // The lower bound leaves the splitter in reach, so a closed pane can be pulled open again.
        // The connectors' limit is applied last and wins in a low body: with a height of 10 and
        // three rows, y = 3 asks for 7 and gets 4.
        const float height = std::min(std::max(m_bodyHeight - point.Y, kSplitterHeight), largest);
        if (height != m_consoleHeight)
        {
            m_consoleHeight = height;
            RepaintBody();
        }
        LimitConsoleScroll();
    }
    else if (m_draggingInputGripper || m_draggingOutputGripper)
        DragGripper(point.Y);
    else if (m_draggingScrollThumb)
    {
        const StatusScrollBar bar = GetStatusScrollBar();
        const float travel = bar.height - bar.thumbHeight;
        if (!bar.shown || travel <= 0)
            return;
        const float before = m_consoleScroll;
        // Worked out from the press, not from the last move, so limiting at an end does not shift
        // the thumb against the pointer. With an excess of 8 and a travel of 4, one unit of
        // movement scrolls two.
        m_consoleScroll = m_dragRemainder + (point.Y - m_dragAnchor) * bar.excess / travel;
        LimitConsoleScroll();
        if (m_consoleScroll != before)
            RepaintBody();
    }
    else
        return;
    event.m_handled = true;
}

void CInstRubyEdit::DragGripper(float y)
{
    CSynth* synth = GetSynth();
    const bool inputs = m_draggingInputGripper;
    const int count = int(inputs ? m_inputs.size() : m_outputs.size());
    const float position = std::clamp(y - m_dragAnchor, 0.0f, std::max(m_bodyHeight - 1.0f, 0.0f));
    float distance = position - kConnectorRow * float(count);
    if (std::fabs(distance) < kGripperRest)
        distance = 0;
    else if (std::fabs(distance) > kGripperStep)
        distance = std::copysign(kConnectorRow, distance);
    // The side's last connector in the component's numbering: inputs first, then outputs.
    const int last =
        inputs ? (count > 0 ? count - 1 : -1) : (count > 0 ? int(m_inputs.size()) + count - 1 : -2);
    bool changed = false;
    bool deletedLinked = false;
    CSchematicWnd* window = synth->m_schematicWnd;
    const CInstHandle handle(this);
    if (distance == kConnectorRow && window != nullptr)
    {
        // With three inputs and two outputs, last is 2 for the inputs and 3 + 2 - 1 = 4 for the
        // outputs. On an empty side it is -1 or -2, which still tells the sides apart.
        window->OnConnectorCommand(handle, last, "*Add");
        changed = true;
    }
    else if (distance == -kConnectorRow && count > 0 && window != nullptr)
    {
        // Asked before the delete, because afterwards the index no longer stands for this
        // connector.
        deletedLinked = handle.HasLink(last, 0);
        window->OnConnectorCommand(handle, last, "*Delete");
        changed = true;
    }
    const float before = m_dragRemainder;
    // A change restarts the measurement from the new row. With three inputs, position 7.6 is 1.6
    // past the row and adds one; measured against four inputs the same position is -0.4 and rests.
    // One move changes at most one connector.
    m_dragRemainder = changed ? 0.0f : distance;
    if (deletedLinked)
        synth->RequestRedraw(nullptr, nullptr, false);
    else if (changed || m_dragRemainder != before)
        synth->RedrawComponentNow(this, false, false);
}

void CInstRubyEdit::ReleaseBody(CMouseEventInfo& event)
{
    if (!IsDraggingBodyPart())
        return;
    platform::WindowSystem::Get().ReleaseCapture();
    // A drag that leaves the pane open makes the bare splitter the other height, so a double click
    // can close the pane. A drag that closes it keeps the height remembered before.
    if (m_draggingSplitter && m_consoleHeight != kSplitterHeight)
        m_restoreConsoleHeight = kSplitterHeight;
    LimitConsoleScroll();
    m_draggingSplitter = false;
    m_draggingInputGripper = false;
    m_draggingOutputGripper = false;
    m_draggingScrollThumb = false;
    m_dragRemainder = 0;
    event.m_handled = true;
    RepaintBody();
}

void CInstRubyEdit::DoubleClickBody(platform::PointF point, CMouseEventInfo& event)
{
    if (!IsNearSplitter(point, event.m_zoom))
        return;
    const float useful = GetStatusContentHeight();
    // Contents taller than the pane open it to fit; otherwise the two heights change places. With
    // a height of 6, a remembered 0.5 and contents of 4, the first double click closes the pane to
    // 0.5, and a following one finds 4 > 0.5 and opens it to 4.
    if (useful > m_consoleHeight)
        m_consoleHeight = useful;
    else
        std::swap(m_consoleHeight, m_restoreConsoleHeight);
    LimitConsoleScroll();
    event.m_handled = true;
    RepaintBody();
}

void CInstRubyEdit::ScrollStatusPane(float units)
{
    const float before = m_consoleScroll;
    m_consoleScroll += units;
    LimitConsoleScroll();
    // Compared after limiting, so a scroll that the limit undoes causes no repaint.
    if (m_consoleScroll != before)
        RepaintBody();
}
