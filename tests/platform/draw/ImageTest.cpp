/*
 * Checks the pixel arithmetic behind drawing images: premultiplied alpha, placing and stretching a
 * source, and recolouring through a colour matrix. The drawing tests paint a small Bitmap through
 * Graphics onto a Picture and read single pixels back, which come out premultiplied.
 */
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/ImageAttributes.h"

#include "platform/draw/DrawTestSupport.h"

#include <gtest/gtest.h>

using drawtest::Near;
using drawtest::Picture;
using platform::Bitmap;
using platform::Graphics;
using platform::RectF;

namespace
{

// A greying matrix: each channel keeps e = 1 / (2g + 1) of itself and takes g e of the others.
platform::ColorMatrix Greying(float g, float opacity)
{
    // Each row sums to e + 2 g e = 1, so greys keep their brightness. With g = 1 all nine entries
    // are 1/3; with g = 0 they form the identity. A g of -0.5 would divide by zero.
    const float e = 1 / (2 * g + 1);
    platform::ColorMatrix matrix{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix.m[row][column] = row == column ? e : g * e;
    matrix.m[3][3] = opacity;
    matrix.m[4][4] = 1;
    return matrix;
}

} // namespace

TEST(Premultiplying, EveryPremultipliedColourSurvivesTheRoundTrip)
{
    for (uint32_t alpha = 1; alpha < 256; ++alpha)
        for (uint32_t value = 0; value <= alpha; ++value)
        {
            const uint32_t argb = alpha << 24 | value << 16 | value << 8 | value;
            ASSERT_EQ(platform::PremultiplyArgb(platform::UnpremultiplyArgb(argb)), argb)
                << alpha << " " << value;
        }
}

TEST(DrawImage, DrawsPixelsAtTheirPlace)
{
    Bitmap image(2, 2);
    image.SetPixel(0, 0, 0xFF102030u);
    image.SetPixel(1, 1, 0x80FF0000u);
    Bitmap picture = Picture(6, 6);
    Graphics graphics(&picture);
    ASSERT_EQ(graphics.DrawImage(&image, 2, 3), platform::Ok);
    // Image pixel (0, 0) lands at (2, 3) and (1, 1) at (3, 4). The two pixels checked last are an
    // unset image pixel and one left of the image.
    EXPECT_EQ(picture.GetPixel(2, 3), 0xFF102030u);
    EXPECT_EQ(picture.GetPixel(3, 4), 0x80800000u) << "premultiplied";
    EXPECT_EQ(picture.GetPixel(3, 3), 0u);
    EXPECT_EQ(picture.GetPixel(1, 3), 0u);
}

TEST(DrawImage, ASourceRectangleIsStretchedOverTheDestination)
{
    Bitmap image(2, 1);
    image.SetPixel(0, 0, 0xFFFF0000u);
    image.SetPixel(1, 0, 0xFF0000FFu);
    Bitmap picture = Picture(4, 4);
    Graphics graphics(&picture);
    // Only the blue right pixel is the source; nearest neighbour keeps the red one beside it from
    // blending in.
    graphics.SetInterpolationMode(platform::InterpolationMode::NearestNeighbor);
    graphics.DrawImage(&image, RectF{0, 0, 4, 4}, 1, 0, 1, 1);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(picture.GetPixel(x, y), 0xFF0000FFu) << x << "," << y;
    EXPECT_EQ(graphics.DrawImage(&image, RectF{0, 0, 4, 4}, 0, 0, 0, 1),
              platform::InvalidParameter);
}

TEST(ImageAttributes, AGreyingMatrixEqualisesTheChannels)
{
    Bitmap image(1, 1);
    image.SetPixel(0, 0, 0xFFC86400u); // 200, 100, 0
    platform::ImageAttributes attributes;
    const platform::ColorMatrix grey = Greying(1, 1);
    ASSERT_EQ(attributes.SetColorMatrix(&grey), platform::Ok);
    // (200 + 100 + 0) / 3 = 100, which is 0x64 in every channel.
    EXPECT_EQ(attributes.ApplyToBitmapColor(0xFFC86400u), 0xFF646464u);

    Bitmap picture = Picture(1, 1);
    Graphics graphics(&picture);
    graphics.DrawImage(&image, RectF{0, 0, 1, 1}, 0, 0, 1, 1, platform::Unit::Pixel, &attributes);
    EXPECT_TRUE(Near(picture.GetPixel(0, 0), 0xFF646464u));

    // No greying keeps the colours; opacity scales alpha.
    const platform::ColorMatrix faded = Greying(0, 0.5f);
    attributes.SetColorMatrix(&faded);
    // Half of alpha 255 is 127.5, rounded up to 0x80.
    EXPECT_EQ(attributes.ApplyToBitmapColor(0xFFC86400u), 0x80C86400u);
    attributes.ClearColorMatrix();
    EXPECT_FALSE(attributes.ChangesBitmaps());
}
