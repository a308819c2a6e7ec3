/*
 * Copies pixels one by one between vision images, with their rows of 8-bit channels, and bitmaps,
 * whose pixels are handled as 32-bit ARGB values. Towards an image, alpha is dropped after
 * premultiplied colour is undone. Towards a bitmap, the channel count picks both the declared
 * format and the way each pixel is widened to opaque ARGB.
 */
#include "media/vision/ImageConversion.h"

namespace
{

uint32_t Opaque(uint32_t red, uint32_t green, uint32_t blue)
{
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

// One pixel of a row of 8-bit channels, by the channel count.
uint32_t PixelOf(const uint8_t* pixel, int channels)
{
    switch (channels)
    {
    case 1:
        return Opaque(pixel[0], pixel[0], pixel[0]);
    case 2:
    {
        // Little-endian 5-6-5 bits, each field widened to 8 bits.
        const uint32_t value = uint32_t(pixel[0]) | (uint32_t(pixel[1]) << 8);
        // Repeating a field's top bits in its low bits makes full intensity reach 255: bytes 0x00,
        // 0xF8 give 0xF800, red 31, and 248 | 7 = 255. A shift alone would stop at 248.
        const uint32_t red = (value >> 11) & 0x1F;
        const uint32_t green = (value >> 5) & 0x3F;
        const uint32_t blue = value & 0x1F;
        return Opaque((red << 3) | (red >> 2), (green << 2) | (green >> 4),
                      (blue << 3) | (blue >> 2));
    }
    // Three channels or more: a fourth byte is skipped, since the result is opaque anyway.
    default:
        return Opaque(pixel[2], pixel[1], pixel[0]);
    }
}

} // namespace

std::unique_ptr<CVisionImage> BitmapToImage(const platform::Bitmap& bitmap)
{
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    if (width <= 0 || height <= 0)
        return nullptr;
    const bool premultiplied = bitmap.GetPixelFormat() == platform::kPixelFormat32bppPArgb;
    auto image = std::make_unique<CVisionImage>(width, height, 3);
    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t* row = image->GetRow(y);
        for (int32_t x = 0; x < width; ++x)
        {
            uint32_t argb = bitmap.GetPixel(x, y);
            if (premultiplied)
                argb = platform::UnpremultiplyArgb(argb);
            // The low byte of an ARGB value is blue, so taking bytes from the bottom up gives the
            // image's blue, green, red order.
            row[3 * x] = uint8_t(argb);
            row[3 * x + 1] = uint8_t(argb >> 8);
            row[3 * x + 2] = uint8_t(argb >> 16);
        }
    }
    return image;
}

platform::PixelFormat BitmapFormatForChannels(int channels)
{
    switch (channels)
    {
    case 1:
        return platform::kPixelFormat8bppIndexed;
    case 2:
        return platform::kPixelFormat16bppRgb565;
    case 3:
        return platform::kPixelFormat24bppRgb;
    default:
        return platform::kPixelFormat32bppRgb;
    }
}

std::unique_ptr<platform::Bitmap> ImageToBitmap(const CVisionImage& image)
{
    if (image.IsEmpty())
        return nullptr;
    const int channels = image.GetChannels();
    const int32_t width = image.GetWidth();
    auto bitmap = std::make_unique<platform::Bitmap>(width, image.GetHeight(),
                                                     BitmapFormatForChannels(channels));
    platform::PixelVector& pixels = bitmap->GetPixels();
    for (int32_t y = 0; y < image.GetHeight(); ++y)
    {
        const uint8_t* row = image.GetRow(y);
        // The pixel store has one 32-bit element per pixel whatever the format, so rows are width
        // elements apart, not the image's byte stride.
        uint32_t* out = pixels.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x)
            out[x] = PixelOf(row + size_t(x) * size_t(channels), channels);
    }
    return bitmap;
}
