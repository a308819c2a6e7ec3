// The drawing of a link: a line or cardinal spline from the output's glyph to the input's,
// kept clear of both glyphs, an arrow head before the input and order dashes.

#include "engine/Preferences.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/Link.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// A rectangle this thin counts as empty.
constexpr float kLinkCullExtent = 1.1920929e-7f;
// Bend-point curves are built in hundredths of a grid unit.
constexpr float kCurveUnits = 100.0f;

float Distance(platform::PointF a, platform::PointF b)
{
    return std::hypot(b.X - a.X, b.Y - a.Y);
}

// The unit vector from a to b; zero when they coincide.
platform::PointF UnitVector(platform::PointF from, platform::PointF to)
{
    const float length = Distance(from, to);
    // Written as a negation so that a NaN length also takes the zero vector. A caller that
    // multiplies by that vector stays on the end point, and nothing is divided by zero.
    if (!(length > 0))
        return {0, 0};
    return {(to.X - from.X) / length, (to.Y - from.Y) / length};
}

// False when the rectangles overlap by no more than the empty extent either way.
bool Reaches(const platform::RectF& rect, const platform::RectF* clip)
{
    if (clip == nullptr)
        return true;
    // The overlap is the nearer right edge minus the farther left edge, and it is negative when
    // the rectangles lie apart. A rectangle from 0 to 10 against a clip from 8 to 28 gives 10 - 8
    // = 2.
    const float width =
        std::min(rect.X + rect.Width, clip->X + clip->Width) - std::max(rect.X, clip->X);
    const float height =
        std::min(rect.Y + rect.Height, clip->Y + clip->Height) - std::max(rect.Y, clip->Y);
    return width > kLinkCullExtent && height > kLinkCullExtent;
}

// Dashes of later links along the direction from the end, the first one `from` pixels away.
void DrawOrderDashes(platform::Graphics& graphics, platform::PointF end, platform::PointF direction,
                     int count, float from, float scale)
{
    if (count <= 0)
        return;
    const float length = GetSchematicFloat(kStyleLinkOrderIndicatorLength) * scale;
    const float space = GetSchematicFloat(kStyleLinkOrderIndicatorSpace) * scale;
    const platform::Pen pen(platform::Color(GetSchematicColour(kStyleLinkOrderIndicatorColor)),
                            GetSchematicFloat(kStyleLinkOrderIndicatorWidth) * scale);
    for (int k = 0; k < count; ++k)
    {
        // The extra 1 is a whole pixel at every scale. With length 3, space 2 and from 12, the
        // dashes run from 13 to 15 and from 18 to 20.
        const float a = (space + length) * float(k) + 1 + from;
        const float b = a + length - 1;
        graphics.DrawLine(&pen, end.X + direction.X * a, end.Y + direction.Y * a,
                          end.X + direction.X * b, end.Y + direction.Y * b);
    }
}

} // namespace

// Searches the list from the front, so the result is the number of links ahead of this one. The
// first link gets 0 and therefore no dashes, the third gets 2. A link that is not in the list
// yields the list's size.
int CLink::GetOrderAtOutput() const
{
    if (m_output == nullptr)
        return 0;
    const auto& links = m_output->GetLinks();
    return int(std::find(links.begin(), links.end(), this) - links.begin());
}

int CLink::GetOrderAtInput() const
{
    if (m_input == nullptr)
        return 0;
    const auto& links = m_input->GetLinks();
    return int(std::find(links.begin(), links.end(), this) - links.begin());
}

uint32_t CLink::GetColour(float position)
{
    return m_output != nullptr ? m_output->GetLinkColour(position)
                               : GetSchematicColour(kStyleLinkDefault);
}

uint32_t CLink::GetContrastColour(float position)
{
    return m_output != nullptr ? m_output->GetLinkContrastColour(position)
                               : GetSchematicColour(kStyleLinkContrastDefault);
}

void CLink::Draw(platform::Graphics* graphics, float scale, const platform::RectF* clip,
                 bool dragging, platform::PointF dragPoint, float colourPosition)
{
    if (graphics == nullptr || m_input == nullptr || m_output == nullptr)
        return;
    const platform::PointF outputPosition = m_output->GetPosition();
    const platform::PointF inputPosition = m_input->GetPosition();
    const platform::PointF start{outputPosition.X * scale, outputPosition.Y * scale};
    platform::PointF end{inputPosition.X * scale, inputPosition.Y * scale};
    // The drag point is already in pixels and is not scaled, unlike the connector positions. If
    // either coordinate is zero or negative, the input's own position stays.
    if (dragging && dragPoint.X > 0 && dragPoint.Y > 0)
        end = dragPoint;
    // Coinciding ends draw nothing, even when bend points lie between them.
    if (start == end)
        return;

    // The line in pixels, and the points that give the directions at both ends.
    std::vector<platform::PointF> line{start};
    // Tension 0 turns the spline into straight segments through the bend points.
    const float tension = m_straight ? 0.0f : GetPreferences().m_linkCurvature;
    // These defaults serve a link without bend points, where both directions follow the straight
    // line between the ends.
    platform::PointF arrowFrom = start;
    platform::PointF startTowards = end;
    const int bendCount = m_points != nullptr ? m_points->GetPointCount() : 0;
    if (bendCount > 0)
    {
        // The ends go from pixels back to grid units: at scale 8, pixel 80 becomes 80 * 100 / 8 =
        // 1000, which is grid position 10. Because the path does not depend on the scale, the
        // flattening tolerance of 1 below is a hundredth of a grid unit at any zoom.
        std::vector<platform::PointF> units{
            {start.X * kCurveUnits / scale, start.Y * kCurveUnits / scale}};
        for (int i = 0; i < bendCount; ++i)
        {
            const float x = m_points->GetX(i);
            const float y = m_points->GetY(i);
            units.push_back({x * kCurveUnits, y * kCurveUnits});
            line.push_back({x * scale, y * scale});
        }
        units.push_back({end.X * kCurveUnits / scale, end.Y * kCurveUnits / scale});
        platform::GraphicsPath curve;
        curve.AddCurve(units.data(), int(units.size()), tension);
        if (clip != nullptr)
        {
            platform::RectF bounds;
            curve.GetBounds(&bounds);
            const float toPixels = scale / kCurveUnits;
            bounds = {bounds.X * toPixels, bounds.Y * toPixels, bounds.Width * toPixels,
                      bounds.Height * toPixels};
            // The test comes before flattening, so a curve outside the clip skips that work.
            if (!Reaches(InflateRectF(bounds, scale), clip))
                return;
        }
        curve.Flatten(nullptr, 1.0f);
        std::vector<platform::PointF> flat = curve.GetPoints();
        for (platform::PointF& point : flat)
            point = {point.X * scale / kCurveUnits, point.Y * scale / kCurveUnits};
        if (flat.size() >= 2)
        {
            arrowFrom = flat.front();
            // Walks back from the last point but one to the nearest point at least two grid units
            // from the end. The arrow then follows the curve's general course there, not a tiny
            // last segment. If every point is closer, the front point stays.
            for (size_t i = flat.size() - 1; i-- > 0;)
                if (Distance(flat[i], end) >= 2 * scale)
                {
                    arrowFrom = flat[i];
                    break;
                }
            startTowards = flat[1];
        }
    }
    else
    {
        const platform::RectF spanned{std::min(start.X, end.X), std::min(start.Y, end.Y),
                                      std::fabs(end.X - start.X), std::fabs(end.Y - start.Y)};
        // The widening is essential: an exactly horizontal or vertical link spans a rectangle of
        // no height or width, which Reaches would reject against any clip.
        if (!Reaches(InflateRectF(spanned, scale), clip))
            return;
    }
    line.push_back(end);

    const platform::PointF unit = UnitVector(arrowFrom, end);
    const platform::PointF u{unit.X * 0.85f * scale, unit.Y * 0.85f * scale};
    uint32_t colour;
    // Dragging takes precedence over the loop marks, both here and in the dash style below.
    if (dragging)
        colour = GetSchematicColour(kStyleLinkDragging);
    else if (m_pushLoopMark || m_pullLoopMark)
        colour = GetSchematicColour(kStyleLinkError);
    else
        colour = m_output->GetLinkColour(colourPosition);
    platform::Pen pen(platform::Color(colour), GetSchematicFloat(kStyleLinkWidth) * scale);
    // The dash style tells the loops apart: dashes for push, dots for pull, dash-dot for both.
    if (dragging || (m_pushLoopMark && !m_pullLoopMark))
        pen.SetDashStyle(platform::DashStyle::Dash);
    else if (m_pullLoopMark && !m_pushLoopMark)
        pen.SetDashStyle(platform::DashStyle::Dot);
    else if (m_pullLoopMark && m_pushLoopMark)
        pen.SetDashStyle(platform::DashStyle::DashDot);

    {
        // The line leaves both glyphs free.
        platform::GraphicsPath ends;
        // The cleared radii are 1.2 grid units at the output and 2.05 at the input. The exclusion
        // must end with this block, because the arrow head lies inside the input's circle.
        ends.AddEllipse(start.X - 1.2f * scale, start.Y - 1.2f * scale, 2.4f * scale, 2.4f * scale);
        ends.AddEllipse(end.X - 2.05f * scale, end.Y - 2.05f * scale, 4.1f * scale, 4.1f * scale);
        CClipPathScope clear(*graphics, &ends, platform::CombineMode::Exclude);
        if (bendCount > 0)
            graphics->DrawCurve(&pen, line.data(), int(line.size()), tension);
        else
            graphics->DrawLine(&pen, start, end);
    }

    platform::Pen arrow(platform::Color(colour), 0.5f * scale);
    arrow.SetEndCap(platform::LineCap::ArrowAnchor);
    // As u is 0.85 grid units long, the arrow runs from 2.04 to 1.19 units before the end,
    // starting about where the line was cut off.
    graphics->DrawLine(&arrow, end.X - 2.4f * u.X, end.Y - 2.4f * u.Y, end.X - 1.4f * u.X,
                       end.Y - 1.4f * u.Y);

    // The dashes begin at the edge of the output's cleared circle, and at the input just outside
    // it, at 2.2 against 2.05. Each row runs from its end along the link.
    DrawOrderDashes(*graphics, start, UnitVector(start, startTowards), GetOrderAtOutput(),
                    1.2f * scale, scale);
    DrawOrderDashes(*graphics, end, UnitVector(end, arrowFrom), GetOrderAtInput(), 2.2f * scale,
                    scale);
}
