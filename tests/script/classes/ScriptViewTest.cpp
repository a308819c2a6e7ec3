/*
 * Checks the script class View by drawing twice: a snippet runs inside a View placed on a bitmap,
 * native calls make the same picture on a second bitmap, and the pixels are compared. Script
 * coordinates are grid units and native ones pixels, so at zoom 8 the rectangle [1, 1, 3, 2] is
 * (8, 8, 24, 16). DrawWithScript also returns the snippet's result as text, which serves the
 * checks of clips, settings and text measures. A View draws only during its draw call, and the
 * surface must have its former state afterwards.
 */
#include "script/classes/ScriptView.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Font.h"
#include "platform/draw/GradientBrush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/ImageAttributes.h"
#include "platform/draw/ImageCodec.h"
#include "platform/draw/Pen.h"
#include "platform/draw/StringFormat.h"
#include "platform/draw/TextureBrush.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{

using platform::Bitmap;
using platform::Color;
using platform::Graphics;
using platform::PointF;
using platform::RectF;

// At zoom 8, 64 pixels are 8 grid units, so a view of the default size covers the surface exactly.
constexpr int32_t kSize = 64;

Bitmap Surface(int32_t width = kSize, int32_t height = kSize)
{
    return Bitmap(width, height, platform::kPixelFormat32bppPArgb);
}

// Runs the code inside the View object of a draw call on the graphics; answers its result's
// text, or "raised".
std::string DrawWithScript(Graphics& graphics, const std::string& code, float zoom = 8,
                           float width = 8, float height = 8, PointF offset = {0, 0})
{
    // Stays in place if the callback does not run, so that case cannot pass for an empty result.
    std::string result = "not run";
    RunOnInterpreter(
        [&]
        {
            // Filled by position, so the order must stay zoom, the two offsets, width, height.
            const CScriptViewPlacement placement{zoom, offset.X, offset.Y, width, height};
            RunScriptViewDraw(graphics, placement,
                              [&](ScriptValue view)
                              {
                                  int state = 0;
                                  // The View is self for the snippet, which is why the codes call
                                  // drawLine or getClip without a receiver and can pass self on to
                                  // path methods. nil turns into empty text, the expected answer
                                  // of a drawing call.
                                  ScriptValue value = InstanceEvalScriptText(view, code, &state);
                                  result = state != 0 ? "raised" : ScriptToString(value);
                              });
        });
    return result;
}

// The number of pixels whose channels differ by more than the tolerance.
int DifferentPixels(const Bitmap& a, const Bitmap& b, int tolerance = 8)
{
    // Each pixel's four channels are shifted down to a byte in turn. The loops run over the size
    // of a, so b must be at least as large.
    int count = 0;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((a.GetPixel(x, y) >> shift) & 0xFF) -
                             int((b.GetPixel(x, y) >> shift) & 0xFF)) > tolerance)
                {
                    // Leaves the channel loop only, so a pixel counts once even if several of its
                    // channels differ.
                    ++count;
                    break;
                }
    return count;
}

int PaintedPixels(const Bitmap& picture)
{
    int count = 0;
    // Looks at alpha alone, so black paint counts as painted and an untouched transparent pixel
    // does not.
    for (uint32_t pixel : picture.GetPixels())
        count += (pixel >> 24) != 0;
    return count;
}

// A texture of four coloured quarters, 8 x 8 pixels.
Bitmap Quarters()
{
    Bitmap picture(8, 8);
    // Red over green on the left and blue over yellow on the right: four different colours, so a
    // flip along either axis changes the picture.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            picture.SetPixel(x, y,
                             x < 4 ? (y < 4 ? 0xFFFF0000u : 0xFF00FF00u)
                                   : (y < 4 ? 0xFF0000FFu : 0xFFFFFF00u));
    return picture;
}

std::string HexPng(const Bitmap& picture)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : platform::EncodePng(picture))
    {
        // The high half of the byte comes first, so 0x0F gives "0f". Bitmap._load takes a picture
        // in this form, which lets it be written into the script text.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// A row of the drawing table: script code and the native calls that must give the same pixels. An
// empty reference function means that the code must draw nothing.
struct PictureCase
{
    std::string name;
    std::string code; // at zoom 8
    std::function<void(Graphics&)> reference;
};

platform::Pen RedPen(float width)
{
    return platform::Pen(Color(0xFFFF0000u), width);
}

// Brushes made in grid units, placed for zoom 8 as the view does.
template <typename T> T Zoomed(T brush, float zoom = 8)
{
    // Append applies the zoom after the brush's own transform, so a gradient over [1, 1, 6, 6] is
    // laid out in grid units first and then covers pixels 8 to 56. The brush comes by value, and
    // the caller's own stays unscaled.
    brush.ScaleTransform(zoom, zoom, platform::MatrixOrder::Append);
    return brush;
}

TEST(ScriptView, ShapesAndCurvesMatchTheirReferences)
{
    // The points of the script text below times 8, so [3, 5] is (24, 40). The two lists must be
    // changed together.
    const PointF curve[] = {{8, 8}, {24, 40}, {40, 16}, {56, 48}};
    const std::string points = "[[1, 1], [3, 5], [5, 2], [7, 6]]";
    const std::vector<PictureCase> cases = {
        {"pen rectangle", "drawRectangle(Pen.new(:red, 0.25), [1, 1, 3, 2])",
         [](Graphics& g)
         {
             // Pen widths are grid units as well: 0.25 * 8 = 2 pixels.
             auto pen = RedPen(2);
             g.DrawRectangle(&pen, RectF(8, 8, 24, 16));
         }},
        {"colour rectangle", "drawRectangle(:blue, [1, 1, 3, 2])",
         [](Graphics& g)
         {
             // A colour in the pen's place fills the shape instead of outlining it.
             platform::SolidBrush brush(Color(0xFF0000FFu));
             g.FillRectangle(&brush, RectF(8, 8, 24, 16));
         }},
        {"brush ellipse", "drawEllipse(Brush.new([128, 0, 255, 0]), [1, 1, 6, 4])",
         [](Graphics& g)
         {
             platform::SolidBrush brush(Color(0x8000FF00u));
             g.FillEllipse(&brush, RectF(8, 8, 48, 32));
         }},
        {"pen ellipse", "drawEllipse(Pen.new(:red, 0.5), [1, 1, 6, 4])",
         [](Graphics& g)
         {
             auto pen = RedPen(4);
             g.DrawEllipse(&pen, RectF(8, 8, 48, 32));
         }},
        {"round rectangle", "drawRoundRect(Pen.new(:red, 0.25), [1, 1, 6, 5], 2)",
         [](Graphics& g)
         {
             auto pen = RedPen(2);
             // The corner size scales with the rest: 2 grid units are 16 pixels.
             DrawRoundRect(g, &pen, RectF(8, 8, 48, 40), 16, -1, -1, -1);
         }},
        {"filled round rectangle", "drawRoundRect(:red, [1, 1, 6, 5], 2)",
         [](Graphics& g)
         {
             platform::SolidBrush brush(Color(0xFFFF0000u));
             FillRoundRect(g, &brush, RectF(8, 8, 48, 40), 16, -1, -1, -1);
         }},
        {"colour line", "drawLine(:red, [0, 1], [8, 5])",
         [](Graphics& g)
         {
             platform::SolidBrush brush(Color(0xFFFF0000u));
             // A line has no inside to fill, so a colour draws it with a pen of 0.2 grid units,
             // 1.6 pixels at zoom 8.
             platform::Pen pen(&brush, 1.6f);
             g.DrawLine(&pen, PointF{0, 8}, PointF{64, 40});
         }},
        {"pen arc", "drawArc(Pen.new(:red, 0.25), [1, 1, 6, 6], 30, 200)",
         [](Graphics& g)
         {
             auto pen = RedPen(2);
             g.DrawArc(&pen, RectF(8, 8, 48, 48), 30, 200);
         }},
        {"chord", "drawArc(:red, [1, 1, 6, 6], 30, 200)",
         [](Graphics& g)
         {
             platform::SolidBrush brush(Color(0xFFFF0000u));
             platform::GraphicsPath path;
             path.AddArc(RectF(8, 8, 48, 48), 30, 200);
             // The figure is closed by a straight line between the arc's ends and not through the
             // centre, which sets the chord apart from the pie.
             path.CloseFigure();
             g.FillPath(&brush, &path);
         }},
        {"hatched pie", "drawPie(HatchBrush.new('cross', :red, :white), [1, 1, 6, 6], 0, 120)",
         [](Graphics& g)
         {
             platform::HatchBrush brush(platform::HatchStyle::Cross, Color(0xFFFF0000u),
                                        Color(0xFFFFFFFFu));
             // The hatch brush is not passed through Zoomed, since its pattern keeps its pixel
             // size at each zoom.
             g.FillPie(&brush, RectF(8, 8, 48, 48), 0, 120);
         }},
        {"pen pie", "drawPie(Pen.new(:red, 0.25), [1, 1, 6, 6], 0, 120)",
         [](Graphics& g)
         {
             auto pen = RedPen(2);
             g.DrawPie(&pen, RectF(8, 8, 48, 48), 0, 120);
         }},
        {"curve", "drawCurve(Pen.new(:red, 0.25), " + points + ")",
         [&](Graphics& g)
         {
             auto pen = RedPen(2);
             g.DrawCurve(&pen, curve, 4);
         }},
        {"curve with tension", "drawCurve(Pen.new(:red, 0.25), " + points + ", 1.5)",
         [&](Graphics& g)
         {
             auto pen = RedPen(2);
             g.DrawCurve(&pen, curve, 4, 1.5f);
         }},
        {"curve part", "drawCurve(Pen.new(:red, 0.25), " + points + ", 1, 1, 0.5)",
         [&](Graphics& g)
         {
             auto pen = RedPen(2);
             platform::GraphicsPath path;
             // Starts at point 1 and takes one piece, so only the stretch from (24, 40) to (40,
             // 16) is drawn. The next row leaves out the tension; that argument count matches no
             // form of the call and draws nothing.
             path.AddCurve(curve, 4, 1, 1, 0.5f);
             g.DrawPath(&pen, &path);
         }},
        {"four arguments", "drawCurve(Pen.new(:red, 0.25), " + points + ", 1, 1)",
         [](Graphics&) {}},
        {"filled curve", "drawCurve(:red, " + points + ", 0.8, 'Winding')",
         [&](Graphics& g)
         {
             platform::SolidBrush brush(Color(0xFFFF0000u));
             // With a colour, drawCurve closes the curve and fills it. The script gives the
             // tension before the fill mode, the native call the other way round.
             g.FillClosedCurve(&brush, curve, 4, platform::FillMode::Winding, 0.8f);
         }},
        {"closed curve", "drawClosedCurve(Pen.new(:red, 0.25), " + points + ")",
         [&](Graphics& g)
         {
             auto pen = RedPen(2);
             g.DrawClosedCurve(&pen, curve, 4);
         }},
        {"filled closed curve", "drawClosedCurve(:red, " + points + ")",
         [&](Graphics& g)
         {
             platform::SolidBrush brush(Color(0xFFFF0000u));
             g.FillClosedCurve(&brush, curve, 4);
         }},
        {"beziers", "drawBeziers(Pen.new(:red, 0.25), " + points + ")",
         [&](Graphics& g)
         {
             auto pen = RedPen(2);
             g.DrawBeziers(&pen, curve, 4);
         }},
        {"filled beziers", "drawBeziers(:red, " + points + ")", [](Graphics&) {}},
        {"lines", "drawLines(Pen.new(:red, 0.25), " + points + ")",
         [&](Graphics& g)
         {
             auto pen = RedPen(2);
             g.DrawLines(&pen, curve, 4);
         }},
        {"filled lines", "drawLines(Brush.new, " + points + ")", [](Graphics&) {}},
        {"polygon", "drawPolygon(:red, " + points + ")",
         [&](Graphics& g)
         {
             platform::SolidBrush brush(Color(0xFFFF0000u));
             g.FillPolygon(&brush, curve, 4);
         }},
        {"path",
         "p = GraphicsPath.new; p.addEllipse([1, 1, 4, 6]); drawPath(p, Pen.new(:red, 0.25))",
         [](Graphics& g)
         {
             auto pen = RedPen(2);
             platform::GraphicsPath path;
             path.AddEllipse(RectF(8, 8, 32, 48));
             g.DrawPath(&pen, &path);
         }},
        {"linear gradient path",
         "p = GraphicsPath.new; p.addRectangle([1, 1, 6, 6]); "
         "drawPath(LinearGradientBrush.new([1, 1, 6, 6], :red, :blue, 45, false), p)",
         [](Graphics& g)
         {
             // This row gives the brush before the path, the row above gives the path before the
             // pen; drawPath takes both orders. The path is a plain rectangle, so filling that
             // rectangle serves as the reference.
             auto brush = Zoomed(platform::LinearGradientBrush(
                 RectF(1, 1, 6, 6), Color(0xFFFF0000u), Color(0xFF0000FFu), 45.0f, false));
             g.FillRectangle(&brush, RectF(8, 8, 48, 48));
         }},
        {"path gradient",
         "b = PathGradientBrush.new([[1, 1], [7, 1], [4, 7]]); b.setCenterColor(:white); "
         "b.setSurroundColors([:red, :lime, :blue]); drawRectangle(b, [0, 0, 8, 8])",
         [](Graphics& g)
         {
             const PointF triangle[] = {{1, 1}, {7, 1}, {4, 7}};
             platform::PathGradientBrush brush(triangle, 3);
             brush.SetCenterColor(Color(0xFFFFFFFFu));
             const Color surround[] = {Color(0xFFFF0000u), Color(0xFF00FF00u), Color(0xFF0000FFu)};
             int count = 3;
             brush.SetSurroundColors(surround, &count);
             // Built in grid units as in the script and only then enlarged. The filled rectangle
             // is the whole surface, so the area outside the triangle is compared too.
             auto zoomed = Zoomed(brush);
             g.FillRectangle(&zoomed, RectF(0, 0, 64, 64));
         }},
        {"pen of a brush",
         "p = Pen.new(:red, 0.5); p.setBrush(HatchBrush.new('forwarddiagonal', :blue)); "
         "drawLine(p, [0, 4], [8, 4])",
         [](Graphics& g)
         {
             platform::HatchBrush brush(platform::HatchStyle::ForwardDiagonal, Color(0xFF0000FFu),
                                        Color(0));
             // setBrush replaces the red but keeps the width, 0.5 * 8 = 4 pixels. A hatch brush
             // made with one colour has a transparent background.
             platform::Pen pen(&brush, 4);
             g.DrawLine(&pen, PointF{0, 32}, PointF{64, 32});
         }},
        {"dashed pen",
         "p = Pen.new(:red, 0.25); p.setDashStyle('dash'); drawLine(p, [0, 4], [8, 4])",
         [](Graphics& g)
         {
             auto pen = RedPen(2);
             pen.SetDashStyle(platform::DashStyle::Dash);
             g.DrawLine(&pen, PointF{0, 32}, PointF{64, 32});
         }},
    };
    for (const PictureCase& c : cases)
    {
        Bitmap drawn = Surface(), expected = Surface();
        Graphics graphics(&drawn), reference(&expected);
        // With smoothing on, edge pixels depend on fractions of a pixel, so small errors in
        // position or width show up as differences.
        graphics.SetSmoothingMode(platform::SmoothingMode::AntiAlias);
        reference.SetSmoothingMode(platform::SmoothingMode::AntiAlias);
        EXPECT_EQ(DrawWithScript(graphics, c.code), "") << c.name;
        c.reference(reference);
        EXPECT_EQ(DifferentPixels(drawn, expected), 0) << c.name;
        // The comparison lets each channel differ by 8, which could hide very faint paint. Both
        // pictures must therefore also agree on whether they were painted at all; for an empty
        // reference this demands an untouched surface.
        EXPECT_EQ(PaintedPixels(drawn) == 0, PaintedPixels(expected) == 0) << c.name;
    }
}

TEST(ScriptView, TexturesWrapAsTheirModesSayAtEveryZoom)
{
    const Bitmap quarters = Quarters();
    const std::string text = HexPng(quarters);
    const char* modes[] = {"tile", "flipx", "flipy", "flipxy", "clamp"};
    // Paired with modes by index, so both arrays must keep the same order.
    const platform::WrapMode wraps[] = {platform::WrapMode::Tile, platform::WrapMode::TileFlipX,
                                        platform::WrapMode::TileFlipY,
                                        platform::WrapMode::TileFlipXY, platform::WrapMode::Clamp};
    for (float zoom : {8.0f, 16.0f})
        for (size_t i = 0; i < std::size(modes); ++i)
        {
            Bitmap drawn = Surface(), expected = Surface();
            Graphics graphics(&drawn), reference(&expected);
            // The picture travels to the script as hexadecimal PNG text. The filled rectangle is 8
            // grid units wide while the texture is only 8 pixels, so at zoom 8 it has to repeat 8
            // times across, and the wrap mode decides how the repeats look.
            DrawWithScript(graphics,
                           "b = TextureBrush.new(Bitmap._load('" + text + "')); b.setWrapMode('" +
                               modes[i] + "'); drawRectangle(b, [0, 0, 8, 8])",
                           zoom);
            platform::TextureBrush brush(&quarters, wraps[i]);
            // A texture pixel is an eighth of a grid unit: the scale is 1 at zoom 8 and 2 at zoom
            // 16, where it covers 2 x 2 pixels.
            brush.ScaleTransform(zoom / 8, zoom / 8, platform::MatrixOrder::Append);
            reference.FillRectangle(&brush, RectF(0, 0, 8 * zoom, 8 * zoom));
            EXPECT_EQ(DifferentPixels(drawn, expected), 0) << modes[i] << " at " << zoom;
        }
}

TEST(ScriptView, ClipsCombineInEveryModeWithinTheViewsOwnClip)
{
    // The position in this list is the native CombineMode value, cast from the loop index below.
    // The spellings vary on purpose of the check: an empty text stands for mode 0, a digit for its
    // own number, and letter case does not matter.
    const char* modes[] = {"", "intersect", "UNION", "3", "Exclude", "COMPLEMENT"};
    for (int mode = 0; mode < 6; ++mode)
    {
        Bitmap drawn = Surface(), expected = Surface();
        Graphics graphics(&drawn), reference(&expected);
        graphics.SetClip(RectF(0, 0, 48, 48));
        reference.SetClip(RectF(0, 0, 48, 48));
        DrawWithScript(graphics, std::string("setClip([0, 0, 4, 4]); combineClip([2, 2, 4, 4], '") +
                                     modes[mode] + "'); drawRectangle(:red, [0, 0, 8, 8])");
        platform::Region region(RectF(0, 0, 32, 32));
        region.Combine(RectF(16, 16, 32, 32), platform::CombineMode(mode));
        // The clip that the surface had on entry is intersected last. Otherwise modes such as
        // union or complement would let the script paint beyond the 48 pixels it was given: the
        // second rectangle reaches as far as 48, and the filled one to 64.
        region.Intersect(RectF(0, 0, 48, 48));
        reference.SetClip(&region);
        platform::SolidBrush red(Color(0xFFFF0000u));
        reference.FillRectangle(&red, RectF(0, 0, 64, 64));
        // The edges lie on whole pixels, so no tolerance is needed.
        EXPECT_EQ(DifferentPixels(drawn, expected, 0), 0) << modes[mode];
    }

    Bitmap picture = Surface();
    Graphics graphics(&picture);
    // In grid units this is [1, 1, 2, 2], the clip that the rows start from.
    graphics.SetClip(RectF(8, 8, 16, 16));
    // The rows are separate draw calls on one graphics, so a clip left behind would spoil the next
    // row. setClip([2, 2, 4, 4]) meets the entry clip in [2, 2, 1, 1]; nil and resetClip return to
    // the entry clip, and 5 changes nothing. A clip that misses the entry clip altogether answers
    // the whole view, [0, 0, 8, 8], and not an empty box.
    const ScriptCase cases[] = {
        {"getClip", "[1.0, 1.0, 2.0, 2.0]"},
        {"combineClip(nil, 'INTERSECT'); getClip", "[1.0, 1.0, 2.0, 2.0]"},
        {"setClip([0, 0, 1000, 1000]); getClip", "[1.0, 1.0, 2.0, 2.0]"},
        {"setClip([2, 2, 4, 4]); setClip(nil); getClip", "[1.0, 1.0, 2.0, 2.0]"},
        {"setClip([2, 2, 4, 4]); a = getClip; resetClip; [a, getClip]",
         "[[2.0, 2.0, 1.0, 1.0], [1.0, 1.0, 2.0, 2.0]]"},
        {"setClip([[0, 0], [2, 0], [2, 2]]); getClip", "[1.0, 1.0, 1.0, 1.0]"},
        {"p = GraphicsPath.new; p.addRectangle([1.5, 1.5, 1, 1]); setClip(p); getClip",
         "[1.5, 1.5, 1.0, 1.0]"},
        {"setClip(5); getClip", "[1.0, 1.0, 2.0, 2.0]"},
        {"setClip([5, 5, 1, 1]); getClip", "[0.0, 0.0, 8.0, 8.0]"},
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(DrawWithScript(graphics, c.code), c.expected) << c.code;
    // Offsets move the view on the surface; the empty clip answers the view's place.
    EXPECT_EQ(DrawWithScript(graphics, "setClip([5, 5, 1, 1]); getClip", 8, 3, 2, {8, 4}),
              "[8.0, 4.0, 3.0, 2.0]");
}

TEST(ScriptView, TheSurfaceIsAsBeforeAfterEveryCall)
{
    Bitmap picture = Surface();
    Graphics graphics(&picture);
    // The clip, transform and modes are set away from their defaults, so a draw call that reset
    // them instead of restoring them would be noticed.
    graphics.SetClip(RectF(4, 4, 40, 40));
    graphics.TranslateTransform(2, 3);
    graphics.SetSmoothingMode(platform::SmoothingMode::AntiAlias);
    graphics.SetTextRenderingHint(platform::TextRenderingHint::AntiAliasGridFit);
    platform::Matrix transform;
    graphics.GetTransform(&transform);
    platform::Region clip;
    graphics.GetClip(&clip);

    // A setter answers the setting that was in force before it. The ClearType call gives 0, so the
    // view began with its own text hint and not the surface's; 'sbpp' then gives 5, the ClearType
    // value, and 'x' gives the 2 that 'sbpp' had set. The snippet also stores the View in $kept
    // for use after the call.
    EXPECT_EQ(DrawWithScript(graphics,
                             "$kept = self; [setSmoothingMode('off'), "
                             "setTextRenderingHint('ClearType'), "
                             "setTextRenderingHint('sbpp'), setTextRenderingHint('x'), "
                             "getInterpolationMode]",
                             8, 5, 6, {10, 10}),
              "[1, 0, 5, 2, \"bilinear\"]");
    EXPECT_EQ(DrawWithScript(graphics, "setClip([1, 1, 1, 1]); setSmoothingMode('on'); "
                                       "setInterpolationMode('HQBicubic'); getInterpolationMode"),
              "hqbicubic");
    // An unknown interpolation name selects "default". Smoothing is on when the view begins, so
    // 'NONE' answers 1, and the call after it answers 0.
    EXPECT_EQ(DrawWithScript(graphics, "setInterpolationMode('junk'); [getInterpolationMode, "
                                       "setSmoothingMode('NONE'), setSmoothingMode('')]"),
              "[\"default\", 1, 0]");
    platform::Matrix after;
    graphics.GetTransform(&after);
    platform::Region clipAfter;
    graphics.GetClip(&clipAfter);
    // Compared once after the three draw calls, which changed the clip, the smoothing and the text
    // hint in between.
    EXPECT_EQ(after, transform);
    EXPECT_TRUE(clipAfter.Equals(&clip));
    EXPECT_EQ(graphics.GetSmoothingMode(), platform::SmoothingMode::AntiAlias);
    EXPECT_EQ(graphics.GetTextRenderingHint(), platform::TextRenderingHint::AntiAliasGridFit);

    // A View kept after its call answers its sizes and nothing else, and draws nothing. A View
    // made with new has no drawing state at all: every method raises the type error.
    const ScriptCase kept[] = {
        {"$kept.drawRectangle(:red, [0, 0, 8, 8]).inspect", "nil"},
        {"[$kept.width, $kept.height, $kept.gridStep, $kept.defaultGridStep]",
         "[5.0, 6.0, 8.0, 8.0]"},
        {"[$kept.getClip, $kept.setClip([0, 0, 1, 1]), $kept.resetClip].inspect",
         "[nil, nil, nil]"},
        {"[$kept.setSmoothingMode('off'), $kept.getInterpolationMode].inspect", "[nil, nil]"},
        {"$made = View.new; $made.class", "View"},
        {"[[:gridStep], [:defaultGridStep], [:width], [:height], [:getClip], [:resetClip], "
         "[:getInterpolationMode], [:setSmoothingMode, 'off'], [:drawRectangle, :red, [0, 0, 1, "
         "1]], [:drawLines, :red, [[0, 0], [1, 1]]], [:drawBitmap, nil, [0, 0]]].map { |call| "
         "begin; $made.send(*call); call[0]; rescue TypeError; 'TypeError'; end }.uniq",
         "[\"TypeError\"]"},
    };
    // The sizes 5.0 and 6.0 are those of the call in which $kept was stored. In the last row a
    // method that did not raise would leave its own name in the list, so a single "TypeError"
    // after uniq means that each listed method raised.
    ExpectScriptResults(kept);
    // The snippets inside the draw calls only change settings; drawing is tried on the two Views
    // without a running call, so no pixel may be painted.
    EXPECT_EQ(PaintedPixels(picture), 0);
}

TEST(ScriptView, PathsAnswerHitTestsAndWidenAtTheViewsZoom)
{
    Bitmap picture = Surface();
    Graphics graphics(&picture);
    // The rectangle runs from x = 1 to 5. The point at 5.05 is outside by 0.2 pixels at zoom 4 and
    // 0.8 at zoom 16, so the answers must not depend on rounding to pixels. Passing self gives the
    // path methods the view's zoom, while the results stay in grid units.
    const std::string code =
        "p = GraphicsPath.new; p.addRectangle([1, 1, 4, 2]); "
        "hits = [p.isVisible([3, 2], self), p.isVisible([0.9, 2], self), "
        "p.isVisible([5.05, 2], self), p.isOutlineVisible([1.05, 2], Pen.new, self), "
        "p.isOutlineVisible([3, 2], Pen.new, self)]; "
        "p.widen(Pen.new(0, 1), self); hits + p.getBounds.map { |v| v.round(2) }";
    for (float zoom : {4.0f, 8.0f, 16.0f})
        EXPECT_EQ(DrawWithScript(graphics, code, zoom),
                  "[true, false, false, true, false, 0.5, 0.5, 5.0, 3.0]")
            << zoom;
}

TEST(ScriptView, BadCoordinatesSpoilOnlyTheirOwnCall)
{
    Bitmap picture = Surface();
    Graphics graphics(&picture);
    // One snippet holds the bad calls and a good one after them, so an exception or a broken state
    // would also spoil the last rectangle. The nil at the end makes the expected text empty.
    EXPECT_EQ(DrawWithScript(graphics, "drawLine(Pen.new, [0, 0], [Float::NAN, 1]); "
                                       "drawLine(Pen.new, [0, 0], [1e9, 0]); "
                                       "drawRectangle(:red, [0, 0, Float::INFINITY, 1]); "
                                       "b = LinearGradientBrush.new([0, 0, 8, 8], :red, :blue, 0, "
                                       "false); b.scaleTransform(0, 0); "
                                       "drawEllipse(Pen.new(:red, 1e30), [1, 1, 2, 2]); "
                                       "drawRectangle(b, [0, 0, 2, 2]); nil"),
              "");
    // A pen 1e30 wide would cover this pixel, so a blank one shows that the ellipse was left out.
    EXPECT_EQ(picture.GetPixel(40, 40) >> 24, 0u);
    EXPECT_EQ(picture.GetPixel(0, 0) >> 24, 255u);
    // The last rectangle is 2 units or 16 pixels wide: (15, 15) is its last pixel and (17, 17)
    // lies outside. It is painted although its brush was scaled by zero.
    EXPECT_EQ(picture.GetPixel(15, 15) >> 24, 255u);
    EXPECT_EQ(picture.GetPixel(17, 17) >> 24, 0u);
}

TEST(ScriptView, TextIsDrawnAndMeasuredWithFontsAndFormatsAtTheZoom)
{
    const std::string family = "DejaVu Sans";
    for (float zoom : {8.0f, 16.0f})
    {
        // Twice as wide as the usual surface, because the box of 8 x 4 units is 128 x 64 pixels at
        // zoom 16.
        Bitmap drawn = Surface(128, 64), expected = Surface(128, 64);
        Graphics graphics(&drawn), reference(&expected);
        DrawWithScript(graphics,
                       "f = StringFormat.new; f.setAlignment('center'); f.setTabStops([1]); "
                       "drawString(\"a\\tb\", Font.new('" +
                           family +
                           "', 1.5, 'bold'), f, "
                           "[0, 0, 8, 4], :blue)",
                       zoom);
        // Font sizes are grid units: 1.5 becomes 12 pixels at zoom 8 and 24 at zoom 16. For
        // drawing, the tab stop and the box are multiplied by the zoom in the same way.
        platform::Font font(family, 1.5f * zoom, platform::FontStyleBold);
        platform::StringFormat format;
        format.SetAlignment(platform::StringAlignment::Center);
        const float stop = zoom;
        format.SetTabStops(0, 1, &stop);
        platform::SolidBrush blue(Color(0xFF0000FFu));
        reference.DrawString("a\tb", &font, RectF(0, 0, 8 * zoom, 4 * zoom), &format, &blue);
        EXPECT_EQ(DifferentPixels(drawn, expected), 0) << zoom;
        // Two blank pictures would match as well, so some text must really be there.
        EXPECT_GT(PaintedPixels(drawn), 10) << zoom;
    }

    // Without a format: one tab stop four font sizes wide; a brush object paints unscaled.
    Bitmap drawn = Surface(128, 64), expected = Surface(128, 64);
    Graphics graphics(&drawn), reference(&expected);
    DrawWithScript(graphics, "drawString(\"x\\ty\", Font.new('" + family +
                                 "', 2, 0), nil, "
                                 "[1, 1], LinearGradientBrush.new([0, 0, 16, 8], :red, :blue, 0, "
                                 "false))");
    platform::Font font(family, 16);
    platform::StringFormat format;
    SetTabStopWidth(format, &font, 4);
    // Not passed through Zoomed, unlike the gradients for shapes: its 16 x 8 are pixels here.
    platform::LinearGradientBrush gradient(RectF(0, 0, 16, 8), Color(0xFFFF0000u),
                                           Color(0xFF0000FFu), 0.0f, false);
    reference.DrawString("x\ty", &font, PointF{8, 8}, &format, &gradient);
    EXPECT_EQ(DifferentPixels(drawn, expected), 0);

    // The box is wide enough for one line, so the whole text of 11 characters fits. The third
    // element of bounds is the same width as the one given by name.
    const std::string measured = DrawWithScript(
        graphics, "m = measureString('Hello there', Font.new('" + family +
                      "', 2, 0), StringFormat.new, [0, 0, 100, 10]); "
                      "[m['chars'], m['lines'], m['width'] > 5, m['bounds'][2] == m['width']]");
    EXPECT_EQ(measured, "[11, 1, true, true]");
    platform::Font sixteen(family, 16);
    RectF box;
    platform::StringFormat plain;
    // Measured in pixels in a box of 100 * 8 by 10 * 8, so the height is divided by 8 before it is
    // compared with the script's grid units.
    reference.MeasureString("Hello there", &sixteen, RectF(0, 0, 800, 80), &plain, &box);
    const double height = std::atof(
        DrawWithScript(graphics, "measureString('Hello there', Font.new('" + family +
                                     "', 2, 0), StringFormat.new, [0, 0, 100, 10])['height']")
            .c_str());
    EXPECT_NEAR(height, box.Height / 8, 1e-3);
    // With a point instead of a box, the counts of characters and lines stay 0 and just the size
    // is measured.
    EXPECT_EQ(DrawWithScript(graphics, "m = measureString('Hi', Font.new('" + family +
                                           "', 2, 0), StringFormat.new, [1, 1]); "
                                           "[m['chars'], m['lines'], m['width'] > 0]"),
              "[0, 0, true]");
    // drawString above accepts nil for the format, but measureString is expected to answer nil for
    // it. A font that is no Font object gives nil as well.
    EXPECT_EQ(DrawWithScript(graphics, "measureString('Hi', Font.new('Arial', 2, 0), nil, "
                                       "[1, 1]).inspect"),
              "nil");
    EXPECT_EQ(DrawWithScript(graphics, "measureString('Hi', 5, StringFormat.new, [1, 1]).inspect"),
              "nil");
}

TEST(ScriptView, MeasuringKeepsTheFormatsTabStopsAsTheScriptSetThem)
{
    const std::string family = "DejaVu Sans";
    const float zoom = 16;
    Bitmap surface = Surface(64, 64);
    Graphics graphics(&surface);
    const double width = std::atof(
        DrawWithScript(graphics,
                       "f = StringFormat.new; f.setTabStops([10]); "
                       "measureString(\"a\\tb\", Font.new('" +
                           family + "', 1, 0), f, [0, 0, 100, 10])['width']",
                       zoom)
            .c_str());
    platform::Font font(family, zoom);
    platform::StringFormat format;
    // The stop remains the script's 10 and is not turned into 10 * 16, although the font and the
    // box are in pixels. Drawing differs: there the stops are scaled with the zoom.
    const float stop = 10;
    format.SetTabStops(0, 1, &stop);
    RectF box;
    graphics.MeasureString("a\tb", &font, RectF(0, 0, 100 * zoom, 10 * zoom), &format, &box);
    // If nothing were measured on either side, two zero widths would pass the comparison below.
    EXPECT_GT(box.Width, 0.0f);
    EXPECT_NEAR(width, box.Width / zoom, 1e-3);
}

TEST(ScriptView, BitmapsAreDrawnAtTheirSizeWithAlphaAndRotation)
{
    // Red with a blue top row, so that a turned picture can be told from an upright one.
    Bitmap ten(10, 10);
    for (uint32_t& pixel : ten.GetPixels())
        pixel = 0xFFFF0000u;
    for (int32_t x = 0; x < 10; ++x)
        ten.SetPixel(x, 0, 0xFF0000FFu);
    EvaluateScript("$ten = Bitmap._load('" + HexPng(ten) + "')");

    // Pixel for pixel at zoom 8, twice as large at zoom 16.
    for (float zoom : {8.0f, 16.0f})
    {
        Bitmap drawn = Surface();
        Graphics graphics(&drawn);
        DrawWithScript(graphics, "drawBitmap($ten, [0, 0])", zoom);
        // A bitmap pixel is an eighth of a grid unit, which makes the side 10 pixels at zoom 8 and
        // 20 at zoom 16. The pixel at side - 1 is the last one painted, the pixel at side the
        // first one left blank.
        const int32_t side = int32_t(10 * zoom / 8);
        EXPECT_EQ(drawn.GetPixel(side - 1, side - 1), 0xFFFF0000u) << zoom;
        EXPECT_EQ(drawn.GetPixel(side, side - 1) >> 24, 0u) << zoom;
        EXPECT_EQ(drawn.GetPixel(0, 0), 0xFF0000FFu) << zoom;
    }

    struct AlphaCase
    {
        const char* code;
        uint32_t alpha;
    };
    // The opacity runs to 255 and is rounded, not cut: 127.5 gives 128. nil means opaque. The
    // section row leaves out the blue top row and covers 32 x 32 pixels, so (5, 5) lies inside it.
    const AlphaCase alphas[] = {{"drawBitmap($ten, [0, 0], 254.6)", 255},
                                {"drawBitmap($ten, [0, 0], 127.5)", 128},
                                {"drawBitmap($ten, [0, 0], nil)", 255},
                                {"drawBitmapSection($ten, [0, 1, 10, 9], [0, 0, 4, 4], 51)", 51}};
    for (const AlphaCase& c : alphas)
    {
        Bitmap drawn = Surface();
        Graphics graphics(&drawn);
        DrawWithScript(graphics, c.code);
        EXPECT_NEAR(double(drawn.GetPixel(5, 5) >> 24), double(c.alpha), 1.0) << c.code;
    }
    {
        Bitmap drawn = Surface();
        Graphics graphics(&drawn);
        DrawWithScript(graphics, "drawBitmap($ten, [0, 0], 254.4)");
        // Compared exactly, because the tolerance of 1 above would let 255 pass for 254.4 and
        // could not show the rounding.
        EXPECT_EQ(drawn.GetPixel(5, 5) >> 24, 254u);
    }

    // A section placed at a point is stretched to the whole bitmap's size.
    {
        Bitmap drawn = Surface();
        Graphics graphics(&drawn);
        DrawWithScript(graphics, "drawBitmapSection($ten, [0, 0, 5, 1], [0, 0])");
        // The section is 5 x 1 pixels of the blue row. Stretched to 10 x 10 it covers (8, 8) and
        // ends before x = 10.
        EXPECT_EQ(drawn.GetPixel(8, 8), 0xFF0000FFu);
        EXPECT_EQ(drawn.GetPixel(10, 8) >> 24, 0u);
    }

    // Turned by 90 degrees about the destination's centre; the transform is kept.
    Bitmap drawn = Surface();
    Graphics graphics(&drawn);
    // The shift of 8 pixels adds to the script's own position: grid point [1, 1] is pixel 8, so
    // the square covers 16 to 26.
    graphics.TranslateTransform(8, 8);
    platform::Matrix before;
    graphics.GetTransform(&before);
    DrawWithScript(graphics, "drawBitmap($ten, [1, 1, 10 / 8.0, 10 / 8.0], 255, 90)");
    platform::Matrix after;
    graphics.GetTransform(&after);
    EXPECT_EQ(after, before);
    // The blue top row is now the right column of the square at (16, 16).
    EXPECT_EQ(drawn.GetPixel(25, 20), 0xFF0000FFu);
    // This pixel lies in the top row, which was blue before the turn.
    EXPECT_EQ(drawn.GetPixel(20, 16), 0xFFFF0000u);
    // A centre given as a point turns about it instead.
    Bitmap turned = Surface();
    Graphics turnedGraphics(&turned);
    // The grid point [2, 2] is pixel (16, 16), both the corner of the bitmap and the centre of the
    // turn. Half a turn moves the square from 16 to 26 over to 6 to 16, so (10, 10) is painted and
    // (20, 20) is blank.
    DrawWithScript(turnedGraphics, "drawBitmap($ten, [2, 2], 255, 180, [2, 2])");
    EXPECT_EQ(turned.GetPixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(turned.GetPixel(20, 20) >> 24, 0u);
    // Missing arguments, a number for the bitmap and a number for the place answer nil and do not
    // raise.
    EXPECT_EQ(DrawWithScript(turnedGraphics, "[drawBitmap, drawBitmap(5, [0, 0]), "
                                             "drawBitmap($ten, 7)].inspect"),
              "[nil, nil, nil]");
}

} // namespace
