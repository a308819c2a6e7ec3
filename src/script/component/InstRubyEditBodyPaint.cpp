// The script component's body painted on the schematic: the code pane's background, the status
// pane with its splitter, scroll bar and status line, the on/off button and the two connector
// grippers, in the enabled or the disabled colours of the style table.

#include "editor/code/MultiLineEditor.h"
#include "editor/code/TextBody.h"
#include "editor/schematic/UiFont.h"
#include "editor/support/graphics/GOEditPrimitive.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "registry/PrimitiveSymbol.h"
#include "script/component/InstRubyEdit.h"
#include "script/component/InstRubyEditBodyParts.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

using namespace ruby_edit_body;

namespace
{

// The code pane's scroll arrows.
constexpr int32_t kCodeScrollUpStyle = 262;
constexpr int32_t kCodeScrollDownStyle = 263;
// Style entries of the enabled set; the disabled set's entry is 26 further on.
constexpr int32_t kBodyPaneBackground = 211;
constexpr int32_t kBodyPaneScrollbar = 212;
constexpr int32_t kBodyPaneScrollbarActive = 213;
constexpr int32_t kBodySplitterBackground = 216;
constexpr int32_t kBodySplitterHandle = 217;
constexpr int32_t kBodySplitterActiveBackground = 218;
constexpr int32_t kBodySplitterActiveHandle = 219;
constexpr int32_t kBodyStatusMessageText = 220;
constexpr int32_t kBodyOnOffButtonBackground = 228;
constexpr int32_t kBodyOnOffButtonText = 229;
constexpr int32_t kBodyGripperBackground = 230;
constexpr int32_t kBodyGripperBorder = 231;
constexpr int32_t kBodyGripperForeground = 232;
// The Active forms of the three gripper colours follow them.
constexpr int32_t kBodyGripperActiveOffset = 3;
// The step applies to the active gripper colours too: an active gripper's background is 230 + 3 =
// 233 when enabled and 233 + 26 = 259 when disabled. Both sets must therefore keep the same order
// in the style table.
constexpr int32_t kBodyDisabledOffset = 26;
// Looked up without BodyColour, so the code pane keeps one background whether the component is on
// or off.
constexpr int32_t kBodyCodeBackground = kStyleRubyCodeGroup;

// The body graphic's looks.
constexpr int kLookOn = 4;
constexpr int kLookOff = 5;
// The body graphic reaches this far above and below the panes.
constexpr float kBodyOverhang = 0.4f;

// The status line and the button's word: UI font role and size in grid units.
constexpr int32_t kStatusLineFont = 43;
constexpr float kStatusLineSize = 1.3f;
constexpr float kStatusLineMargin = 0.25f;
// The splitter's handle: a bar in the middle of the splitter.
constexpr float kHandleWidth = 3.0f;
constexpr float kHandleHeight = 0.2f;
// Line width of the gripper's frame and grip mark.
constexpr float kGripperLine = 0.125f;

uint32_t BodyColour(int32_t enabledId, bool off)
{
    return GetSchematicColour(enabledId + (off ? kBodyDisabledOffset : 0));
}

void FillBox(platform::Graphics& graphics, const platform::RectF& rect, uint32_t colour)
{
    const platform::SolidBrush brush{platform::Color(colour)};
    graphics.FillRectangle(&brush, rect);
}

// Without a clip everything counts as visible. The comparison is strict, so rectangles that just
// touch do not overlap: one ending at x = 10 is skipped for a clip starting at 10.
bool Overlaps(const platform::RectF& rect, const platform::RectF* clip)
{
    if (clip == nullptr)
        return true;
    return std::min(rect.X + rect.Width, clip->X + clip->Width) > std::max(rect.X, clip->X) &&
           std::min(rect.Y + rect.Height, clip->Y + clip->Height) > std::max(rect.Y, clip->Y);
}

} // namespace

// The background graphic gets its size and look before the base class draws, so that a resized or
// switched body is not drawn with the values of the previous pass. A symbol without such a graphic
// is drawn as it is.
void CInstRubyEdit::DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                           const platform::RectF* clip, uint32_t flags)
{
    if (CPrimitiveSymbol* symbol = GetSymbol())
        if (auto* body = dynamic_cast<CGOEditPrimitiveBackground*>(
                symbol->FindGraphic(CGOEditPrimitiveBackground::kKind)))
        {
            // The panes start at x = 1, so the graphic is two units wider and shows one unit on
            // either side. A body of 20 by 10 gives a rectangle 22 wide and 10.8 high, starting at
            // -0.4.
            body->SetRect({0, -kBodyOverhang, m_bodyWidth + 2, m_bodyHeight + 2 * kBodyOverhang});
            body->SetEditKind(IsInErrorState() ? kLookOff : kLookOn);
        }
    CInst::DrawAt(graphics, position, zoom, clip, flags);
}

void CInstRubyEdit::DrawCodePane(platform::Graphics& graphics, platform::PointF position,
                                 float zoom, const platform::RectF* clip)
{
    const float codeHeight = m_bodyHeight - GetStatusPaneHeight();
    if (codeHeight <= 0)
        return;
    platform::WindowRect rect = TextBodyEditRect(position, m_bodyWidth, codeHeight, zoom, {0, 0});
    // One pixel is taken off on each side. At a small zoom that could turn the rectangle inside
    // out, so right and bottom are held at left and top at least.
    rect.left += 1;
    rect.top += 1;
    rect.right = std::max(rect.left, rect.right - 1);
    rect.bottom = std::max(rect.top, rect.bottom - 1);
    CMultiLineEditor& view = GetCodeView();
    view.Draw(&graphics, rect.left, rect.top, rect.right, rect.bottom, zoom, clip);
    if (GetSynth() != nullptr && m_bodyHeight > 2)
        DrawTextBodyScrollMarks(graphics, rect, zoom, view, kCodeScrollUpStyle,
                                kCodeScrollDownStyle);
}

// Paints from back to front: code pane, splitter, status background, text or image, scroll thumb,
// and last the button, which covers the lower right corner of the status pane. The geometry comes
// from the same helpers as the hit test, so a part moved there moves in both. The colours follow
// the error state, read once so that one pass does not mix the two sets.
void CInstRubyEdit::DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                             const platform::RectF* clip, uint32_t flags)
{
    if (graphics == nullptr || zoom <= 0)
        return;
    const bool off = IsInErrorState();
    const float width = m_bodyWidth;
    const float height = m_bodyHeight;
    const float pane = GetStatusPaneHeight();
    const float left = (position.X + 1) * zoom;
    const float top = position.Y * zoom;
    // Turns component units into pixels: at position 10 and zoom 8, x = 1 lands on pixel 88.
    auto pixels = [&](float x, float y, float w, float h) -> platform::RectF {
        return {(position.X + x) * zoom, (position.Y + y) * zoom, w * zoom, h * zoom};
    };

    const platform::RectF codePane{left, top, width * zoom, (height - pane) * zoom};
    // The code text is skipped when the clip misses it, for example when just the status pane is
    // repainted.
    if (Overlaps(codePane, clip))
    {
        {
            CNoSmoothingScope plain(*graphics, false);
            FillBox(*graphics, codePane, GetSchematicColour(kBodyCodeBackground));
        }
        DrawCodePane(*graphics, position, zoom, clip);
    }
    if ((flags & 0xF) == 1)
        DrawStatusPane(*graphics, zoom);
    if (pane <= 0)
        return;

    const platform::RectF splitter = pixels(1, height - pane, width, kSplitterHeight);
    {
        CNoSmoothingScope plain(*graphics, false);
        FillBox(
            *graphics, splitter,
            BodyColour(m_draggingSplitter ? kBodySplitterActiveBackground : kBodySplitterBackground,
                       off));
        // In a narrow body the handle takes a third of the splitter: at width 6 it is 2 wide
        // instead of 3 and starts at 1 + (6 - 2) / 2 = 3.
        const float handleWidth = std::min(kHandleWidth, width / 3);
        FillBox(
            *graphics,
            pixels(1 + (width - handleWidth) / 2,
                   height - pane + (kSplitterHeight - kHandleHeight) / 2, handleWidth,
                   kHandleHeight),
            BodyColour(m_draggingSplitter ? kBodySplitterActiveHandle : kBodySplitterHandle, off));
    }

    const float statusTop = height - pane + kSplitterHeight;
    // With the pane closed to the bare splitter this height is 0, and the button below comes out
    // with no height as well.
    const platform::RectF status = pixels(1, statusTop, width, pane - kSplitterHeight);
    {
        CNoSmoothingScope plain(*graphics, false);
        FillBox(*graphics, status, BodyColour(kBodyPaneBackground, off));
    }
    if (m_showStatusText)
    {
        CSmoothingScope smooth(*graphics, false);
        const auto font = CreateUiFont(kStatusLineFont, zoom * kStatusLineSize);
        const float margin = kStatusLineMargin * zoom;
        DrawStringInRect(*graphics,
                         {status.X + margin, status.Y + margin, status.Width - 2 * margin,
                          status.Height - margin},
                         off ? "Ruby Interpreter OFF" : "No Errors Found", font.get(),
                         BodyColour(kBodyStatusMessageText, off), 0, 0, false);
    }
    else if (m_statusImage && m_statusImageScale > 0)
    {
        // The image can be taller than the pane and is moved up by the scroll, so without this
        // clip it would paint over the splitter and the code pane.
        const CClipRectScope clipToPane(*graphics, status, platform::CombineMode::Intersect);
        // The image was made at m_statusImageScale pixels a unit and is stretched to the current
        // zoom: made at 8 and shown at 12, it is drawn 1.5 times as large. The scroll is in grid
        // units and is multiplied by the zoom alone.
        const float scale = zoom / m_statusImageScale;
        graphics->DrawImage(m_statusImage.get(),
                            platform::RectF{status.X, status.Y - m_consoleScroll * zoom,
                                            float(m_statusImage->GetWidth()) * scale,
                                            float(m_statusImage->GetHeight()) * scale});
    }

    const StatusScrollBar bar = GetStatusScrollBar();
    if (bar.shown)
    {
        CNoSmoothingScope plain(*graphics, false);
        // The thumb is drawn without a track, at the place where PressBody looks for it.
        FillBox(
            *graphics, pixels(bar.left, bar.thumbTop, kScrollBarWidth, bar.thumbHeight),
            BodyColour(m_draggingScrollThumb ? kBodyPaneScrollbarActive : kBodyPaneScrollbar, off));
    }

    // A body 20 wide has its button from x = 18 to the panes' right edge at 21. It is 2 high, or
    // lower in a low pane: a pane of 1.5 leaves 1.
    const Box button = OnOffButton(width, height, pane);
    if (button.height <= 0 || button.width <= 0)
        return;
    const platform::RectF face = pixels(button.left, button.top, button.width, button.height);
    {
        CSmoothingScope smooth(*graphics, false);
        platform::GraphicsPath outline;
        // A quarter circle of half the button's height rounds the top-left corner.
        AddRoundRectToPath(outline, face, button.height * zoom, 0, 0, 0);
        const platform::SolidBrush fill{
            platform::Color(BodyColour(kBodyOnOffButtonBackground, off))};
        graphics->FillPath(&fill, &outline);
        const auto font = CreateUiFont(kStatusLineFont, zoom * kStatusLineSize);
        DrawStringInRect(*graphics, face, off ? "OFF" : "ON", font.get(),
                         BodyColour(kBodyOnOffButtonText, off), 1, 1, false);
    }
}

// The grippers are painted after the base class has drawn, so they lie over its connectors, and in
// phase 0 alone, so they are not painted twice. Without a status pane they are left out, just as
// the hit test and PressBody ignore them then.
void CInstRubyEdit::DrawConnectorsAt(platform::Graphics* graphics, platform::PointF position,
                                     float zoom, int phase, const platform::RectF* clip,
                                     uint32_t flags)
{
    CInst::DrawConnectorsAt(graphics, position, zoom, phase, clip, flags);
    if (graphics == nullptr || phase != 0 || GetStatusPaneHeight() <= 0)
        return;
    const bool off = IsInErrorState();
    for (const bool inputs : {true, false})
    {
        const bool active = inputs ? m_draggingInputGripper : m_draggingOutputGripper;
        Box box = Gripper(inputs, m_bodyWidth, int(inputs ? m_inputs.size() : m_outputs.size()));
        // The dragged gripper is shown off its row by the distance DragGripper left. The flag must
        // be tested first, because a thumb drag keeps a scroll position in the same field.
        if (active)
            box.top += m_dragRemainder;
        const int32_t offset = active ? kBodyGripperActiveOffset : 0;
        const platform::RectF rect{(position.X + box.left) * zoom, (position.Y + box.top) * zoom,
                                   box.width * zoom, box.height * zoom};
        const float line = kGripperLine * zoom;
        CNoSmoothingScope plain(*graphics, false);
        FillBox(*graphics, rect, BodyColour(kBodyGripperBackground + offset, off));
        const platform::Pen frame(platform::Color(BodyColour(kBodyGripperBorder + offset, off)),
                                  line);
        graphics->DrawRectangle(&frame, rect);
        // The grip mark: two rows of three squares of one line width.
        const platform::SolidBrush mark{
            platform::Color(BodyColour(kBodyGripperForeground + offset, off))};
        // The squares are centred at quarters of the width and thirds of the height; taking off
        // half a line turns a centre into a corner. At zoom 8 the gripper is 9 by 8 pixels, so the
        // centres lie at 2.25, 4.5 and 6.75 across and about 2.67 and 5.33 down, each square one
        // pixel wide.
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 3; ++column)
                graphics->FillRectangle(
                    &mark, rect.X + rect.Width * float(column + 1) / 4 - line / 2,
                    rect.Y + rect.Height * float(row + 1) / 3 - line / 2, line, line);
    }
}
