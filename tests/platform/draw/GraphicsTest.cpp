/*
 * Draws onto small pictures and checks coverage, clipping, blending, error statuses and recorded
 * geometry. Most pixel tests read alpha alone, because on a picture that starts transparent it
 * tells how much of each pixel was covered. RowAlpha and ColumnAlpha return whole lines of the
 * picture, so paint outside the expected span is caught too. The later tests pass bad values and
 * empty or null targets, compare what RecordingGraphics stored with hand-computed device
 * coordinates, and draw onto a cairo surface. No test depends on another.
 */
#include "platform/draw/Graphics.h"
#include "platform/draw/Brush.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/draw/Region.h"

#include "platform/draw/DrawTestSupport.h"

#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include <limits>

using drawtest::Alpha;
using drawtest::Near;
using drawtest::Picture;
using platform::Bitmap;
using platform::Color;
using platform::CombineMode;
using platform::Graphics;
using platform::PixelOffsetMode;
using platform::RectF;
using platform::SmoothingMode;

namespace
{

// Both colours are opaque, so their premultiplied and straight forms have the same bits.
const Color kRed(0xFFFF0000u);
const Color kBlue(0xFF0000FFu);

// The alpha of each pixel of a row, left to right.
std::vector<int> RowAlpha(const Bitmap& picture, int32_t y)
{
    std::vector<int> row;
    for (int32_t x = 0; x < picture.GetWidth(); ++x)
        row.push_back(Alpha(picture, x, y));
    return row;
}

std::vector<int> ColumnAlpha(const Bitmap& picture, int32_t x)
{
    std::vector<int> column;
    for (int32_t y = 0; y < picture.GetHeight(); ++y)
        column.push_back(Alpha(picture, x, y));
    return column;
}

bool Blank(const Bitmap& picture)
{
    // Compares the whole pixel and not just its alpha, so colour left behind in a transparent
    // pixel counts as paint.
    for (uint32_t pixel : picture.GetPixels())
        if (pixel != 0)
            return false;
    return true;
}

} // namespace

// Pixel convention --------------------------------------------------------------------------------

TEST(GraphicsPixels, DefaultOffsetCentresPixelsOnWholeCoordinates)
{
    Bitmap picture = Picture(10, 8);
    Graphics graphics(&picture);
    graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
    platform::Pen pen(kRed, 1);
    // Pixel n covers n - 0.5 to n + 0.5 in this mode. The stroke spans y 2.5 to 3.5, exactly row
    // 3, and starts at x = 1, the middle of pixel 1, which gives alpha 128 there.
    ASSERT_EQ(graphics.DrawLine(&pen, 1, 3, 8, 3), platform::Ok);
    // Row 3 is covered whole from pixel 1 (half, the flat end) to 8; rows 2 and 4 are untouched.
    EXPECT_EQ(ColumnAlpha(picture, 4), (std::vector<int>{0, 0, 0, 255, 0, 0, 0, 0}));
    EXPECT_TRUE(Near(picture.GetPixel(4, 3), 0xFFFF0000u));
    EXPECT_NEAR(Alpha(picture, 1, 3), 128, 2);
    EXPECT_EQ(Alpha(picture, 0, 3), 0);

    // A rectangle filled on whole coordinates has half-covered edges.
    Bitmap fill = Picture(10, 10);
    Graphics fillGraphics(&fill);
    fillGraphics.SetSmoothingMode(SmoothingMode::AntiAlias);
    platform::SolidBrush brush(kRed);
    // The edges at 2 and 6 run through the middle of pixels 2 and 6, so both come out half covered
    // and pixels 3 to 5 full.
    fillGraphics.FillRectangle(&brush, 2, 2, 4, 4);
    const std::vector<int> row = RowAlpha(fill, 4);
    EXPECT_EQ(row[1], 0);
    EXPECT_NEAR(row[2], 128, 2);
    EXPECT_EQ(row[3], 255);
    EXPECT_EQ(row[5], 255);
    EXPECT_NEAR(row[6], 128, 2);
    EXPECT_EQ(row[7], 0);
}

TEST(GraphicsPixels, HalfOffsetPutsPixelEdgesOnWholeCoordinates)
{
    Bitmap picture = Picture(10, 10);
    Graphics graphics(&picture);
    graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
    graphics.SetPixelOffsetMode(PixelOffsetMode::Half);
    platform::SolidBrush brush(kRed);
    // Pixel n now covers n to n + 1, so the same rectangle fills pixels 2 to 5 completely, with no
    // soft edge even under anti-aliasing.
    graphics.FillRectangle(&brush, 2, 2, 4, 4);
    EXPECT_EQ(RowAlpha(picture, 4), (std::vector<int>{0, 0, 255, 255, 255, 255, 0, 0, 0, 0}));

    // A one-unit line on a half coordinate fills one row; on a whole one it halves two.
    Bitmap lines = Picture(10, 10);
    Graphics lineGraphics(&lines);
    lineGraphics.SetSmoothingMode(SmoothingMode::AntiAlias);
    lineGraphics.SetPixelOffsetMode(PixelOffsetMode::Half);
    platform::Pen pen(kRed, 1);
    // Around y = 2.5 the stroke spans 2 to 3, which is row 2. Around y = 6 it spans 5.5 to 6.5 and
    // covers half of rows 5 and 6.
    lineGraphics.DrawLine(&pen, 0, 2.5f, 10, 2.5f);
    lineGraphics.DrawLine(&pen, 0, 6, 10, 6);
    const std::vector<int> column = ColumnAlpha(lines, 5);
    EXPECT_EQ(column[1], 0);
    EXPECT_EQ(column[2], 255);
    EXPECT_EQ(column[3], 0);
    EXPECT_NEAR(column[5], 128, 2);
    EXPECT_NEAR(column[6], 128, 2);
    EXPECT_EQ(column[7], 0);
}

TEST(GraphicsPixels, WithoutSmoothingEdgesAreHardInEveryOffsetMode)
{
    for (PixelOffsetMode mode : {PixelOffsetMode::Default, PixelOffsetMode::Half})
    {
        Bitmap picture = Picture(10, 10);
        Graphics graphics(&picture);
        graphics.SetPixelOffsetMode(mode);
        platform::SolidBrush brush(kRed);
        graphics.FillRectangle(&brush, 2, 2, 4, 4);
        // In the default mode the edges cut pixels 2 and 6 in half. The tie must go to pixel 2 and
        // not to pixel 6, so that the width stays 4 in both modes.
        EXPECT_EQ(RowAlpha(picture, 3), (std::vector<int>{0, 0, 255, 255, 255, 255, 0, 0, 0, 0}))
            << int(mode);
    }
}

// Pens --------------------------------------------------------------------------------------------

TEST(GraphicsPixels, DashesScaleWithThePenWidth)
{
    // Running two widths shows that dash lengths are measured in pen widths: at width 2 the dashes
    // are 6 pixels and the gaps 2, so the pattern repeats every 8 pixels instead of every 4.
    for (float width : {1.0f, 2.0f})
    {
        Bitmap picture = Picture(24, 6);
        Graphics graphics(&picture);
        graphics.SetPixelOffsetMode(PixelOffsetMode::Half);
        platform::Pen pen(kRed, width);
        pen.SetDashStyle(platform::DashStyle::Dash);
        graphics.DrawLine(&pen, 0, 3, 24, 3);
        // Dashes of three widths, gaps of one.
        std::vector<int> expected;
        // At width 1 all six ranges are used. At width 2 the first three already reach the end at
        // 24, and the others match no pixel.
        for (int x = 0; x < 24; ++x)
            expected.push_back(float(x) < 3 * width ||
                                       (float(x) >= 4 * width && float(x) < 7 * width) ||
                                       (float(x) >= 8 * width && float(x) < 11 * width) ||
                                       (float(x) >= 12 * width && float(x) < 15 * width) ||
                                       (float(x) >= 16 * width && float(x) < 19 * width) ||
                                       (float(x) >= 20 * width && float(x) < 23 * width)
                                   ? 255
                                   : 0);
        // At width 1 the stroke spans y 2.5 to 3.5, and without smoothing it is painted into row
        // 2, the upper of the two rows it touches. Row 2 is also covered at width 2, so one row
        // serves both.
        EXPECT_EQ(RowAlpha(picture, 2), expected) << "width " << width;
    }
}

TEST(GraphicsPixels, InsetPensStayInsideTheShape)
{
    Bitmap centred = Picture(20, 20), inset = Picture(20, 20);
    for (Bitmap* picture : {&centred, &inset})
    {
        Graphics graphics(picture);
        graphics.SetPixelOffsetMode(PixelOffsetMode::Half);
        graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
        platform::Pen pen(kRed, 4);
        // The address tells which picture is being drawn. Alignment is the only difference between
        // the two passes, so it alone explains different rows.
        if (picture == &inset)
            pen.SetAlignment(platform::PenAlignment::Inset);
        graphics.DrawRectangle(&pen, 4, 4, 12, 12);
    }
    // Centred, the pen reaches 2 units outside; inset, it paints 4 units inside only.
    EXPECT_EQ(RowAlpha(centred, 10), (std::vector<int>{0, 0, 255, 255, 255, 255, 0,   0,   0, 0,
                                                       0, 0, 0,   0,   255, 255, 255, 255, 0, 0}));
    EXPECT_EQ(RowAlpha(inset, 10), (std::vector<int>{0, 0, 0,   0,   255, 255, 255, 255, 0, 0,
                                                     0, 0, 255, 255, 255, 255, 0,   0,   0, 0}));
}

TEST(GraphicsPixels, CapsDifferAtEachEnd)
{
    Bitmap picture = Picture(30, 12);
    Graphics graphics(&picture);
    graphics.SetPixelOffsetMode(PixelOffsetMode::Half);
    platform::Pen pen(kRed, 2);
    pen.SetStartCap(platform::LineCap::Square);
    pen.SetEndCap(platform::LineCap::ArrowAnchor);
    graphics.DrawLine(&pen, 5, 6, 25, 6);
    // The square cap adds half the width, 1 unit, before x = 5. That covers pixel 4 and leaves
    // pixel 3 clear.
    EXPECT_EQ(Alpha(picture, 4, 6), 255) << "the square cap reaches a pixel back";
    EXPECT_EQ(Alpha(picture, 3, 6), 0);
    // The line covers rows 5 and 6 only, so paint in row 4 at x = 21 can come only from the arrow.
    // The same row at x = 15 shows that the shaft has not widened.
    EXPECT_EQ(Alpha(picture, 21, 4), 255) << "the arrow is wider than the line";
    EXPECT_EQ(Alpha(picture, 15, 4), 0);
    EXPECT_EQ(Alpha(picture, 25, 6), 0) << "the arrow's tip is the end point";
}

// Clipping ----------------------------------------------------------------------------------------

TEST(GraphicsPixels, EachClipCombineModeLeavesItsPixelsAndIsRestored)
{
    struct Case
    {
        CombineMode mode;
        // Whether paint is expected in the part of the first clip alone, in the overlap, and in
        // the part of the second clip alone.
        bool left, middle, right;
    };
    // Exclude and Complement are opposites: Exclude keeps the old clip without the new rectangle,
    // Complement keeps the new rectangle without the old clip.
    const Case cases[] = {
        {CombineMode::Replace, false, true, true},  {CombineMode::Intersect, false, true, false},
        {CombineMode::Union, true, true, true},     {CombineMode::Xor, true, false, true},
        {CombineMode::Exclude, true, false, false}, {CombineMode::Complement, false, false, true},
    };
    platform::SolidBrush brush(kRed);
    for (const Case& c : cases)
    {
        Bitmap picture = Picture(12, 4);
        Graphics graphics(&picture);
        // Has to come before the first SetClip, because Restore brings back the clip as it was at
        // this point, which is unlimited.
        const platform::GraphicsState state = graphics.Save();
        // This clip covers x 0 to 6 and the next one 4 to 10. Pixel 2 is in the first only, 5 in
        // both, 8 in the second only and 11 in neither.
        graphics.SetClip(RectF{0, 0, 6, 4});
        graphics.SetClip(RectF{4, 0, 6, 4}, c.mode);
        graphics.FillRectangle(&brush, 0, 0, 12, 4);
        EXPECT_EQ(Alpha(picture, 2, 1) != 0, c.left) << int(c.mode);
        EXPECT_EQ(Alpha(picture, 5, 1) != 0, c.middle) << int(c.mode);
        EXPECT_EQ(Alpha(picture, 8, 1) != 0, c.right) << int(c.mode);
        EXPECT_EQ(Alpha(picture, 11, 1), 0) << int(c.mode);

        graphics.Restore(state);
        EXPECT_TRUE(graphics.IsClipInfinite());
        // Pixel 11 was outside both rectangles, so paint there now shows that the restored clip is
        // in effect for drawing and not just reported as infinite.
        graphics.FillRectangle(&brush, 0, 0, 12, 4);
        EXPECT_EQ(Alpha(picture, 11, 1), 255) << int(c.mode);
    }
}

TEST(GraphicsPixels, ClipsFollowTheTransformAndComeBackInWorldUnits)
{
    Bitmap picture = Picture(20, 20);
    Graphics graphics(&picture);
    graphics.ScaleTransform(2, 2);
    // The rectangle is converted to device pixels 2 to 8 when it is set. Later transform changes
    // do not move it; they only change the units in which GetClipBounds reports it.
    graphics.SetClip(RectF{1, 1, 3, 3});
    RectF bounds;
    graphics.GetClipBounds(&bounds);
    EXPECT_EQ(bounds, (RectF{1, 1, 3, 3}));
    graphics.ResetTransform();
    graphics.GetClipBounds(&bounds);
    EXPECT_EQ(bounds, (RectF{2, 2, 6, 6}));
    // Clear respects the clip as well: pixels 2 to 7 turn blue, and pixels 1 and 8, just outside,
    // stay transparent.
    graphics.Clear(kBlue);
    EXPECT_EQ(picture.GetPixel(2, 2), 0xFF0000FFu);
    EXPECT_EQ(picture.GetPixel(7, 7), 0xFF0000FFu);
    EXPECT_EQ(picture.GetPixel(8, 8), 0u);
    EXPECT_EQ(picture.GetPixel(1, 1), 0u);

    // A clip to a path cuts the fill to the circle.
    Bitmap circle = Picture(20, 20);
    Graphics circleGraphics(&circle);
    platform::GraphicsPath path;
    path.AddEllipse(0, 0, 20, 20);
    circleGraphics.SetClip(&path);
    platform::SolidBrush brush(kRed);
    circleGraphics.FillRectangle(&brush, 0, 0, 20, 20);
    EXPECT_EQ(Alpha(circle, 10, 10), 255);
    // The corner is about 14 units from the centre of a circle of radius 10, so the clip removes
    // it although the fill covers it.
    EXPECT_EQ(Alpha(circle, 0, 0), 0);
}

// Compositing -------------------------------------------------------------------------------------

TEST(GraphicsPixels, SourceCopyReplacesAndSourceOverBlends)
{
    Bitmap picture = Picture(4, 1);
    Graphics graphics(&picture);
    platform::SolidBrush red(kRed), halfBlue(Color(0x800000FFu));
    graphics.FillRectangle(&red, 0, 0, 4, 1);
    graphics.FillRectangle(&halfBlue, 0, 0, 2, 1);
    // Affects only the fills that follow. Pixels 0 and 1 are already blended and keep their
    // values.
    graphics.SetCompositingMode(platform::CompositingMode::SourceCopy);
    graphics.FillRectangle(&halfBlue, 2, 0, 2, 1);
    // Blending half blue over red leaves 127 of 255 red and adds 128 blue, and the pixel stays
    // opaque. The copied pixel takes the alpha of the source, so nothing of the red below remains.
    EXPECT_TRUE(Near(picture.GetPixel(0, 0), 0xFF7F0080u));
    EXPECT_TRUE(Near(picture.GetPixel(3, 0), 0x80000080u)) << "premultiplied half blue";
}

TEST(GraphicsPixels, StraightBitmapsKeepPixelsTheDrawingDidNotTouch)
{
    // The default format stores straight alpha, unlike the pictures made by Picture.
    Bitmap picture(4, 1);
    // At alpha 1 a channel of 200 shrinks to less than one level when premultiplied, and scaling
    // it back gives 0 or 255 rather than 200. The pixel survives only if untouched pixels are not
    // written back.
    picture.SetPixel(0, 0, 0x01C8C8C8u); // would not survive a premultiplied round trip
    Graphics graphics(&picture);
    platform::SolidBrush brush(Color(0x80FF0000u));
    graphics.FillRectangle(&brush, 2, 0, 2, 1);
    EXPECT_EQ(picture.GetPixel(0, 0), 0x01C8C8C8u);
    // Read back as straight colour, so red is still 0xFF at half alpha. A premultiplied picture
    // would hold 0x80 there.
    EXPECT_TRUE(Near(picture.GetPixel(2, 0), 0x80FF0000u));
}

// Bad input ---------------------------------------------------------------------------------------

TEST(GraphicsBadInput, FailsTheCallOnlyAndDrawsCorrectlyAfterwards)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Bitmap picture = Picture(10, 10);
    Graphics graphics(&picture);
    graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
    platform::SolidBrush brush(kRed);
    platform::Pen pen(kRed, 1);
    // Only the middle point is bad, so all the points must be checked before anything is painted.
    const platform::PointF bad[] = {{0, 0}, {nan, 5}, {5, 5}};

    EXPECT_EQ(graphics.FillRectangle(&brush, nan, 0, 5, 5), platform::InvalidParameter);
    EXPECT_EQ(graphics.FillRectangle(&brush, 0, 0, inf, 5), platform::InvalidParameter);
    EXPECT_EQ(graphics.FillPolygon(&brush, bad, 3), platform::InvalidParameter);
    // Finite values that are too large get ValueOverflow, while NaN, infinity and null get
    // InvalidParameter. The limit also applies to sizes and to the pen width, as the next calls
    // show.
    EXPECT_EQ(graphics.DrawLine(&pen, 0, 0, 1e12f, 3), platform::ValueOverflow);
    EXPECT_EQ(graphics.FillEllipse(&brush, -1e9f, -1e9f, 2e9f, 2e9f), platform::ValueOverflow);
    EXPECT_EQ(graphics.FillRectangle(nullptr, 0, 0, 5, 5), platform::InvalidParameter);
    platform::Pen wide(kRed, 1e9f);
    EXPECT_EQ(graphics.DrawLine(&wide, 0, 0, 5, 5), platform::ValueOverflow);
    EXPECT_EQ(graphics.SetClip(RectF{nan, 0, 1, 1}), platform::InvalidParameter);
    // The refused clip must leave the previous one in place; otherwise the valid fill at the end
    // could be cut off.
    EXPECT_TRUE(graphics.IsClipInfinite());
    // An empty rectangle is valid input, so it succeeds without painting.
    EXPECT_EQ(graphics.FillRectangle(&brush, 0, 0, 0, 5), platform::Ok) << "zero size: nothing";
    EXPECT_EQ(graphics.DrawImage(nullptr, 0, 0), platform::InvalidParameter);
    EXPECT_EQ(graphics.GetLastStatus(), platform::InvalidParameter);
    // Has to come before the valid fill below: it proves that none of the calls above painted even
    // part of its shape.
    EXPECT_TRUE(Blank(picture));

    EXPECT_EQ(graphics.FillRectangle(&brush, 0, 0, 5, 5), platform::Ok);
    EXPECT_EQ(Alpha(picture, 2, 2), 255);
    EXPECT_EQ(graphics.GetLastStatus(), platform::Ok);
}

TEST(GraphicsBadInput, SingularTransformsAreRefusedAndTheOldOneKept)
{
    Bitmap picture = Picture(10, 10);
    Graphics graphics(&picture);
    // The transform that every refused call below must leave untouched.
    graphics.TranslateTransform(2, 2);
    EXPECT_EQ(graphics.ScaleTransform(0, 1), platform::InvalidParameter);
    // The determinant is 1 * 4 - 2 * 2 = 0, so the matrix cannot be inverted, although none of its
    // first four elements is zero.
    const platform::Matrix singular(1, 2, 2, 4, 0, 0);
    EXPECT_EQ(graphics.SetTransform(&singular), platform::InvalidParameter);
    EXPECT_EQ(graphics.TranslateTransform(std::numeric_limits<float>::quiet_NaN(), 0),
              platform::InvalidParameter);
    platform::Matrix kept;
    graphics.GetTransform(&kept);
    // The four scale and shear elements come first and the shift last, so this is the identity
    // moved by (2, 2).
    EXPECT_EQ(kept.GetElements(), (std::array<float, 6>{1, 0, 0, 1, 2, 2}));
    platform::SolidBrush brush(kRed);
    // Drawing confirms what the getter reports: the square lands on device 2 to 4, so pixel (2, 2)
    // is painted and (1, 1) is not.
    graphics.FillRectangle(&brush, 0, 0, 2, 2);
    EXPECT_EQ(Alpha(picture, 2, 2), 255);
    EXPECT_EQ(Alpha(picture, 1, 1), 0);
}

TEST(GraphicsBadInput, EmptyPicturesDrawNothing)
{
    // A picture without pixels is a valid target: calls succeed and have nothing to do.
    Bitmap empty(0, 0);
    Graphics graphics(&empty);
    platform::SolidBrush brush(kRed);
    EXPECT_EQ(graphics.FillRectangle(&brush, 0, 0, 5, 5), platform::Ok);
    EXPECT_EQ(graphics.Clear(kRed), platform::Ok);
    // The cast picks the constructor, since Graphics also takes a cairo surface pointer and a bare
    // nullptr would be ambiguous.
    Graphics none(static_cast<Bitmap*>(nullptr));
    EXPECT_EQ(none.GetLastStatus(), platform::InvalidParameter);
    // Drawing without a target reports Ok, so a caller learns of the missing bitmap from the
    // status read after construction, not from later calls.
    EXPECT_EQ(none.FillRectangle(&brush, 0, 0, 5, 5), platform::Ok);
}

// Recording ---------------------------------------------------------------------------------------

TEST(RecordingGraphics, RecordsDeviceGeometryOfEachStep)
{
    platform::RecordingGraphics graphics;
    graphics.TranslateTransform(10, 20);
    // The scale applies to coordinates first and the shift afterwards: (1, 1) becomes (2 + 10, 2 +
    // 20) = (12, 22). The other order would give (22, 42).
    graphics.ScaleTransform(2, 2);
    platform::SolidBrush brush(kRed);
    platform::Pen pen(kBlue, 3);
    pen.SetDashStyle(platform::DashStyle::Dot);
    graphics.FillRectangle(&brush, 1, 1, 2, 2);
    graphics.DrawLine(&pen, 0, 0, 5, 0);
    graphics.SetClip(RectF{0, 0, 1, 1});
    graphics.Clear(kBlue);
    Bitmap image = Picture(4, 4);
    graphics.DrawImage(&image, 1, 1);

    const auto& records = graphics.GetRecords();
    // Only the four painting calls leave a record. Transform and clip changes show up in the
    // records that follow them.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].kind, platform::RecordingGraphics::Kind::Fill);
    EXPECT_EQ(records[0].path.GetPoints(),
              (std::vector<platform::PointF>{{12, 22}, {16, 22}, {16, 26}, {12, 26}}));
    EXPECT_EQ(records[0].color, kRed);
    EXPECT_EQ(records[1].kind, platform::RecordingGraphics::Kind::Stroke);
    EXPECT_EQ(records[1].path.GetPoints(), (std::vector<platform::PointF>{{10, 20}, {20, 20}}));
    // The points are in device units, but the width stays as set on the pen: 3, not 6, despite the
    // scale of 2.
    EXPECT_EQ(records[1].penWidth, 3);
    EXPECT_EQ(records[1].dashStyle, platform::DashStyle::Dot);
    EXPECT_EQ(records[2].kind, platform::RecordingGraphics::Kind::Clear);
    RectF clip;
    // Each record can be asked for the clip in force at its step. The unit square set before Clear
    // is kept in device units, 2 by 2 from (10, 20).
    records[2].clip.GetBounds(&clip);
    EXPECT_EQ(clip, (RectF{10, 20, 2, 2}));
    EXPECT_EQ(records[3].kind, platform::RecordingGraphics::Kind::Image);
    // Corner 0 is the top left and corner 1 the top right. The image is 4 units wide, so it spans
    // 8 device pixels, from 12 to 20.
    EXPECT_EQ(records[3].corners[0], (platform::PointF{12, 22}));
    EXPECT_EQ(records[3].corners[1], (platform::PointF{20, 22}));
}

// Window surfaces
// -----------------------------------------------------------------------------------

TEST(GraphicsSurface, DrawsOntoACairoSurfaceItKeepsAlive)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    auto graphics = std::make_unique<Graphics>(surface);
    // Drops the test's own reference, so from here on the pointer is valid only as long as
    // graphics exists. All reads below must come before the reset.
    cairo_surface_destroy(surface); // the graphics holds its own reference
    platform::SolidBrush brush(kRed);
    ASSERT_EQ(graphics->FillRectangle(&brush, 1, 1, 2, 2), platform::Ok);
    // Cairo requires a flush before the pixel memory is read directly, as drawing may still be
    // pending.
    cairo_surface_flush(surface);
    const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    // The stride is in bytes and may include padding, so it is divided by 4 to step through 32-bit
    // pixels. ARGB32 pixels are whole words in native byte order, which lets them be compared with
    // plain hex colours.
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    EXPECT_EQ(pixels[1 * stride + 1], 0xFFFF0000u);
    EXPECT_EQ(pixels[0], 0u);
    // Releases the last reference and with it the surface, so pixels must not be used any more.
    graphics.reset();

    Graphics none(static_cast<cairo_surface_t*>(nullptr));
    EXPECT_EQ(none.GetLastStatus(), platform::InvalidParameter);
}
