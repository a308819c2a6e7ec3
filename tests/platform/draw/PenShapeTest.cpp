/*
 * Checks what shapes a stroke or a gradient beyond plain width and colour: pen transforms, custom
 * line caps, and blend curves. Most tests set up a pen or brush, draw onto a blank Picture and
 * probe pixels just inside and just outside the expected edge. The others read the settings back
 * and check that bad values are refused.
 */
#include "platform/draw/CustomLineCap.h"
#include "platform/draw/GradientBrush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"

#include "platform/draw/DrawTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{

using drawtest::Alpha;
using drawtest::Near;
using drawtest::Picture;
using platform::Color;
using platform::Graphics;
using platform::PointF;

// Pen transforms
// ------------------------------------------------------------------------------------------

TEST(PenTransform, ScalesTheNibAcrossTheLine)
{
    platform::Pen pen(Color(0xFF000000u), 2);
    ASSERT_EQ(pen.ScaleTransform(1, 3), platform::Ok);
    // A singular transform is refused and the old one kept.
    EXPECT_EQ(pen.ScaleTransform(0, 1), platform::InvalidParameter);
    // Still the scale by (1, 3), since the singular one was refused.
    EXPECT_FALSE(pen.GetTransform().IsIdentity());

    platform::Bitmap picture = Picture(20, 20);
    Graphics graphics(&picture);
    graphics.DrawLine(&pen, 2.0f, 10.0f, 18.0f, 10.0f);
    // Six pixels high instead of two.
    for (int y = 7; y <= 12; ++y)
        EXPECT_EQ(Alpha(picture, 10, y), 255) << y;
    EXPECT_EQ(Alpha(picture, 10, 5), 0);
    EXPECT_EQ(Alpha(picture, 10, 14), 0);

    // Copies keep the transform; a reset gives the plain nib back.
    platform::Pen copy(pen);
    EXPECT_EQ(copy.GetTransform(), pen.GetTransform());
    copy.ResetTransform();
    platform::Bitmap plain = Picture(20, 20);
    Graphics plainGraphics(&plain);
    plainGraphics.DrawLine(&copy, 2.0f, 10.0f, 18.0f, 10.0f);
    EXPECT_EQ(Alpha(plain, 10, 10), 255);
    // The plain nib covers only 9 to 11, so row 7, filled before, is empty again.
    EXPECT_EQ(Alpha(plain, 10, 7), 0);
}

// Custom line caps
// ------------------------------------------------------------------------------------------

TEST(CustomLineCap, AFillPathWinsOverAStrokePath)
{
    platform::GraphicsPath fill, stroke;
    fill.AddRectangle({-1, 0, 2, 2});
    stroke.AddLine(0.0f, 0.0f, 0.0f, 3.0f);
    // Given both paths, the cap keeps the fill path and reports no stroke path; a stroke path
    // counts only when the fill path is null.
    const platform::CustomLineCap both(&fill, &stroke, platform::LineCap::Flat, 0.5f);
    ASSERT_NE(both.GetFillPath(), nullptr);
    EXPECT_EQ(both.GetStrokePath(), nullptr);
    EXPECT_EQ(both.GetBaseInset(), 0.5f);
    const platform::CustomLineCap strokeOnly(nullptr, &stroke);
    EXPECT_NE(strokeOnly.GetStrokePath(), nullptr);

    platform::CustomLineCap cap(&fill, nullptr);
    EXPECT_EQ(cap.SetStrokeCaps(platform::LineCap::Round, platform::LineCap::Triangle),
              platform::Ok);
    platform::LineCap start{}, end{};
    cap.GetStrokeCaps(&start, &end);
    EXPECT_EQ(start, platform::LineCap::Round);
    EXPECT_EQ(end, platform::LineCap::Triangle);
    // An anchor shape is no valid cap for the cap's own strokes, unlike Round and Triangle above.
    EXPECT_EQ(cap.SetStrokeCaps(platform::LineCap::ArrowAnchor, platform::LineCap::Flat),
              platform::InvalidParameter);
    EXPECT_EQ(cap.SetStrokeJoin(platform::LineJoin::Bevel), platform::Ok);
    EXPECT_EQ(cap.GetStrokeJoin(), platform::LineJoin::Bevel);
    EXPECT_EQ(cap.SetWidthScale(std::numeric_limits<float>::infinity()),
              platform::InvalidParameter);
}

TEST(CustomLineCap, PensDrawTheirCapsOutAlongTheLine)
{
    // A square two widths wide, one width long, beyond the end.
    platform::GraphicsPath square;
    // Cap paths are measured in pen widths: x runs across the line and y outwards from its end. At
    // width 2 this square becomes 4 pixels across and 2 long.
    square.AddRectangle({-1, 0, 2, 1});
    platform::CustomLineCap cap(&square, nullptr);
    platform::Pen pen(Color(0xFF0000FFu), 2);
    ASSERT_EQ(pen.SetCustomEndCap(&cap), platform::Ok);
    EXPECT_EQ(pen.GetEndCap(), platform::LineCap::Custom);

    platform::Bitmap picture = Picture(30, 20);
    Graphics graphics(&picture);
    // With the half offset, pixel n covers n to n + 1, so whole coordinates fall on pixel edges
    // and the cap fills columns 20 and 21, rows 8 to 11.
    graphics.SetPixelOffsetMode(platform::PixelOffsetMode::Half);
    graphics.DrawLine(&pen, 2.0f, 10.0f, 20.0f, 10.0f);
    // The line ends at x = 20; the cap reaches two more pixels and is four pixels high.
    EXPECT_TRUE(Near(picture.GetPixel(21, 10), 0xFF0000FFu));
    EXPECT_TRUE(Near(picture.GetPixel(21, 8), 0xFF0000FFu));
    EXPECT_EQ(Alpha(picture, 23, 10), 0);
    // Row 8 is empty along the line itself, which covers only 9 to 11, so the pixel found at (21,
    // 8) comes from the cap.
    EXPECT_EQ(Alpha(picture, 10, 8), 0);

    // The width scale grows the cap.
    cap.SetWidthScale(2);
    // The cap is set as start cap after scaling, so the check does not rest on how the earlier end
    // cap reacts to the change.
    pen.SetCustomStartCap(&cap);
    platform::Bitmap start = Picture(30, 20);
    Graphics startGraphics(&start);
    startGraphics.SetPixelOffsetMode(platform::PixelOffsetMode::Half);
    startGraphics.DrawLine(&pen, 10.0f, 10.0f, 20.0f, 10.0f);
    // Scaled by 2, the cap is 4 long and 8 high. It points left from x = 10 to 6 and covers rows 6
    // to 13; unscaled it would stop at x = 8 and miss both of these pixels.
    EXPECT_TRUE(Near(start.GetPixel(7, 10), 0xFF0000FFu));
    EXPECT_TRUE(Near(start.GetPixel(7, 7), 0xFF0000FFu));
    EXPECT_EQ(Alpha(start, 5, 10), 0);
}

TEST(CustomLineCap, AStrokePathIsStrokedWithThePen)
{
    // A bar across the end, one width beyond it.
    platform::GraphicsPath bar;
    // At pen width 1 the bar stands at x = 20 + 1 = 21 and runs from y = 7 to 13.
    bar.AddLine(-3.0f, 1.0f, 3.0f, 1.0f);
    platform::CustomLineCap cap(nullptr, &bar);
    platform::Pen pen(Color(0xFF000000u), 1);
    pen.SetCustomEndCap(&cap);
    platform::Bitmap picture = Picture(30, 20);
    Graphics graphics(&picture);
    graphics.DrawLine(&pen, 2.0f, 10.0f, 20.0f, 10.0f);
    // Rows 8 and 12 lie two pixels off a line one pixel thick, so only the bar can fill them.
    EXPECT_EQ(Alpha(picture, 21, 8), 255);
    EXPECT_EQ(Alpha(picture, 21, 12), 255);
    EXPECT_EQ(Alpha(picture, 23, 10), 0);
}

// Path gradient blends
// ------------------------------------------------------------------------------------------

TEST(PathGradientBlend, BlendsRunFromTheBoundaryToTheCentre)
{
    const PointF square[] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
    platform::PathGradientBrush brush(square, 4);
    brush.SetCenterColor(Color(0xFFFFFFFFu));
    const Color surround(0xFF000000u);
    // The count is passed by address, so it needs a variable. One colour serves all four corners.
    int count = 1;
    brush.SetSurroundColors(&surround, &count);
    // Full centre colour half way in, then flat.
    const float factors[] = {0, 1, 1};
    const float positions[] = {0, 0.5f, 1};
    ASSERT_EQ(brush.SetBlend(factors, positions, 3), platform::Ok);
    EXPECT_EQ(brush.GetBlendCount(), 3);

    platform::Bitmap picture = Picture(40, 40);
    Graphics graphics(&picture);
    graphics.SetPixelOffsetMode(platform::PixelOffsetMode::Half);
    graphics.FillRectangle(&brush, 0, 0, 40, 40);
    // The middle of row 14 is 14.5 / 20 = 0.725 of the way in, past the flat point. Without the
    // blend it would be a grey of about 185.
    EXPECT_TRUE(Near(picture.GetPixel(20, 14), 0xFFFFFFFFu, 8));
    // At 5.5 / 20 = 0.275 the factor is 0.55, a grey of about 140, within 24 of 0x80.
    EXPECT_TRUE(Near(picture.GetPixel(20, 5), 0xFF808080u, 24));

    // Preset colours take the place of the surround and centre colours.
    const Color presets[] = {Color(0xFFFF0000u), Color(0xFF0000FFu)};
    const float presetPositions[] = {0, 1};
    ASSERT_EQ(brush.SetInterpolationColors(presets, presetPositions, 2), platform::Ok);
    // Setting preset colours drops the blend factors, so none are counted.
    EXPECT_EQ(brush.GetBlendCount(), 0);
    graphics.FillRectangle(&brush, 0, 0, 40, 40);
    EXPECT_TRUE(Near(picture.GetPixel(20, 20), 0xFF0000FFu, 16));
    EXPECT_TRUE(Near(picture.GetPixel(20, 0), 0xFFFF0000u, 24));

    // Positions must run from 0 to 1.
    const float bad[] = {0.2f, 1};
    EXPECT_EQ(brush.SetBlend(factors, bad, 2), platform::InvalidParameter);
}

TEST(GradientBlendShapes, TriangleAndBellPeakAtTheFocus)
{
    platform::LinearGradientBrush linear(PointF{0, 0}, PointF{100, 0}, Color(0xFF000000u),
                                         Color(0xFFFFFFFFu));
    ASSERT_EQ(linear.SetBlendBellShape(0.5f, 1), platform::Ok);
    // The count sizes both buffers, so it has to be asked before GetBlend fills them.
    const int count = linear.GetBlendCount();
    ASSERT_GT(count, 3);
    std::vector<float> factors(static_cast<size_t>(count)), positions(static_cast<size_t>(count));
    linear.GetBlend(factors.data(), positions.data(), count);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 1);
    EXPECT_NEAR(factors.front(), 0, 1e-6);
    EXPECT_NEAR(factors.back(), 0, 1e-6);
    // The focus must be one of the positions exactly, or the peak would be missed; the check for
    // end() also guards the index below.
    const auto peak = std::find(positions.begin(), positions.end(), 0.5f);
    ASSERT_NE(peak, positions.end());
    EXPECT_EQ(factors[size_t(peak - positions.begin())], 1);
    // Rising to the focus: slow at the ends, steep in the middle of each side.
    EXPECT_LT(factors[1], positions[1] * 2);
    EXPECT_EQ(linear.SetBlendBellShape(1.5f, 1), platform::InvalidParameter);

    const PointF triangle[] = {{0, 0}, {10, 0}, {5, 8}};
    platform::PathGradientBrush path(triangle, 3);
    EXPECT_EQ(path.SetBlendTriangularShape(0.3f, 0.8f), platform::Ok);
    // A triangle needs just three points: both ends and the focus.
    EXPECT_EQ(path.GetBlendCount(), 3);
    // A focus of 0, at the very end of the range, is still accepted, while 1.5 and -1 are refused.
    EXPECT_EQ(path.SetBlendBellShape(0, 1), platform::Ok);
    EXPECT_EQ(path.SetBlendTriangularShape(-1, 1), platform::InvalidParameter);
}

} // namespace
