/*
 * Turns arrays of points or floats into pixel positions inside an area and draws them as dots,
 * lines, curves or filled shapes. Each DrawShape pulls its inputs, leaves early when one is
 * unusable, maps all positions in one go and then makes the drawing calls. Axis does the mapping
 * for both kinds of data, and its range must be tested before anything is mapped. Paint comes as a
 * pen or a brush, and a pen takes precedence where both could apply. Nothing is kept between
 * draws, so each one reflects the inputs of its own pass.
 */
#include "primitives/gui/InstViewPlots.h"

#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/InputValues.h"

#include <cmath>

namespace
{

// One axis: value a at the edge pixel, value b at edge + size.
struct Axis
{
    // The range may run downwards, a greater than b; the vertical axes do so by default because
    // pixel y grows downwards.
    float a;
    float b;
    float edge;
    float size;
    // Must hold before Map is called, since Map divides by b - a. Testing the difference also
    // catches a NaN or infinite end, and two finite ends so far apart that the subtraction
    // overflows.
    bool IsUsable() const
    {
        const float width = b - a;
        return std::isfinite(width) && width != 0.0f;
    }
    // Values are not clamped, so one outside the range lands outside the area. With a = 1, b = -1,
    // edge = 100 and size = 50, the value 0.5 gives -0.5 * -25 + 100 = 112.5, a quarter of the way
    // down.
    float Map(float value) const { return (value - a) * (size / (b - a)) + edge; }
};

// Ranges of the point plots: x left and right at inputs 4 and 5, y top and bottom at 6 and 7.
bool PointAxes(CInst& component, int32_t passId, const platform::RectF& pixels, Axis& x, Axis& y)
{
    // Each end has its own default, so linking just one of them leaves the other at -1 or 1.
    x = {InputFloatOr(component, 4, passId, -1.0f), InputFloatOr(component, 5, passId, 1.0f),
         pixels.X, pixels.Width};
    y = {InputFloatOr(component, 6, passId, 1.0f), InputFloatOr(component, 7, passId, -1.0f),
         pixels.Y, pixels.Height};
    return x.IsUsable() && y.IsUsable();
}

// The y range of the value plots: top at input 4, bottom at input 5.
Axis ValueAxis(CInst& component, int32_t passId, const platform::RectF& pixels)
{
    // The range is returned untested; callers check IsUsable before they map with it.
    return {InputFloatOr(component, 4, passId, 1.0f), InputFloatOr(component, 5, passId, -1.0f),
            pixels.Y, pixels.Height};
}

std::vector<platform::PointF> MapPoints(const CInst::PointArray& points, const Axis& x,
                                        const Axis& y)
{
    std::vector<platform::PointF> mapped;
    mapped.reserve(points.size());
    for (const platform::PointF& point : points)
        mapped.push_back({x.Map(point.X), y.Map(point.Y)});
    return mapped;
}

std::vector<platform::PointF> MapValues(const CInst::FloatArray& values, bool logarithmic,
                                        const platform::RectF& pixels, const Axis& y)
{
    std::vector<platform::PointF> mapped;
    mapped.reserve(values.size());
    // The horizontal position depends on the index alone and the vertical one on the value. Five
    // values over a width of 200 stand at 0, 50, 100, 150 and 200 when the spread is linear.
    for (size_t i = 0; i < values.size(); ++i)
        mapped.push_back({pixels.X + GraphFraction(i, values.size(), logarithmic) * pixels.Width,
                          y.Map(values[i])});
    return mapped;
}

void DrawDots(platform::Graphics& graphics, const ShapePaint& paint,
              const std::vector<platform::PointF>& centres, float radius)
{
    for (const platform::PointF& centre : centres)
    {
        // Ellipses are given by their bounding box, so the centre is moved back by the radius on
        // both axes.
        const platform::RectF box{centre.X - radius, centre.Y - radius, 2 * radius, 2 * radius};
        // The brush is used without a test, so the paint must hold a pen or a brush on entry.
        if (paint.pen != nullptr)
            graphics.DrawEllipse(paint.pen, box);
        else
            graphics.FillEllipse(paint.brush, box);
    }
}

} // namespace

float GraphFraction(size_t i, size_t count, bool logarithmic)
{
    // A count below two would divide by zero, and index 0 has no finite logarithm, so both are
    // pinned to the left edge.
    if (count < 2 || i == 0)
        return 0.0f;
    const float linear = float(i) / float(count - 1);
    // Each halving of the index share moves a tenth of the width to the left. With 1025 values,
    // index 1024 gives 1, index 512 gives 0.9 and index 1 gives 1 - 10 / 10 = 0.
    return logarithmic ? 1.0f + std::log2(linear) / 10.0f : linear;
}

// CInstViewDrawDots ------------------------------------------------------------------------------

CInstViewDrawDots::CInstViewDrawDots(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstViewShape(typeId, parent, position, false)
{
}

void CInstViewDrawDots::DrawShape(int32_t passId, platform::Graphics& graphics,
                                  platform::PointF origin, float zoom)
{
    platform::RectF pixels;
    ShapePaint paint;
    if (!PullAreaAndPaint(passId, origin, zoom, pixels, paint))
        return;
    PointArray* points = InputPointArray(*this, 3, passId);
    Axis x, y;
    // PointAxes stands first because it fills x and y, which the mapping below needs.
    if (!PointAxes(*this, passId, pixels, x, y) || points == nullptr || points->empty())
        return;
    // The size is a radius in grid units, and its sign is ignored: 0.25 or -0.25 at zoom 16 gives
    // 4 pixels, a circle 8 pixels wide.
    const float radius = std::fabs(InputFloatOr(*this, 8, passId, 0.25f)) * zoom;
    if (radius == 0.0f)
        return;
    DrawDots(graphics, paint, MapPoints(*points, x, y), radius);
}

// CInstViewDrawGraphDots -------------------------------------------------------------------------

CInstViewDrawGraphDots::CInstViewDrawGraphDots(int16_t typeId, CInstCustom* parent,
                                               platform::PointF position)
    : CInstViewShape(typeId, parent, position, true)
{
}

void CInstViewDrawGraphDots::DrawShape(int32_t passId, platform::Graphics& graphics,
                                       platform::PointF origin, float zoom)
{
    // The values are pulled first and the paint last, so an empty array or an unusable range ends
    // the draw before any paint is asked for.
    FloatArray* values = InputFloatArray(*this, 3, passId);
    if (values == nullptr || values->empty())
        return;
    platform::RectF* area = InputArea(*this, 1, passId);
    if (area == nullptr)
        return;
    const platform::RectF pixels = ViewRectToPixels(*area, origin, zoom);
    const Axis y = ValueAxis(*this, passId, pixels);
    if (!y.IsUsable())
        return;
    const bool logarithmic = InputBoolean(*this, 6, passId);
    const float radius = std::fabs(InputFloatOr(*this, 7, passId, 0.25f)) * zoom;
    if (radius == 0.0f)
        return;
    const ShapePaint paint = PullShapePaint(*this, 2, passId, origin, zoom);
    // DrawDots relies on this test, as it falls back to the brush unchecked.
    if (paint.IsEmpty())
        return;
    DrawDots(graphics, paint, MapValues(*values, logarithmic, pixels, y), radius);
}

// CInstViewDrawLineGraph -------------------------------------------------------------------------

CInstViewDrawLineGraph::CInstViewDrawLineGraph(int16_t typeId, CInstCustom* parent,
                                               platform::PointF position)
    : CInstViewShape(typeId, parent, position, true)
{
}

void CInstViewDrawLineGraph::DrawShape(int32_t passId, platform::Graphics& graphics,
                                       platform::PointF origin, float zoom)
{
    FloatArray* values = InputFloatArray(*this, 3, passId);
    // An empty array must leave here, because the fill below reads points.back().
    if (values == nullptr || values->empty())
        return;
    platform::RectF* area = InputArea(*this, 1, passId);
    if (area == nullptr)
        return;
    const platform::RectF pixels = ViewRectToPixels(*area, origin, zoom);
    const Axis y = ValueAxis(*this, passId, pixels);
    if (!y.IsUsable())
        return;
    const bool logarithmic = InputBoolean(*this, 6, passId);
    const bool curve = InputBoolean(*this, 7, passId);
    const ShapePaint paint = PullShapePaint(*this, 2, passId, origin, zoom);
    if (paint.IsEmpty())
        return;

    const std::vector<platform::PointF> points = MapValues(*values, logarithmic, pixels, y);
    platform::GraphicsPath path;
    if (curve)
        path.AddCurve(points.data(), int(points.size()));
    else
        path.AddLines(points.data(), int(points.size()));
    // A pen strokes the path while it is still open. The edges added below exist only for the fill
    // and would otherwise show up as part of the line.
    if (paint.pen != nullptr)
    {
        graphics.DrawPath(paint.pen, &path);
        return;
    }
    // Both comparisons are strict, so a range that merely touches zero at one end is filled to the
    // bottom edge. From 1 to -1 over pixels 0 to 100 the baseline is 50; from 3 to 1 it is 100.
    const bool crossesZero = (y.a > 0 && y.b < 0) || (y.a < 0 && y.b > 0);
    const float baseline = crossesZero ? y.Map(0.0f) : pixels.Y + pixels.Height;
    // With two or more values the last one stands at the right edge, so this line runs straight up
    // or down to the baseline.
    path.AddLine(points.back(), {pixels.X + pixels.Width, baseline});
    path.AddLine(platform::PointF{pixels.X + pixels.Width, baseline},
                 platform::PointF{pixels.X, baseline});
    // Closing joins the left end of the baseline to the first value, which stands at the left edge
    // too.
    path.CloseFigure();
    graphics.FillPath(paint.brush, &path);
}

// CInstViewDrawPointLines ------------------------------------------------------------------------

CInstViewDrawPointLines::CInstViewDrawPointLines(int16_t typeId, CInstCustom* parent,
                                                 platform::PointF position)
    : CInstViewShape(typeId, parent, position, false)
{
}

void CInstViewDrawPointLines::DrawShape(int32_t passId, platform::Graphics& graphics,
                                        platform::PointF origin, float zoom)
{
    platform::RectF pixels;
    ShapePaint paint;
    if (!PullAreaAndPaint(passId, origin, zoom, pixels, paint))
        return;
    PointArray* input = InputPointArray(*this, 3, passId);
    Axis x, y;
    if (!PointAxes(*this, passId, pixels, x, y) || input == nullptr || input->empty())
        return;
    const bool curve = InputBoolean(*this, 8, passId);
    const std::vector<platform::PointF> points = MapPoints(*input, x, y);
    // Owns the pen made from a brush. It is declared out here because the raw pointer is still
    // used after the if block ends.
    std::unique_ptr<platform::Pen> brushPen;
    const platform::Pen* pen = paint.pen;
    // An open line has no interior to fill, so a brush is turned into a pen and the line is
    // stroked with it.
    if (pen == nullptr)
    {
        brushPen = MakeBrushPen(paint.brush, zoom);
        pen = brushPen.get();
    }
    if (curve)
        graphics.DrawCurve(pen, points.data(), int(points.size()));
    else
        graphics.DrawLines(pen, points.data(), int(points.size()));
}

// CInstViewDrawPolygon ---------------------------------------------------------------------------

CInstViewDrawPolygon::CInstViewDrawPolygon(int16_t typeId, CInstCustom* parent,
                                           platform::PointF position)
    : CInstViewShape(typeId, parent, position, false)
{
}

void CInstViewDrawPolygon::DrawShape(int32_t passId, platform::Graphics& graphics,
                                     platform::PointF origin, float zoom)
{
    platform::RectF pixels;
    ShapePaint paint;
    if (!PullAreaAndPaint(passId, origin, zoom, pixels, paint))
        return;
    PointArray* input = InputPointArray(*this, 3, passId);
    Axis x, y;
    if (!PointAxes(*this, passId, pixels, x, y) || input == nullptr || input->empty())
        return;
    const bool curve = InputBoolean(*this, 8, passId);
    const std::vector<platform::PointF> points = MapPoints(*input, x, y);
    const int count = int(points.size());
    // The points go in as they are, without repeating the first at the end, since each of these
    // four calls closes the shape itself. A pen gives just the outline and a brush just the
    // interior.
    if (paint.pen != nullptr)
    {
        if (curve)
            graphics.DrawClosedCurve(paint.pen, points.data(), count);
        else
            graphics.DrawPolygon(paint.pen, points.data(), count);
    }
    else if (curve)
        graphics.FillClosedCurve(paint.brush, points.data(), count);
    else
        graphics.FillPolygon(paint.brush, points.data(), count);
}
