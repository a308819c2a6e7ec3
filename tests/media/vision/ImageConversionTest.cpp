/*
 * Checks the conversions between platform bitmaps and vision images, pixel by pixel. The tests
 * fill a picture with values computed from the coordinates, convert it, and compute the same
 * values again to compare. AsLibraryImage and FromLibraryImage bridge to cv::Mat, so the tests can
 * build and read images through OpenCV. Bitmap pixels are written as 0xAARRGGBB numbers while
 * image channels run blue, green, red, which is why the expected values look reversed.
 */
#include "media/vision/ImageConversion.h"
#include "media/vision/opencv/ImageViews.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace
{

// Each channel follows its own formula, so swapped channels, rows or columns show up as wrong
// values. Pixel (2, 1) has red 2 * 37 + 1 = 75, green 1 * 11 + 5 = 16 and blue 2 ^ 1 = 3, which
// gives 0xFF4B1003.
uint32_t PatternPixel(int32_t x, int32_t y)
{
    return 0xFF000000u | (uint32_t(x * 37 + y) & 0xFF) << 16 | (uint32_t(y * 11 + 5) & 0xFF) << 8 |
           (uint32_t(x ^ y) & 0xFF);
}

platform::Bitmap PatternBitmap(int32_t width, int32_t height)
{
    platform::Bitmap bitmap(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, PatternPixel(x, y));
    return bitmap;
}

} // namespace

// Widths whose packed rows of three bytes are and are not a multiple of four bytes.
class BitmapWidths : public ::testing::TestWithParam<int32_t>
{
};

TEST_P(BitmapWidths, ABitmapBecomesAnImageOfTheSameBlueGreenRedBytesAndBack)
{
    const int32_t width = GetParam();
    const platform::Bitmap bitmap = PatternBitmap(width, 3);
    std::unique_ptr<CVisionImage> image = BitmapToImage(bitmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetChannels(), 3);
    ASSERT_EQ(image->GetWidth(), width);
    ASSERT_EQ(image->GetHeight(), 3);
    const cv::Mat pixels = AsLibraryImage(*image);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const cv::Vec3b bgr = pixels.at<cv::Vec3b>(y, x);
            const uint32_t argb = PatternPixel(x, y);
            EXPECT_EQ(bgr[0], uint8_t(argb));
            EXPECT_EQ(bgr[1], uint8_t(argb >> 8));
            EXPECT_EQ(bgr[2], uint8_t(argb >> 16));
        }
    std::unique_ptr<platform::Bitmap> back = ImageToBitmap(*image);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPixelFormat(), platform::kPixelFormat24bppRgb);
    // The pixels can match exactly because the pattern's alpha is FF throughout; a 24-bit bitmap
    // has no alpha to carry anything else.
    EXPECT_EQ(back->GetPixels(), bitmap.GetPixels());
}

INSTANTIATE_TEST_SUITE_P(ImageConversion, BitmapWidths, ::testing::Values(1, 4, 5, 6, 7, 64));

TEST(ImageConversion, AnImageRegionWithWideRowsConvertsRowByRow)
{
    cv::Mat whole(10, 12, CV_8UC3);
    for (int y = 0; y < whole.rows; ++y)
        for (int x = 0; x < whole.cols; ++x)
            whole.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(x), uint8_t(y), uint8_t(x + y));
    // The region shares the rows of the whole image: 15 bytes of pixels in each step of 12 * 3 =
    // 36 bytes. A conversion that copied one solid block would run into pixels outside the region
    // from the second row on.
    const cv::Mat region = whole(cv::Rect(3, 2, 5, 4));
    ASSERT_FALSE(region.isContinuous());
    std::unique_ptr<platform::Bitmap> bitmap = ImageToBitmap(FromLibraryImage(region));
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->GetWidth(), 5);
    ASSERT_EQ(bitmap->GetHeight(), 4);
    // The offsets 3 and 2 move region coordinates back to the whole image. Region pixel (0, 0) is
    // whole pixel (3, 2), with blue 3, green 2 and red 5, so 0xFF050203.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(bitmap->GetPixel(x, y), 0xFF000000u | uint32_t(x + 3 + y + 2) << 16 |
                                                  uint32_t(y + 2) << 8 | uint32_t(x + 3));
}

TEST(ImageConversion, PremultipliedColourComesBackStraightAndAlphaIsDropped)
{
    platform::Bitmap bitmap(1, 1);
    // At alpha 0x80 the premultiplied clone stores about half of each colour, red near 0x80 and
    // green near 0x40. The image must hold the full 0xFF and 0x80 again.
    bitmap.SetPixel(0, 0, 0x80FF8000);
    std::unique_ptr<CVisionImage> image =
        BitmapToImage(*bitmap.Clone(platform::kPixelFormat32bppPArgb));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(AsLibraryImage(*image).at<cv::Vec3b>(0, 0), cv::Vec3b(0x00, 0x80, 0xFF));
}

struct ChannelCase
{
    int type;
    cv::Scalar value;
    platform::PixelFormat format;
    uint32_t pixel;
};

TEST(ImageConversion, TheChannelCountChoosesTheBitmapFormat)
{
    // The four-channel case has a fourth byte of 0 and still expects alpha FF, because the 32-bit
    // RGB format carries no alpha.
    const ChannelCase cases[] = {
        {CV_8UC1, cv::Scalar(0x80), platform::kPixelFormat8bppIndexed, 0xFF808080},
        // 0xF81F: red and blue at full scale, no green.
        {CV_8UC2, cv::Scalar(0x1F, 0xF8), platform::kPixelFormat16bppRgb565, 0xFFFF00FF},
        {CV_8UC3, cv::Scalar(1, 2, 3), platform::kPixelFormat24bppRgb, 0xFF030201},
        {CV_8UC4, cv::Scalar(1, 2, 3, 0), platform::kPixelFormat32bppRgb, 0xFF030201},
    };
    for (const ChannelCase& c : cases)
    {
        const cv::Mat image(2, 3, c.type, c.value);
        std::unique_ptr<platform::Bitmap> bitmap = ImageToBitmap(FromLibraryImage(image));
        ASSERT_NE(bitmap, nullptr) << c.type;
        EXPECT_EQ(bitmap->GetPixelFormat(), c.format) << c.type;
        EXPECT_EQ(BitmapFormatForChannels(image.channels()), c.format);
        // Pixel (2, 1) is the last one of two rows by three columns, so a wrong row step would
        // show here.
        EXPECT_EQ(bitmap->GetPixel(2, 1), c.pixel) << c.type;
    }
}

TEST(ImageConversion, EmptyPicturesAndWideChannelsGiveNothing)
{
    EXPECT_EQ(BitmapToImage(platform::Bitmap(0, 5)), nullptr);
    EXPECT_EQ(ImageToBitmap(CVisionImage()), nullptr);
    EXPECT_EQ(ImageToBitmap(FromLibraryImage(cv::Mat())), nullptr);
    // Three channels alone would select the 24-bit format; it is the 16-bit depth that makes this
    // conversion answer null.
    EXPECT_EQ(ImageToBitmap(FromLibraryImage(cv::Mat(2, 2, CV_16UC3, cv::Scalar::all(1)))),
              nullptr);
    EXPECT_TRUE(CVisionImage(3, 2, 5).IsEmpty());
}
