/*
 * Reads and writes BMP files held in memory. DecodeBmp checks the headers, the masks and the room
 * for the rows before it makes a Bitmap, and returns null for what it does not take. It then
 * copies the rows into top-first order and decides at the end whether the fourth byte was meant as
 * alpha. EncodeBmp writes one form only, 32-bit rows from the bottom up behind a 124-byte header
 * with an alpha mask, which DecodeBmp reads back with its alpha kept.
 */
#include "platform/draw/detail/ImageFormats.h"

#include <cstring>
#include <new>

namespace platform::detail
{

namespace
{

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kV5HeaderSize = 124;
constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kRedMask = 0x00FF0000u, kGreenMask = 0x0000FF00u, kBlueMask = 0x000000FFu,
                   kAlphaMask = 0xFF000000u;
constexpr uint32_t kSrgbColorSpace = 0x73524742; // "sRGB"

// Reads up to four bytes, lowest first: 36 10 in hexadecimal gives 0x1036.
uint32_t ReadLe(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

void PutLe(std::vector<uint8_t>& bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

} // namespace

bool IsBmp(const uint8_t* data, size_t size)
{
    // The four bytes past the file header let DecodeBmp read the info header's size without
    // another check.
    return size >= kFileHeaderSize + 4 && data[0] == 'B' && data[1] == 'M';
}

// 24-bit and 32-bit pictures without compression or with the masks of 0xAARRGGBB words.
// A 32-bit picture without an alpha mask is opaque unless some pixel carries alpha.
std::unique_ptr<Bitmap> DecodeBmp(const uint8_t* data, size_t size)
{
    if (!IsBmp(data, size))
        return nullptr;
    const uint32_t pixelOffset = ReadLe(data + 10, 4);
    const uint8_t* info = data + kFileHeaderSize;
    const uint32_t headerSize = ReadLe(info, 4);
    // A header of at least 40 bytes that lies within the data covers the fixed fields read below.
    if (headerSize < kInfoHeaderSize || kFileHeaderSize + headerSize > size)
        return nullptr;
    const int32_t width = int32_t(ReadLe(info + 4, 4));
    const int32_t rawHeight = int32_t(ReadLe(info + 8, 4));
    const uint32_t bits = ReadLe(info + 14, 2);
    const uint32_t compression = ReadLe(info + 16, 4);
    const bool topDown = rawHeight < 0;
    // A negative height marks rows stored from the top down. It is widened before the sign is
    // turned, as the lowest 32-bit value has no positive counterpart.
    const int64_t height = topDown ? -int64_t(rawHeight) : rawHeight;
    if (width <= 0 || !FitsBitmap(uint64_t(width), uint64_t(height)) || (bits != 24 && bits != 32))
        return nullptr;
    uint32_t alphaMask = 0;
    if (compression == kCompressionBitFields)
    {
        // The masks follow a 40-byte header, or sit inside the larger ones.
        if (bits != 32 || kFileHeaderSize + kInfoHeaderSize + 12 > size)
            return nullptr;
        // In both layouts the colour masks begin 40 bytes into the info header, so one address
        // serves.
        const uint8_t* masks = info + kInfoHeaderSize;
        if (ReadLe(masks, 4) != kRedMask || ReadLe(masks + 4, 4) != kGreenMask ||
            ReadLe(masks + 8, 4) != kBlueMask)
            return nullptr;
        // Only a header of 56 bytes or more has an alpha mask; behind a shorter one these bytes
        // may already be pixels.
        if (headerSize >= kInfoHeaderSize + 16)
            alphaMask = ReadLe(masks + 12, 4);
        if (alphaMask != 0 && alphaMask != kAlphaMask)
            return nullptr;
    }
    else if (compression != kCompressionRgb)
    {
        return nullptr;
    }
    // Rows are padded to four bytes: three 24-bit pixels take 9 bytes and fill 12.
    const size_t stride = (size_t(width) * bits / 8 + 3) & ~size_t(3);
    // The offset is tested first so that the subtraction cannot wrap, and dividing by the stride
    // avoids a product that could overflow. The last row needs its padding too.
    if (pixelOffset > size || (size - pixelOffset) / stride < uint64_t(height))
        return nullptr;
    std::unique_ptr<Bitmap> bitmap;
    try
    {
        bitmap = std::make_unique<Bitmap>(width, int32_t(height));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y)
    {
        // Row y of the bitmap counts from the top; in a bottom-up file of two rows, y = 0 reads
        // stored row 1.
        const uint8_t* row = data + pixelOffset + size_t(topDown ? y : height - 1 - y) * stride;
        for (int32_t x = 0; x < width; ++x)
        {
            const uint8_t* p = row + size_t(x) * bits / 8;
            const uint32_t alpha = bits == 32 ? p[3] : 0xFF;
            anyAlpha = anyAlpha || (bits == 32 && alpha != 0);
            // The bytes lie in the order blue, green, red and, at 32 bits, alpha.
            bitmap->SetPixel(x, y, alpha << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    }
    // Without a mask, a fourth byte that is zero throughout is taken as unused, or the picture
    // would be invisible. With a mask, zeros are kept as real transparency.
    const bool alphaMeant = bits == 32 && (alphaMask != 0 || anyAlpha);
    if (bits == 32 && !alphaMeant)
        for (uint32_t& pixel : bitmap->GetPixels())
            pixel |= 0xFF000000u;
    return bitmap;
}

// Returns an empty vector for a picture without pixels or one too large for the format.
std::vector<uint8_t> EncodeBmp(const Bitmap& bitmap)
{
    std::unique_ptr<Bitmap> keep;
    const Bitmap& source = StraightPixels(bitmap, keep);
    const int32_t width = source.GetWidth(), height = source.GetHeight();
    if (width <= 0 || height <= 0)
        return {};
    // Four bytes a pixel need no row padding, so this is the exact size: a 2 x 1 picture has 8
    // bytes of pixels and a file of 138 + 8 = 146.
    const uint64_t pixelBytes = uint64_t(width) * uint64_t(height) * 4;
    const uint32_t offset = uint32_t(kFileHeaderSize) + kV5HeaderSize;
    // The file size is stored in a 32-bit field.
    if (pixelBytes + offset > UINT32_MAX)
        return {};
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(offset + pixelBytes));
    bytes.push_back('B');
    bytes.push_back('M');
    // From here the order of the calls is the header's layout; a field left out or given another
    // width would shift those after it.
    PutLe(bytes, uint32_t(offset + pixelBytes), 4);
    PutLe(bytes, 0, 4);
    PutLe(bytes, offset, 4);
    PutLe(bytes, kV5HeaderSize, 4);
    PutLe(bytes, uint32_t(width), 4);
    PutLe(bytes, uint32_t(height), 4); // bottom-up
    PutLe(bytes, 1, 2);                // planes
    PutLe(bytes, 32, 2);
    // Masks are written, rather than plain RGB, so that the alpha mask marks the fourth byte as
    // alpha even if the whole picture is transparent.
    PutLe(bytes, kCompressionBitFields, 4);
    PutLe(bytes, uint32_t(pixelBytes), 4);
    PutLe(bytes, 3780, 4); // 96 dots per inch, in dots per metre
    PutLe(bytes, 3780, 4);
    PutLe(bytes, 0, 4); // palette size
    PutLe(bytes, 0, 4); // important colours
    PutLe(bytes, kRedMask, 4);
    PutLe(bytes, kGreenMask, 4);
    PutLe(bytes, kBlueMask, 4);
    PutLe(bytes, kAlphaMask, 4);
    PutLe(bytes, kSrgbColorSpace, 4);
    // 74 bytes are written so far; this adds 64 zeros, so the pixels begin at the stated offset of
    // 138.
    bytes.resize(size_t(offset), 0); // endpoints, gamma, intent, profile: none
    for (int32_t y = height - 1; y >= 0; --y)
        for (int32_t x = 0; x < width; ++x)
            PutLe(bytes, source.GetPixel(x, y), 4);
    return bytes;
}

} // namespace platform::detail
