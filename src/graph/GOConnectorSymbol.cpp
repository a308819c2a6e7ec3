/*
 * Turns a connector type's code into a glyph and its colours. The constructor finds the code in
 * kGlyphRows and stores the shape and style ids, which the drawing and link colour methods resolve
 * at each call. Draw and DrawShadow both get their contour from AddOutlineToPath, which lays the
 * shape out in grid units and converts to pixels through GlyphFrame. Draw then adds the strokes
 * kGlyphIcons lists for the code. A code without a row keeps the shape kNone and draws nothing.
 */
#include "graph/GOConnectorSymbol.h"

#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawColors.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace
{

// Glyph shape and the type's style ids in the connector background block and the link block;
// its border, icon and shadow, highlight and contrast ids stand at the same place in the
// blocks that follow.
struct GlyphRow
{
    // Each code stands in one row. Codes without a row, such as 10 or 19, get no glyph.
    int code;
    int shape;
    // A full style id, not an index into the block. The link id is stored beside it because the
    // two blocks are not in the same order: code 1 has 765 and 616, code 49 has 777 and 620.
    int background;
    int link;
};

using S = CGOConnectorSymbol;
constexpr GlyphRow kGlyphRows[] = {
    {1, S::kCircle, 765, 616},       {2, S::kCircle, 768, 619},  {3, S::kCircle, 770, 622},
    {4, S::kCircle, 790, 641},       {5, S::kCircle, 798, 649},  {6, S::kCircle, 792, 643},
    {7, S::kCircle, 779, 630},       {8, S::kCircle, 780, 631},  {9, S::kCircle, 773, 626},
    {12, S::kCircle, 781, 632},      {13, S::kCircle, 782, 633}, {14, S::kCircle, 784, 635},
    {15, S::kCircle, 772, 624},      {16, S::kCircle, 785, 636}, {17, S::kCircle, 786, 637},
    {18, S::kCircle, 787, 638},      {20, S::kCircle, 801, 652}, {21, S::kCircle, 809, 660},
    {23, S::kArray, 769, 621},       {24, S::kArray, 771, 623},  {25, S::kCircle, 799, 650},
    {27, S::kCircle, 767, 618},      {28, S::kCircle, 793, 644}, {29, S::kArray, 775, 628},
    {30, S::kCircle, 789, 640},      {31, S::kCircle, 794, 645}, {32, S::kArray, 778, 629},
    {33, S::kArray, 766, 617},       {34, S::kCircle, 795, 646}, {35, S::kMemory, 805, 656},
    {36, S::kMemoryArray, 806, 657}, {37, S::kMemory, 807, 658}, {38, S::kMemory, 808, 659},
    {39, S::kCircle, 802, 653},      {42, S::kCircle, 791, 642}, {43, S::kCircle, 783, 634},
    {44, S::kCircle, 803, 654},      {45, S::kDouble, 804, 655}, {46, S::kDouble, 800, 651},
    {47, S::kDouble, 796, 647},      {48, S::kDouble, 797, 648}, {49, S::kCircle, 777, 620},
    {50, S::kCircle, 776, 625},      {51, S::kCircle, 788, 639}, {52, S::kCircle, 774, 627},
};

// One stroke of an icon, in grid units relative to the glyph's box. Boxes of the inset kinds
// run from (inset, inset) to the box's far corner less the inset (the second value, when
// given, is the vertical inset).
enum class IconPart
{
    Line,       // x1, y1, x2, y2
    Arc,        // box x, y, width, height, start angle, sweep angle
    Polyline,   // point count, then the points
    Dot,        // filled ellipse in the box x, y, width, height
    InsetDot,   // filled ellipse, inset
    InsetRing,  // ellipse outline, inset
    InsetFrame, // rectangle outline, inset
    FrontFill,  // the memory-array front bar's inside, in the background colour
};

struct IconStroke
{
    // Decides how many of the values in v are read and what they mean.
    IconPart part;
    // Eleven values suit the longest stroke, a polyline of five points: one count and ten
    // coordinates. Values left out of the table are 0.
    float v[11];
};

// Both lists only refer to their arrays, which live as long as the table they are written in.
// Copying a GlyphIcon copies the references, not the values.
struct GlyphIcon
{
    std::initializer_list<int> codes;
    std::initializer_list<IconStroke> strokes;
};

using P = IconPart;
// Types may share an icon, as 5, 39, 45 and 46 do, while their shapes and colours differ. A code
// with a shape but no entry here, such as 20 or 35, is drawn as a bare shape. Coordinates count
// from the box's top left corner, so in the box of 2 by 2 units the middle is at (1, 1).
const GlyphIcon kGlyphIcons[] = {
    {{1, 33},
     {{P::Arc, {0.8f, 0.6f, 0.4f, 0.4f, 90, 230}}, {P::Arc, {0.8f, 1.0f, 0.4f, 0.4f, -90, 230}}}},
    {{2, 23},
     {{P::Line, {0.9f, 0.5f, 0.9f, 1.5f}},
      {P::Line, {0.9f, 0.5f, 1.3f, 0.5f}},
      {P::Line, {0.9f, 1.0f, 1.2f, 1.0f}}}},
    {{3, 24, 34},
     {{P::Line, {1.0f, 0.5f, 1.0f, 1.5f}},
      {P::Line, {0.8f, 0.5f, 1.2f, 0.5f}},
      {P::Line, {0.8f, 1.5f, 1.2f, 1.5f}}}},
    {{4}, {{P::Polyline, {5, 0.7f, 1.3f, 0.7f, 0.7f, 1.0f, 1.0f, 1.3f, 0.7f, 1.3f, 1.3f}}}},
    {{5, 39, 45, 46},
     {{P::Arc, {0.5f, 0.7f, 0.5f, 0.5f, 180, 180}}, {P::Arc, {1.0f, 0.7f, 0.5f, 0.5f, 0, 180}}}},
    {{6, 38, 47}, {{P::InsetDot, {0.8f, 0.8f}}}},
    {{7, 42, 51}, {{P::Line, {0.6f, 0.6f, 1.0f, 1.4f}}, {P::Line, {1.4f, 0.6f, 1.0f, 1.4f}}}},
    {{8},
     {{P::Line, {0.7f, 1.4f, 1.0f, 0.6f}},
      {P::Line, {1.3f, 1.4f, 1.0f, 0.6f}},
      {P::Line, {0.9f, 1.15f, 1.1f, 1.15f}}}},
    {{9}, {{P::Line, {0.5f, 1.3f, 1.5f, 1.3f}}, {P::Line, {1.0f, 1.3f, 1.0f, 0.7f}}}},
    {{12}, {{P::Line, {0.5f, 1.2f, 1.5f, 1.2f}}, {P::Arc, {0.5f, 0.5f, 1.0f, 1.5f, -170, 160}}}},
    {{13}, {{P::Arc, {0.6f, 0.6f, 0.8f, 0.8f, 45, 270}}}},
    {{14},
     {{P::Line, {0.8f, 0.5f, 0.8f, 1.3f}},
      {P::Line, {1.2f, 0.5f, 1.2f, 1.3f}},
      {P::Line, {0.8f, 0.5f, 1.2f, 0.5f}},
      {P::Line, {0.8f, 1.3f, 1.0f, 1.5f}},
      {P::Line, {1.2f, 1.3f, 1.0f, 1.5f}}}},
    {{15, 25, 31, 44},
     {{P::Line, {0.5f, 1.3f, 0.8f, 1.3f}},
      {P::Line, {0.8f, 1.3f, 0.8f, 0.7f}},
      {P::Line, {0.8f, 0.7f, 1.2f, 0.7f}},
      {P::Line, {1.2f, 0.7f, 1.2f, 1.3f}},
      {P::Line, {1.2f, 1.3f, 1.5f, 1.3f}}}},
    {{16, 32}, {{P::InsetFrame, {0.6f, 0.6f}}}},
    {{17},
     {{P::Line, {0.8f, 1.4f, 1.2f, 1.4f}},
      {P::Line, {0.8f, 0.9f, 1.2f, 0.9f}},
      {P::Line, {1.0f, 0.7f, 1.0f, 1.4f}},
      {P::Arc, {1.0f, 0.5f, 0.3f, 0.3f, 180, 180}}}},
    {{18},
     {{P::Line, {0.9f, 0.6f, 0.9f, 1.4f}},
      {P::Line, {1.2f, 0.6f, 1.2f, 1.4f}},
      {P::Line, {0.9f, 0.6f, 1.3f, 0.6f}},
      {P::Arc, {0.55f, 0.6f, 0.7f, 0.5f, 100, 170}}}},
    {{21},
     {{P::Line, {0.85f, 0.5f, 0.85f, 1.5f}},
      {P::Arc, {0.55f, 0.5f, 0.7f, 0.5f, -90, 170}},
      {P::Arc, {0.55f, 1.0f, 0.7f, 0.5f, -80, 170}}}},
    {{27}, {{P::Line, {0.9f, 0.5f, 0.9f, 1.5f}}, {P::Arc, {0.6f, 0.5f, 0.7f, 0.6f, -90, 180}}}},
    {{28, 48},
     {{P::Dot, {0.55f, 0.55f, 0.4f, 0.4f}},
      {P::Dot, {0.55f, 1.05f, 0.4f, 0.4f}},
      {P::Dot, {1.05f, 0.55f, 0.4f, 0.4f}},
      {P::Dot, {1.05f, 1.05f, 0.4f, 0.4f}}}},
    {{29, 52}, {{P::InsetRing, {0.8f, 0.8f}}}},
    {{36}, {{P::FrontFill, {}}}},
    {{37}, {{P::Dot, {0.5f, 0.8f, 0.4f, 0.4f}}, {P::Dot, {1.1f, 0.8f, 0.4f, 0.4f}}}},
    {{43}, {{P::Line, {0.65f, 0.7f, 0.65f, 1.3f}}, {P::Line, {1.35f, 0.7f, 1.35f, 1.3f}}}},
};

// The first entry holding the code wins. The pointer leads into the static table, so the caller
// neither frees it nor needs to copy it.
const GlyphIcon* FindIcon(int code)
{
    for (const GlyphIcon& icon : kGlyphIcons)
        for (int c : icon.codes)
            if (c == code)
                return &icon;
    return nullptr;
}

// Round caps and joins, as every glyph pen has.
platform::Pen GlyphPen(uint32_t colour, float width)
{
    // The width is in pixels here; callers multiply their grid width by the zoom first.
    platform::Pen pen(platform::Color(colour), width);
    pen.SetLineCap(platform::LineCap::Round, platform::LineCap::Round, platform::DashCap::Round);
    pen.SetLineJoin(platform::LineJoin::Round);
    return pen;
}

// Maps glyph-relative grid units to pixels.
struct GlyphFrame
{
    // ox and oy are the box's top left corner and w and h its size, all in grid units; zoom is
    // pixels per unit.
    float ox, oy, w, h, zoom;

    // With ox = 9 and zoom = 10, a dx of 1 lands at (9 + 1) * 10 = 100 pixels.
    platform::PointF Point(float dx, float dy) const
    {
        return {(ox + dx) * zoom, (oy + dy) * zoom};
    }
    platform::RectF Box(float dx, float dy, float width, float height) const
    {
        return {(ox + dx) * zoom, (oy + dy) * zoom, width * zoom, height * zoom};
    }
    // The inset comes off both sides: in a box 2 units wide, an inset of 0.8 leaves 0.4 units,
    // from 0.8 to 1.2. An inset above half the box would give a negative size.
    platform::RectF Inset(float insetX, float insetY) const
    {
        return Box(insetX, insetY, w - 2 * insetX, h - 2 * insetY);
    }
};

void DrawIcon(platform::Graphics& graphics, const GlyphIcon& icon, const GlyphFrame& frame,
              uint32_t iconColour, uint32_t backgroundColour)
{
    // A fifth of a grid unit, thinner than the 0.3 of the glyph's border.
    const platform::Pen pen = GlyphPen(iconColour, 0.2f * frame.zoom);
    const platform::SolidBrush brush{platform::Color(iconColour)};
    for (const IconStroke& stroke : icon.strokes)
    {
        const float* v = stroke.v;
        switch (stroke.part)
        {
        case IconPart::Line:
            graphics.DrawLine(&pen, frame.Point(v[0], v[1]), frame.Point(v[2], v[3]));
            break;
        case IconPart::Arc:
            graphics.DrawArc(&pen, frame.Box(v[0], v[1], v[2], v[3]), v[4], v[5]);
            break;
        case IconPart::Polyline:
        {
            // The buffer sets the limit for a polyline in the table: the count in v[0] must not
            // exceed 5.
            platform::PointF points[5];
            const int count = int(v[0]);
            // Points follow the count in pairs. The fifth, i = 4, reads v[9] and v[10], the last
            // two values.
            for (int i = 0; i < count; ++i)
                points[i] = frame.Point(v[1 + 2 * i], v[2 + 2 * i]);
            graphics.DrawLines(&pen, points, count);
            break;
        }
        case IconPart::Dot:
            graphics.FillEllipse(&brush, frame.Box(v[0], v[1], v[2], v[3]));
            break;
        case IconPart::InsetDot:
            graphics.FillEllipse(&brush, frame.Inset(v[0], v[1]));
            break;
        case IconPart::InsetRing:
            graphics.DrawEllipse(&pen, frame.Inset(v[0], v[1]));
            break;
        case IconPart::InsetFrame:
            graphics.DrawRectangle(&pen, frame.Inset(v[0], v[1]));
            break;
        case IconPart::FrontFill:
        {
            // Closes the overlap that the alternate rule left open in the two bars and covers the
            // rear bar's border where it crosses the front one. This works only because icons are
            // drawn after the border.
            const platform::SolidBrush background{platform::Color(backgroundColour)};
            // The front bar starts at (0.5, 0.8) and measures w - 0.6 by h - 1.2. This box lies
            // 0.15 inside it on every side, half the border's width, so the front bar's own border
            // stays visible. Changing the bar in AddOutlineToPath means changing these numbers
            // too.
            graphics.FillRectangle(&background,
                                   frame.Box(0.65f, 0.95f, frame.w - 0.9f, frame.h - 1.5f));
            break;
        }
        }
    }
}

} // namespace

CGOConnectorSymbol::CGOConnectorSymbol(int code, const std::string& name)
    : m_code(code), m_name(name)
{
    // Two grid units square and centred on the connector's position, which is the origin of this
    // rectangle.
    m_rect = {-1, -1, 2, 2};
    for (const GlyphRow& row : kGlyphRows)
    {
        if (row.code != code)
            continue;
        m_shapeKind = row.shape;
        // The place within the block carries over to the other blocks. Code 33's background id 766
        // is one above code 1's 765, so its border, icon and shadow ids are each one above code
        // 1's as well.
        const int connector = row.background - kStyleConnectorBackgroundBlock;
        const int link = row.link - kStyleLinkBlock;
        m_backgroundId = row.background;
        m_borderId = kStyleConnectorBorderBlock + connector;
        m_iconId = kStyleConnectorIconBlock + connector;
        m_shadowId = kStyleConnectorShadowBlock + connector;
        m_linkId = row.link;
        m_linkHighlightId = kStyleLinkHighlightBlock + link;
        m_linkContrastId = kStyleLinkContrastBlock + link;
        return;
    }
}

// The shape kind comes from the parameter, not from the record, but the box is the record's own.
// Figures are added to whatever the path already holds.
bool CGOConnectorSymbol::AddOutlineToPath(platform::GraphicsPath& path, int shapeKind, float zoom,
                                          platform::PointF position, bool shadow)
{
    // Lets through the kinds 0 to 4, so the switch below has a case for each value that reaches
    // it.
    if (shapeKind < kCircle || shapeKind >= kNone)
        return false;
    GlyphFrame frame{position.X + m_rect.X, position.Y + m_rect.Y, m_rect.Width, m_rect.Height,
                     zoom};
    // The shadow is the shape grown by this much on every side, moved by the style's offset.
    float grow = 0;
    if (shadow)
    {
        const float dx = GetSchematicFloat(kStylePrimitiveShadowX);
        const float dy = GetSchematicFloat(kStylePrimitiveShadowY);
        // Without an offset there is no shadow, and false tells DrawShadow to stop. One offset
        // other than 0 is enough for a shadow.
        if (dx == 0 && dy == 0)
            return false;
        frame.ox += dx;
        frame.oy += dy;
        // Half of the 0.3 border that Draw strokes, so the shadow has the size of the glyph with
        // its border, not of the bare outline.
        grow = 0.15f;
    }
    const float w = frame.w;
    const float h = frame.h;
    // Moves the corner out by grow and widens by twice that, which keeps the centre in place. The
    // circle's box goes from 0.1 and 1.8 wide to -0.05 and 2.1 wide; with grow at 0 it is
    // unchanged.
    auto grown = [&](float x, float y, float width, float height)
    { return frame.Box(x - grow, y - grow, width + 2 * grow, height + 2 * grow); };
    // Overlapping figures become one contour: their union.
    auto unite = [&]
    {
        // With the winding rule, areas covered twice count as inside when the outline is computed;
        // the alternate rule would cut holes there. The alternate mode is set again afterwards.
        // Outline works on the whole path, including figures added before this call.
        path.SetFillMode(platform::FillMode::Winding);
        path.Outline(nullptr, 0.25f);
        path.SetFillMode(platform::FillMode::Alternate);
    };
    switch (shapeKind)
    {
    case kCircle:
        path.AddEllipse(grown(0.1f, 0.1f, w - 0.2f, h - 0.2f));
        break;
    // Four circles fill the quarters of the box and a fifth, 1.7 units wide in a box of 2, covers
    // the gap between them. Joining them keeps the border from being stroked along the inner arcs.
    case kArray:
        path.AddEllipse(grown(0, 0, w / 2, h / 2));
        path.AddEllipse(grown(w / 2, 0, w / 2, h / 2));
        path.AddEllipse(grown(w / 2, h / 2, w / 2, h / 2));
        path.AddEllipse(grown(0, h / 2, w / 2, h / 2));
        path.AddEllipse(grown(0.15f, 0.15f, w - 0.3f, h - 0.3f));
        unite();
        break;
    case kDouble:
    {
        // Round on the right, square on the left (the shadow's left corners slightly round).
        const platform::RectF box = grown(0.1f, 0.1f, w - 0.2f, h - 0.2f);
        path.StartFigure();
        // Runs from the top middle over the right side to the bottom middle. The left side must go
        // on from there, bottom to top, or the contour would cross itself.
        path.AddArc(box, -90, 180);
        if (shadow)
        {
            // The corner's diameter, giving a radius of 0.15 units like the round joins of the
            // border pen.
            const float d = 0.3f * zoom;
            path.AddArc(box.X, box.Y + box.Height - d, d, d, 90, 90);
            path.AddArc(box.X, box.Y, d, d, 180, 90);
        }
        else
        {
            // The path joins the arc's end to this line's start by itself, which makes the bottom
            // edge; CloseFigure makes the top edge.
            path.AddLine(box.X, box.Y + box.Height, box.X, box.Y);
        }
        path.CloseFigure();
        break;
    }
    case kMemory:
        // The shadow's corners are rounded to follow the border's round joins; the shape itself
        // keeps square corners.
        if (shadow)
        {
            const float d = 0.3f * zoom;
            AddRoundRectToPath(path, grown(0.1f, 0.5f, w - 0.2f, h - 1.0f), d, d, d, d);
        }
        else
        {
            path.AddRectangle(grown(0.1f, 0.5f, w - 0.2f, h - 1.0f));
        }
        break;
    case kMemoryArray:
        // The shadow is one flat area, so its bars are united. Left as two figures, their overlap
        // would stay unfilled.
        if (shadow)
        {
            const float d = 0.3f * zoom;
            AddRoundRectToPath(path, grown(0.1f, 0.4f, w - 0.6f, h - 1.2f), d, d, d, d);
            AddRoundRectToPath(path, grown(0.5f, 0.8f, w - 0.6f, h - 1.2f), d, d, d, d);
            unite();
        }
        else
        {
            // Filled with the alternate rule, the overlap stays open.
            path.AddRectangle(grown(0.1f, 0.4f, w - 0.6f, h - 1.2f));
            // Shifted by 0.4 units right and down from the rear bar. Draw relies on the FrontFill
            // icon to fill the overlap.
            path.AddRectangle(grown(0.5f, 0.8f, w - 0.6f, h - 1.2f));
        }
        break;
    }
    return true;
}

platform::RectF CGOConnectorSymbol::GetDrawnBounds(float zoom, platform::PointF position,
                                                   platform::PointF shadowOffset) const
{
    // The border pen and the shadow's growth both reach 0.15 grid units past the box.
    const float reach = std::fabs(0.15f * zoom) + 1;
    // Works out one axis, stretching the box only to the side the shadow moves to. At position 10,
    // start -1, extent 2, offset 0.5 and zoom 10, the ends are 90 and 115; the reach of 2.5 makes
    // them 87.5 and 117.5.
    const auto span = [&](float at, float start, float extent, float offset)
    {
        const float a = (at + start + std::min(0.0f, offset)) * zoom;
        const float b = (at + start + extent + std::max(0.0f, offset)) * zoom;
        // Sorting the ends keeps the span in order when a negative zoom swaps them.
        return std::pair{std::min(a, b) - reach, std::max(a, b) + reach};
    };
    const auto [left, right] = span(position.X, m_rect.X, m_rect.Width, shadowOffset.X);
    const auto [top, bottom] = span(position.Y, m_rect.Y, m_rect.Height, shadowOffset.Y);
    return {left, top, right - left, bottom - top};
}

// The order of the steps matters: the border covers the edge of the fill, and the icon goes on top
// of both.
void CGOConnectorSymbol::Draw(platform::Graphics* graphics, float zoom, platform::PointF position)
{
    if (graphics == nullptr || m_shapeKind == kNone)
        return;
    // The alternate rule is needed for the memory array, whose two bars overlap.
    platform::GraphicsPath outline(platform::FillMode::Alternate);
    if (!AddOutlineToPath(outline, m_shapeKind, zoom, position, false))
        return;
    // Kept in a variable because the icon may need the same colour for its FrontFill stroke.
    const uint32_t background = GetSchematicColour(m_backgroundId);
    const platform::SolidBrush fill{platform::Color(background)};
    graphics->FillPath(&fill, &outline);
    const platform::Pen border = GlyphPen(GetSchematicColour(m_borderId), 0.3f * zoom);
    graphics->DrawPath(&border, &outline);
    // A type without an icon is complete at this point.
    if (const GlyphIcon* icon = FindIcon(m_code))
    {
        const GlyphFrame frame{position.X + m_rect.X, position.Y + m_rect.Y, m_rect.Width,
                               m_rect.Height, zoom};
        DrawIcon(*graphics, *icon, frame, GetSchematicColour(m_iconId), background);
    }
}

// Kept apart from Draw, so a caller that wants the shadow beneath the glyph must call this first.
void CGOConnectorSymbol::DrawShadow(platform::Graphics* graphics, float zoom,
                                    platform::PointF position)
{
    if (graphics == nullptr || !m_visible || m_shapeKind == kNone)
        return;
    platform::GraphicsPath outline(platform::FillMode::Alternate);
    if (!AddOutlineToPath(outline, m_shapeKind, zoom, position, true))
        return;
    const platform::SolidBrush fill{platform::Color(GetSchematicColour(m_shadowId))};
    // No border is stroked, since the grown outline already takes in its width.
    graphics->FillPath(&fill, &outline);
}

uint32_t CGOConnectorSymbol::GetLinkColour(float t)
{
    return BlendLinkColour(m_linkHighlightId, t);
}

uint32_t CGOConnectorSymbol::GetLinkContrastColour(float t)
{
    return BlendLinkColour(m_linkContrastId, t);
}

uint32_t CGOConnectorSymbol::BlendLinkColour(int towardsId, float t)
{
    const uint32_t link = GetSchematicColour(m_linkId);
    // Returns before the second colour is looked up, so a link at rest costs one lookup.
    if (t <= 0)
        return link;
    const uint32_t towards = GetSchematicColour(towardsId);
    // At 1 and above the target colour is returned exactly as the style holds it; only values
    // between 0 and 1, such as 0.25, are meant to reach InterpolateColor.
    return t >= 1 ? towards : InterpolateColor(link, towards, t);
}

bool AreRectsEqual(const platform::RectF& a, const platform::RectF& b)
{
    // An exact comparison without tolerance: rectangles that differ by a rounding error count as
    // different.
    return a == b;
}
