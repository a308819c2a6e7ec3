/*
 * Draws shapes, pictures and text on a bitmap or a Cairo surface, under a transform, clip and
 * modes that can be saved and restored. The Draw and Fill methods build a path in world
 * coordinates and pass it to StrokeShape or FillShape, which check it and call a Paint method.
 * That method hands a callback to Canvas, which sets up a Cairo context and runs it. For
 * straight-colour bitmaps the callback runs twice, first to measure and then to draw, so it must
 * do the same each time. The clip is kept in device coordinates, while shapes arrive in world
 * coordinates.
 */
#include "platform/draw/Graphics.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/CustomLineCap.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/ImageAttributes.h"
#include "platform/draw/Pen.h"
#include "platform/draw/detail/CairoPaint.h"
#include "platform/draw/detail/PathGeometry.h"
#include "platform/draw/detail/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace platform
{

using detail::kMaxCoordinate;

namespace
{

// Expects a path already in device coordinates; an empty one is in range. The negated comparisons
// make a NaN coordinate fail too.
bool InRange(const GraphicsPath& devicePath)
{
    for (const PointF& point : devicePath.GetPoints())
        if (!(std::fabs(point.X) <= kMaxCoordinate) || !(std::fabs(point.Y) <= kMaxCoordinate))
            return false;
    return true;
}

// How far the pen reaches at most, in device units, for the given world transform.
double DeviceWidth(const Pen& pen, const Matrix& transform)
{
    const std::array<float, 6> m = transform.GetElements();
    // The lengths of the two transformed unit axes; the larger one is used so that uneven scaling
    // is not underestimated.
    const double scale = std::max(std::hypot(m[0], m[1]), std::hypot(m[2], m[3]));
    // A mitred corner can stick out by the miter limit times the width: width 2, scale 3 and limit
    // 10 give 60. StrokeShape compares this with the coordinate limit.
    return pen.GetWidth() * scale * std::max(1.0f, pen.GetMiterLimit());
}

cairo_line_cap_t CairoCap(LineCap cap)
{
    switch (cap)
    {
    case LineCap::Square:
        return CAIRO_LINE_CAP_SQUARE;
    case LineCap::Round:
        return CAIRO_LINE_CAP_ROUND;
    // Flat caps and the shapes that Cairo does not know end as butt; StrokeWithPen adds those
    // shapes itself.
    default:
        return CAIRO_LINE_CAP_BUTT;
    }
}

// These are the caps that Cairo can draw by itself, provided both ends of the line share the same
// one.
bool IsPlainCap(LineCap cap)
{
    return cap == LineCap::Flat || cap == LineCap::Square || cap == LineCap::Round;
}

// The shape that a cap adds at a line end, in world units: at the end point, with the line
// running out along the direction, for a pen of the width. Returns how far the line itself is
// shortened under the shape.
float AppendCapShape(cairo_t* cairo, LineCap cap, PointF end, PointF direction, float width)
{
    const float half = width / 2;
    // The direction turned by a quarter. The direction must have length 1, since all offsets below
    // are multiples of it and its normal.
    const PointF normal{-direction.Y, direction.X};
    // For an end at (10, 0) and direction (1, 0), at(2, 3) is (12, 3): two units outwards and
    // three to the side.
    const auto at = [&](float along, float across)
    {
        return PointF{end.X + direction.X * along + normal.X * across,
                      end.Y + direction.Y * along + normal.Y * across};
    };
    // Adds a closed outline to the current path without painting it, so the caps of both ends can
    // be filled together later.
    const auto polygon = [&](std::initializer_list<PointF> points)
    {
        bool first = true;
        for (const PointF& point : points)
        {
            if (first)
                cairo_move_to(cairo, point.X, point.Y);
            else
                cairo_line_to(cairo, point.X, point.Y);
            first = false;
        }
        cairo_close_path(cairo);
    };
    switch (cap)
    {
    case LineCap::Square:
        // Plain caps arrive here when the two ends differ, because Cairo has only one cap setting
        // for both.
        polygon({at(0, half), at(half, half), at(half, -half), at(0, -half)});
        return 0;
    case LineCap::Round:
        // Without a new sub-path, Cairo would join the current point to the start of the arc with
        // a line.
        cairo_new_sub_path(cairo);
        cairo_arc(cairo, end.X, end.Y, half, 0, 2 * std::numbers::pi);
        cairo_close_path(cairo);
        return 0;
    case LineCap::Triangle:
        polygon({at(0, half), at(half, 0), at(0, -half)});
        return 0;
    // Anchors are twice the pen's width, centred on the end; the arrow's tip is the end.
    case LineCap::SquareAnchor:
        polygon({at(-width, width), at(width, width), at(width, -width), at(-width, -width)});
        return 0;
    case LineCap::RoundAnchor:
        cairo_new_sub_path(cairo);
        cairo_arc(cairo, end.X, end.Y, width, 0, 2 * std::numbers::pi);
        cairo_close_path(cairo);
        return 0;
    case LineCap::DiamondAnchor:
        polygon({at(-width, 0), at(0, width), at(width, 0), at(0, -width)});
        return 0;
    case LineCap::ArrowAnchor:
        // For a width of 3 the arrow is 6 long and 6 wide at its base. The line is cut back by the
        // same 6, or its blunt end would show beside the narrow tip.
        polygon({at(0, 0), at(-2 * width, width), at(-2 * width, -width)});
        return 2 * width;
    default:
        return 0;
    }
}

// A custom cap's path in world units: cap units are pen widths times the cap's width scale,
// x across the line and y out along the direction from the end.
GraphicsPath CustomCapPath(const GraphicsPath& capPath, const CustomLineCap& cap, PointF end,
                           PointF direction, float width)
{
    // For direction (1, 0) and a unit of 2, the cap's point (0, 1) lands 2 units beyond the end,
    // along the line.
    const float unit = width * cap.GetWidthScale();
    // A rotation taking the cap's y axis to the direction.
    const Matrix place(direction.Y * unit, -direction.X * unit, direction.X * unit,
                       direction.Y * unit, end.X, end.Y);
    // The cap's own path is left as it is; only the copy is moved.
    GraphicsPath placed(capPath);
    placed.Transform(&place);
    return placed;
}

// Appends a custom cap's fill path (filled with the other caps) and answers how far the line is
// shortened under it; a stroke path is stroked at once with the line's settings.
float AppendCustomCap(cairo_t* cairo, const CustomLineCap* cap, PointF end, PointF direction,
                      float width, const std::function<void()>& strokeNow)
{
    // Without a cap object the line ends flat and keeps its full length.
    if (cap == nullptr)
        return 0;
    // The fill path takes precedence; the stroke path is used only when there is none.
    if (const GraphicsPath* fill = cap->GetFillPath())
        detail::AppendPath(cairo, CustomCapPath(*fill, *cap, end, direction, width));
    else if (const GraphicsPath* stroke = cap->GetStrokePath())
    {
        // The shapes appended so far wait for their fill.
        cairo_path_t* waiting = cairo_copy_path(cairo);
        // Stroking consumes the whole current path, so the waiting shapes must be out of it first,
        // or they would be stroked along with this cap.
        cairo_new_path(cairo);
        detail::AppendPath(cairo, CustomCapPath(*stroke, *cap, end, direction, width));
        strokeNow();
        cairo_new_path(cairo);
        // The saved path is in user coordinates. It returns to the same place because the stroke
        // callback puts the device matrix back when it ends.
        cairo_append_path(cairo, waiting);
        cairo_path_destroy(waiting);
    }
    // The inset counts pen widths and is not multiplied by the cap's width scale: 0.5 on a pen of
    // width 4 shortens the line by 2.
    return cap->GetBaseInset() * width;
}

PointF Direction(PointF from, PointF to)
{
    const double length = std::hypot(double(to.X) - from.X, double(to.Y) - from.Y);
    // Coinciding points have no direction; a fixed one avoids dividing by zero and passing NaN on
    // to the caps.
    if (length == 0)
        return {1, 0};
    return {float((to.X - from.X) / length), float((to.Y - from.Y) / length)};
}

// Strokes the path, given in world coordinates, with the pen: toDevice carries world
// coordinates to the device.
void StrokeWithPen(cairo_t* cairo, const GraphicsPath& worldPath, const Pen& pen,
                   const Matrix& toDevice)
{
    // The brush must already be set as the source. Cairo fixes a pattern to the matrix in force
    // when it is set, so changing the matrix here leaves the brush where it was.
    const cairo_matrix_t deviceMatrix = detail::ToCairoMatrix(toDevice);
    cairo_set_matrix(cairo, &deviceMatrix);

    // A pen of no width draws lines one device pixel wide.
    const bool hairline = pen.GetWidth() == 0;
    // For a hairline the 1 is a device pixel, because the stroke runs under the identity matrix;
    // the dash lengths below then count pixels too.
    const float width = hairline ? 1.0f : pen.GetWidth();
    const std::vector<float> dashes = pen.GetDashLengths();
    const LineCap startCap = pen.GetStartCap(), endCap = pen.GetEndCap();
    // A hairline counts as plain whatever its caps are, so it takes the short way below without
    // added cap shapes.
    const bool plainCaps = hairline || (startCap == endCap && IsPlainCap(startCap));
    if (!dashes.empty())
    {
        std::vector<double> lengths;
        // Dash lengths are given in pen widths while Cairo wants user units: 3 and 1 on a pen of
        // width 2 become 6 and 2. The offset is scaled the same way.
        for (float length : dashes)
            lengths.push_back(double(length) * width);
        cairo_set_dash(cairo, lengths.data(), int(lengths.size()),
                       double(pen.GetDashOffset()) * width);
    }
    // Cairo uses one cap for dash ends and line ends alike. With dashes the dash cap decides;
    // otherwise a shared plain cap is used, and for other caps the line stays butt so that the
    // added shapes fit onto it.
    cairo_set_line_cap(cairo, !dashes.empty()
                                  ? (pen.GetDashCap() == DashCap::Round ? CAIRO_LINE_CAP_ROUND
                                                                        : CAIRO_LINE_CAP_BUTT)
                              : plainCaps ? CairoCap(startCap)
                                          : CAIRO_LINE_CAP_BUTT);
    switch (pen.GetLineJoin())
    {
    case LineJoin::Bevel:
        cairo_set_line_join(cairo, CAIRO_LINE_JOIN_BEVEL);
        break;
    case LineJoin::Round:
        cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
        break;
    default:
        cairo_set_line_join(cairo, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cairo, pen.GetMiterLimit());
        break;
    }

    // Strokes and consumes the current path. Points already appended keep their device positions,
    // so the matrix changes made here shape only the nib and not the line's course.
    const auto stroke = [&](double lineWidth)
    {
        if (hairline)
        {
            // Under the identity matrix a width of 1 is one device pixel, whatever the world
            // scale.
            cairo_identity_matrix(cairo);
            cairo_set_line_width(cairo, 1);
        }
        else
        {
            // The pen's own transform shapes the nib in world units.
            if (!pen.GetTransform().IsIdentity())
            {
                Matrix nib = pen.GetTransform();
                // Only the four linear elements matter to the nib's shape, so the offset is set to
                // zero.
                nib.SetElements(nib.GetElements()[0], nib.GetElements()[1], nib.GetElements()[2],
                                nib.GetElements()[3], 0, 0);
                const cairo_matrix_t nibMatrix = detail::ToCairoMatrix(nib);
                cairo_transform(cairo, &nibMatrix);
            }
            cairo_set_line_width(cairo, lineWidth);
        }
        cairo_stroke(cairo);
        // The next figure or cap is appended in world coordinates and needs the device matrix
        // again.
        cairo_set_matrix(cairo, &deviceMatrix);
    };

    // Hairlines are left out, since they ignore the doubled width that an inset stroke relies on.
    const bool inset = pen.GetAlignment() == PenAlignment::Inset && !hairline;
    const std::vector<detail::PathFigure> figures = detail::SplitFigures(worldPath.GetTypes());
    // Figures are stroked one at a time because open and closed ones need different treatment.
    for (const detail::PathFigure& figure : figures)
    {
        const GraphicsPath piece(worldPath.GetPoints().data() + figure.begin,
                                 worldPath.GetTypes().data() + figure.begin,
                                 int(figure.end - figure.begin));
        if (figure.closed && inset)
        {
            // An inset pen paints the inner half of a line twice as wide.
            cairo_save(cairo);
            // Clipping consumes the path, so the piece is appended again for the stroke. With
            // width 4 the line is 8 wide; the outer 4 are clipped away and the inner 4 remain.
            // Restoring drops the clip before the next figure.
            detail::AppendPath(cairo, piece);
            cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_WINDING);
            cairo_clip(cairo);
            detail::AppendPath(cairo, piece);
            stroke(2.0 * width);
            cairo_restore(cairo);
            continue;
        }
        // A closed figure has no ends, so Cairo's own stroke is enough whatever the caps are.
        if (figure.closed || plainCaps)
        {
            detail::AppendPath(cairo, piece);
            stroke(width);
            continue;
        }
        // Open figures with caps Cairo lacks: the line, shortened under arrows, then the caps.
        std::vector<PointF> line =
            detail::FlattenFigures(piece, GraphicsPath::kDefaultFlatness).front().points;
        // A single point gives no neighbour to take a direction from.
        if (line.size() < 2)
            continue;
        // Both directions point outwards, from the neighbouring point to the end, as the cap
        // functions expect.
        const PointF startDirection = Direction(line[1], line[0]);
        const PointF endDirection = Direction(line[line.size() - 2], line.back());
        const PointF startPoint = line.front(), endPoint = line.back();
        // Lets a custom cap's stroke path be drawn with this pen's settings while the other shapes
        // wait.
        const std::function<void()> strokeCap = [&] { stroke(width); };
        const float startInset =
            startCap == LineCap::Custom
                ? AppendCustomCap(cairo, pen.GetCustomStartCap(), startPoint, startDirection, width,
                                  strokeCap)
                : AppendCapShape(cairo, startCap, startPoint, startDirection, width);
        const float endInset = endCap == LineCap::Custom
                                   ? AppendCustomCap(cairo, pen.GetCustomEndCap(), endPoint,
                                                     endDirection, width, strokeCap)
                                   : AppendCapShape(cairo, endCap, endPoint, endDirection, width);
        // Paints the cap shapes of both ends at once and empties the path, which must happen
        // before the line itself is laid down.
        cairo_fill(cairo);
        // The end moves back against its outward direction: at (10, 0) with direction (1, 0) an
        // inset of 4 gives (6, 0).
        line.front() = {startPoint.X - startDirection.X * startInset,
                        startPoint.Y - startDirection.Y * startInset};
        line.back() = {endPoint.X - endDirection.X * endInset,
                       endPoint.Y - endDirection.Y * endInset};
        // The flattened points are drawn here instead of the original piece, because their ends
        // have moved.
        cairo_move_to(cairo, line[0].X, line[0].Y);
        for (size_t i = 1; i < line.size(); ++i)
            cairo_line_to(cairo, line[i].X, line[i].Y);
        stroke(width);
    }
}

} // namespace

// One drawing call on the graphics' target. Every run of the call gets a fresh Cairo context,
// so no error Cairo meets can outlive the call; the context clips to the graphics' clip and
// sets smoothing and compositing. Straight-colour bitmaps are drawn through a premultiplied
// copy of the area the call can change, found by recording the call first: the cost follows
// the painted area, not the bitmap's size. Only pixels the drawing changed are converted
// back, so the others keep their exact values.
class Graphics::Canvas
{
public:
    // Issues the call's Cairo operations; anything but Ok ends the call with that status.
    using Drawing = std::function<Status(cairo_t*)>;

    // Only a reference is kept, so a Canvas must not outlive its graphics; the Paint methods
    // create one per call.
    explicit Canvas(const Graphics& graphics) : m_graphics(graphics) {}

    Status Paint(const Drawing& draw) const
    {
        if (m_graphics.m_surface != nullptr)
            return Run(m_graphics.m_surface, draw);
        Bitmap* bitmap = m_graphics.m_bitmap;
        // Without a bitmap, or with one that has no pixels, drawing does nothing and still
        // succeeds.
        if (bitmap == nullptr || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0)
            return Ok;
        const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
        // This format has the same premultiplied layout as Cairo's ARGB32, so Cairo can draw
        // straight into the bitmap's memory.
        if (bitmap->GetPixelFormat() == kPixelFormat32bppPArgb)
            return RunOnPixels(bitmap->GetPixels().data(), {0, 0, width, height}, width, draw);

        // The edges start at zero because Measure leaves them untouched when it finds no ink; the
        // empty area then ends the call with Ok.
        int left = 0, top = 0, right = 0, bottom = 0;
        if (const Status measured = Measure(draw, width, height, left, top, right, bottom);
            measured != Ok || right <= left || bottom <= top)
            return measured;
        // The bitmap stays as it is while the call draws on a premultiplied copy of the area
        // (the call may read the bitmap); a pixel whose copy the drawing changed takes it back.
        const int areaWidth = right - left;
        PixelVector& pixels = bitmap->GetPixels();
        // The copy is only as large as the measured area, and its rows are areaWidth pixels apart
        // instead of the bitmap's width.
        PixelVector working(size_t(areaWidth) * size_t(bottom - top));
        for (int y = top; y < bottom; ++y)
            std::transform(pixels.begin() + Index(left, y, width),
                           pixels.begin() + Index(right, y, width),
                           working.begin() + Index(0, y - top, areaWidth), PremultiplyArgb);
        const Status status =
            RunOnPixels(working.data(), {left, top, areaWidth, bottom - top}, areaWidth, draw);
        // The bitmap has not been written yet, so a failed call leaves it unchanged.
        if (status != Ok)
            return status;
        for (int y = top; y < bottom; ++y)
        {
            uint32_t* const row = pixels.data() + Index(left, y, width);
            const uint32_t* const drawn = working.data() + Index(0, y - top, areaWidth);
            // Premultiplying loses colour detail at low alpha, so converting every pixel back
            // would alter untouched ones. Premultiplying the original again gives the starting
            // value of the copy, and only a difference from it counts as drawn.
            for (int x = 0; x < areaWidth; ++x)
                if (drawn[x] != PremultiplyArgb(row[x]))
                    row[x] = UnpremultiplyArgb(drawn[x]);
        }
        return Ok;
    }

    // Paints with the brush from now on (the Cairo matrix must be the identity); false when
    // the brush cannot be placed.
    bool SetSource(cairo_t* cairo, const Brush& brush) const
    {
        const State& state = m_graphics.m_state;
        cairo_pattern_t* pattern =
            detail::CreateBrushPattern(brush, {&state.transform, m_graphics.PixelOffset(),
                                               state.originX, state.originY, state.interpolation});
        // The source stays as it was; the callbacks answer this with InvalidParameter.
        if (pattern == nullptr)
            return false;
        cairo_set_source(cairo, pattern);
        // The context holds its own reference to the pattern, so this one can be released at once.
        cairo_pattern_destroy(pattern);
        return true;
    }

private:
    struct Area
    {
        int x, y, width, height;
    };

    // Widening before the multiplication keeps large bitmaps from overflowing an int. Pixel (3, 2)
    // at width 10 is index 23.
    static size_t Index(int x, int y, int width) { return size_t(y) * size_t(width) + size_t(x); }

    // Runs the call on premultiplied pixels that hold the area of the target (rows of stride
    // pixels), in the target's coordinates.
    Status RunOnPixels(uint32_t* pixels, const Area& area, int stride, const Drawing& draw) const
    {
        // Cairo counts the stride in bytes, four to a pixel. The pixel memory stays with the
        // caller and must outlive the surface.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, area.width, area.height,
            stride * 4);
        // Moves the area's corner to the start of the buffer: for an area at (100, 50), drawing at
        // that point lands on its first pixel. Shapes, clip and brushes can so keep the target's
        // coordinates.
        cairo_surface_set_device_offset(surface, -area.x, -area.y);
        const Status status = Run(surface, draw);
        // Cairo may hold drawing back, and the caller reads the pixels directly after this.
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        return status;
    }

    // The pixels of a width x height target that the call can change, [left, right) x [top,
    // bottom): the ink of the call recorded, with a pixel of margin, cut to the target.
    Status Measure(const Drawing& draw, int width, int height, int& left, int& top, int& right,
                   int& bottom) const
    {
        const cairo_rectangle_t extents{0, 0, double(width), double(height)};
        cairo_surface_t* recording =
            cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        // The whole callback runs here, clip included, but its output is only recorded.
        Status status = Run(recording, draw);
        double x = 0, y = 0, inkWidth = 0, inkHeight = 0;
        cairo_recording_surface_ink_extents(recording, &x, &y, &inkWidth, &inkHeight);
        // Checked after the extents are read, so an error from recording or from measuring ends
        // the call.
        if (cairo_surface_status(recording) != CAIRO_STATUS_SUCCESS)
            status = GenericError;
        cairo_surface_destroy(recording);
        if (status != Ok || !(inkWidth > 0 && inkHeight > 0))
            return status;
        // Clamping before the conversion keeps huge ink extents from overflowing an int.
        const auto clamp = [](double value, int limit)
        { return int(std::clamp(value, 0.0, double(limit))); };
        // Ink from x 10.3 to 15.7 gives left 9 and right 17: rounded outwards, then one more pixel
        // on each side.
        left = clamp(std::floor(x) - 1, width);
        top = clamp(std::floor(y) - 1, height);
        right = clamp(std::ceil(x + inkWidth) + 1, width);
        bottom = clamp(std::ceil(y + inkHeight) + 1, height);
        return Ok;
    }

    // Runs the call on a new context over the target; Ok without drawing when no context
    // can be made.
    Status Run(cairo_surface_t* target, const Drawing& draw) const
    {
        cairo_t* cairo = cairo_create(target);
        Status status = Ok;
        // When creation fails, Cairo returns a context that carries the error and not a null
        // pointer, so the status must be asked.
        if (cairo_status(cairo) == CAIRO_STATUS_SUCCESS)
        {
            Prepare(cairo);
            status = draw(cairo);
            // A Cairo error sticks to its context, so one test after the drawing finds a failure
            // in any earlier step. A status returned by the callback takes precedence.
            if (status == Ok && cairo_status(cairo) != CAIRO_STATUS_SUCCESS)
                status = GenericError;
        }
        cairo_destroy(cairo);
        return status;
    }

    // Runs while the matrix is still the identity, which suits the clip because it is kept in
    // device coordinates.
    void Prepare(cairo_t* cairo) const
    {
        const Region& clip = m_graphics.m_state.clip;
        if (!clip.IsInfinite())
        {
            GraphicsPath outline;
            clip.GetPath(&outline);
            // The clip is applied with hard edges, so a pixel is either in or out; the smoothing
            // mode for the drawing itself is set afterwards.
            cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
            detail::AppendPath(cairo, outline);
            cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
            // Clipping also empties the path, so the outline does not become part of the drawing.
            // An empty outline clips everything away.
            cairo_clip(cairo);
        }
        cairo_set_antialias(cairo,
                            m_graphics.IsSmoothing() ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        // SourceCopy replaces the target's pixels, alpha included, while the other mode blends
        // over them.
        cairo_set_operator(cairo, m_graphics.m_state.compositing == CompositingMode::SourceCopy
                                      ? CAIRO_OPERATOR_SOURCE
                                      : CAIRO_OPERATOR_OVER);
    }

    const Graphics& m_graphics;
};

// Construction -------------------------------------------------------------------------------

Graphics::Graphics() = default;

// The bitmap is not owned: the destructor releases only a surface, so the caller must keep the
// bitmap alive while drawing.
Graphics::Graphics(Bitmap* bitmap) : m_bitmap(bitmap)
{
    if (bitmap == nullptr)
        SetStatus(InvalidParameter);
}

// Takes its own reference, which the destructor gives back; the caller may drop theirs after this.
Graphics::Graphics(cairo_surface_t* surface)
    : m_surface(surface != nullptr ? cairo_surface_reference(surface) : nullptr)
{
    if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        SetStatus(InvalidParameter);
}

std::unique_ptr<Graphics> Graphics::FromImage(Bitmap* bitmap)
{
    // A null bitmap still yields an object, with the error in its status, and not a null pointer.
    return std::make_unique<Graphics>(bitmap);
}

Graphics::~Graphics()
{
    if (m_surface != nullptr)
        cairo_surface_destroy(m_surface);
}

// State ----------------------------------------------------------------------------------------

Status Graphics::ChangeTransform(const Matrix& changed)
{
    // Changes from the transform setters pass through here, so the stored transform stays
    // invertible, as GetClip needs. A scale of 0 on one axis is refused at this point.
    if (!changed.IsInvertible())
        return SetStatus(InvalidParameter);
    m_state.transform = changed;
    return Ok;
}

Status Graphics::SetTransform(const Matrix* matrix)
{
    if (matrix == nullptr)
        return SetStatus(InvalidParameter);
    return ChangeTransform(*matrix);
}

Status Graphics::GetTransform(Matrix* matrix) const
{
    if (matrix == nullptr)
        return SetStatus(InvalidParameter);
    *matrix = m_state.transform;
    return Ok;
}

Status Graphics::ResetTransform()
{
    m_state.transform.Reset();
    return Ok;
}

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    // The change is tried on a copy, so a refused one leaves the current transform in place. The
    // other transform methods work the same way.
    Matrix changed = m_state.transform;
    if (changed.Multiply(matrix, order) != Ok)
        return SetStatus(InvalidParameter);
    return ChangeTransform(changed);
}

Status Graphics::TranslateTransform(float dx, float dy, MatrixOrder order)
{
    Matrix changed = m_state.transform;
    if (changed.Translate(dx, dy, order) != Ok)
        return SetStatus(InvalidParameter);
    return ChangeTransform(changed);
}

Status Graphics::ScaleTransform(float sx, float sy, MatrixOrder order)
{
    Matrix changed = m_state.transform;
    // A zero factor is caught at the latest by ChangeTransform, as its matrix cannot be inverted.
    if (changed.Scale(sx, sy, order) != Ok)
        return SetStatus(InvalidParameter);
    return ChangeTransform(changed);
}

Status Graphics::RotateTransform(float angle, MatrixOrder order)
{
    Matrix changed = m_state.transform;
    if (changed.Rotate(angle, order) != Ok)
        return SetStatus(InvalidParameter);
    return ChangeTransform(changed);
}

Status Graphics::SetSmoothingMode(SmoothingMode mode)
{
    // The range tests in these setters depend on the order of the enumerators, so a new mode must
    // be placed with that in mind.
    if (mode < SmoothingMode::Default || mode > SmoothingMode::AntiAlias8x8)
        return SetStatus(InvalidParameter);
    m_state.smoothing = mode;
    return Ok;
}

Status Graphics::SetCompositingMode(CompositingMode mode)
{
    if (mode != CompositingMode::SourceOver && mode != CompositingMode::SourceCopy)
        return SetStatus(InvalidParameter);
    m_state.compositing = mode;
    return Ok;
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode)
{
    if (mode < PixelOffsetMode::Default || mode > PixelOffsetMode::Half)
        return SetStatus(InvalidParameter);
    m_state.pixelOffset = mode;
    return Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode)
{
    if (mode < InterpolationMode::Default || mode > InterpolationMode::HighQualityBicubic)
        return SetStatus(InvalidParameter);
    // Used both for brush patterns, through SetSource, and for the filter in PaintImage.
    m_state.interpolation = mode;
    return Ok;
}

Status Graphics::SetTextRenderingHint(TextRenderingHint hint)
{
    if (hint < TextRenderingHint::SystemDefault || hint > TextRenderingHint::ClearTypeGridFit)
        return SetStatus(InvalidParameter);
    m_state.textHint = hint;
    return Ok;
}

Status Graphics::SetRenderingOrigin(int x, int y)
{
    // The origin reaches the brushes through SetSource and does not move shapes.
    m_state.originX = x;
    m_state.originY = y;
    return Ok;
}

Status Graphics::GetRenderingOrigin(int* x, int* y) const
{
    if (x == nullptr || y == nullptr)
        return SetStatus(InvalidParameter);
    *x = m_state.originX;
    *y = m_state.originY;
    return Ok;
}

// Default and the remaining modes draw with hard edges.
bool Graphics::IsSmoothing() const
{
    return m_state.smoothing == SmoothingMode::AntiAlias ||
           m_state.smoothing == SmoothingMode::AntiAlias8x8 ||
           m_state.smoothing == SmoothingMode::HighQuality;
}

float Graphics::PixelOffset() const
{
    const bool edges = m_state.pixelOffset == PixelOffsetMode::Half ||
                       m_state.pixelOffset == PixelOffsetMode::HighQuality;
    // Cairo puts whole coordinates on pixel edges. The half-pixel shift puts them on pixel
    // centres, so a one-pixel line at y = 3 covers 3 to 4 and not 2.5 to 3.5.
    return edges ? 0.0f : 0.5f;
}

GraphicsState Graphics::Save()
{
    // The number grows with each call, so a handle names one saved state. The entry is a full copy
    // of transform, clip and modes.
    const GraphicsState state = m_nextState++;
    m_saved.emplace_back(state, m_state);
    return state;
}

Status Graphics::Restore(GraphicsState state)
{
    // Counts down from the newest entry; testing before the decrement keeps the unsigned index
    // from wrapping below zero.
    for (size_t i = m_saved.size(); i-- > 0;)
        if (m_saved[i].first == state)
        {
            m_state = m_saved[i].second;
            // Drops the restored state and those saved after it: after saving a, b and c,
            // restoring b leaves only a.
            m_saved.resize(i);
            return Ok;
        }
    return Ok; // an unknown or already restored state changes nothing
}

// Clipping ---------------------------------------------------------------------------------------

Status Graphics::CombineClip(const Region& deviceRegion, CombineMode mode)
{
    // Combining on a copy keeps the current clip when the operation fails. The region passed in
    // must already be in device coordinates.
    Region clip = m_state.clip;
    if (clip.Combine(&deviceRegion, mode) != Ok)
        return SetStatus(InvalidParameter);
    m_state.clip = clip;
    return Ok;
}

Status Graphics::SetClip(const RectF& rect, CombineMode mode)
{
    if (!detail::FiniteValues({rect.X, rect.Y, rect.Width, rect.Height}))
        return SetStatus(InvalidParameter);
    GraphicsPath path;
    // The rectangle becomes a path because a rotating transform can turn it into another shape.
    path.AddRectangle(rect);
    return SetClip(&path, mode);
}

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode)
{
    if (path == nullptr)
        return SetStatus(InvalidParameter);
    GraphicsPath device = *path;
    // The transform is applied now, so later transform changes do not move the clip on the target.
    device.Transform(&m_state.transform);
    if (!InRange(device))
        return SetStatus(ValueOverflow);
    const Region region(&device);
    if (region.GetLastStatus() != Ok)
        return SetStatus(InvalidParameter);
    return CombineClip(region, mode);
}

Status Graphics::SetClip(const Region* region, CombineMode mode)
{
    if (region == nullptr)
        return SetStatus(InvalidParameter);
    // The caller's region stays in world coordinates; only the copy is carried to the device.
    Region device = *region;
    if (device.Transform(&m_state.transform) != Ok)
        return SetStatus(ValueOverflow);
    return CombineClip(device, mode);
}

Status Graphics::SetClip(const Graphics* graphics, CombineMode mode)
{
    if (graphics == nullptr)
        return SetStatus(InvalidParameter);
    // The other graphics' clip is already in device coordinates, so this one's transform is not
    // applied.
    return CombineClip(graphics->m_state.clip, mode);
}

Status Graphics::IntersectClip(const RectF& rect)
{
    return SetClip(rect, CombineMode::Intersect);
}

Status Graphics::IntersectClip(const Region* region)
{
    return SetClip(region, CombineMode::Intersect);
}

Status Graphics::ExcludeClip(const RectF& rect)
{
    return SetClip(rect, CombineMode::Exclude);
}

Status Graphics::ExcludeClip(const Region* region)
{
    return SetClip(region, CombineMode::Exclude);
}

Status Graphics::ResetClip()
{
    // An infinite clip makes Prepare skip clipping altogether.
    m_state.clip.MakeInfinite();
    return Ok;
}

Status Graphics::TranslateClip(float dx, float dy)
{
    // The shift is a vector, so the transform's scale and rotation apply but not its translation:
    // under a scale of 2, a dx of 5 moves the clip by 10 pixels.
    PointF shift{dx, dy};
    m_state.transform.TransformVectors(&shift);
    if (m_state.clip.Translate(shift.X, shift.Y) != Ok)
        return SetStatus(InvalidParameter);
    return Ok;
}

Status Graphics::GetClip(Region* region) const
{
    if (region == nullptr)
        return SetStatus(InvalidParameter);
    Region world = m_state.clip;
    // The clip is carried back to world coordinates with the inverse transform. The caller's
    // region is written only after both steps succeed.
    Matrix inverse = m_state.transform;
    if (inverse.Invert() != Ok || world.Transform(&inverse) != Ok)
        return SetStatus(ValueOverflow);
    *region = world;
    return Ok;
}

Status Graphics::GetClipBounds(RectF* rect) const
{
    if (rect == nullptr)
        return SetStatus(InvalidParameter);
    Region world;
    // GetClip has already recorded the failure in the status, so it is only returned here.
    if (GetClip(&world) != Ok)
        return ValueOverflow;
    return world.GetBounds(rect);
}

bool Graphics::IsVisible(const PointF& point) const
{
    // The point comes in world coordinates and is tested against the clip alone, not against the
    // target's size.
    return m_state.clip.IsVisible(m_state.transform.Transform(point));
}

// Drawing ----------------------------------------------------------------------------------------

Status Graphics::FillShape(const Brush* brush, GraphicsPath& path)
{
    // The shape methods do not check the results of their Add calls; an error kept in the path's
    // status is picked up here.
    if (brush == nullptr || path.GetLastStatus() != Ok)
        return SetStatus(InvalidParameter);
    // Changes the path in place, so callers must pass a path of their own and not one that belongs
    // to the user.
    path.Transform(&m_state.transform);
    if (!InRange(path))
        return SetStatus(ValueOverflow);
    // Comes after the checks, so bad arguments are reported even when the clip hides everything.
    if (path.GetPointCount() == 0 || m_state.clip.IsEmpty())
        return Ok;
    return SetStatus(PaintFill(path, *brush));
}

Status Graphics::StrokeShape(const Pen* pen, GraphicsPath& path)
{
    if (pen == nullptr || path.GetLastStatus() != Ok)
        return SetStatus(InvalidParameter);
    // Only the range check uses device coordinates. The path is painted from its world form,
    // because the transform must also shape the pen's width.
    GraphicsPath device = path;
    device.Transform(&m_state.transform);
    // The reach of the pen is checked as well as the points, since a wide pen can leave the range
    // even when its path does not.
    if (!InRange(device) || !(DeviceWidth(*pen, m_state.transform) <= kMaxCoordinate))
        return SetStatus(ValueOverflow);
    if (path.GetPointCount() == 0 || m_state.clip.IsEmpty())
        return Ok;
    return SetStatus(PaintStroke(path, *pen));
}

Status Graphics::DrawLine(const Pen* pen, float x1, float y1, float x2, float y2)
{
    return DrawLine(pen, PointF{x1, y1}, PointF{x2, y2});
}

Status Graphics::DrawLine(const Pen* pen, const PointF& point1, const PointF& point2)
{
    GraphicsPath path;
    path.AddLine(point1, point2);
    return StrokeShape(pen, path);
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, int count)
{
    GraphicsPath path;
    path.AddLines(points, count);
    return StrokeShape(pen, path);
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& rect)
{
    // A single rectangle is passed on as an array of one.
    return DrawRectangles(pen, &rect, 1);
}

Status Graphics::DrawRectangle(const Pen* pen, float x, float y, float width, float height)
{
    return DrawRectangle(pen, RectF{x, y, width, height});
}

Status Graphics::DrawRectangles(const Pen* pen, const RectF* rects, int count)
{
    GraphicsPath path;
    path.AddRectangles(rects, count);
    return StrokeShape(pen, path);
}

Status Graphics::DrawEllipse(const Pen* pen, const RectF& rect)
{
    GraphicsPath path;
    path.AddEllipse(rect);
    return StrokeShape(pen, path);
}

Status Graphics::DrawEllipse(const Pen* pen, float x, float y, float width, float height)
{
    return DrawEllipse(pen, RectF{x, y, width, height});
}

Status Graphics::DrawArc(const Pen* pen, const RectF& rect, float startAngle, float sweepAngle)
{
    GraphicsPath path;
    path.AddArc(rect, startAngle, sweepAngle);
    return StrokeShape(pen, path);
}

Status Graphics::DrawPie(const Pen* pen, const RectF& rect, float startAngle, float sweepAngle)
{
    GraphicsPath path;
    path.AddPie(rect, startAngle, sweepAngle);
    return StrokeShape(pen, path);
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& point1, const PointF& point2,
                            const PointF& point3, const PointF& point4)
{
    GraphicsPath path;
    path.AddBezier(point1, point2, point3, point4);
    return StrokeShape(pen, path);
}

Status Graphics::DrawBeziers(const Pen* pen, const PointF* points, int count)
{
    GraphicsPath path;
    path.AddBeziers(points, count);
    return StrokeShape(pen, path);
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, int count)
{
    GraphicsPath path;
    path.AddPolygon(points, count);
    return StrokeShape(pen, path);
}

Status Graphics::DrawCurve(const Pen* pen, const PointF* points, int count, float tension)
{
    GraphicsPath path;
    path.AddCurve(points, count, tension);
    return StrokeShape(pen, path);
}

Status Graphics::DrawClosedCurve(const Pen* pen, const PointF* points, int count, float tension)
{
    GraphicsPath path;
    path.AddClosedCurve(points, count, tension);
    return StrokeShape(pen, path);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path)
{
    if (path == nullptr)
        return SetStatus(InvalidParameter);
    // StrokeShape takes a path it may change, so the caller's constant path is copied first.
    GraphicsPath copy = *path;
    return StrokeShape(pen, copy);
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& rect)
{
    return FillRectangles(brush, &rect, 1);
}

Status Graphics::FillRectangle(const Brush* brush, float x, float y, float width, float height)
{
    return FillRectangle(brush, RectF{x, y, width, height});
}

Status Graphics::FillRectangles(const Brush* brush, const RectF* rects, int count)
{
    // With the winding rule, rectangles that overlap are filled throughout; the even-odd rule
    // would leave a hole where two of them cross.
    GraphicsPath path(FillMode::Winding);
    path.AddRectangles(rects, count);
    return FillShape(brush, path);
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& rect)
{
    GraphicsPath path;
    path.AddEllipse(rect);
    return FillShape(brush, path);
}

Status Graphics::FillEllipse(const Brush* brush, float x, float y, float width, float height)
{
    return FillEllipse(brush, RectF{x, y, width, height});
}

Status Graphics::FillPie(const Brush* brush, const RectF& rect, float startAngle, float sweepAngle)
{
    GraphicsPath path;
    path.AddPie(rect, startAngle, sweepAngle);
    return FillShape(brush, path);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, int count, FillMode fillMode)
{
    // The fill mode decides whether the inner parts of a polygon that crosses itself are filled.
    GraphicsPath path(fillMode);
    path.AddPolygon(points, count);
    return FillShape(brush, path);
}

Status Graphics::FillClosedCurve(const Brush* brush, const PointF* points, int count,
                                 FillMode fillMode, float tension)
{
    GraphicsPath path(fillMode);
    path.AddClosedCurve(points, count, tension);
    return FillShape(brush, path);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path)
{
    if (path == nullptr)
        return SetStatus(InvalidParameter);
    // FillShape transforms its path in place, so the caller's path must be copied.
    GraphicsPath copy = *path;
    return FillShape(brush, copy);
}

Status Graphics::FillRegion(const Brush* brush, const Region* region)
{
    if (region == nullptr)
        return SetStatus(InvalidParameter);
    GraphicsPath path;
    // An infinite region has no outline to fetch, so a rectangle over the whole coordinate range
    // takes its place.
    if (region->IsInfinite())
        path.AddRectangle(
            {-kMaxCoordinate, -kMaxCoordinate, 2 * kMaxCoordinate, 2 * kMaxCoordinate});
    else
        region->GetPath(&path);
    // The region is in world coordinates, like every shape.
    return FillShape(brush, path);
}

Status Graphics::Clear(Color color)
{
    // Clearing respects the clip but needs no transform or path.
    if (m_state.clip.IsEmpty())
        return Ok;
    return SetStatus(PaintClear(color));
}

Status Graphics::DrawImage(const Bitmap* image, float x, float y)
{
    if (image == nullptr)
        return SetStatus(InvalidParameter);
    // The picture's pixel size is taken as world units, so the transform still scales the result.
    const RectF dest{x, y, float(image->GetWidth()), float(image->GetHeight())};
    return DrawImage(image, dest, 0, 0, dest.Width, dest.Height);
}

Status Graphics::DrawImage(const Bitmap* image, const RectF& dest)
{
    if (image == nullptr)
        return SetStatus(InvalidParameter);
    return DrawImage(image, dest, 0, 0, float(image->GetWidth()), float(image->GetHeight()));
}

Status Graphics::DrawImage(const Bitmap* image, const RectF& dest, float srcX, float srcY,
                           float srcWidth, float srcHeight, Unit srcUnit,
                           const ImageAttributes* attributes)
{
    // The source size must be positive, while a negative destination size is accepted and mirrors
    // the picture.
    if (image == nullptr || srcUnit != Unit::Pixel ||
        !detail::FiniteValues(
            {dest.X, dest.Y, dest.Width, dest.Height, srcX, srcY, srcWidth, srcHeight}) ||
        srcWidth <= 0 || srcHeight <= 0)
        return SetStatus(InvalidParameter);
    // The source is cut to the picture; the destination shrinks with it.
    const float left = std::max(srcX, 0.0f), top = std::max(srcY, 0.0f);
    const float right = std::min(srcX + srcWidth, float(image->GetWidth()));
    const float bottom = std::min(srcY + srcHeight, float(image->GetHeight()));
    // A source wholly outside the picture is not an error; there is just nothing to draw.
    if (right <= left || bottom <= top || dest.Width == 0 || dest.Height == 0 ||
        m_state.clip.IsEmpty())
        return Ok;
    // The scale comes from the source as requested, before cutting, so the visible part keeps its
    // place. A source from -10 with width 20 onto 0 to 40 has scale 2, and its visible half starts
    // at 20.
    const float scaleX = dest.Width / srcWidth, scaleY = dest.Height / srcHeight;
    const float x0 = dest.X + (left - srcX) * scaleX, y0 = dest.Y + (top - srcY) * scaleY;
    const float x1 = dest.X + (right - srcX) * scaleX, y1 = dest.Y + (bottom - srcY) * scaleY;
    // Top left, top right and bottom left are enough to describe the transformed parallelogram;
    // PaintImage derives the fourth corner.
    PointF corners[] = {{x0, y0}, {x1, y0}, {x0, y1}};
    m_state.transform.TransformPoints(corners, 3);
    // This path exists only to pass the corners to InRange.
    GraphicsPath device;
    device.AddLines(corners, 3);
    if (!InRange(device))
        return SetStatus(ValueOverflow);
    return SetStatus(
        PaintImage(*image, {left, top, right - left, bottom - top}, corners, attributes));
}

// Painting through Cairo -------------------------------------------------------------------------

Status Graphics::PaintFill(const GraphicsPath& devicePath, const Brush& brush)
{
    const Canvas canvas(*this);
    return canvas.Paint(
        [&](cairo_t* cairo)
        {
            // The brush has to be set while the matrix is the identity, as it is when the callback
            // starts.
            if (!canvas.SetSource(cairo, brush))
                return InvalidParameter;
            detail::AppendPath(cairo, devicePath, PixelOffset());
            cairo_set_fill_rule(cairo, devicePath.GetFillMode() == FillMode::Winding
                                           ? CAIRO_FILL_RULE_WINDING
                                           : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cairo);
            return Ok;
        });
}

Status Graphics::PaintStroke(const GraphicsPath& worldPath, const Pen& pen)
{
    Matrix toDevice = m_state.transform;
    // Appending applies the shift after the world transform, so it stays half a device pixel at
    // any scale.
    toDevice.Translate(PixelOffset(), PixelOffset(), MatrixOrder::Append);
    const Canvas canvas(*this);
    return canvas.Paint(
        [&](cairo_t* cairo)
        {
            // Must come before StrokeWithPen, which replaces the identity matrix that SetSource
            // needs.
            if (!canvas.SetSource(cairo, *pen.GetBrush()))
                return InvalidParameter;
            StrokeWithPen(cairo, worldPath, pen, toDevice);
            return Ok;
        });
}

Status Graphics::PaintImage(const Bitmap& image, const RectF& source, const PointF* corners,
                            const ImageAttributes* attributes)
{
    // The source is widened to whole pixels: from 1.5 with width 3, pixels 1 up to 5 are fetched.
    // The unrounded rectangle still decides where they land.
    const int left = int(std::floor(source.X)), top = int(std::floor(source.Y));
    const int right = int(std::ceil(source.X + source.Width));
    const int bottom = int(std::ceil(source.Y + source.Height));
    // Picture pixels to the destination parallelogram.
    Matrix toDevice(source, corners);
    // The surface made below starts at pixel (left, top) of the image, so its own origin is moved
    // there before mapping.
    toDevice.Translate(float(left), float(top));
    // Cairo's pattern matrix leads from the target back to the picture, hence the inverse. A
    // destination squashed to a line has none and is refused.
    if (toDevice.GetLastStatus() != Ok || toDevice.Invert() != Ok)
        return InvalidParameter;
    cairo_surface_t* picture =
        detail::CreateImageSurface(image, left, top, right, bottom, attributes);
    if (picture == nullptr)
        return OutOfMemory;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
    // The pattern keeps its own reference to the surface.
    cairo_surface_destroy(picture);
    const cairo_matrix_t matrix = detail::ToCairoMatrix(toDevice);
    cairo_pattern_set_matrix(pattern, &matrix);
    // Repeats the border pixels outwards, so smoothing at the picture's edge does not mix in
    // transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, detail::FilterFor(m_state.interpolation));
    // Opposite sides are equal, so corners (10, 0), (30, 0) and (10, 20) give (30, 20).
    const PointF fourth{corners[1].X + corners[2].X - corners[0].X,
                        corners[1].Y + corners[2].Y - corners[0].Y};
    // The pattern is built once outside the callback, so the measuring run and the drawing run
    // share it.
    const Status status = Canvas(*this).Paint(
        [&](cairo_t* cairo)
        {
            cairo_set_source(cairo, pattern);
            cairo_move_to(cairo, corners[0].X, corners[0].Y);
            // The corners are visited round the outline, with the fourth before the third; in
            // array order the sides would cross.
            cairo_line_to(cairo, corners[1].X, corners[1].Y);
            cairo_line_to(cairo, fourth.X, fourth.Y);
            cairo_line_to(cairo, corners[2].X, corners[2].Y);
            cairo_close_path(cairo);
            cairo_fill(cairo);
            return Ok;
        });
    // Released on success and failure alike, once all runs of the callback are over.
    cairo_pattern_destroy(pattern);
    return status;
}

Status Graphics::PaintClear(Color color)
{
    return Canvas(*this).Paint(
        [&](cairo_t* cairo)
        {
            // Overrides the operator chosen in Prepare, so even a transparent colour replaces the
            // old pixels instead of being blended over them.
            cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
            detail::SetSourceColor(cairo, color);
            cairo_paint(cairo);
            return Ok;
        });
}

Status Graphics::PaintText(const detail::TextLayout& layout, const Brush& brush)
{
    const Canvas canvas(*this);
    return canvas.Paint(
        [&](cairo_t* cairo)
        {
            if (!canvas.SetSource(cairo, brush))
                return InvalidParameter;
            const cairo_matrix_t toDevice = detail::ToCairoMatrix(m_state.transform);
            // The layout is shown in world coordinates under this matrix, set only after the
            // brush, which needs the identity. No pixel offset is added here, unlike for fills and
            // strokes.
            cairo_set_matrix(cairo, &toDevice);
            layout.Show(cairo);
            return Ok;
        });
}

RectF IntersectRects(const RectF& a, const RectF& b)
{
    // The overlap runs from the larger of the near edges to the smaller of the far ones: two 10 by
    // 10 squares at (0, 0) and (5, 5) share 5 by 5 at (5, 5).
    float left = std::max(a.X, b.X);
    float top = std::max(a.Y, b.Y);
    float right = std::min(a.X + a.Width, b.X + b.Width);
    float bottom = std::min(a.Y + a.Height, b.Y + b.Height);
    // Rectangles that do not meet give a width or height of 0 and not a negative size.
    return {left, top, std::max(right - left, 0.0f), std::max(bottom - top, 0.0f)};
}

} // namespace platform
