// The script classes GraphicsPath (figures in a view's grid units) and CustomLineCap (a pen end
// of a path's shape).

#include "engine/Helpers.h"
#include "platform/draw/CustomLineCap.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Matrix.h"
#include "primitives/gui/draw/PaintTool.h"
#include "script/RubyInternal.h"
#include "script/ScriptClasses.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptDrawing.h"

#include <vector>

namespace
{

// Ties the native path's lifetime to the script object: the delete function given here frees it
// when the object is collected.
const rb_data_type_t kPathType =
    MakeScriptDataType("GraphicsPath", DeleteScriptData<platform::GraphicsPath>);
const rb_data_type_t kLineCapType =
    MakeScriptDataType("CustomLineCap", DeleteScriptData<platform::CustomLineCap>);

// Stands in for the view's zoom when widen, isVisible or isOutlineVisible is called without a view
// argument.
constexpr float kPathDefaultZoom = 8.0f;
// Applies to the path after it has been scaled up, so at zoom 8 a tolerance of 0.25 is 1/32 of a
// grid unit.
constexpr float kWidenFlatness = 0.25f;

// Raises a TypeError for an object of another type. Subclass instances pass here, although
// GetScriptPath refuses them as arguments.
platform::GraphicsPath& PathOf(VALUE self)
{
    return *static_cast<platform::GraphicsPath*>(rb_check_typeddata(self, &kPathType));
}

// Takes the place of the usual new, which would allocate and then call initialize; an initialize
// written in a subclass is therefore not run.
VALUE PathNew(VALUE klass)
{
    return TypedData_Wrap_Struct(klass, &kPathType,
                                 new platform::GraphicsPath(platform::FillMode::Winding));
}

// The points of an Array of points; elements that are no point are left out.
std::vector<platform::PointF> PointList(VALUE list, float scale = 1.0f)
{
    std::vector<platform::PointF> points;
    // Anything but an Array gives an empty list. The length is read again on each round, so the
    // loop also ends properly if the Array shrinks while its elements are converted.
    if (RB_TYPE_P(list, T_ARRAY))
        for (long i = 0; i < RARRAY_LEN(list); ++i)
        {
            platform::PointF point;
            if (ScriptToPoint(FromValue(rb_ary_entry(list, i)), scale, point))
                points.push_back(point);
        }
    return points;
}

// Scale 1 keeps the coordinates in grid units; zoom is applied later, on copies, by the methods
// that need it. An area that can't be read adds nothing and raises no error here.
VALUE PathAddRectangle(VALUE self, VALUE area)
{
    platform::RectF rect;
    if (ScriptToArea(FromValue(area), 1.0f, rect))
        PathOf(self).AddRectangle(rect);
    return Qnil;
}

VALUE PathAddEllipse(VALUE self, VALUE area)
{
    platform::RectF rect;
    if (ScriptToArea(FromValue(area), 1.0f, rect))
        PathOf(self).AddEllipse(rect);
    return Qnil;
}

// The angles are converted once the area has been read, so a bad area skips them as well.
VALUE PathAddArc(VALUE self, VALUE area, VALUE start, VALUE sweep)
{
    platform::RectF rect;
    if (ScriptToArea(FromValue(area), 1.0f, rect))
        PathOf(self).AddArc(rect, ScriptToFloat(FromValue(start)), ScriptToFloat(FromValue(sweep)));
    return Qnil;
}

VALUE PathAddPie(VALUE self, VALUE area, VALUE start, VALUE sweep)
{
    platform::RectF rect;
    if (ScriptToArea(FromValue(area), 1.0f, rect))
        PathOf(self).AddPie(rect, ScriptToFloat(FromValue(start)), ScriptToFloat(FromValue(sweep)));
    return Qnil;
}

// Both ends must be points; if either is not, the path stays as it was.
VALUE PathAddLine(VALUE self, VALUE from, VALUE to)
{
    platform::PointF a, b;
    if (ScriptToPoint(FromValue(from), 1.0f, a) && ScriptToPoint(FromValue(to), 1.0f, b))
        PathOf(self).AddLine(a, b);
    return Qnil;
}

// The figure methods of any arguments: nothing without a first Array that holds a point.
enum class Figure
{
    Lines,
    Polygon,
    Beziers,
    Curve,
    ClosedCurve,
};

// One instance per figure kind gives Ruby a separate function pointer for each method while the
// argument handling is shared. The forms are (points), (points, tension) and, for a curve,
// (points, offset, segments, tension).
template <Figure kind> VALUE PathAddFigure(int argc, VALUE* argv, VALUE self)
{
    if (argc == 0)
        return Qnil;
    platform::GraphicsPath& path = PathOf(self);
    // With four arguments a curve has its tension last, after offset and segments; otherwise the
    // tension is the second argument. Without one it is 0.5.
    const int tensionIndex = kind == Figure::Curve && argc >= 4 ? 3 : 1;
    const float tension = argc >= 2 ? ScriptToFloat(FromValue(argv[tensionIndex])) : 0.5f;
    const int32_t offset = argc >= 4 ? ScriptToInt(FromValue(argv[1])) : 0;
    const int32_t segments = argc >= 4 ? ScriptToInt(FromValue(argv[2])) : 0;
    // Built after the numbers are converted: a Ruby exception jumps over C++ destructors, so one
    // raised by those conversions would leak the vector's memory.
    const std::vector<platform::PointF> points = PointList(argv[0]);
    if (points.empty())
        return Qnil;
    const int count = int(points.size());
    switch (kind)
    {
    case Figure::Lines:
        path.AddLines(points.data(), count);
        break;
    case Figure::Polygon:
        path.AddPolygon(points.data(), count);
        break;
    case Figure::Beziers:
        path.AddBeziers(points.data(), count);
        break;
    case Figure::Curve:
        // Offset and segments count only when the tension follows them. A curve called with
        // exactly three arguments adds nothing.
        if (argc >= 4)
            path.AddCurve(points.data(), count, offset, segments, tension);
        else if (argc != 3)
            path.AddCurve(points.data(), count, tension);
        break;
    case Figure::ClosedCurve:
        path.AddClosedCurve(points.data(), count, tension);
        break;
    }
    return Qnil;
}

// Connects the figures only for a literal true; other values that Ruby counts as true, such as 1,
// don't connect. An argument that is not a GraphicsPath is ignored.
VALUE PathAddPath(VALUE self, VALUE other, VALUE connect)
{
    if (const platform::GraphicsPath* added = GetScriptPath(FromValue(other)))
    {
        // A path appended to itself appends the figures it had.
        const platform::GraphicsPath copy(*added);
        PathOf(self).AddPath(&copy, connect == Qtrue);
    }
    return Qnil;
}

VALUE PathCloseFigure(VALUE self)
{
    PathOf(self).CloseFigure();
    return Qnil;
}

// Replaces the curves of this path by line segments for good, so a later getPathData returns the
// flattened points.
VALUE PathFlatten(VALUE self, VALUE flatness)
{
    PathOf(self).Flatten(nullptr, ScriptToFloat(FromValue(flatness)));
    return Qnil;
}

// Scales about the origin with no offset: at 8 the point (2, 3) goes to (16, 24).
platform::Matrix ZoomMatrix(float scale)
{
    return platform::Matrix(scale, 0, 0, scale, 0, 0);
}

// Turns the path into the outline its stroke would cover. The work is done at the view's zoom,
// with a pen scaled to match, and the result is scaled back to grid units.
VALUE PathWiden(int argc, VALUE* argv, VALUE self)
{
    if (argc == 0)
        return Qnil;
    const float zoom = argc >= 2 ? GetScriptViewZoom(FromValue(argv[1])) : kPathDefaultZoom;
    // Written as a negation so that NaN is refused along with zero and negative zooms; the way
    // back divides by this value.
    if (!(zoom > 0))
        return Qnil;
    platform::GraphicsPath& path = PathOf(self);
    CPaintTool tool;
    tool.FromScriptObject(FromValue(argv[0]));
    const std::unique_ptr<platform::Pen> pen = tool.MakeScaledPen({0, 0}, zoom);
    if (pen == nullptr)
        return Qnil;
    const platform::Matrix up = ZoomMatrix(zoom), down = ZoomMatrix(1 / zoom);
    // All steps work on a copy, which replaces the path only after both the widening and the
    // scaling back succeed. A failure leaves the script's path as it was.
    platform::GraphicsPath widened(path);
    widened.Transform(&up);
    if (widened.Widen(pen.get(), nullptr, kWidenFlatness) == platform::Ok &&
        widened.Transform(&down) == platform::Ok)
        path = widened;
    return Qnil;
}

// A copy of the path at the zoom of the view argument (8 without one).
platform::GraphicsPath ZoomedCopy(VALUE self, int argc, VALUE* argv, int viewIndex, float& zoom)
{
    // The zoom is handed back because the caller must scale its point, and its pen if it has one,
    // by the same factor as the copy.
    zoom = argc > viewIndex ? GetScriptViewZoom(FromValue(argv[viewIndex])) : kPathDefaultZoom;
    platform::GraphicsPath copy(PathOf(self));
    const platform::Matrix scale = ZoomMatrix(zoom);
    copy.Transform(&scale);
    return copy;
}

VALUE PathIsVisible(int argc, VALUE* argv, VALUE self)
{
    if (argc == 0)
        return Qfalse;
    float zoom = kPathDefaultZoom;
    platform::PointF point;
    // Must come before the point is read, since this call sets the zoom that scales it. Without a
    // view, the point (2, 3) is tested at (16, 24) against the path enlarged eight times.
    const platform::GraphicsPath copy = ZoomedCopy(self, argc, argv, 1, zoom);
    if (!ScriptToPoint(FromValue(argv[0]), zoom, point))
        return Qfalse;
    return copy.IsVisible(point) ? Qtrue : Qfalse;
}

// Takes point, paint and an optional view. Fewer than two arguments, an unreadable point or a
// paint that yields no pen all give false.
VALUE PathIsOutlineVisible(int argc, VALUE* argv, VALUE self)
{
    if (argc < 2)
        return Qfalse;
    float zoom = kPathDefaultZoom;
    platform::PointF point;
    // The copy is held while the paint is read: a paint that raises does so first.
    CheckScriptPaint(FromValue(argv[1]));
    const platform::GraphicsPath copy = ZoomedCopy(self, argc, argv, 2, zoom);
    if (!ScriptToPoint(FromValue(argv[0]), zoom, point))
        return Qfalse;
    CPaintTool tool;
    tool.FromScriptObject(FromValue(argv[1]));
    const std::unique_ptr<platform::Pen> pen = tool.MakeScaledPen({0, 0}, zoom);
    return pen != nullptr && copy.IsOutlineVisible(point, pen.get()) ? Qtrue : Qfalse;
}

// Returns [x, y] pairs in grid units. Figure starts and curve types are not included, so several
// figures come out as one run of points.
VALUE PathGetPathData(VALUE self)
{
    const std::vector<platform::PointF>& points = PathOf(self).GetPoints();
    VALUE list = rb_ary_new_capa(long(points.size()));
    for (const platform::PointF& point : points)
        rb_ary_push(list, rb_ary_new_from_args(2, DBL2NUM(point.X), DBL2NUM(point.Y)));
    return list;
}

// The last two numbers are width and height, not the right and bottom edges.
VALUE PathGetBounds(VALUE self)
{
    platform::RectF bounds;
    PathOf(self).GetBounds(&bounds);
    return rb_ary_new_from_args(4, DBL2NUM(bounds.X), DBL2NUM(bounds.Y), DBL2NUM(bounds.Width),
                                DBL2NUM(bounds.Height));
}

// CustomLineCap ------------------------------------------------------------------------------

platform::CustomLineCap& LineCapOf(VALUE self)
{
    return *static_cast<platform::CustomLineCap*>(rb_check_typeddata(self, &kLineCapType));
}

// The fill path wins: the stroke path is looked up only when the first argument is no
// GraphicsPath, so at most one of the two reaches the native cap. The inset is converted before
// anything is allocated.
VALUE LineCapNew(VALUE klass, VALUE fill, VALUE stroke, VALUE inset)
{
    const float baseInset = ScriptToFloat(FromValue(inset));
    const platform::GraphicsPath* fillPath = GetScriptPath(FromValue(fill));
    const platform::GraphicsPath* strokePath =
        fillPath == nullptr ? GetScriptPath(FromValue(stroke)) : nullptr;
    return TypedData_Wrap_Struct(
        klass, &kLineCapType,
        new platform::CustomLineCap(fillPath, strokePath, platform::LineCap::Flat, baseInset));
}

// Accepts the word in any letter case or its digit; anything else gives Flat.
platform::LineCap StrokeCapOfText(VALUE text)
{
    const std::string upper = UpperAscii(ScriptToString(FromValue(text)));
    if (upper == "SQUARE" || upper == "1")
        return platform::LineCap::Square;
    if (upper == "ROUND" || upper == "2")
        return platform::LineCap::Round;
    if (upper == "TRIANGLE" || upper == "3")
        return platform::LineCap::Triangle;
    return platform::LineCap::Flat;
}

VALUE LineCapSetStrokeCaps(VALUE self, VALUE start, VALUE end)
{
    LineCapOf(self).SetStrokeCaps(StrokeCapOfText(start), StrokeCapOfText(end));
    return Qnil;
}

// An unknown word sets Miter; it does not keep the join set earlier.
VALUE LineCapSetStrokeJoin(VALUE self, VALUE join)
{
    const std::string upper = UpperAscii(ScriptToString(FromValue(join)));
    platform::LineJoin value = platform::LineJoin::Miter;
    if (upper == "BEVEL" || upper == "1")
        value = platform::LineJoin::Bevel;
    else if (upper == "ROUND" || upper == "2")
        value = platform::LineJoin::Round;
    else if (upper == "MITERCLIPPED" || upper == "3")
        value = platform::LineJoin::MiterClipped;
    LineCapOf(self).SetStrokeJoin(value);
    return Qnil;
}

VALUE LineCapSetWidthScale(VALUE self, VALUE scale)
{
    LineCapOf(self).SetWidthScale(ScriptToFloat(FromValue(scale)));
    return Qnil;
}

} // namespace

// The pointer belongs to the script object and must not be deleted or used after that object is
// collected. Null means the value is not accepted as a path.
platform::GraphicsPath* GetScriptPath(ScriptValue value)
{
    // A path argument is an object of the class itself; a script's subclass of it is not one.
    platform::GraphicsPath* path =
        ScriptDataOfType<platform::GraphicsPath>(ToValue(value), kPathType);
    return path != nullptr && ScriptHasClassName(value, "GraphicsPath") ? path : nullptr;
}

// Unlike GetScriptPath this makes no class name check, so an instance of a CustomLineCap subclass
// is accepted.
platform::CustomLineCap* GetScriptLineCap(ScriptValue value)
{
    return ScriptDataOfType<platform::CustomLineCap>(ToValue(value), kLineCapType);
}

void DefineScriptCustomLineCapClass()
{
    VALUE klass = rb_define_class("CustomLineCap", rb_cObject);
    // Without an allocator, allocate and dup raise, so scripts can't get an object that lacks its
    // native cap; new is the way in.
    rb_undef_alloc_func(klass);
    rb_define_singleton_method(klass, "new", LineCapNew, 3);
    rb_define_method(klass, "setStrokeCaps", LineCapSetStrokeCaps, 2);
    rb_define_method(klass, "setStrokeJoin", LineCapSetStrokeJoin, 1);
    rb_define_method(klass, "setWidthScale", LineCapSetWidthScale, 1);
}

void DefineScriptGraphicsPathClass()
{
    VALUE klass = rb_define_class("GraphicsPath", rb_cObject);
    rb_undef_alloc_func(klass);
    rb_define_singleton_method(klass, "new", PathNew, 0);
    rb_define_method(klass, "addRectangle", PathAddRectangle, 1);
    rb_define_method(klass, "addEllipse", PathAddEllipse, 1);
    rb_define_method(klass, "addArc", PathAddArc, 3);
    rb_define_method(klass, "addPie", PathAddPie, 3);
    rb_define_method(klass, "addLine", PathAddLine, 2);
    // An arity of -1 passes any number of arguments, so these functions check argc themselves
    // where Ruby would otherwise raise an ArgumentError.
    rb_define_method(klass, "addLines", PathAddFigure<Figure::Lines>, -1);
    rb_define_method(klass, "addPolygon", PathAddFigure<Figure::Polygon>, -1);
    rb_define_method(klass, "addBeziers", PathAddFigure<Figure::Beziers>, -1);
    rb_define_method(klass, "addCurve", PathAddFigure<Figure::Curve>, -1);
    rb_define_method(klass, "addClosedCurve", PathAddFigure<Figure::ClosedCurve>, -1);
    rb_define_method(klass, "addPath", PathAddPath, 2);
    rb_define_method(klass, "closeFigure", PathCloseFigure, 0);
    rb_define_method(klass, "flatten", PathFlatten, 1);
    rb_define_method(klass, "widen", PathWiden, -1);
    rb_define_method(klass, "isVisible", PathIsVisible, -1);
    rb_define_method(klass, "isOutlineVisible", PathIsOutlineVisible, -1);
    rb_define_method(klass, "getPathData", PathGetPathData, 0);
    rb_define_method(klass, "getBounds", PathGetBounds, 0);
}
