// CSchematicWnd: renaming a component's caption or a connector's long name in place, and the
// frame drawn around the name that is edited or offered for editing.

#include "editor/schematic/SchematicWnd.h"

#include "editor/schematic/LeftPress.h"
#include "editor/schematic/widgets/EditAutoClose.h"
#include "editor/support/TextMeasurer.h"
#include "editor/support/undo/SchematicPropertyActions.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/GradientBrush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

// The in-place edit: a visible child that scrolls its text sideways.
constexpr uint32_t kNameEditStyle = 0x50000080;
constexpr uint32_t kNameEditId = 2;

// Style entries of the name frames.
constexpr int32_t kConnectorLabelHoverBorderWidth = 53;
constexpr int32_t kConnectorLabelHoverBorder = 54;
constexpr int32_t kConnectorLabelActiveBackground = 55;
constexpr int32_t kConnectorLabelActiveBorderWidth = 56;
constexpr int32_t kConnectorLabelActiveBorder = 57;
constexpr int32_t kConnectorLabelActiveText = 58;
constexpr int32_t kConnectorLabelEmptyBackground1 = 59;
constexpr int32_t kConnectorLabelEmptyBackground2 = 60;
constexpr int32_t kConnectorLabelEmptyBorderWidth = 61;
constexpr int32_t kConnectorLabelEmptyBorder = 62;
constexpr int32_t kCaptionCorner = 85;
constexpr int32_t kCaptionHoverBorderWidth = 91;
constexpr int32_t kCaptionHoverBorder = 92;
constexpr int32_t kCaptionActiveBackground = 93;
constexpr int32_t kCaptionActiveBorderWidth = 94;
constexpr int32_t kCaptionActiveBorder = 95;
constexpr int32_t kCaptionActiveText = 96;
constexpr int32_t kCaptionEmptyBackground1 = 97;
constexpr int32_t kCaptionEmptyBackground2 = 98;
constexpr int32_t kCaptionEmptyBorderWidth = 99;
constexpr int32_t kCaptionEmptyBorder = 100;

// NameColour reads the colour member of a style entry and NameSize its floatValue, so ids of
// backgrounds, borders and texts go here, while the corner and border width ids go to NameSize.
uint32_t NameColour(int32_t id)
{
    return GetSchematicSetting(id)->colour;
}

float NameSize(int32_t id)
{
    return GetSchematicSetting(id)->floatValue;
}

} // namespace

// The CEditAutoClose object is made once and kept, so a non-null m_edit doesn't mean an edit is on
// screen; Exists decides that.
bool CSchematicWnd::IsNameEditOpen() const
{
    return m_edit != nullptr && m_edit->Exists();
}

// Opens the in-place edit over m_nameTarget: a negative m_nameIndex edits the caption, any other
// value the name of that connector. The rectangle is worked out in content coordinates first and
// turned into client pixels at the end. OnEditFinished calls this again to carry Tab on to the
// next name.
void CSchematicWnd::BeginRename()
{
    // The target may come from before a render that gave the audio mutex up.
    DropStaleNameTarget();
    if (IsNameEditOpen() || m_nameTarget.IsNull())
        return;
    const float z = m_canvas.GetZoom();
    // An allowance that grows with the zoom but never drops below one: 1 at zoom 8 or less, 2 at
    // zoom 16.
    const float k = std::max(z / 8, 1.0f);
    platform::RectF rect;
    uint32_t background = 0;
    uint32_t text = 0;
    std::string name;
    if (m_nameIndex < 0)
    {
        // The caption's text is measured on a scratch picture.
        platform::Bitmap scratch(1, 1, platform::kPixelFormat32bppPArgb);
        std::unique_ptr<platform::Graphics> graphics = platform::Graphics::FromImage(&scratch);
        const platform::RectF area = m_nameTarget.GetLabelArea(*graphics, z);
        // The edit is set inside the frame so that the frame stays visible around it. At zoom 8, f
        // is 1.84; at zoom 16 it is 3.68 + 1 = 4.68, so the height shrinks by 9.36 and the top
        // moves down by 5.68.
        const float f = 0.23f * z + k - 1;
        rect = {area.X + 0.3f * z, area.Y + f + k - 1, area.Width - 0.6f * z, area.Height - 2 * f};
        background = NameColour(kCaptionActiveBackground);
        text = NameColour(kCaptionActiveText);
        name = m_nameTarget.GetCaption();
    }
    else
    {
        if (!m_canvas.IsSelected(m_nameTarget.Get()))
        {
            m_canvas.SetSelected(m_nameTarget, true);
            RedrawAll(false);
            // The target is checked again because the redraw comes after the first check, and a
            // component that has left the view must not be asked for its label rectangle.
            DropStaleNameTarget();
            if (m_nameTarget.IsNull())
                return;
        }
        const platform::RectF box = m_canvas.GetConnectorLabelRect(m_nameTarget, m_nameIndex);
        // Connector indices run through the inputs first, so an index below the input count is an
        // input.
        const bool input = m_nameIndex < m_nameTarget.GetInputCount();
        // For an input, inset and shrink are equal, so only the left edge moves in. For an output
        // the two differ: with a height of 24 the left edge moves in by 3 and the width drops by
        // 8, which brings the right edge in by 5.
        const float inset = input ? box.Height / 3.25f : box.Height / 8;
        const float shrink = input ? box.Height / 3.25f : box.Height / 3;
        const float f = 0.2f * z + k - 1;
        // The 8 / z term lowers the edit only at small zooms: at zoom 4 it adds one pixel, from
        // zoom 8 upwards nothing.
        rect = {box.X + inset, box.Y + f + std::max(8 / z, 1.0f) - 1, box.Width - shrink,
                box.Height - 2 * f};
        background = NameColour(kConnectorLabelActiveBackground);
        text = NameColour(kConnectorLabelActiveText);
        name = m_nameTarget.GetConnectorName(m_nameIndex);
    }
    m_nameAffordance = true;
    const platform::PointF topLeft = m_canvas.ContentToClient({rect.X, rect.Y});
    // Position and size are each rounded to whole pixels.
    const int32_t left = int32_t(std::lround(topLeft.X));
    const int32_t top = int32_t(std::lround(topLeft.Y));
    // The right and bottom edges come from the rounded corner plus the rounded size, so the size
    // doesn't vary with the position: left 10.4 and width 20.4 give 10 to 30, where rounding the
    // sum would give 31.
    const platform::WindowRect client{left, top, left + int32_t(std::lround(rect.Width)),
                                      top + int32_t(std::lround(rect.Height))};
    if (m_edit == nullptr)
        m_edit = std::make_unique<CEditAutoClose>(this);
    if (!m_edit->CreateEdit(kNameEditStyle, client, GetHandle(), kNameEditId))
    {
        // No edit, so no active frame either.
        m_nameAffordance = false;
        return;
    }
    // Colours and text are set only once CreateEdit has succeeded, and the whole text is selected
    // last so that typing replaces the old name.
    m_edit->SetBackgroundColor(background);
    m_edit->SetTextColor(text);
    m_edit->SetText(name);
    m_edit->SetFocus();
    m_edit->SelectAll();
    // The active frame shows around the edit.
    Invalidate(false);
}

// Typing leaves the component untouched; the new name is applied in OnEditFinished.
void CSchematicWnd::OnEditChanged(const std::string& text)
{
    (void)text;
}

// Applies the edited name, then either ends the renaming or moves on. A caption moves on to
// another component's caption, a connector name to another connector of the same component.
// BeginRename does nothing while an edit exists, so the next one opens only if the finished edit
// is already gone.
void CSchematicWnd::OnEditFinished(const std::string& startText, const std::string& finalText,
                                   bool moveNext, bool second)
{
    (void)startText;
    (void)second;
    // If the component left the view while the edit was open, the typed text is dropped and no
    // action runs.
    DropStaleNameTarget();
    // Target and index are copied because running the rename clears the members, and both are
    // needed below to find the next name.
    const CInstHandle target = m_nameTarget;
    const int index = m_nameIndex;
    if (target.IsNull())
        return;
    // The caption's text is what the edit opened with: a module pin's label and caption.
    const std::string current = index < 0 ? target.GetCaption() : target.GetConnectorName(index);
    // Unchanged text runs no action, so tabbing through names without typing renames nothing.
    if (finalText != current)
    {
        if (index < 0)
            RunAction(std::make_unique<CSchematicActionRenameItem>(&m_canvas, target, finalText));
        else
            RunAction(std::make_unique<CSchematicActionRenameConnector>(&m_canvas, target, index,
                                                                        finalText));
    }
    const bool backwards = platform::IsKeyDown(platform::kVkShift);
    if (index < 0)
    {
        // The caption target is cleared before a next one is chosen. When the canvas has no
        // further component to offer and gives a null handle, BeginRename returns at once and the
        // renaming ends there.
        m_nameTarget = CInstHandle();
        m_nameAffordance = false;
        if (moveNext)
        {
            m_captureHolder = CInstHandle();
            m_nameTarget = backwards ? m_canvas.GetPreviousEditHandle(target)
                                     : m_canvas.GetNextEditHandle(target);
            m_nameIndex = -1;
            RedrawAll(false);
            BeginRename();
            return;
        }
        RedrawAll(false);
        return;
    }
    m_captureHolder = CInstHandle();
    if (!moveNext)
    {
        m_nameIndex = -1;
        m_nameAffordance = false;
        RedrawAll(false);
        return;
    }
    // The rename's run cleared the target: Tab stays on the same component.
    const int count = target.GetConnectorCount();
    // The step wraps round at both ends. With four connectors, index 3 goes forward to 0, and
    // index 0 goes back to (0 + 3) % 4 = 3; adding count - 1 keeps the remainder from going
    // negative. With no connectors the index stays, which avoids a division by zero.
    int next = index;
    if (count > 0)
        next = backwards ? (index + count - 1) % count : (index + 1) % count;
    SetNameTarget(target, next);
    RedrawAll(false);
    BeginRename();
}

// Run before the target is used for editing, hovering or drawing. The null handle is what marks
// "no target" afterwards, since an index of -1 also stands for a caption.
void CSchematicWnd::DropStaleNameTarget()
{
    // Compared by address only: a removed component is not read.
    if (m_nameTarget.IsNull() || m_canvas.ShowsComponent(m_nameTarget))
        return;
    m_nameTarget = CInstHandle();
    m_nameIndex = -1;
    m_nameAffordance = false;
}

void CSchematicWnd::DropStaleHoverTarget()
{
    // An undo or redo runs outside the window: what it took out of the view no longer hovers.
    if (!m_hoverTarget.IsNull() && !m_canvas.ShowsComponent(m_hoverTarget))
        m_hoverTarget = CInstHandle();
}

// Moves the name frame to whatever name lies under the pointer. It is offered only in idle mode,
// with the left Alt key up and no quick action, connector or component in the way of it.
void CSchematicWnd::UpdateNameAffordanceHover(platform::WindowPoint point)
{
    DropStaleNameTarget();
    const platform::PointF view = ViewPoint(point);
    CInstHandle item;
    int32_t index = LeftPressFacts::kNoNameTarget;
    // HitTestItem comes last in the chain, so item is filled only when the other conditions hold;
    // otherwise index keeps the no-target value.
    if (m_mouseMode == kModeIdle && !platform::IsKeyDown(platform::kVkLMenu) &&
        m_quickActionIndex == -1 && m_hoveredConnector == nullptr &&
        m_canvas.HitTestItem(view, item))
        index = FindNameTarget(m_canvas, item, view, platform::IsKeyDown(platform::kVkControl));
    if (index == LeftPressFacts::kNoNameTarget)
    {
        if (m_nameAffordance)
        {
            // Only the flag is dropped. The target stays set, because RedrawNameTarget needs it to
            // find the area the frame has to vanish from.
            m_nameAffordance = false;
            RedrawNameTarget();
        }
        return;
    }
    // The old name's area is redrawn before SetNameTarget replaces the target; afterwards its
    // place would no longer be known.
    if (m_nameAffordance && (!item.IsSame(m_nameTarget) || index != m_nameIndex))
        RedrawNameTarget();
    m_nameAffordance = true;
    SetNameTarget(item, index);
    // Redrawn even when the name is the same as before, so a change of the Ctrl key, which
    // DrawNameAffordance reads for empty names, shows on the next move.
    RedrawNameTarget();
}

// Invalidates the area of the current name, grown by the zoom so that the part of the border drawn
// outside the box is covered too.
void CSchematicWnd::RedrawNameTarget()
{
    if (m_nameTarget.IsNull())
        return;
    const float zoom = m_canvas.GetZoom();
    platform::RectF area;
    if (m_nameIndex < 0)
    {
        // Outside a paint there is no drawing surface at hand, so the caption is measured with a
        // graphics object of its own; without one nothing is redrawn.
        const CMeasuringGraphicsScope graphics;
        if (graphics.Get() == nullptr)
            return;
        area = m_nameTarget.GetLabelArea(*graphics.Get(), zoom);
    }
    else
        area = m_canvas.GetConnectorLabelRect(m_nameTarget, m_nameIndex);
    RedrawArea(RoundRectOut(InflateRectF(m_canvas.ContentRectToClient(area), zoom)), 0);
}

// Draws one of three looks: the filled active frame during editing, a bare outline round an
// existing name, or a gradient box for an empty name while Ctrl is held. An empty name without
// Ctrl gets nothing.
void CSchematicWnd::DrawNameAffordance(platform::Graphics& graphics)
{
    DropStaleNameTarget();
    if (m_nameTarget.IsNull())
        return;
    const float scale = m_canvas.GetZoom();
    const bool editing = IsNameEditOpen() && m_edit->IsShown();
    const bool ctrl = platform::IsKeyDown(platform::kVkControl);
    if (m_nameIndex < 0)
    {
        const platform::RectF area = m_nameTarget.GetLabelArea(graphics, scale);
        const platform::PointF at = m_canvas.ContentToClient({area.X, area.Y});
        // Only the corner is converted to client coordinates; the size was already computed at the
        // current zoom.
        const platform::RectF box{at.X, at.Y, area.Width, area.Height};
        const float corner = NameSize(kCaptionCorner) * scale;
        if (editing)
        {
            platform::SolidBrush fill{platform::Color(NameColour(kCaptionActiveBackground))};
            FillRoundRect(graphics, &fill, box, corner, corner, corner, corner);
            platform::Pen pen{platform::Color(NameColour(kCaptionActiveBorder)),
                              NameSize(kCaptionActiveBorderWidth) * scale};
            DrawRoundRect(graphics, &pen, box, corner, corner, corner, corner);
        }
        else if (!m_nameTarget.GetLabel().empty())
        {
            platform::Pen pen{platform::Color(NameColour(kCaptionHoverBorder)),
                              NameSize(kCaptionHoverBorderWidth) * scale};
            DrawRoundRect(graphics, &pen, box, corner, corner, corner, corner);
        }
        else if (ctrl)
        {
            // At 90 degrees the gradient runs from the first colour at the top to the second at
            // the bottom.
            platform::LinearGradientBrush fill{
                box, platform::Color(NameColour(kCaptionEmptyBackground1)),
                platform::Color(NameColour(kCaptionEmptyBackground2)), 90.0f, false};
            FillRoundRect(graphics, &fill, box, corner, corner, corner, corner);
            platform::Pen pen{platform::Color(NameColour(kCaptionEmptyBorder)),
                              NameSize(kCaptionEmptyBorderWidth) * scale};
            DrawRoundRect(graphics, &pen, box, corner, corner, corner, corner);
        }
        return;
    }
    const platform::RectF label = m_canvas.GetConnectorLabelRect(m_nameTarget, m_nameIndex);
    const platform::PointF at = m_canvas.ContentToClient({label.X, label.Y});
    const platform::RectF box{at.X, at.Y, label.Width, label.Height};
    const bool input = m_nameIndex < m_nameTarget.GetInputCount();
    // Fill and border need separate paths: AddConnectorNameShape is told by its last argument
    // which of the two it builds for the same box.
    platform::GraphicsPath fillPath;
    CSchematicCanvas::AddConnectorNameShape(fillPath, box, input, true);
    platform::GraphicsPath outline;
    CSchematicCanvas::AddConnectorNameShape(outline, box, input, false);
    if (editing)
    {
        platform::SolidBrush fill{platform::Color(NameColour(kConnectorLabelActiveBackground))};
        graphics.FillPath(&fill, &fillPath);
        platform::Pen pen{platform::Color(NameColour(kConnectorLabelActiveBorder)),
                          NameSize(kConnectorLabelActiveBorderWidth) * scale};
        graphics.DrawPath(&pen, &outline);
    }
    else if (!m_nameTarget.GetConnectorName(m_nameIndex).empty())
    {
        platform::Pen pen{platform::Color(NameColour(kConnectorLabelHoverBorder)),
                          NameSize(kConnectorLabelHoverBorderWidth) * scale};
        graphics.DrawPath(&pen, &outline);
    }
    else if (ctrl)
    {
        platform::LinearGradientBrush fill{
            box, platform::Color(NameColour(kConnectorLabelEmptyBackground1)),
            platform::Color(NameColour(kConnectorLabelEmptyBackground2)), 90.0f, false};
        graphics.FillPath(&fill, &fillPath);
        platform::Pen pen{platform::Color(NameColour(kConnectorLabelEmptyBorder)),
                          NameSize(kConnectorLabelEmptyBorderWidth) * scale};
        graphics.DrawPath(&pen, &outline);
    }
}
