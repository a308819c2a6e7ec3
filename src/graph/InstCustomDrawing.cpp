// How a module draws itself in its parent: its body, the labels of its pins while it shows no
// panel, the preview of its front panel, its state symbols (wireless outputs, property-panel
// button, shared id), the error badge and the purgeable outline.

#include "editor/schematic/UiFont.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/InstWirelessOut.h"
#include "graph/ModuleContent.h"
#include "graph/StripedPen.h"
#include "graph/WirelessSymbol.h"
#include "platform/ProcessState.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{

// UI font roles of the pin labels and of the error badge.
constexpr int32_t kPinLabelFontRole = 8;
// The role picks the typeface settings only. The size is passed separately as 1.1 grid units times
// the scale, so badge text grows with the zoom just as the pin labels do.
constexpr int32_t kErrorBadgeFontRole = 13;
// Pin label texts are measured in a layout box this wide (pixels).
constexpr float kMeasureWidth = 1024;
// From this width (grid units) on, the error badge spells its message out.
constexpr float kLongBadgeWidth = 15;

// Turns grid units into pixels by multiplying corner and size alike, so the corner must already be
// absolute: {2, 3, 4, 5} at scale 8 gives {16, 24, 32, 40}.
platform::RectF Scaled(const platform::RectF& rect, float scale)
{
    return {rect.X * scale, rect.Y * scale, rect.Width * scale, rect.Height * scale};
}

// Empty text counts as width 0 without being measured. DrawPinLabels relies on this for rows that
// have no input label.
float TextWidth(platform::Graphics& graphics, const std::string& text, const platform::Font* font)
{
    return text.empty() ? 0 : MeasureTextRect(graphics, text, font, kMeasureWidth).Width;
}

// The longest prefix that, followed by "..", is narrower than the bound, with the ".."; empty
// when not even one character fits.
std::string ShortenText(platform::Graphics& graphics, const std::string& text,
                        const platform::Font* font, float bound)
{
    std::string best;
    // Tries prefixes from one char upwards and stops at the first that fails, so the result is the
    // last one that passed. A zero or negative bound ends the loop at length 1 and yields an empty
    // string, which callers must test for.
    for (size_t length = 1; length <= text.size(); ++length)
    {
        std::string candidate = text.substr(0, length) + "..";
        if (!(TextWidth(graphics, candidate, font) < bound))
            break;
        best = std::move(candidate);
    }
    return best;
}

// A tab with a half-round end on the right (or, mirrored, on the left) and its text.
void DrawPinTab(platform::Graphics& graphics, const platform::RectF& tab, bool roundRight,
                const std::string& text, const platform::Font* font, float textInset,
                float textWidth, float scale, int32_t backgroundId, int32_t textId)
{
    // The rounding equals the tab's full height, and the two ends differ only in which corners
    // receive it; the other two stay square.
    const float round = tab.Height;
    platform::GraphicsPath path;
    if (roundRight)
        AddRoundRectToPath(path, tab, 0, round, round, 0);
    else
        AddRoundRectToPath(path, tab, round, 0, 0, round);
    const platform::SolidBrush fill{platform::Color(GetSchematicColour(backgroundId))};
    graphics.FillPath(&fill, &path);
    // The text width comes from the caller and is independent of the tab's width, so the text box
    // may reach past the tab's end. The extra 0.1 grid units push the text down a little within
    // the tab.
    DrawStringInRect(graphics, {tab.X + textInset, tab.Y + 0.1f * scale, textWidth, tab.Height},
                     text, font, GetSchematicColour(textId), 0, 0, false);
}

// The error badge in the body's bottom-left corner and the striped error outline.
void DrawErrorBadge(platform::Graphics& graphics, const platform::RectF& body, float scale)
{
    const platform::RectF bodyPixels = Scaled(body, scale);
    // Decided in grid units, before scaling, so zooming never switches between the message and the
    // single exclamation mark.
    const bool longForm = body.Width >= kLongBadgeWidth;
    {
        CSmoothingScope smoothing(graphics, false);
        // Keeps the badge inside the body: on a body 2 units wide, the short badge of 2.25 units
        // is cut off at the edge. The enclosing block ends this clip before the outline is drawn.
        CClipRectScope clip(graphics, bodyPixels, platform::CombineMode::Intersect);
        const float width = (longForm ? 13.0f : 2.25f) * scale;
        // The badge is 2 units high and stands on the body's bottom edge: with body Y 10 and
        // height 6 it runs from 14 to 16.
        const platform::RectF badge{bodyPixels.X, (body.Y + body.Height - 2) * scale, width,
                                    2 * scale};
        platform::GraphicsPath path;
        // The last corner value is the same one unit that the outline below uses, so the badge
        // follows the body's own rounded corner.
        AddRoundRectToPath(path, badge, 0, 3 * scale, 0, scale);
        const platform::SolidBrush fill{
            platform::Color(GetSchematicColour(kStylePrimitiveErrorBadgeBackground))};
        graphics.FillPath(&fill, &path);
        const platform::Pen border(
            platform::Color(GetSchematicColour(kStylePrimitiveErrorBadgeBorder)), 0.2f * scale);
        graphics.DrawPath(&border, &path);
        const auto font = CreateUiFont(kErrorBadgeFontRole, 1.1f * scale);
        // This box starts 0.75 units in but is as wide as the whole badge, so it extends beyond
        // the badge on the right; the clip set above still bounds the text to the body.
        DrawStringInRect(graphics,
                         {badge.X + 0.75f * scale, badge.Y + 0.375f * scale, width, 2 * scale},
                         longForm ? "! Error Inside Module" : "!", font.get(),
                         GetSchematicColour(kStylePrimitiveErrorBadgeText), 0, 0, false);
    }
    auto pen = CreateStripedPen(GetSchematicColour(kStylePrimitiveErrorOutline2),
                                GetSchematicColour(kStylePrimitiveErrorOutline1), 0.125f * scale,
                                GetSchematicFloat(kStylePrimitiveOutlineSize) * scale);
    // Keeps the stroke's thickness within the body's edge, so a thick outline does not spill over
    // neighbouring modules.
    pen->SetAlignment(platform::PenAlignment::Inset);
    DrawRoundRect(graphics, pen.get(), bodyPixels, scale, scale, scale, scale);
}

// The radio-wave mark in the 2 x 2 square at (x, y) grid units.
void DrawWirelessIcon(platform::Graphics& graphics, platform::PointF square, float scale,
                      bool active)
{
    // Centres a mark 1 unit wide and 1.5 high in the square: 0.5 units stay free at each side and
    // 0.25 above and below.
    const platform::RectF box{square.X * scale + 0.5f * scale, square.Y * scale + 0.25f * scale,
                              scale, 1.5f * scale};
    const int32_t colourId = active ? kStyleModuleWirelessIconActive : kStyleModuleWirelessIcon;
    DrawWirelessSymbol(graphics, box, false, GetSchematicColour(colourId), 0.2f * scale,
                       0.24f * scale);
}

} // namespace

// Paints from back to front: body, panel preview, wireless mark, property symbol, error or
// purgeable outline, and the connectors last. Position is in grid units and is multiplied by the
// zoom here, while the clip is already in pixels. Outside editing only the panel preview is drawn.
void CInstCustom::DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                         const platform::RectF* clip, uint32_t flags)
{
    // The negated comparison also turns away a NaN zoom, which a plain test for zero or less would
    // let through.
    if (graphics == nullptr || !(zoom > 0))
        return;
    const bool editing = GetRunMode() == 0;
    if (editing)
        DrawModuleBody(*graphics, position, zoom);
    if (m_currentGui != nullptr)
    {
        // The view rectangle is in grid units relative to the module's position, hence the
        // addition before the scaling.
        const platform::RectF view = m_currentGui->GetViewRect();
        const platform::RectF viewPixels{(position.X + view.X) * zoom, (position.Y + view.Y) * zoom,
                                         view.Width * zoom, view.Height * zoom};
        platform::RectF panelClip;
        if (clip != nullptr)
        {
            // The part of the clip over the panel, relative to the panel's corner.
            const platform::RectF shown{clip->X - position.X * zoom, clip->Y - position.Y * zoom,
                                        clip->Width, clip->Height};
            const platform::RectF relative{view.X * zoom, view.Y * zoom, viewPixels.Width,
                                           viewPixels.Height};
            // With position X 10, zoom 8 and a clip from 100 to 300, shown runs from 20 to 220. A
            // panel at view X 1 and 20 units wide runs from 8 to 168, so the overlap is 20 to 168.
            // Taking off 8 leaves a clip that starts 12 pixels into the panel and is 148 wide.
            panelClip = platform::IntersectRects(relative, shown);
            panelClip.X -= relative.X;
            panelClip.Y -= relative.Y;
        }
        // The panel receives its corner in grid units plus the zoom, but its clip in pixels.
        // Without a clip it gets a null pointer rather than the empty rectangle, which would read
        // as nothing visible.
        m_currentGui->DrawPanelPreview({position.X + view.X, position.Y + view.Y}, graphics, zoom,
                                       clip != nullptr ? &panelClip : nullptr, flags);
    }
    if (!editing)
        return;

    const float width = float(GetGridWidth());
    const float height = float(GetGridHeight());
    const bool hasProperties = HasPropertiesGui();
    // While the current GUI is of the properties kind, the wireless mark is left out.
    if (!IsGuiPropertiesKind())
    {
        std::vector<CInstWirelessOut*> outs;
        CollectGrandparentWirelessOuts(outs);
        if (!outs.empty())
        {
            // One output with at least one linked input is enough for the active colour.
            const bool active =
                std::any_of(outs.begin(), outs.end(),
                            [](CInstWirelessOut* out) { return !out->GetIns().empty(); });
            // The body's right edge lies at position X + width - 1, so this 2-unit square ends
            // flush with it. The mark normally sits at the bottom, and moves to the top when the
            // property symbol needs that corner.
            const platform::PointF square{position.X + width - 3,
                                          hasProperties ? position.Y : position.Y + height - 2};
            DrawWirelessIcon(*graphics, square, zoom, active);
        }
    }
    // The terms add up to a 1.4-unit square that ends 0.3 units inside the body's right edge and
    // 0.3 above its bottom edge.
    if (hasProperties)
        DrawPropertiesSymbol(
            *graphics,
            {position.X - 1.4f + width - 1.3f, position.Y - 1.4f + height - 0.3f, 1.4f, 1.4f},
            zoom);
    // The body starts one unit left of the module's position, and its full grid width counts from
    // there. The other drawing methods use the same offset, so they must change together.
    const platform::RectF body{position.X - 1, position.Y, width, height};
    // Both outlines follow the same edge, so only one is drawn and an error hides the purgeable
    // state.
    if (HasError())
    {
        DrawErrorBadge(*graphics, body, zoom);
    }
    else if (m_purgeable)
    {
        auto pen =
            CreateStripedPen(GetSchematicColour(kStylePrimitivePurgeableOutline2),
                             GetSchematicColour(kStylePrimitivePurgeableOutline1), 0.125f * zoom,
                             GetSchematicFloat(kStylePrimitiveOutlineSize) * zoom);
        pen->SetAlignment(platform::PenAlignment::Inset);
        DrawRoundRect(*graphics, pen.get(), Scaled(body, zoom), zoom, zoom, zoom, zoom);
    }
    DrawConnectorsAt(graphics, position, zoom, 0, clip, flags);
}

// Chooses one look from the current GUI: a filled body with pin labels when there is none, a plain
// fill for the properties kind, a fill around the panel when it wants a background, and otherwise
// a dashed outline or nothing. The shared id marker and the optional label follow in every case.
void CInstCustom::DrawModuleBody(platform::Graphics& graphics, platform::PointF position,
                                 float scale)
{
    const float width = float(GetGridWidth());
    const float height = float(GetGridHeight());
    const platform::RectF body = Scaled({position.X - 1, position.Y, width, height}, scale);
    auto fillBody = [&](int32_t colourId)
    {
        const platform::SolidBrush brush{platform::Color(GetSchematicColour(colourId))};
        FillRoundRect(graphics, &brush, body, scale, scale, scale, scale);
    };
    if (m_currentGui == nullptr)
    {
        fillBody(kStyleModuleNoGuiBackground);
        DrawPinLabels(graphics, position, scale);
    }
    else if (m_currentGui->IsPropertiesKind())
    {
        fillBody(kStyleModulePropertiesBackground);
    }
    else if (m_currentGui->HasBodyBackground())
    {
        const platform::RectF view = m_currentGui->GetViewRect();
        // Cuts the panel's area out of the fill, so the body colour does not lie beneath the
        // preview that DrawAt draws afterwards. The clip ends with this branch and leaves the
        // marker and label unaffected.
        CClipRectScope around(graphics,
                              {(position.X + view.X) * scale, (position.Y + view.Y) * scale,
                               view.Width * scale, view.Height * scale},
                              platform::CombineMode::Exclude);
        fillBody(kStyleModuleGuiBackground);
    }
    else if (m_currentGui->IsOutputUnlinked() && width > 2)
    {
        // Reached only by a panel without a body background whose output is unlinked. The dashes
        // show where the module is; at width 2 or less even these are left out.
        platform::Pen pen(platform::Color(GetSchematicColour(kStyleModuleEmptyGuiNoBorderOutline)),
                          0.125f * scale);
        const float dashes[] = {4, 1};
        pen.SetDashPattern(dashes, 2);
        DrawRoundRect(graphics, &pen, body, scale, scale, scale, scale);
    }
    DrawSharedIdMarker(graphics, position, scale);
    // A process-wide switch, so it affects every module alike.
    if (platform::GetProcessState().drawComponentLabels)
        DrawLabel(&graphics, position, scale, nullptr, 0);
}

// Draws two arcs with arrowheads when other modules share this one's id. It runs as part of the
// body, before DrawAt paints the error badge, so it has to move out of the badge's way itself.
void CInstCustom::DrawSharedIdMarker(platform::Graphics& graphics, platform::PointF position,
                                     float scale)
{
    // The synth pointer is tested before it is asked for the count. A count of 1 means that no
    // other module shares the id, and then there is nothing to mark.
    if (m_syncMarkerSuppressed || m_sharedId <= 0 || m_synth == nullptr ||
        m_synth->GetModuleSyncCount(m_sharedId) <= 1)
        return;
    const float width = float(GetGridWidth());
    const float height = float(GetGridHeight());
    // Grid units: the marker's square of side 1 in the body's bottom-left corner.
    float left = position.X - 1 + 0.5f;
    // Places the marker in the bottom-left 2 x 2 square with a margin of 0.5 units on each side.
    float top = position.Y + height - 2 + 0.5f;
    // With a panel, position Y 10 and height 6, the top moves from 14.5 to 12.5; at height 2 it
    // would reach 8.5 and is held at 10. Without a panel, position X 10 and width 6 put the left
    // at 9 + 2.25 + 0.25 = 11.5, while at width 3 it is held at 11 so that the square still ends
    // at the body's edge.
    if (HasError())
    {
        // Clear of the error badge: up when a front panel fills the body's middle, else to
        // the right of the badge; never outside the body.
        if (HasPanelGui())
            top = std::max(position.Y, top - 2);
        else
            left = std::min(position.X - 1 + (width >= kLongBadgeWidth ? 13.0f : 2.25f) + 0.25f,
                            position.X - 1 + width - 1);
    }
    const platform::RectF square{left * scale, top * scale, scale, scale};
    const uint32_t colour = GetSchematicColour(kStyleModuleSyncIcon);
    const platform::Pen arcs(platform::Color(colour), 0.18f * scale);
    // The arcs start 180 degrees apart and cover 110 each, which leaves two gaps of 70 degrees.
    graphics.DrawArc(&arcs, square, -20, 110);
    graphics.DrawArc(&arcs, square, 160, 110);
    platform::Pen arrows(platform::Color(colour), 0.32f * scale);
    arrows.SetEndCap(platform::LineCap::ArrowAnchor);
    const float right = square.X + square.Width;
    const float bottom = square.Y + square.Height;
    // The arrowhead sits on the second point, so the upper line points right and the lower one
    // left. The argument order therefore sets the direction.
    graphics.DrawLine(&arrows, right - 0.32f * scale, square.Y, right, square.Y);
    graphics.DrawLine(&arrows, square.X + 0.32f * scale, bottom, square.X, bottom);
}

// Pairs input and output pins by index, one row each. The input tab is laid out first and the
// output gets what is left, so a long input label can push the output label out.
void CInstCustom::DrawPinLabels(platform::Graphics& graphics, platform::PointF position,
                                float scale)
{
    const float width = float(GetGridWidth());
    if (width < 2)
        return;
    // The longer list sets the number of rows; a row beyond the shorter list, or one with a null
    // pin, is treated as having no label on that side.
    const size_t rows = std::max(m_inputPins.size(), m_outputPins.size());
    if (rows == 0)
        return;
    CSmoothingScope smoothing(graphics, false);
    const auto font = CreateUiFont(kPinLabelFontRole, 1.1f * scale);
    const float tabHeight = 1.6f * scale;
    for (size_t r = 0; r < rows; ++r)
    {
        // Tests the pin and not its label: an output without text still narrows the room for the
        // input by one unit.
        const bool hasOutput = r < m_outputPins.size() && m_outputPins[r] != nullptr;
        std::string input =
            r < m_inputPins.size() && m_inputPins[r] != nullptr ? m_inputPins[r]->GetLabel() : "";
        // This label counts as no text. It must be cleared before the test below, so that a row
        // with nothing else is skipped.
        if (input == "<0>")
            input.clear();
        std::string output = hasOutput ? m_outputPins[r]->GetLabel() : "";
        if (input.empty() && output.empty())
            continue;

        // Rows are 2 units apart and tabs 1.6 high, so 0.4 units separate them. The third row
        // starts 5.2 units below the module's position.
        const float y = (position.Y + 1.2f + 2 * float(r)) * scale;
        const float x = (position.X - 1 + 0.7f) * scale;
        // At width 10 the room is 7.5 units with an output pin and 8.5 without one.
        const float room = (hasOutput ? width - 2.5f : width - 1.5f) * scale;
        const float inputWidth = TextWidth(graphics, input, font.get());
        // The widest input text that stays whole. At width 10 this is 7.6 units beside an output
        // label, and 7.85 when the row has no output pin.
        const float bound = output.empty() ? room - 0.65f * scale : room + 0.1f * scale;
        float inputTab = 0;
        // Also taken for an empty input when the bound is negative: at width 2 an output label
        // gives a room of -0.5 and a bound of -0.4, and the row draws nothing.
        if (!(inputWidth < bound))
        {
            // Too long: shortened, and the tab takes the whole room; no output text.
            input = ShortenText(graphics, input, font.get(), room - 0.65f * scale);
            inputTab = room;
            output.clear();
        }
        else if (!input.empty())
        {
            inputTab = inputWidth + 1.0f * scale;
        }
        // Tested again because shortening may have left nothing, in which case no empty tab should
        // appear.
        if (!input.empty())
            DrawPinTab(graphics, {x, y, inputTab, tabHeight}, true, input, font.get(), 0.4f * scale,
                       inputTab + 0.125f * scale, scale, kStyleModuleInputLabelBackground,
                       kStyleModuleInputLabelText);

        // The pixels left for the output. At scale 10 and width 10 with an input text of 30
        // pixels, the bound is 76 and 42.5 remain. Less than one pixel means no output tab.
        const float left = bound - inputWidth - 0.35f * scale;
        if (output.empty() || left < 1)
            continue;
        // Continuing that example, the input tab ends at x + 40, the output box starts at x + 40.5
        // and is 34.5 wide, and its tab ends at x + 91. With no input the box starts at x - 4.5
        // and is 79.5 wide, which gives the same end, so output tabs line up on the right in all
        // rows.
        float boxX = input.empty() ? x + inputWidth + 0.35f * scale - 0.8f * scale
                                   : x + inputWidth + 0.35f * scale + 0.7f * scale;
        float boxWidth = input.empty() ? left + 0.7f * scale : left - 0.8f * scale;
        const float outputWidth = TextWidth(graphics, output, font.get());
        if (outputWidth >= boxWidth)
        {
            // The box keeps its full width here, so a shortened label starts right behind the
            // input. A box width of zero or less also ends up here and leaves the text empty.
            output = ShortenText(graphics, output, font.get(), boxWidth);
            if (output.empty())
                continue;
        }
        else
        {
            // Against the box's right end, in steps of 1/8 pixel.
            const float shift = std::floor((boxWidth - outputWidth) * 8) / 8;
            // Start and width change by the same amount, which holds the right end still. For a
            // box of 34.5 and a text of 20.3 the shift is 14.125; rounding down leaves 20.375,
            // still wide enough for the text.
            boxX += shift;
            boxWidth -= shift;
        }
        // The tab is 1.6 units wider than the text box: 0.7 before the text for the round end and
        // 0.9 after it.
        const platform::RectF tab{boxX, y, boxWidth + 1.6f * scale, tabHeight};
        DrawPinTab(graphics, tab, false, output, font.get(), 0.7f * scale, tab.Width - 0.7f * scale,
                   scale, kStyleModuleOutputLabelBackground, kStyleModuleOutputLabelText);
    }
}

// Shows a P on an ordinary module, and on one whose current GUI is of the properties kind a cross,
// or a pin if the view stays open.
void CInstCustom::DrawPropertiesSymbol(platform::Graphics& graphics, const platform::RectF& square,
                                       float scale)
{
    CSmoothingScope smoothing(graphics, false);
    const platform::RectF disc = Scaled(square, scale);
    const bool properties = IsGuiPropertiesKind();
    // The view counts as pinned either by its own flag or because closing automatically is
    // switched off in the preferences. Neither matters for the P form.
    const bool pinned =
        properties && (m_propertyViewPinned || !GetPreferences().m_autoCloseProperties);
    // Background, border and icon of the form.
    const int32_t group = pinned       ? kStyleModulePropertySymbolPin
                          : properties ? kStyleModulePropertySymbolClose
                                       : kStyleModulePropertySymbol;
    // Each form's background, border and icon colours are read as group, group + 1 and group + 2,
    // so these style ids must stay consecutive and in this order.
    const platform::SolidBrush background{platform::Color(GetSchematicColour(group))};
    graphics.FillEllipse(&background, disc);
    const platform::Pen ring(platform::Color(GetSchematicColour(group + 1)), 0.18f * scale);
    graphics.DrawEllipse(&ring, disc);

    const uint32_t iconColour = GetSchematicColour(group + 2);
    const float cx = disc.X + disc.Width / 2;
    const float cy = disc.Y + disc.Height / 2;
    // Icon shapes are fractions of the disc's diameter, while line widths follow the scale.
    const float unit = disc.Width;
    if (pinned)
    {
        // A needle under a head of two bars.
        const platform::Pen needle(platform::Color(iconColour), 0.125f * scale);
        graphics.DrawLine(&needle, cx, cy, cx, disc.Y + 0.8f * unit);
        const platform::SolidBrush head{platform::Color(iconColour)};
        // The two bars touch: the narrow one spans 0.22 to 0.44 of the height and the wide one
        // 0.44 to 0.52, covering the needle's start at the centre.
        graphics.FillRectangle(&head, cx - 0.12f * unit, disc.Y + 0.22f * unit, 0.24f * unit,
                               0.22f * unit);
        graphics.FillRectangle(&head, cx - 0.22f * unit, disc.Y + 0.44f * unit, 0.44f * unit,
                               0.08f * unit);
    }
    else if (properties)
    {
        // A cross inside the central half.
        platform::Pen cross(platform::Color(iconColour), 0.18f * scale);
        cross.SetLineCap(platform::LineCap::Round, platform::LineCap::Round,
                         platform::DashCap::Round);
        const float half = unit / 4;
        graphics.DrawLine(&cross, cx - half, cy - half, cx + half, cy + half);
        graphics.DrawLine(&cross, cx - half, cy + half, cx + half, cy - half);
    }
    else
    {
        // A letter P: a stem with a half-round bow on its upper part.
        const platform::Pen letter(platform::Color(iconColour), 0.18f * scale);
        // The stem stands left of the centre by the bow's radius, so the bow reaches just to the
        // centre line. It covers the stem's top 0.3 out of 0.5.
        const float stem = cx - 0.15f * unit;
        graphics.DrawLine(&letter, stem, disc.Y + 0.25f * unit, stem, disc.Y + 0.75f * unit);
        const float bow = 0.3f * unit;
        graphics.DrawArc(&letter, {stem - bow / 2, disc.Y + 0.25f * unit, bow, bow}, -90, 180);
    }
}

// Draws the module's inner content shifted by the offset, and passes the scale, clip and filters
// through unchanged.
void CInstCustom::DrawContent(platform::Graphics* graphics, platform::PointF offset, float scale,
                              const platform::RectF* clip, uint32_t flags,
                              const std::vector<CInst*>& only, const std::vector<CInst*>& except,
                              const CLink* skipped)
{
    if (graphics == nullptr)
        return;
    // Starts without a mutex and takes the synth's redraw mutex only if there is a synth. Declared
    // at this level, it is held until the method returns, through the whole drawing.
    std::unique_lock<RankedMutex> drawing;
    if (m_synth != nullptr)
        drawing = std::unique_lock<RankedMutex>(m_synth->m_redrawMutex);
    graphics->TranslateTransform(-offset.X, -offset.Y);
    m_content->Draw(graphics, scale, clip, flags, only, except, skipped);
    // The opposite shift restores the caller's transform, so both calls must use the same offset.
    graphics->TranslateTransform(offset.X, offset.Y);
}
