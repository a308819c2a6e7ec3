/*
 * Checks bitmap turning, pixel format conversion, the PNG codec and the Exif orientation reader
 * against exact values. Numbered() supplies a picture whose pixels tell their origin, and Rows()
 * turns a result into a plain vector for comparison. The colour 0x80FF8000 recurs because its half
 * alpha makes straight and premultiplied values differ. Damaged input has to give an empty result
 * or orientation 0.
 */
#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodec.h"

#include <gtest/gtest.h>

using platform::Bitmap;

namespace
{

// A 3 x 2 picture whose pixels are numbered 1 to 6 row by row.
Bitmap Numbered()
{
    Bitmap bitmap(3, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            bitmap.SetPixel(x, y, uint32_t(1 + y * 3 + x));
    return bitmap;
}

std::vector<uint32_t> Rows(const Bitmap& bitmap)
{
    return {bitmap.GetPixels().begin(), bitmap.GetPixels().end()};
}

} // namespace

// The order shows where both steps apply. Rotate90FlipX turns to 4 1 / 5 2 / 6 3 and mirrors that
// to 1 4 / 2 5 / 3 6. Mirroring first would give 6 3 / 5 2 / 4 1, which is the Rotate270FlipX row.
TEST(Bitmap, RotateFlipTurnsClockwiseThenMirrors)
{
    struct Case
    {
        platform::RotateFlipType type;
        int32_t width;
        std::vector<uint32_t> pixels;
    };
    // 1 2 3
    // 4 5 6
    const Case cases[] = {
        {platform::kRotateNoneFlipNone, 3, {1, 2, 3, 4, 5, 6}},
        {platform::kRotate90FlipNone, 2, {4, 1, 5, 2, 6, 3}},
        {platform::kRotate180FlipNone, 3, {6, 5, 4, 3, 2, 1}},
        {platform::kRotate270FlipNone, 2, {3, 6, 2, 5, 1, 4}},
        {platform::kRotateNoneFlipX, 3, {3, 2, 1, 6, 5, 4}},
        {platform::kRotate90FlipX, 2, {1, 4, 2, 5, 3, 6}},
        {platform::kRotate180FlipX, 3, {4, 5, 6, 1, 2, 3}},
        {platform::kRotate270FlipX, 2, {6, 3, 5, 2, 4, 1}},
    };
    for (const Case& c : cases)
    {
        // RotateFlip works in place, so each case needs a fresh picture.
        Bitmap bitmap = Numbered();
        bitmap.RotateFlip(c.type);
        EXPECT_EQ(bitmap.GetWidth(), c.width) << c.type;
        EXPECT_EQ(bitmap.GetHeight(), 6 / c.width) << c.type;
        EXPECT_EQ(Rows(bitmap), c.pixels) << c.type;
    }
}

TEST(Bitmap, PremultipliedCopiesScaleColourByAlpha)
{
    EXPECT_EQ(platform::PremultiplyArgb(0xFF123456), 0xFF123456u);
    // With alpha 128, red becomes 255 * 128 / 255 = 128 (0x80) and green 128 * 128 / 255 = 64.25,
    // so 64 (0x40). The way back gives green 64 * 255 / 128 = 127.5, which has to round up to
    // 0x80.
    EXPECT_EQ(platform::PremultiplyArgb(0x80FF8000), 0x80804000u);
    EXPECT_EQ(platform::PremultiplyArgb(0x00FFFFFF), 0x00000000u);
    EXPECT_EQ(platform::UnpremultiplyArgb(0x80804000), 0x80FF8000u);
    // Alpha 0 has no colour to recover and must not be divided by.
    EXPECT_EQ(platform::UnpremultiplyArgb(0x00000000), 0x00000000u);

    Bitmap bitmap(1, 1);
    bitmap.SetPixel(0, 0, 0x80FF8000);
    auto premultiplied = bitmap.Clone(platform::kPixelFormat32bppPArgb);
    EXPECT_EQ(premultiplied->GetPixelFormat(), platform::kPixelFormat32bppPArgb);
    // GetPixel returns the stored premultiplied value and does not undo the scaling.
    EXPECT_EQ(premultiplied->GetPixel(0, 0), 0x80804000u);
    EXPECT_EQ(premultiplied->Clone(platform::kPixelFormat32bppArgb)->GetPixel(0, 0), 0x80FF8000u);
}

TEST(Bitmap, CloneIntoAFormatWithoutAlphaKeepsTheStraightColourOpaque)
{
    Bitmap bitmap(1, 1);
    bitmap.SetPixel(0, 0, 0x80FF8000);
    // Only the alpha changes, to 0xFF; blending onto black would give 0xFF804000. The colour is
    // not reduced to the named format either: green 0x80 cut to the six bits of 565 and widened by
    // repeating bits would read 0x82.
    for (platform::PixelFormat format :
         {platform::kPixelFormat24bppRgb, platform::kPixelFormat32bppRgb,
          platform::kPixelFormat8bppIndexed, platform::kPixelFormat16bppRgb565})
    {
        auto opaque = bitmap.Clone(format);
        EXPECT_EQ(opaque->GetPixelFormat(), format);
        EXPECT_EQ(opaque->GetPixel(0, 0), 0xFFFF8000u) << format;
        EXPECT_FALSE(platform::HasAlpha(format));
    }
    // The scaling has to be undone before the alpha is dropped, or the result would be 0xFF804000.
    auto fromPremultiplied =
        bitmap.Clone(platform::kPixelFormat32bppPArgb)->Clone(platform::kPixelFormat24bppRgb);
    EXPECT_EQ(fromPremultiplied->GetPixel(0, 0), 0xFFFF8000u);
}

TEST(Bitmap, ConvertingInPlaceGivesWhatACloneGives)
{
    // Three alphas in one row: half, opaque, and the third pixel left at 0.
    Bitmap bitmap(3, 1);
    bitmap.SetPixel(0, 0, 0x80FF8000);
    bitmap.SetPixel(1, 0, 0xFF102030);
    for (platform::PixelFormat format :
         {platform::kPixelFormat32bppPArgb, platform::kPixelFormat32bppArgb,
          platform::kPixelFormat24bppRgb})
    {
        Bitmap converted = bitmap;
        converted.ConvertFormat(format);
        EXPECT_EQ(converted.GetPixelFormat(), format);
        EXPECT_EQ(converted.GetPixels(), bitmap.Clone(format)->GetPixels()) << format;
    }
    EXPECT_EQ(bitmap.GetPixel(2, 0), 0u) << "a new bitmap is transparent black";
}

TEST(ImageCodec, PngRoundTripsEveryPixel)
{
    // Alpha rises by 0x33 per column, so column 0 is fully transparent yet has colour, which a
    // premultiplied detour would lose. Pixel (4, 3) is 0xCCC0F12B.
    Bitmap bitmap(5, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            bitmap.SetPixel(
                x, y, uint32_t(x) * 0x33000000u + uint32_t(y) * 0x00405060u + uint32_t(x) + 7u);
    std::vector<uint8_t> png = platform::EncodePng(bitmap);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    auto decoded = platform::DecodeImage(png.data(), png.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->GetWidth(), 5);
    EXPECT_EQ(decoded->GetPixels(), bitmap.GetPixels());
    EXPECT_EQ(platform::EncodePng(*decoded), png);
}

TEST(ImageCodec, DamagedOrUnknownDataDecodesToNothing)
{
    Bitmap bitmap(8, 8);
    std::vector<uint8_t> png = platform::EncodePng(bitmap);
    // The first half still has the PNG signature, so the decoder recognises the format and has to
    // fail later on the missing data.
    std::vector<uint8_t> cut(png.begin(), png.begin() + long(png.size() / 2));
    const std::vector<uint8_t> cases[] = {{}, {1, 2, 3}, cut, {0xFF, 0xD8, 0xFF, 0xE0, 0, 2}};
    for (const auto& bytes : cases)
        EXPECT_FALSE(platform::DecodeImage(bytes.data(), bytes.size())) << bytes.size();
    // The size is not zero here, so the pointer itself has to be checked.
    EXPECT_FALSE(platform::DecodeImage(nullptr, 10));
}

TEST(ImageCodec, ReadsTheExifOrientationOfBothByteOrders)
{
    // SOI, APP1 "Exif" with one IFD0 entry (tag 274, SHORT, 1), end of image.
    auto jpeg = [](bool bigEndian, uint8_t orientation)
    {
        // The TIFF part takes 26 bytes: 8 of header, 2 of entry count, 12 for the entry and 4 for
        // the next IFD's offset. A SHORT sits in the first two bytes of its four-byte value field,
        // so the orientation is the second byte in big-endian order and the first in
        // little-endian.
        std::vector<uint8_t> tiff =
            bigEndian
                ? std::vector<uint8_t>{'M', 'M', 0, 0x2A, 0, 0, 0,           8, 0, 1, 0x01, 0x12, 0,
                                       3,   0,   0, 0,    1, 0, orientation, 0, 0, 0, 0,    0,    0}
                : std::vector<uint8_t>{'I',         'I',  0x2A, 0, 8, 0, 0, 0, 1,
                                       0,           0x12, 0x01, 3, 0, 1, 0, 0, 0,
                                       orientation, 0,    0,    0, 0, 0, 0, 0};
        // The segment length counts its own two bytes and the six of the Exif mark: 2 + 6 + 26 =
        // 34. JPEG lengths are big-endian whatever order the TIFF part uses.
        std::vector<uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xE1, 0, uint8_t(2 + 6 + tiff.size()),
                                      'E',  'x',  'i',  'f',  0, 0};
        for (uint8_t b : tiff)
            bytes.push_back(b);
        bytes.push_back(0xFF);
        bytes.push_back(0xD9);
        return bytes;
    };
    for (uint8_t orientation : {1, 6, 8})
    {
        std::vector<uint8_t> little = jpeg(false, orientation), big = jpeg(true, orientation);
        EXPECT_EQ(platform::ReadExifOrientation(little.data(), little.size()), orientation);
        EXPECT_EQ(platform::ReadExifOrientation(big.data(), big.size()), orientation);
    }
    // Exif defines orientations 1 to 8, so 9 reads as 0, the same as no orientation.
    std::vector<uint8_t> outOfRange = jpeg(false, 9);
    EXPECT_EQ(platform::ReadExifOrientation(outOfRange.data(), outOfRange.size()), 0);
    std::vector<uint8_t> cut = jpeg(false, 6);
    // Twelve bytes come before the TIFF part, so 20 leaves just its 8-byte header, whose offset
    // then points at the end of the data.
    cut.resize(20);
    EXPECT_EQ(platform::ReadExifOrientation(cut.data(), cut.size()), 0);
    std::vector<uint8_t> none = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_EQ(platform::ReadExifOrientation(none.data(), none.size()), 0);
}
