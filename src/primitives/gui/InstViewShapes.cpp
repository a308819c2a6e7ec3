/*
 * Draws rectangles, ellipses, lines, arcs and pies as components of a view chain. A draw request
 * enters CInstViewShape::L2R_Draw, which lets the subclass paint through DrawShape and then relays
 * the request. Each DrawShape starts with PullAreaAndPaint, leaves if that fails, and otherwise
 * chooses an outline or a fill call by whether the paint has a pen. Inputs are pulled again for
 * each draw under the request's pass id, so no shape stores its area, paint or angles. Names and
 * help texts come from one table keyed by type id.
 */
#include "primitives/gui/InstViewShapes.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/PaintTool.h"

#include <cmath>

namespace
{

struct ShapeTexts
{
    int16_t typeId;
    unsigned nameId;
    const char* name;
    unsigned helpId;
    const char* help;
};

// Rows are found by typeId alone, so their order is free, but an id listed twice would only ever
// give its first row. The key is the id handed to the base constructor: a rectangle asked for as
// 218 is found under 219, because its constructor passes kTypeId.
constexpr ShapeTexts kShapeTexts[] = {
    {219, 25004, "Draw Rectangle", 25005, "Draws a rectangle, with rounded corners if asked."},
    {98, 25071, "Draw Round Rectangle", 25072, "Draws a rectangle with rounded corners."},
    {221, 21423, "Draw Ellipse", 21424, "Draws an ellipse in an area."},
    {62, 22897, "Draw Line", 22898, "Draws the diagonal of an area."},
    {109, 22467, "Draw Arc", 22468, "Draws an arc of the ellipse in an area."},
    {386, 20616, "Draw Pie", 20617, "Draws a pie of the ellipse in an area."},
    {388, 23906, "Draw Dots", 23907, "Draws a dot at every point of an array."},
    {387, 22336, "Draw Graph Dots", 22337, "Draws a dot for every value of an array."},
    {385, 22318, "Draw Line Graph", 22319, "Draws a line through the values of an array."},
    {384, 23887, "Draw Point Lines", 23888, "Draws a line through the points of an array."},
    {642, 25462, "Draw Polygon", 25463, "Draws the polygon of the points of an array."},
};

// Returns null for an id without a row, which GetName and GetHelpText turn into an empty string.
// The result points into the static table, so nobody has to free it.
const ShapeTexts* FindShapeTexts(int16_t typeId)
{
    for (const ShapeTexts& texts : kShapeTexts)
        if (texts.typeId == typeId)
            return &texts;
    return nullptr;
}

} // namespace

// At most one of pen and brush is set, since the brush is requested only when the tool makes no
// pen. The raw pointers refer to heap objects owned by the two unique_ptrs, so they stay valid
// when the paint is moved to the caller, but not after the paint ends.
ShapePaint PullShapePaint(CInst& component, int input, int32_t passId, platform::PointF origin,
                          float zoom)
{
    ShapePaint paint;
    CConnectorIn* connector = component.GetInput(input);
    CPaintTool* tool = connector != nullptr ? connector->R2L_GetPaintTool(passId) : nullptr;
    if (tool == nullptr)
        return paint;
    paint.scaledPen = tool->MakeScaledPen(origin, zoom);
    if (paint.scaledPen == nullptr)
        paint.scaledBrush = tool->MakeScaledBrush(origin, zoom);
    paint.pen = paint.scaledPen.get();
    paint.brush = paint.scaledBrush.get();
    return paint;
}

// The link decides, not the value: a linked input that delivers 0 gives 0, never the fallback.
float InputFloatOr(CInst& component, int input, int32_t passId, float fallback)
{
    return IsInputConnected(component, input) ? InputFloat(component, input, passId) : fallback;
}

std::unique_ptr<platform::Pen> MakeBrushPen(const platform::Brush* brush, float zoom)
{
    // The colour only serves the constructor, as the brush set next supplies the paint. The width
    // follows the zoom: at zoom 10 the line is 2 pixels wide.
    auto pen = std::make_unique<platform::Pen>(platform::Color(0x00FFFFFF), 0.2f * zoom);
    pen->SetBrush(brush);
    return pen;
}

// CInstViewShape ---------------------------------------------------------------------------------

CInstViewShape::CInstViewShape(int16_t typeId, CInstCustom* parent, platform::PointF position,
                               bool firstInputOnly)
    : CInstViewBase(typeId, parent, position), m_firstInputOnly(firstInputOnly)
{
}

std::string CInstViewShape::GetName()
{
    const ShapeTexts* texts = FindShapeTexts(GetTypeId());
    return texts != nullptr ? ComponentText(texts->nameId, texts->name) : std::string();
}

std::string CInstViewShape::GetHelpText()
{
    const ShapeTexts* texts = FindShapeTexts(GetTypeId());
    return texts != nullptr ? ComponentText(texts->helpId, texts->help) : std::string();
}

// The relay sits outside DrawShape, so a shape that returns early for want of an area or paint
// still lets the request go on. Without graphics only the drawing is skipped.
void CInstViewShape::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                              float zoom, const platform::RectF& clip, uint32_t flags, int index)
{
    // Only CInstViewDrawRect sets the flag here; the other shapes draw and relay whatever input
    // the request came in at.
    if (m_firstInputOnly && index != 0)
        return;
    if (graphics != nullptr)
        DrawShape(passId, *graphics, origin, zoom);
    RelayDraw(passId, graphics, origin, zoom, clip, flags);
}

// On success exactly one of paint.pen and paint.brush is set, so callers may use the brush in
// their else branch without a test. On failure pixels is left untouched, since it is written last,
// and must not be used.
bool CInstViewShape::PullAreaAndPaint(int32_t passId, platform::PointF origin, float zoom,
                                      platform::RectF& pixels, ShapePaint& paint)
{
    platform::RectF* area = InputArea(*this, 1, passId);
    if (area == nullptr)
        return false;
    paint = PullShapePaint(*this, 2, passId, origin, zoom);
    if (paint.IsEmpty())
        return false;
    pixels = ViewRectToPixels(*area, origin, zoom);
    return true;
}

// Simple shapes ----------------------------------------------------------------------------------

CInstViewDrawRect::CInstViewDrawRect(int16_t, CInstCustom* parent, platform::PointF position)
    : CInstViewShape(kTypeId, parent, position, true)
{
}

void CInstViewDrawRect::DrawShape(int32_t passId, platform::Graphics& graphics,
                                  platform::PointF origin, float zoom)
{
    platform::RectF rect;
    ShapePaint paint;
    if (!PullAreaAndPaint(passId, origin, zoom, rect, paint))
        return;
    // Grid units become pixels here: an input of -0.5 at zoom 10 gives a corner of 5.
    const float corner = std::fabs(InputFloatOr(*this, 3, passId, 0.0f)) * zoom;
    // The limit is compared in pixels, so the same input can change form with the zoom: 0.01 is
    // square at zoom 8 (0.08 pixel) and rounded at zoom 20 (0.2 pixel).
    if (corner > 0.1f)
    {
        if (paint.pen != nullptr)
            DrawRoundRect(graphics, paint.pen, rect, corner, corner, corner, corner);
        else
            FillRoundRect(graphics, paint.brush, rect, corner, corner, corner, corner);
    }
    else if (paint.pen != nullptr)
        graphics.DrawRectangle(paint.pen, rect);
    else
        graphics.FillRectangle(paint.brush, rect);
}

CInstViewDrawRoundRect::CInstViewDrawRoundRect(int16_t, CInstCustom* parent,
                                               platform::PointF position)
    : CInstViewShape(kTypeId, parent, position, false)
{
}

void CInstViewDrawRoundRect::DrawShape(int32_t passId, platform::Graphics& graphics,
                                       platform::PointF origin, float zoom)
{
    platform::RectF rect;
    ShapePaint paint;
    if (!PullAreaAndPaint(passId, origin, zoom, rect, paint))
        return;
    // No magnitude is taken and no lower limit tested, unlike in CInstViewDrawRect. Unlinked, the
    // corner is 8 pixels at zoom 8.
    const float corner = InputFloatOr(*this, 3, passId, 1.0f) * zoom;
    if (paint.pen != nullptr)
        DrawRoundRect(graphics, paint.pen, rect, corner, corner, corner, corner);
    else
        FillRoundRect(graphics, paint.brush, rect, corner, corner, corner, corner);
}

CInstViewDrawEllipse::CInstViewDrawEllipse(int16_t, CInstCustom* parent, platform::PointF position)
    : CInstViewShape(kTypeId, parent, position, false)
{
}

void CInstViewDrawEllipse::DrawShape(int32_t passId, platform::Graphics& graphics,
                                     platform::PointF origin, float zoom)
{
    platform::RectF rect;
    ShapePaint paint;
    if (!PullAreaAndPaint(passId, origin, zoom, rect, paint))
        return;
    if (paint.pen != nullptr)
        graphics.DrawEllipse(paint.pen, rect);
    else
        graphics.FillEllipse(paint.brush, rect);
}

CInstViewDrawLine::CInstViewDrawLine(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstViewShape(typeId, parent, position, false)
{
}

void CInstViewDrawLine::DrawShape(int32_t passId, platform::Graphics& graphics,
                                  platform::PointF origin, float zoom)
{
    platform::RectF rect;
    ShapePaint paint;
    if (!PullAreaAndPaint(passId, origin, zoom, rect, paint))
        return;
    // Both ends are already in pixels: a rect at (10, 20) of size 30 by 40 gives a line from (10,
    // 20) to (40, 60).
    const platform::PointF from{rect.X, rect.Y};
    const platform::PointF to{rect.X + rect.Width, rect.Y + rect.Height};
    if (paint.pen != nullptr)
    {
        graphics.DrawLine(paint.pen, from, to);
        return;
    }
    // The paint is declared before this pen and so outlives it, which keeps the brush valid for as
    // long as the pen may refer to it.
    const std::unique_ptr<platform::Pen> pen = MakeBrushPen(paint.brush, zoom);
    graphics.DrawLine(pen.get(), from, to);
}

CInstViewDrawArc::CInstViewDrawArc(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstViewShape(typeId, parent, position, false)
{
}

void CInstViewDrawArc::DrawShape(int32_t passId, platform::Graphics& graphics,
                                 platform::PointF origin, float zoom)
{
    platform::RectF rect;
    ShapePaint paint;
    if (!PullAreaAndPaint(passId, origin, zoom, rect, paint))
        return;
    // Angles do not depend on the zoom, so they are used as pulled, while the rect is already
    // scaled.
    const float start = InputFloat(*this, 3, passId);
    const float sweep = InputFloat(*this, 4, passId);
    if (paint.pen != nullptr)
    {
        graphics.DrawArc(paint.pen, rect, start, sweep);
        return;
    }
    // An arc alone is an open curve. Closing the figure joins its ends by a straight line, so a
    // sweep of 90 fills the cap between curve and chord, not the wedge to the centre that
    // CInstViewDrawPie fills.
    platform::GraphicsPath path;
    path.AddArc(rect, start, sweep);
    path.CloseFigure();
    graphics.FillPath(paint.brush, &path);
}

CInstViewDrawPie::CInstViewDrawPie(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstViewShape(typeId, parent, position, false)
{
}

void CInstViewDrawPie::DrawShape(int32_t passId, platform::Graphics& graphics,
                                 platform::PointF origin, float zoom)
{
    platform::RectF rect;
    ShapePaint paint;
    if (!PullAreaAndPaint(passId, origin, zoom, rect, paint))
        return;
    // Same inputs as the arc, but both the outline and the fill include the two radii to the
    // ellipse's centre.
    const float start = InputFloat(*this, 3, passId);
    const float sweep = InputFloat(*this, 4, passId);
    if (paint.pen != nullptr)
        graphics.DrawPie(paint.pen, rect, start, sweep);
    else
        graphics.FillPie(paint.brush, rect, start, sweep);
}
