/*
 * Paints small pictures with hatch, gradient and texture brushes and checks chosen pixels of the
 * result. The tests share no state: each builds a Bitmap, puts a Graphics on it, fills or strokes
 * through the brush and reads pixels back. ReadPattern packs hatch pixels into the same eight
 * bytes that GetHatchPattern returns, and Quad supplies the four-colour tile of the texture tests.
 * Hatch and texture pixels must match exactly, while blended gradient colours are compared through
 * Near.
 */
#include "platform/draw/Brush.h"
#include "platform/draw/GradientBrush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/HatchPatterns.h"
#include "platform/draw/Pen.h"
#include "platform/draw/TextureBrush.h"

#include "platform/draw/DrawTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using drawtest::Near;
using drawtest::Picture;
using platform::Bitmap;
using platform::Color;
using platform::Graphics;
using platform::HatchStyle;
using platform::PointF;
using platform::RectF;
using platform::WrapMode;

namespace
{

constexpr uint32_t kFore = 0xFFFFFFFFu;
constexpr uint32_t kBack = 0xFF000000u;

// The 8 x 8 bits of a picture's pixels from (left, top): set where the foreground shows.
std::array<uint8_t, 8> ReadPattern(const Bitmap& picture, int32_t left, int32_t top)
{
    // The leftmost pixel becomes the top bit: x = 0 sets 0x80 and x = 7 sets 0x01. Only an exact
    // kFore counts, so a foreground pixel blended at an edge would read as background and break
    // the comparison.
    std::array<uint8_t, 8> rows{};
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            if (picture.GetPixel(left + x, top + y) == kFore)
                rows[size_t(y)] |= uint8_t(0x80 >> x);
    return rows;
}

// A 2 x 2 picture: red, green / blue, white.
Bitmap Quad()
{
    // Four different colours let a single pixel tell which texel was used, so a shift or a
    // mirrored tile cannot go unnoticed.
    Bitmap quad(2, 2);
    quad.SetPixel(0, 0, 0xFFFF0000u);
    quad.SetPixel(1, 0, 0xFF00FF00u);
    quad.SetPixel(0, 1, 0xFF0000FFu);
    quad.SetPixel(1, 1, 0xFFFFFFFFu);
    return quad;
}

} // namespace

// Hatches
// -------------------------------------------------------------------------------------------

TEST(HatchBrush, EveryStyleDrawsItsOwnPatternOnTheDeviceGrid)
{
    // Holds the patterns met so far. insert reports false in second when the bytes are already
    // there, so two styles with equal bits fail at the later one.
    std::set<std::array<uint8_t, 8>> seen;
    for (int style = 0; style < int(HatchStyle::Total); ++style)
    {
        // Sixteen pixels hold two periods each way, so comparing the block at (8, 8) with the one
        // at (0, 0) checks the horizontal and the vertical repeat together.
        Bitmap picture = Picture(16, 16);
        Graphics graphics(&picture);
        platform::HatchBrush brush(static_cast<HatchStyle>(style), Color(kFore), Color(kBack));
        graphics.FillRectangle(&brush, 0, 0, 16, 16);
        const std::array<uint8_t, 8> pattern = ReadPattern(picture, 0, 0);
        EXPECT_EQ(pattern, platform::GetHatchPattern(HatchStyle(style))) << style;
        EXPECT_EQ(ReadPattern(picture, 8, 8), pattern) << style << " repeats every 8 pixels";
        EXPECT_TRUE(seen.insert(pattern).second) << style << " looks like another style";
    }
    // Ties the range of the enum to the number of distinct patterns. Adding or removing a style
    // means changing this number as well.
    EXPECT_EQ(seen.size(), 53u);
}

TEST(HatchBrush, PatternsIgnoreTheTransformAndStartAtTheRenderingOrigin)
{
    const HatchStyle style = HatchStyle::DiagonalBrick;
    Bitmap moved = Picture(40, 40);
    Graphics graphics(&moved);
    // The scale applies before the shift, so the filled rectangle covers x 3 to 35 and y 5 to 37
    // on the device.
    graphics.TranslateTransform(3, 5);
    graphics.ScaleTransform(2, 2);
    platform::HatchBrush brush(style, Color(kFore), Color(kBack));
    graphics.FillRectangle(&brush, 0, 0, 16, 16);
    // The block from (8, 16) lies inside that area and starts on multiples of 8, so it shows the
    // plain pattern only if the hatch is laid out in device pixels. A scaled hatch would show each
    // bit two pixels wide.
    EXPECT_EQ(ReadPattern(moved, 8, 16), platform::GetHatchPattern(style));

    Bitmap shifted = Picture(24, 24);
    Graphics shiftedGraphics(&shifted);
    shiftedGraphics.SetRenderingOrigin(2, 1);
    shiftedGraphics.FillRectangle(&brush, 0, 0, 24, 24);
    // With the origin at (2, 1) the first bit of the pattern falls on that pixel. The check at (0,
    // 0) below proves that the origin really moved it, since an ignored origin would still match
    // there.
    EXPECT_EQ(ReadPattern(shifted, 2, 1), platform::GetHatchPattern(style));
    EXPECT_NE(ReadPattern(shifted, 0, 0), platform::GetHatchPattern(style));
}

// Linear gradients
// ----------------------------------------------------------------------------------

TEST(LinearGradientBrush, EndsTakeTheirColoursAndWrapModesRepeat)
{
    struct Case
    {
        WrapMode wrap;
        int32_t mirrorOf12; // the pixel of the first run that pixel 12 repeats
    };
    // The gradient is 10 units long, so pixel 12 is 2 units into the second run. Tile starts that
    // run afresh and gives pixel 2; TileFlipX runs it backwards and gives 20 - 12 = pixel 8.
    for (const Case& c : {Case{WrapMode::Tile, 2}, Case{WrapMode::TileFlipX, 8}})
    {
        Bitmap picture = Picture(30, 1);
        Graphics graphics(&picture);
        platform::LinearGradientBrush brush(PointF{0, 0}, PointF{10, 0}, Color(0xFFFF0000u),
                                            Color(0xFF0000FFu));
        ASSERT_EQ(brush.SetWrapMode(c.wrap), platform::Ok);
        graphics.FillRectangle(&brush, 0, 0, 30, 1);
        // Colours are taken at the whole coordinate of the pixel: pixel 5 is half way, 0x80 of
        // each colour, and pixel 9 is nine tenths along, leaving 0x1A of red and 0xE6 of blue.
        EXPECT_TRUE(Near(picture.GetPixel(0, 0), 0xFFFF0000u));
        EXPECT_TRUE(Near(picture.GetPixel(5, 0), 0xFF800080u));
        EXPECT_TRUE(Near(picture.GetPixel(9, 0), 0xFF1A00E6u));
        EXPECT_TRUE(Near(picture.GetPixel(12, 0), picture.GetPixel(c.mirrorOf12, 0)))
            << int(c.wrap);
    }
    platform::LinearGradientBrush brush(PointF{0, 0}, PointF{1, 0}, Color(), Color());
    // A linear gradient has to repeat in some way, so Clamp is refused here, although a texture
    // brush accepts it.
    EXPECT_EQ(brush.SetWrapMode(WrapMode::Clamp), platform::InvalidParameter);
}

TEST(LinearGradientBrush, ModesRunAcrossTheRectangleAndFollowTheBrushTransform)
{
    Bitmap picture = Picture(10, 10);
    Graphics graphics(&picture);
    platform::LinearGradientBrush brush(RectF{0, 0, 10, 10}, Color(0xFF000000u), Color(0xFFFFFFFFu),
                                        platform::LinearGradientMode::Vertical);
    graphics.FillRectangle(&brush, 0, 0, 10, 10);
    // The two checks use different columns because a vertical gradient must not depend on x. Row 5
    // of 10 is the midpoint, hence 0x80 grey.
    EXPECT_TRUE(Near(picture.GetPixel(7, 0), 0xFF000000u));
    EXPECT_TRUE(Near(picture.GetPixel(3, 5), 0xFF808080u));

    // Interpolation colours replace the two.
    const Color colors[] = {Color(0xFFFF0000u), Color(0xFF00FF00u), Color(0xFF0000FFu)};
    // Positions run from 0 to 1 along the gradient. Row 5 lands on 0.5 and so shows the middle
    // colour unmixed.
    const float positions[] = {0, 0.5f, 1};
    brush.SetInterpolationColors(colors, positions, 3);
    brush.TranslateTransform(0, 10); // a whole period: the same picture
    graphics.FillRectangle(&brush, 0, 0, 10, 10);
    EXPECT_TRUE(Near(picture.GetPixel(4, 5), 0xFF00FF00u));
}

// Path gradients
// ------------------------------------------------------------------------------------

TEST(PathGradientBrush, RunsFromTheCentreColourToTheSurround)
{
    const PointF square[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    platform::PathGradientBrush brush(square, 4);
    brush.SetCenterColor(Color(0xFFFFFFFFu));
    const Color surround(0xFF000000u);
    // The count is passed by pointer, so it needs a variable. One colour is enough for all four
    // corners.
    int count = 1;
    ASSERT_EQ(brush.SetSurroundColors(&surround, &count), platform::Ok);
    PointF center;
    brush.GetCenterPoint(&center);
    EXPECT_EQ(center, (PointF{10, 10}));

    Bitmap picture = Picture(20, 20);
    Graphics graphics(&picture);
    graphics.SetPixelOffsetMode(platform::PixelOffsetMode::Half);
    graphics.FillRectangle(&brush, 0, 0, 20, 20);
    // One unit is a tenth of the way from centre to edge, about 25 levels, so the tolerance of 16
    // allows roughly half a pixel of position. The expected greys are 95% and 5% white.
    EXPECT_TRUE(Near(picture.GetPixel(10, 10), 0xFFF2F2F2u, 16));
    EXPECT_TRUE(Near(picture.GetPixel(0, 10), 0xFF0D0D0Du, 16));

    // With focus scales the centre colour fills the middle of the shape.
    brush.SetFocusScales(0.5f, 0.5f);
    graphics.FillRectangle(&brush, 0, 0, 20, 20);
    // Scales of 0.5 make the middle square from 5 to 15 plain white, so pixel 6 must match
    // exactly. Outside it the whole fade is squeezed into 5 units, and 2 of those 5 give 40%,
    // 0x66.
    EXPECT_EQ(picture.GetPixel(6, 10), 0xFFFFFFFFu);
    EXPECT_TRUE(Near(picture.GetPixel(2, 10), 0xFF666666u, 16));

    // More colours than points are refused.
    const Color many[5] = {};
    count = 5;
    EXPECT_EQ(brush.SetSurroundColors(many, &count), platform::InvalidParameter);
}

// Textures
// ------------------------------------------------------------------------------------------

TEST(TextureBrush, EveryWrapModeTilesAsItSays)
{
    struct Case
    {
        WrapMode wrap;
        uint32_t at20, at30, at02, at22; // pixels (2,0), (3,0), (0,2), (2,2)
    };
    // The pixels asked for lie in the tiles to the right, below and diagonally. With TileFlipXY
    // the diagonal tile is mirrored both ways, so its first pixel is the white of (1, 1); with
    // Clamp everything outside the first tile stays transparent.
    const Case cases[] = {
        {WrapMode::Tile, 0xFFFF0000u, 0xFF00FF00u, 0xFFFF0000u, 0xFFFF0000u},
        {WrapMode::TileFlipX, 0xFF00FF00u, 0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u},
        {WrapMode::TileFlipY, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF0000FFu},
        {WrapMode::TileFlipXY, 0xFF00FF00u, 0xFFFF0000u, 0xFF0000FFu, 0xFFFFFFFFu},
        {WrapMode::Clamp, 0u, 0u, 0u, 0u},
    };
    const Bitmap quad = Quad();
    for (const Case& c : cases)
    {
        Bitmap picture = Picture(8, 8);
        Graphics graphics(&picture);
        platform::TextureBrush brush(&quad, c.wrap);
        graphics.FillRectangle(&brush, 0, 0, 8, 8);
        // The first tile is never mirrored, so its last pixel is white in every mode, Clamp
        // included.
        EXPECT_EQ(picture.GetPixel(1, 1), 0xFFFFFFFFu) << int(c.wrap);
        EXPECT_EQ(picture.GetPixel(2, 0), c.at20) << int(c.wrap);
        EXPECT_EQ(picture.GetPixel(3, 0), c.at30) << int(c.wrap);
        EXPECT_EQ(picture.GetPixel(0, 2), c.at02) << int(c.wrap);
        EXPECT_EQ(picture.GetPixel(2, 2), c.at22) << int(c.wrap);
    }
}

TEST(TextureBrush, TheTextureFollowsAMovedOrigin)
{
    const Bitmap quad = Quad();
    platform::TextureBrush brush(&quad);
    // Pixel 1 now shows texture column 0, red. Pixel 0 shows column -1, which wraps to column 1,
    // green.
    brush.TranslateTransform(1, 0);
    Bitmap picture = Picture(6, 6);
    Graphics graphics(&picture);
    graphics.FillRectangle(&brush, 0, 0, 6, 6);
    EXPECT_EQ(picture.GetPixel(1, 0), 0xFFFF0000u);
    EXPECT_EQ(picture.GetPixel(0, 0), 0xFF00FF00u);

    // The world transform moves it too.
    Bitmap world = Picture(6, 6);
    Graphics worldGraphics(&world);
    // The filled area moves along with the texture, to 1 to 5 each way, which is why pixel (0, 0)
    // stays transparent.
    worldGraphics.TranslateTransform(1, 1);
    platform::TextureBrush plain(&quad);
    worldGraphics.FillRectangle(&plain, 0, 0, 4, 4);
    EXPECT_EQ(world.GetPixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(world.GetPixel(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(world.GetPixel(0, 0), 0u);

    // A pen paints with the texture as well.
    Bitmap stroked = Picture(6, 6);
    Graphics penGraphics(&stroked);
    penGraphics.SetPixelOffsetMode(platform::PixelOffsetMode::Half);
    platform::Pen pen(&plain, 2);
    // A pen of width 2 centred on y = 1 covers rows 0 and 1 exactly under the half offset, so both
    // texture rows can be checked.
    penGraphics.DrawLine(&pen, 0, 1, 6, 1);
    EXPECT_EQ(stroked.GetPixel(2, 0), 0xFFFF0000u);
    EXPECT_EQ(stroked.GetPixel(3, 1), 0xFFFFFFFFu);
}

TEST(TextureBrush, ASourceRectangleKeepsPartOfThePicture)
{
    const Bitmap quad = Quad();
    // Keeps the right column only, green above white, so the brush's image is one pixel wide.
    platform::TextureBrush brush(&quad, WrapMode::Tile, RectF{1, 0, 1, 2});
    ASSERT_NE(brush.GetImage(), nullptr);
    EXPECT_EQ(brush.GetImage()->GetWidth(), 1);
    EXPECT_EQ(brush.GetImage()->GetPixel(0, 1), 0xFFFFFFFFu);
    // A constructor cannot return a status, so the brush keeps it, and the fill further down
    // reports the same failure.
    platform::TextureBrush none(nullptr);
    EXPECT_EQ(none.GetLastStatus(), platform::InvalidParameter);
    Bitmap picture = Picture(2, 2);
    Graphics graphics(&picture);
    EXPECT_EQ(graphics.FillRectangle(&none, 0, 0, 2, 2), platform::InvalidParameter);
}

TEST(Brush, ClonesAreIndependentCopies)
{
    platform::LinearGradientBrush brush(RectF{0, 0, 10, 10}, Color(0xFF000000u), Color(0xFFFFFFFFu),
                                        30.0f);
    // The clone is taken before the recolouring, so it has to keep black as its first colour.
    std::unique_ptr<platform::Brush> copy = brush.Clone();
    brush.SetLinearColors(Color(0xFFFF0000u), Color(0xFFFF0000u));
    Color colors[2];
    static_cast<platform::LinearGradientBrush&>(*copy).GetLinearColors(colors);
    EXPECT_EQ(colors[0], Color(0xFF000000u));
    EXPECT_EQ(copy->GetType(), platform::BrushType::LinearGradient);

    platform::Pen pen(&brush, 2);
    // A pen made from a gradient has no single colour. The plain getter then answers with a
    // default Color, and the one that writes through a pointer returns an error.
    EXPECT_EQ(pen.GetPenType(), platform::PenType::LinearGradient);
    EXPECT_EQ(pen.GetColor(), Color());
    EXPECT_EQ(pen.GetColor(colors), platform::InvalidParameter);
}
