/*
 * Encodes small bitmaps by MIME type, decodes the bytes again and compares the pixels. Each round
 * trip goes through Encoded, which looks up the encoder's class id and then runs EncodeImage;
 * DecodeImage gets only the bytes, with no hint of the format. Lossless formats must match
 * exactly, while JPEG and the fixed GIF palette are held to a tolerance. The last test feeds cut
 * or altered files straight to the decoder.
 */
#include "platform/draw/ImageEncoders.h"

#include "platform/draw/DrawTestSupport.h"
#include "platform/draw/ImageCodec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using platform::Bitmap;

// Opaque colours and fully transparent pixels, which every format keeps exactly.
Bitmap FewColours()
{
    Bitmap bitmap(7, 5);
    const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                0xFF123456, 0xFFFFFFFF, 0x00000000};
    // Each row starts two colours further on, so pixel (6, 4) takes entry (6 + 8) % 6 = 2, blue. A
    // row of seven holds all six colours, few enough for a GIF palette of at most 256.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            bitmap.SetPixel(x, y, colours[(x + 2 * y) % 6]);
    return bitmap;
}

// The checks are EXPECT because the ASSERT macros of gtest return without a value and so need a
// void function. After a failure the caller still gets whatever bytes there are.
std::vector<uint8_t> Encoded(const Bitmap& bitmap, const char* mimeType)
{
    platform::ImageEncoderClsid clsid;
    EXPECT_GE(platform::FindImageEncoderClsid(mimeType, &clsid), 0) << mimeType;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(platform::EncodeImage(bitmap, clsid, bytes)) << mimeType;
    return bytes;
}

TEST(ImageEncoders, ListedInOrderByExactMimeType)
{
    const char* types[] = {"image/bmp", "image/jpeg", "image/gif", "image/tiff", "image/png"};
    platform::ImageEncoderClsid ids[5];
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(platform::FindImageEncoderClsid(types[i], &ids[i]), i);
    // Only the first id is compared with the others, so this does not show that the other four
    // differ among themselves.
    for (int i = 1; i < 5; ++i)
        EXPECT_FALSE(ids[i] == ids[0]);
    platform::ImageEncoderClsid untouched;
    // A marker value: a failed lookup has to return -1 and leave the caller's id as it was. The
    // match is exact, so upper case and a trailing space both fail.
    untouched.data1 = 77;
    for (const char* unknown : {"image/PNG", "image/x-icon", "", "image/png "})
    {
        EXPECT_EQ(platform::FindImageEncoderClsid(unknown, &untouched), -1) << unknown;
        EXPECT_EQ(untouched.data1, 77u);
    }
    // The buffer starts filled to show that a refused encoding empties it and leaves no old bytes
    // behind.
    std::vector<uint8_t> bytes{1, 2};
    EXPECT_FALSE(platform::EncodeImage(FewColours(), untouched, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(ImageEncoders, LosslessFormatsDecodeToTheSamePixels)
{
    const Bitmap bitmap = FewColours();
    for (const char* type : {"image/png", "image/gif", "image/tiff", "image/bmp"})
    {
        const std::vector<uint8_t> bytes = Encoded(bitmap, type);
        std::unique_ptr<Bitmap> back = platform::DecodeImage(bytes.data(), bytes.size());
        ASSERT_NE(back, nullptr) << type;
        EXPECT_EQ(back->GetWidth(), 7);
        EXPECT_EQ(back->GetHeight(), 5);
        EXPECT_EQ(back->GetPixels(), bitmap.GetPixels()) << type;
    }
}

TEST(ImageEncoders, PartialAlphaSurvivesWhereTheFormatHasIt)
{
    Bitmap bitmap(3, 1);
    bitmap.SetPixel(0, 0, 0x80FF0000);
    bitmap.SetPixel(1, 0, 0x01020304);
    bitmap.SetPixel(2, 0, 0xFE00FF00);
    for (const char* type : {"image/png", "image/tiff", "image/bmp"})
    {
        const std::vector<uint8_t> bytes = Encoded(bitmap, type);
        std::unique_ptr<Bitmap> back = platform::DecodeImage(bytes.data(), bytes.size());
        ASSERT_NE(back, nullptr) << type;
        EXPECT_EQ(back->GetPixels(), bitmap.GetPixels()) << type;
    }
    // GIF keeps transparency only: half alpha and above is opaque.
    const std::vector<uint8_t> gif = Encoded(bitmap, "image/gif");
    std::unique_ptr<Bitmap> back = platform::DecodeImage(gif.data(), gif.size());
    ASSERT_NE(back, nullptr);
    // Alpha 0x80 is 128 of 255, just over half, so the pixel turns opaque; alpha 1 falls below and
    // turns transparent. For that one only alpha is compared, as its colour no longer shows.
    EXPECT_EQ(back->GetPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(back->GetPixel(1, 0) >> 24, 0u);
    EXPECT_EQ(back->GetPixel(2, 0), 0xFF00FF00u);
}

TEST(ImageEncoders, PremultipliedBitmapsAreWrittenStraight)
{
    Bitmap straight(2, 1);
    straight.SetPixel(0, 0, 0x80FF0000);
    straight.SetPixel(1, 0, 0xFF0000FF);
    // Premultiplied, 0x80FF0000 is stored with red 255 * 128 / 255 = 128. Written without
    // converting back, red would return as 0x80 instead of 0xFF, far outside the tolerance of 1.
    std::unique_ptr<Bitmap> premultiplied = straight.Clone(platform::kPixelFormat32bppPArgb);
    const std::vector<uint8_t> bytes = Encoded(*premultiplied, "image/bmp");
    std::unique_ptr<Bitmap> back = platform::DecodeImage(bytes.data(), bytes.size());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(drawtest::Near(back->GetPixel(0, 0), 0x80FF0000, 1));
    EXPECT_EQ(back->GetPixel(1, 0), 0xFF0000FFu);
}

TEST(ImageEncoders, JpegDecodesWithinATolerance)
{
    Bitmap bitmap(16, 16);
    // A smooth ramp, since JPEG blurs hard edges: pixel (3, 5) is 0xFF305080, and neighbours
    // differ by 16 in one channel.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            bitmap.SetPixel(x, y,
                            0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x80);
    const std::vector<uint8_t> bytes = Encoded(bitmap, "image/jpeg");
    ASSERT_GE(bytes.size(), 3u);
    // JPEG data open with the marker FF D8.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    std::unique_ptr<Bitmap> back = platform::DecodeImage(bytes.data(), bytes.size());
    ASSERT_NE(back, nullptr);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_TRUE(drawtest::Near(back->GetPixel(x, y), bitmap.GetPixel(x, y), 12))
                << x << ',' << y;
}

TEST(ImageEncoders, ManyColoursGoThroughTheFixedGifPalette)
{
    Bitmap bitmap(32, 32);
    // 32 x 32 pixels give 1024 different colours, more than the 256 a GIF palette can hold, so
    // exact colours cannot survive.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            bitmap.SetPixel(x, y, 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8);
    const std::vector<uint8_t> bytes = Encoded(bitmap, "image/gif");
    std::unique_ptr<Bitmap> back = platform::DecodeImage(bytes.data(), bytes.size());
    ASSERT_NE(back, nullptr);
    for (int y = 0; y < 32; y += 7)
        for (int x = 0; x < 32; x += 7)
            EXPECT_TRUE(drawtest::Near(back->GetPixel(x, y), bitmap.GetPixel(x, y), 26))
                << x << ',' << y;
}

TEST(ImageDecoders, RefuseDamagedPictures)
{
    const Bitmap bitmap = FewColours();
    for (const char* type : {"image/gif", "image/tiff", "image/bmp"})
    {
        std::vector<uint8_t> bytes = Encoded(bitmap, type);
        // The first two cuts end inside or just after the file headers, the third at half the
        // file. Either null or a picture of the true width is accepted.
        for (size_t keep : {size_t(4), size_t(10), bytes.size() / 2})
        {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(keep));
            std::unique_ptr<Bitmap> back = platform::DecodeImage(cut.data(), cut.size());
            if (back != nullptr)
            {
                EXPECT_EQ(back->GetWidth(), 7) << type; // a readable part, never garbage sizes
            }
        }
    }
    // A BMP that claims more rows than it carries.
    std::vector<uint8_t> bmp = Encoded(bitmap, "image/bmp");
    // Bytes 22 and 23 are the low half of the BMP height, low byte first, and now read 0x7FFF, or
    // 32767, against the five rows present.
    bmp[22] = 0xFF;
    bmp[23] = 0x7F;
    EXPECT_EQ(platform::DecodeImage(bmp.data(), bmp.size()), nullptr);
    // A GIF of 2 x 2 pixels whose frame claims 65535 x 65535 and whose data end at once: read
    // line by line, it is refused without a buffer of the frame's claimed size.
    const std::vector<uint8_t> gif = {
        'G',  'I',  'F',  '8', '9', 'a', 2, 0,    2,    0,    0x80, 0, 0, 0, 0,    0, 0xFF,
        0xFF, 0xFF, 0x2C, 0,   0,   0,   0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 1, 0x2C, 0, 0x3B};
    EXPECT_EQ(platform::DecodeImage(gif.data(), gif.size()), nullptr);
}

} // namespace
