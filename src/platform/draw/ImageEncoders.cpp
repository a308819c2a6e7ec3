/*
 * Maps MIME types and class ids to encoding functions through one constant table. A caller looks
 * up the id with FindImageEncoderClsid and passes it to EncodeImage, which runs the matching
 * function.
 */
#include "platform/draw/ImageEncoders.h"

#include "platform/draw/ImageCodec.h"
#include "platform/draw/detail/ImageFormats.h"

#include <iterator>

namespace platform
{

namespace
{

constexpr int kJpegQuality = 90;

// Fixes the quality so that JPEG fits the one-argument function pointer of the table.
std::vector<uint8_t> EncodeJpegPicture(const Bitmap& bitmap)
{
    return EncodeJpeg(bitmap, kJpegQuality);
}

struct ImageEncoder
{
    const char* mimeType;
    ImageEncoderClsid clsid;
    std::vector<uint8_t> (*encode)(const Bitmap&);
};

// Class ids of our own, differing in their first word.
constexpr ImageEncoderClsid EncoderId(uint32_t first)
{
    return ImageEncoderClsid{
        first, 0x3C1D, 0x4E6B, {0x9A, 0x52, 0x0D, 0x7E, 0x61, 0xB4, 0x28, 0xF3}};
}

// The position here is the index FindImageEncoderClsid returns, so reordering the entries changes
// what callers receive.
const ImageEncoder kEncoders[] = {
    {"image/bmp", EncoderId(0x6D0A7E01), detail::EncodeBmp},
    {"image/jpeg", EncoderId(0x6D0A7E02), EncodeJpegPicture},
    {"image/gif", EncoderId(0x6D0A7E03), detail::EncodeGif},
    {"image/tiff", EncoderId(0x6D0A7E04), detail::EncodeTiff},
    {"image/png", EncoderId(0x6D0A7E05), EncodePng},
};

} // namespace

int FindImageEncoderClsid(const std::string& mimeType, ImageEncoderClsid* clsid)
{
    for (size_t i = 0; i < std::size(kEncoders); ++i)
    {
        if (mimeType != kEncoders[i].mimeType)
            continue;
        // The id is optional; a caller may want the index alone.
        if (clsid != nullptr)
            *clsid = kEncoders[i].clsid;
        return int(i);
    }
    return -1;
}

bool EncodeImage(const Bitmap& bitmap, const ImageEncoderClsid& clsid, std::vector<uint8_t>& bytes)
{
    for (const ImageEncoder& encoder : kEncoders)
    {
        if (encoder.clsid == clsid)
        {
            bytes = encoder.encode(bitmap);
            // The encoders signal failure by an empty result, which becomes false here.
            return !bytes.empty();
        }
    }
    bytes.clear();
    return false;
}

} // namespace platform
