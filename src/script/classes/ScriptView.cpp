// The script class View: shapes, curves, paths, clips and render modes. Every length is in grid
// units and multiplied by the zoom before it reaches the surface.

#include "script/classes/ScriptView.h"

#include "engine/Helpers.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/PaintTool.h"
#include "script/RubyInternal.h"
#include "script/ScriptClasses.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptDrawing.h"

#include <string_view>
#include <vector>

namespace
{

// The View object owns its record, which therefore outlives the draw call for as long as a script
// holds the View.
const rb_data_type_t kViewType = MakeScriptDataType("View", DeleteScriptData<CScriptViewData>);

// Reported by defaultGridStep, and used by GetScriptViewZoom for a value that carries no view
// record.
constexpr float kViewDefaultZoom = 8.0f;
// A line drawn with a brush is this many grid units wide.
constexpr float kBrushLineWidth = 0.2f;

// A View made with new has no record: its methods raise the type error.
CScriptViewData& ViewRecordOf(VALUE self)
{
    // Ruby raises here by itself for an object of another type, so null can only mean a View whose
    // record was never set.
    auto* record = static_cast<CScriptViewData*>(rb_check_typeddata(self, &kViewType));
    if (record == nullptr)
        rb_raise(rb_eTypeError, "View without a drawing state: Views come from draw");
    return *record;
}

VALUE ViewAllocate(VALUE klass)
{
    return TypedData_Wrap_Struct(klass, &kViewType, nullptr);
}

// The paint of a drawing call: a pen prepared for the zoom, or else a prepared brush.
struct ViewPaint
{
    // These two own the tools; the raw pointers below only refer to them and must not outlive this
    // struct.
    std::unique_ptr<platform::Pen> scaledPen;
    std::unique_ptr<platform::Brush> scaledBrush;
    const platform::Pen* pen = nullptr;
    const platform::Brush* brush = nullptr;

    // A pen wins: the brush is made only when the paint yields no pen, so at most one of the two
    // is set. When neither can be made, IsEmpty is true and the drawing methods draw nothing.
    ViewPaint(VALUE paint, float zoom)
    {
        CPaintTool tool;
        tool.FromScriptObject(FromValue(paint));
        scaledPen = tool.MakeScaledPen({0, 0}, zoom);
        if (scaledPen == nullptr)
            scaledBrush = tool.MakeScaledBrush({0, 0}, zoom);
        pen = scaledPen.get();
        brush = scaledBrush.get();
    }
    bool IsEmpty() const { return pen == nullptr && brush == nullptr; }
};

// The methods' arguments after the checks of their forms. Conversions (which may raise) come
// before the paint is made.
bool ToArea(const CScriptViewData& view, VALUE value, platform::RectF& area)
{
    // The result is already multiplied by the zoom, so callers must not scale it again.
    return ScriptToArea(FromValue(value), view.zoom, area);
}

bool ToPoint(const CScriptViewData& view, VALUE value, platform::PointF& point)
{
    return ScriptToPoint(FromValue(value), view.zoom, point);
}

VALUE ViewGridStep(VALUE self)
{
    // One grid unit measures as many surface units as the zoom says. This and the sizes below read
    // the record directly, so they still answer after the draw call has ended.
    return DBL2NUM(ViewRecordOf(self).zoom);
}

VALUE ViewDefaultGridStep(VALUE self)
{
    // Called only for its check, so that a View made with new raises here as it does in the other
    // methods.
    ViewRecordOf(self);
    return DBL2NUM(kViewDefaultZoom);
}

VALUE ViewWidth(VALUE self)
{
    return DBL2NUM(ViewRecordOf(self).width);
}

VALUE ViewHeight(VALUE self)
{
    return DBL2NUM(ViewRecordOf(self).height);
}

// Outlines with a pen or fills with a brush.
template <
    platform::Status (platform::Graphics::*Draw)(const platform::Pen*, const platform::RectF&),
    platform::Status (platform::Graphics::*Fill)(const platform::Brush*, const platform::RectF&)>
VALUE ViewDrawBox(VALUE self, VALUE paint, VALUE area)
{
    // Null once the draw call has ended: a View that a script kept then draws nothing and returns
    // nil, without an error.
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    platform::RectF rect;
    if (view == nullptr || !ToArea(*view, area, rect))
        return Qnil;
    ViewPaint tool(paint, view->zoom);
    DrawOnView(*view,
               [&](platform::Graphics& graphics)
               {
                   if (tool.pen != nullptr)
                       (graphics.*Draw)(tool.pen, rect);
                   else if (tool.brush != nullptr)
                       (graphics.*Fill)(tool.brush, rect);
               });
    return Qnil;
}

VALUE ViewDrawRoundRect(VALUE self, VALUE paint, VALUE area, VALUE corner)
{
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    platform::RectF rect;
    if (view == nullptr || !ToArea(*view, area, rect))
        return Qnil;
    // The corner is a length and is scaled too: 0.5 at zoom 8 gives 4. It is read before the paint
    // exists because a Ruby exception leaves by a long jump, which would skip the destructors of
    // the pen or brush.
    const float diameter = ScriptToFloat(FromValue(corner)) * view->zoom;
    ViewPaint tool(paint, view->zoom);
    DrawOnView(*view,
               [&](platform::Graphics& graphics)
               {
                   if (tool.pen != nullptr)
                       DrawRoundRect(graphics, tool.pen, rect, diameter, -1, -1, -1);
                   else if (tool.brush != nullptr)
                       FillRoundRect(graphics, tool.brush, rect, diameter, -1, -1, -1);
               });
    return Qnil;
}

VALUE ViewDrawLine(VALUE self, VALUE paint, VALUE from, VALUE to)
{
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    platform::PointF a, b;
    if (view == nullptr || !ToPoint(*view, from, a) || !ToPoint(*view, to, b))
        return Qnil;
    ViewPaint tool(paint, view->zoom);
    const float zoom = view->zoom;
    DrawOnView(*view,
               [&](platform::Graphics& graphics)
               {
                   if (tool.pen != nullptr)
                       graphics.DrawLine(tool.pen, a, b);
                   else if (tool.brush != nullptr)
                   {
                       // A line has no inside to fill, so the brush is wrapped in a pen of its
                       // own: at zoom 8 it is 1.6 surface units wide.
                       const platform::Pen brushPen(tool.brush, zoom * kBrushLineWidth);
                       graphics.DrawLine(&brushPen, a, b);
                   }
               });
    return Qnil;
}

// Arcs and pies: the ellipse inside the area from the start angle over the sweep.
using ArcDraw = void (*)(platform::Graphics&, const ViewPaint&, const platform::RectF&, float,
                         float);

// The shape is a template argument, so each one becomes a separate function with the plain
// signature that Ruby needs for a method of four arguments.
template <ArcDraw draw>
VALUE ViewDrawArcShape(VALUE self, VALUE paint, VALUE area, VALUE start, VALUE sweep)
{
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    platform::RectF rect;
    if (view == nullptr || !ToArea(*view, area, rect))
        return Qnil;
    // Angles are not lengths and stay as given; only the area carries the zoom.
    const float startAngle = ScriptToFloat(FromValue(start));
    const float sweepAngle = ScriptToFloat(FromValue(sweep));
    const ViewPaint tool(paint, view->zoom);
    DrawOnView(*view, [&](platform::Graphics& graphics)
               { draw(graphics, tool, rect, startAngle, sweepAngle); });
    return Qnil;
}

void DrawArc(platform::Graphics& graphics, const ViewPaint& tool, const platform::RectF& rect,
             float startAngle, float sweepAngle)
{
    if (tool.pen != nullptr)
        graphics.DrawArc(tool.pen, rect, startAngle, sweepAngle);
    else if (tool.brush != nullptr)
    {
        // The arc closed by its chord.
        platform::GraphicsPath path;
        path.AddArc(rect, startAngle, sweepAngle);
        path.CloseFigure();
        graphics.FillPath(tool.brush, &path);
    }
}

void DrawPie(platform::Graphics& graphics, const ViewPaint& tool, const platform::RectF& rect,
             float startAngle, float sweepAngle)
{
    // Unlike an arc, a pie is closed by its two radii, so the brush can fill it directly without a
    // helper path.
    if (tool.pen != nullptr)
        graphics.DrawPie(tool.pen, rect, startAngle, sweepAngle);
    else if (tool.brush != nullptr)
        graphics.FillPie(tool.brush, rect, startAngle, sweepAngle);
}

// The curve family: paint, point list and, for some kinds, more numbers.
enum class CurveKind
{
    Curve,
    ClosedCurve,
    Beziers,
    Polygon,
    Lines,
};

platform::FillMode FillModeOf(VALUE value)
{
    // Case does not matter: "winding" and "WINDING" both select Winding, as "1" does. Any other
    // text gives Alternate.
    const std::string word = UpperAscii(ScriptToString(FromValue(value)));
    return word == "1" || word == "WINDING" ? platform::FillMode::Winding
                                            : platform::FillMode::Alternate;
}

// Declared ahead because ViewDrawCurves below calls it.
template <CurveKind kind>
void DrawCurves(platform::Graphics& graphics, const ViewPaint& tool,
                const std::vector<platform::PointF>& points, int argc, float third,
                int32_t segments, float fifth, platform::FillMode fillMode);

template <CurveKind kind> VALUE ViewDrawCurves(int argc, VALUE* argv, VALUE self)
{
    // Ruby does not check the argument count for these methods. Too few arguments, a second one
    // that is no array, or an empty list give nil rather than an error.
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    if (view == nullptr || argc < 2 || !RB_TYPE_P(argv[1], T_ARRAY) || RARRAY_LEN(argv[1]) == 0)
        return Qnil;
    // The point list is held while the paint is read: a paint that raises does so first.
    CheckScriptPaint(FromValue(argv[0]));
    // The extra arguments are read before it is known what they mean; DrawCurves picks by kind,
    // paint and count. The fourth is read twice, as a number of segments for a pen and as a fill
    // mode for a brush.
    const float third = argc >= 3 ? ScriptToFloat(FromValue(argv[2])) : 0.0f;
    const int32_t segments = argc >= 4 ? ScriptToInt(FromValue(argv[3])) : 0;
    const float fifth = argc >= 5 ? ScriptToFloat(FromValue(argv[4])) : 0.0f;
    const platform::FillMode fillMode =
        argc >= 4 ? FillModeOf(argv[3]) : platform::FillMode::Alternate;
    std::vector<platform::PointF> points;
    // The length is asked for on every pass, so a list that became shorter meanwhile is not read
    // past its end. Entries that are not points are left out, so the curve may have fewer points
    // than the list has entries.
    for (long i = 0; i < RARRAY_LEN(argv[1]); ++i)
    {
        platform::PointF point;
        if (ToPoint(*view, rb_ary_entry(argv[1], i), point))
            points.push_back(point);
    }
    ViewPaint tool(argv[0], view->zoom);
    // Without this test an unusable paint would reach the brush branch of DrawCurves with a null
    // brush.
    if (tool.IsEmpty() || points.empty())
        return Qnil;
    DrawOnView(*view,
               [&](platform::Graphics& graphics) {
                   DrawCurves<kind>(graphics, tool, points, argc, third, segments, fifth, fillMode);
               });
    return Qnil;
}

template <CurveKind kind>
void DrawCurves(platform::Graphics& graphics, const ViewPaint& tool,
                const std::vector<platform::PointF>& points, int argc, float third,
                int32_t segments, float fifth, platform::FillMode fillMode)
{
    // The count passed on is that of the converted points, while argc still counts the paint and
    // the list: an argc of 2 means that no extra numbers were given.
    const int count = int(points.size());
    if (tool.pen != nullptr)
        switch (kind)
        {
        case CurveKind::Curve:
            // Two arguments leave the tension to the surface and three give it. With five or more,
            // the third and fourth choose a part of the curve and the fifth is the tension: 1, 2,
            // 0.5 reach AddCurve as offset 1, 2 segments and tension 0.5.
            if (argc == 2)
                graphics.DrawCurve(tool.pen, points.data(), count);
            else if (argc == 3)
                graphics.DrawCurve(tool.pen, points.data(), count, third);
            else if (argc >= 5)
            {
                platform::GraphicsPath path;
                path.AddCurve(points.data(), count, int(third), segments, fifth);
                graphics.DrawPath(tool.pen, &path);
            }
            break;
        case CurveKind::ClosedCurve:
            // A tension of 0.5 stands in when the script gives none.
            graphics.DrawClosedCurve(tool.pen, points.data(), count, argc >= 3 ? third : 0.5f);
            break;
        case CurveKind::Beziers:
            graphics.DrawBeziers(tool.pen, points.data(), count);
            break;
        case CurveKind::Polygon:
            graphics.DrawPolygon(tool.pen, points.data(), count);
            break;
        case CurveKind::Lines:
            graphics.DrawLines(tool.pen, points.data(), count);
            break;
        }
    else
        switch (kind)
        {
        case CurveKind::Curve:
        case CurveKind::ClosedCurve:
            // A brush needs an enclosed shape, so an open curve is filled as if it were closed.
            // The third argument is the tension here, and the fill mode stays Alternate unless a
            // fourth is given.
            if (argc == 2)
                graphics.FillClosedCurve(tool.brush, points.data(), count);
            else
                graphics.FillClosedCurve(tool.brush, points.data(), count, fillMode, third);
            break;
        case CurveKind::Polygon:
            graphics.FillPolygon(tool.brush, points.data(), count);
            break;
        case CurveKind::Beziers:
        // These kinds have no filled form: with a brush they draw nothing.
        case CurveKind::Lines:
            break;
        }
}

platform::Matrix ViewZoomMatrix(float zoom)
{
    // Scales both axes alike and moves nothing: at zoom 8 the point (2, 3) becomes (16, 24).
    return platform::Matrix(zoom, 0, 0, zoom, 0, 0);
}

VALUE ViewDrawPath(VALUE self, VALUE first, VALUE second)
{
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    if (view == nullptr)
        return Qnil;
    // Script code may pass the path and the paint in either order; whichever argument is a path
    // decides, and the other is taken as the paint.
    const bool pathFirst = GetScriptPath(FromValue(first)) != nullptr;
    const platform::GraphicsPath* path = GetScriptPath(FromValue(pathFirst ? first : second));
    if (path == nullptr)
        return Qnil;
    ViewPaint tool(pathFirst ? second : first, view->zoom);
    // The zoom is applied to a copy, so the script's path stays in grid units and can be drawn
    // again at another zoom. Scaling the path rather than the surface also keeps the pen, already
    // prepared for the zoom, from being widened twice.
    platform::GraphicsPath copy(*path);
    const platform::Matrix zoom = ViewZoomMatrix(view->zoom);
    copy.Transform(&zoom);
    DrawOnView(*view,
               [&](platform::Graphics& graphics)
               {
                   if (tool.pen != nullptr)
                       graphics.DrawPath(tool.pen, &copy);
                   else if (tool.brush != nullptr)
                       graphics.FillPath(tool.brush, &copy);
               });
    return Qnil;
}

// Clips --------------------------------------------------------------------------------------

struct ModeWord
{
    std::string_view word;
    int32_t value;
};

// The numbers are cast to platform::CombineMode, so they must match its values. The words are in
// capitals because the lookup text is put in capitals first.
constexpr ModeWord kCombineWords[] = {
    {"1", 1},   {"INTERSECT", 1}, {"2", 2},       {"UNION", 2}, {"3", 3},
    {"XOR", 3}, {"4", 4},         {"EXCLUDE", 4}, {"5", 5},     {"COMPLEMENT", 5},
};

// The digits are listed too, so the number that setTextRenderingHint returns can be passed back to
// it.
constexpr ModeWord kTextHintWords[] = {
    {"0", 0},           {"NONE", 0}, {"OFF", 0},
    {"DEFAULT", 0},     {"1", 1},    {"SINGLEBITPERPIXELGRIDFIT", 1},
    {"SBPPGRIDFIT", 1}, {"2", 2},    {"SINGLEBITPERPIXEL", 2},
    {"SBPP", 2},        {"3", 3},    {"ANTIALIASGRIDFIT", 3},
    {"AAGRIDFIT", 3},   {"4", 4},    {"ANTIALIAS", 4},
    {"AA", 4},          {"5", 5},    {"CLEARTYPEGRIDFIT", 5},
    {"CLEARTYPE", 5},
};

// In small letters, unlike the tables above, because setInterpolationMode lowers its text before
// the lookup.
constexpr ModeWord kInterpolationWords[] = {
    {"low", 1},        {"1", 1},       {"high", 2},      {"2", 2},       {"bilinear", 3},
    {"3", 3},          {"bicubic", 4}, {"4", 4},         {"nearest", 5}, {"5", 5},
    {"hqbilinear", 6}, {"6", 6},       {"hqbicubic", 7}, {"7", 7},
};

// Indexed by the mode's number, so the order must agree with the table above: "bicubic" is 4 in
// both. The word "default" is not in that table, yet it sets mode 0 through the fallback.
constexpr const char* kInterpolationNames[] = {"default", "low",     "high",       "bilinear",
                                               "bicubic", "nearest", "hqbilinear", "hqbicubic"};

template <size_t Count>
int32_t ModeOfWord(const std::string& word, const ModeWord (&words)[Count], int32_t fallback)
{
    // The comparison is exact, so callers must bring the text to the table's case first: "xor"
    // finds 3 only after it has become "XOR".
    for (const ModeWord& entry : words)
        if (word == entry.word)
            return entry.value;
    return fallback;
}

std::string UpperText(VALUE value)
{
    return UpperAscii(ScriptToString(FromValue(value)));
}

VALUE ViewCombineClip(VALUE self, VALUE shape, VALUE mode)
{
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    if (view == nullptr)
        return Qnil;
    const platform::Region* savedClip = view->savedClip;
    // A mode that matches no word counts as 0, which is Replace; setClip relies on this when it
    // passes nil.
    const auto combine = platform::CombineMode(ModeOfWord(UpperText(mode), kCombineWords, 0));
    if (combine == platform::CombineMode::Replace && NIL_P(shape))
    {
        // Replacing the clip with nil goes back to the one the draw call began with, just as
        // resetClip does.
        DrawOnView(*view, [&](platform::Graphics& graphics) { graphics.SetClip(savedClip); });
        return Qnil;
    }
    // The shape as a path, or else an area; converted before the surface is used.
    platform::RectF area;
    platform::GraphicsPath clip;
    bool isPath = true;
    if (const platform::GraphicsPath* path = GetScriptPath(FromValue(shape)))
    {
        // The figures are added to a local path, so the zoom below does not change the script's
        // own object.
        clip.AddPath(path, false);
        const platform::Matrix zoom = ViewZoomMatrix(view->zoom);
        clip.Transform(&zoom);
    }
    else if (RB_TYPE_P(shape, T_ARRAY) && RARRAY_LEN(shape) > 0 &&
             RB_TYPE_P(rb_ary_entry(shape, 0), T_ARRAY) && RARRAY_LEN(rb_ary_entry(shape, 0)) >= 2)
    {
        // An array whose first entry is itself an array of two or more is a polygon. Its points
        // are scaled while they are read, so no transform follows: (4, 0) at zoom 8 becomes (32,
        // 0).
        std::vector<platform::PointF> points;
        ScriptToPointArray(FromValue(shape), view->zoom, points);
        clip.AddPolygon(points.data(), int(points.size()));
    }
    else if (ToArea(*view, shape, area))
        isPath = false;
    else
        return Qnil;
    // Both clip changes happen within one use of the surface. The second matters most for modes
    // such as union and complement, whose result can reach beyond the clip the view was given.
    DrawOnView(*view,
               [&](platform::Graphics& graphics)
               {
                   if (isPath)
                       graphics.SetClip(&clip, combine);
                   else
                       graphics.SetClip(area, combine);
                   // A script never draws outside the part of the surface it was given.
                   graphics.SetClip(savedClip, platform::CombineMode::Intersect);
               });
    return Qnil;
}

VALUE ViewSetClip(VALUE self, VALUE shape)
{
    return ViewCombineClip(self, shape, Qnil);
}

VALUE ViewResetClip(VALUE self)
{
    if (CScriptViewData* view = GetActiveScriptView(FromValue(self)))
        DrawOnView(*view,
                   [view](platform::Graphics& graphics) { graphics.SetClip(view->savedClip); });
    return Qnil;
}

VALUE ViewGetClip(VALUE self)
{
    const CScriptViewData& record = ViewRecordOf(self);
    // The answer when the clip is empty, its bounds cannot be read or the zoom is 0: the values of
    // the placement, not divided by the zoom.
    float parts[4] = {record.offsetX, record.offsetY, record.width, record.height};
    platform::RectF bounds;
    bool bounded = false;
    if (!DrawOnView(record,
                    [&](platform::Graphics& graphics) {
                        bounded = !graphics.IsClipEmpty() &&
                                  graphics.GetClipBounds(&bounds) == platform::Ok;
                    }))
        return Qnil;
    // Bounds come in surface units and go back in grid units: at zoom 8 an X of 16 and a width of
    // 80 become 2 and 10. The test for 0 guards the divisions.
    if (bounded && record.zoom != 0)
    {
        parts[0] = bounds.X / record.zoom;
        parts[1] = bounds.Y / record.zoom;
        parts[2] = bounds.Width / record.zoom;
        parts[3] = bounds.Height / record.zoom;
    }
    return rb_ary_new_from_args(4, DBL2NUM(parts[0]), DBL2NUM(parts[1]), DBL2NUM(parts[2]),
                                DBL2NUM(parts[3]));
}

// Render modes -------------------------------------------------------------------------------

VALUE ViewSetSmoothingMode(VALUE self, VALUE mode)
{
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    if (view == nullptr)
        return Qnil;
    const std::string word = UpperText(mode);
    // Only these three words switch smoothing off; any other text, even an unknown one, switches
    // it on.
    const bool smooth = !(word == "0" || word == "NONE" || word == "OFF");
    bool wasSmooth = false;
    DrawOnView(*view,
               [&](platform::Graphics& graphics)
               {
                   wasSmooth = graphics.GetSmoothingMode() == platform::SmoothingMode::AntiAlias;
                   graphics.SetSmoothingMode(smooth ? platform::SmoothingMode::AntiAlias
                                                    : platform::SmoothingMode::None);
                   // The text hint follows the smoothing, so a script that wants a different hint
                   // must call setTextRenderingHint after this method, not before.
                   graphics.SetTextRenderingHint(smooth
                                                     ? platform::TextRenderingHint::AntiAlias
                                                     : platform::TextRenderingHint::SystemDefault);
               });
    // The earlier state as 1 or 0, which a script can pass back to this method later; any mode
    // other than AntiAlias counts as 0.
    return INT2FIX(wasSmooth ? 1 : 0);
}

VALUE ViewSetTextRenderingHint(VALUE self, VALUE hint)
{
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    if (view == nullptr)
        return Qnil;
    // An unknown word selects 4, the same number as "ANTIALIAS".
    const auto next = platform::TextRenderingHint(ModeOfWord(UpperText(hint), kTextHintWords, 4));
    int32_t previous = 0;
    DrawOnView(*view,
               [&](platform::Graphics& graphics)
               {
                   previous = int32_t(graphics.GetTextRenderingHint());
                   graphics.SetTextRenderingHint(next);
               });
    return INT2FIX(previous);
}

VALUE ViewSetInterpolationMode(VALUE self, VALUE mode)
{
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    if (view == nullptr)
        return Qnil;
    const std::string word = LowerAscii(ScriptToString(FromValue(mode)));
    const auto next = platform::InterpolationMode(ModeOfWord(word, kInterpolationWords, 0));
    DrawOnView(*view,
               [next](platform::Graphics& graphics) { graphics.SetInterpolationMode(next); });
    return Qnil;
}

VALUE ViewGetInterpolationMode(VALUE self)
{
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    if (view == nullptr)
        return Qnil;
    // Starts just past the last name, so that nil is returned when the surface could not be asked.
    // A negative mode turns into a huge size_t and fails the same range test.
    size_t mode = std::size(kInterpolationNames);
    DrawOnView(*view, [&mode](platform::Graphics& graphics)
               { mode = size_t(graphics.GetInterpolationMode()); });
    return mode < std::size(kInterpolationNames) ? rb_str_new_cstr(kInterpolationNames[mode])
                                                 : Qnil;
}

// The draw call --------------------------------------------------------------------------------

struct DrawCall
{
    // A pointer is enough, because RunScriptViewDraw waits for the call and its draw function
    // outlives it.
    const std::function<void(ScriptValue)>* draw;
    VALUE view;
};

VALUE RunDrawBody(VALUE argument)
{
    // The protected call hands over a single VALUE, so the address of the DrawCall travels in it
    // and is turned back here.
    auto* call = reinterpret_cast<DrawCall*>(argument);
    (*call->draw)(FromValue(call->view));
    return Qnil;
}

} // namespace

CScriptViewData* GetActiveScriptView(ScriptValue view)
{
    // Two cases differ here: a View made with new raises, while one whose draw call is over gives
    // null, since its surface has been released.
    CScriptViewData& record = ViewRecordOf(ToValue(view));
    return record.surface != nullptr ? &record : nullptr;
}

float GetScriptViewZoom(ScriptValue value)
{
    // Unlike ViewRecordOf this does not raise, so it can be asked about any script value.
    const auto* record = ScriptDataOfType<CScriptViewData>(ToValue(value), kViewType);
    return record != nullptr ? record->zoom : kViewDefaultZoom;
}

int RunScriptViewDraw(const std::shared_ptr<CScriptDrawSurface>& surface,
                      const CScriptViewPlacement& placement,
                      const std::function<void(ScriptValue view)>& draw)
{
    // Returns 0 both when the body ran without an error and when it could not run, because the
    // class is undefined or the surface is unusable; otherwise the state that ProtectScript
    // reported.
    VALUE klass = ScriptClassHandle(ScriptClass::View);
    if (NIL_P(klass))
        return 0;
    platform::Matrix transform;
    platform::SmoothingMode smoothing = platform::SmoothingMode::Default;
    platform::TextRenderingHint textHint = platform::TextRenderingHint::SystemDefault;
    platform::Region savedClip;
    bool began = surface->Use(
        [&](platform::Graphics& graphics)
        {
            // The state is read before the translation below, so that the caller's own transform
            // is what gets restored at the end.
            graphics.GetTransform(&transform);
            smoothing = graphics.GetSmoothingMode();
            textHint = graphics.GetTextRenderingHint();
            // The move comes before the clip is read, so the saved region is in the view's shifted
            // coordinates, the same ones in which the script methods apply it later.
            graphics.TranslateTransform(-placement.offsetX, -placement.offsetY);
            graphics.GetClip(&savedClip);
        });
    if (!began)
        return 0;

    // The record points to the region on this function's stack, so that pointer must be cleared
    // before the function returns.
    auto* record =
        new CScriptViewData{surface,         placement.zoom,   placement.offsetX, placement.offsetY,
                            placement.width, placement.height, &savedClip};
    VALUE view = TypedData_Wrap_Struct(klass, &kViewType, record);
    DrawCall call{&draw, view};
    int state = 0;
    // A script error stops here instead of jumping out of this function, so the clean-up and the
    // restoring below run in either case.
    ProtectScript(RunDrawBody, reinterpret_cast<VALUE>(&call), &state);
    // The view keeps its sizes; its drawing state ends with the call.
    record->surface.reset();
    // A script may have kept the View; without this it would hold a pointer to a region that no
    // longer exists.
    record->savedClip = nullptr;
    // Keeps the View visible to the collector up to this point. Otherwise it could be collected
    // after its last use, and its record freed while the lines above still write to it.
    RB_GC_GUARD(view);

    surface->Use(
        [&](platform::Graphics& graphics)
        {
            // The clip goes back before the transform: it was read under the shifted transform,
            // and setting it under the caller's would put it in the wrong place.
            graphics.SetClip(&savedClip);
            graphics.SetTransform(&transform);
            graphics.SetSmoothingMode(smoothing);
            graphics.SetTextRenderingHint(textHint);
        });
    return state;
}

int RunScriptViewDraw(platform::Graphics& graphics, const CScriptViewPlacement& placement,
                      const std::function<void(ScriptValue view)>& draw)
{
    // The surface made here serves this one call; the other overload drops the View's share of it
    // when the script is done.
    auto surface = std::make_shared<CScriptDrawSurface>(&graphics);
    return RunScriptViewDraw(surface, placement, draw);
}

void DefineScriptViewClass()
{
    using platform::Graphics;
    VALUE klass = rb_define_class("View", rb_cObject);
    // With this allocator View.new gives an object without a record, which ViewRecordOf recognises
    // and answers with a type error.
    rb_define_alloc_func(klass, ViewAllocate);
    rb_define_method(klass, "gridStep", ViewGridStep, 0);
    rb_define_method(klass, "defaultGridStep", ViewDefaultGridStep, 0);
    rb_define_method(klass, "width", ViewWidth, 0);
    rb_define_method(klass, "height", ViewHeight, 0);
    // The number after each function is its argument count without self; Ruby checks it before the
    // call.
    rb_define_method(klass, "drawRectangle",
                     (ViewDrawBox<&Graphics::DrawRectangle, &Graphics::FillRectangle>), 2);
    rb_define_method(klass, "drawEllipse",
                     (ViewDrawBox<&Graphics::DrawEllipse, &Graphics::FillEllipse>), 2);
    rb_define_method(klass, "drawRoundRect", ViewDrawRoundRect, 3);
    rb_define_method(klass, "drawLine", ViewDrawLine, 3);
    rb_define_method(klass, "drawArc", ViewDrawArcShape<DrawArc>, 4);
    rb_define_method(klass, "drawPie", ViewDrawArcShape<DrawPie>, 4);
    // With -1 Ruby passes the arguments as a count and an array, which lets the curve methods take
    // optional numbers.
    rb_define_method(klass, "drawCurve", (ViewDrawCurves<CurveKind::Curve>), -1);
    rb_define_method(klass, "drawClosedCurve", (ViewDrawCurves<CurveKind::ClosedCurve>), -1);
    rb_define_method(klass, "drawBeziers", (ViewDrawCurves<CurveKind::Beziers>), -1);
    rb_define_method(klass, "drawPolygon", (ViewDrawCurves<CurveKind::Polygon>), -1);
    rb_define_method(klass, "drawLines", (ViewDrawCurves<CurveKind::Lines>), -1);
    rb_define_method(klass, "drawPath", ViewDrawPath, 2);
    rb_define_method(klass, "setClip", ViewSetClip, 1);
    rb_define_method(klass, "combineClip", ViewCombineClip, 2);
    rb_define_method(klass, "resetClip", ViewResetClip, 0);
    rb_define_method(klass, "getClip", ViewGetClip, 0);
    rb_define_method(klass, "setSmoothingMode", ViewSetSmoothingMode, 1);
    rb_define_method(klass, "setTextRenderingHint", ViewSetTextRenderingHint, 1);
    rb_define_method(klass, "setInterpolationMode", ViewSetInterpolationMode, 1);
    rb_define_method(klass, "getInterpolationMode", ViewGetInterpolationMode, 0);
    // The text methods are added to the same class, so scripts see a single View.
    DefineScriptViewTextMethods(FromValue(klass));
}
