/*
 * Holds the pixel memory, the colour arithmetic and the whole-picture operations of Bitmap. The
 * constructor bounds the size before any memory is asked for, and the pixels then come through
 * AllocateZeroedPages. ConvertFormat picks one of the two per-pixel conversions from the old and
 * new formats and works in place, while RotateFlip builds a second buffer and swaps it in with the
 * new size.
 */
#include "platform/draw/Bitmap.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <utility>

namespace platform
{

namespace
{

uint32_t Channel(uint32_t argb, int shift)
{
    return (argb >> shift) & 0xFF;
}

} // namespace

void* AllocateZeroedPages(size_t count, size_t size)
{
    void* memory = std::calloc(count, size);
    constexpr uintptr_t kHugePage = uintptr_t(1) << 21;
    // Tested after calloc, which refuses a count and size whose product overflows. Blocks from 4
    // MiB up, such as 1024 x 1024 pixels, go on to the advice.
    if (memory == nullptr || count * size < 2 * kHugePage)
        return memory;
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    // The start is rounded up and the end down to 2 MiB, so the advice covers whole huge pages
    // inside this block and does not touch neighbouring memory.
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (start + count * size) & ~(kHugePage - 1);
    // Only a hint: the result is ignored, as the memory works without huge pages.
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    return memory;
}

uint32_t PremultiplyArgb(uint32_t argb)
{
    uint32_t alpha = argb >> 24;
    if (alpha == 255)
        return argb;
    // Adding 127 rounds to the nearest value. 0x80FF0000 has alpha 128, so red becomes (255 * 128
    // + 127) / 255 = 128 and the result is 0x80800000.
    auto scale = [alpha](uint32_t c) { return (c * alpha + 127) / 255; };
    return (alpha << 24) | (scale(Channel(argb, 16)) << 16) | (scale(Channel(argb, 8)) << 8) |
           scale(Channel(argb, 0));
}

uint32_t UnpremultiplyArgb(uint32_t argb)
{
    uint32_t alpha = argb >> 24;
    if (alpha == 255)
        return argb;
    // Avoids dividing by zero; a fully transparent pixel keeps no colour.
    if (alpha == 0)
        return 0;
    auto scale = [alpha](uint32_t c)
    {
        uint32_t value = (c * 255 + alpha / 2) / alpha;
        // A colour above its alpha is not valid premultiplied data and would spill into the next
        // channel: 200 at alpha 100 gives 510, held to 255.
        return value > 255 ? 255u : value;
    };
    return (alpha << 24) | (scale(Channel(argb, 16)) << 16) | (scale(Channel(argb, 8)) << 8) |
           scale(Channel(argb, 0));
}

bool HasAlpha(PixelFormat format)
{
    return format == kPixelFormat32bppArgb || format == kPixelFormat32bppPArgb;
}

Bitmap::Bitmap(int32_t width, int32_t height, PixelFormat format)
    : m_width(width < 0 ? 0 : width), m_height(height < 0 ? 0 : height), m_format(format)
{
    // Multiplied in 64 bits, so large sides cannot wrap to a small product. Exactly kMaxPixels is
    // still allowed.
    if (int64_t(m_width) * m_height > kMaxPixels)
        throw std::bad_alloc();
    // Transparent black as the system hands the memory over.
    m_pixels.resize(size_t(m_width) * m_height);
}

std::unique_ptr<Bitmap> Bitmap::Clone(PixelFormat format) const
{
    auto copy = std::make_unique<Bitmap>(*this);
    copy->ConvertFormat(format);
    return copy;
}

void Bitmap::ConvertFormat(PixelFormat format)
{
    // Read before m_format is overwritten below.
    const bool fromPremultiplied = m_format == kPixelFormat32bppPArgb;
    const bool toPremultiplied = format == kPixelFormat32bppPArgb;
    const bool same = format == m_format;
    m_format = format;
    if (same)
        return;
    uint32_t (*convert)(uint32_t) = nullptr;
    if (fromPremultiplied != toPremultiplied)
        convert = toPremultiplied ? PremultiplyArgb : UnpremultiplyArgb;
    // Joined in after the conversion, which still needs the old alpha: 0x80800000 going from
    // premultiplied to 24-bit becomes 0x80FF0000, then 0xFFFF0000.
    const uint32_t opaque = HasAlpha(format) ? 0 : 0xFF000000u;
    // Pixels that stay as they are are not written, so pages never drawn into stay untouched.
    for (uint32_t& pixel : m_pixels)
        if (const uint32_t converted = (convert != nullptr ? convert(pixel) : pixel) | opaque;
            converted != pixel)
            pixel = converted;
}

void Bitmap::RotateFlip(RotateFlipType type)
{
    // The low two bits count clockwise quarter turns and bit 4 is the mirror, so code 5 is one
    // turn and then a mirror.
    int quarterTurns = type & 3;
    bool flipX = (type & 4) != 0;
    if (quarterTurns == 0 && !flipX)
        return;
    int32_t width = (quarterTurns & 1) ? m_height : m_width;
    int32_t height = (quarterTurns & 1) ? m_width : m_height;
    // A separate buffer, since writing in place would overwrite pixels not yet read. In a 3 x 2
    // picture turned once, pixel (0, 0) lands at (1, 0) of a 2 x 3 one.
    PixelVector turned(m_pixels.size());
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
        {
            // Where source pixel (x, y) lands after turning clockwise.
            int32_t tx = x, ty = y;
            switch (quarterTurns)
            {
            case 1:
                tx = m_height - 1 - y;
                ty = x;
                break;
            case 2:
                tx = m_width - 1 - x;
                ty = m_height - 1 - y;
                break;
            case 3:
                tx = y;
                ty = m_width - 1 - x;
                break;
            }
            // The mirror follows the turn, so it uses the new width.
            if (flipX)
                tx = width - 1 - tx;
            turned[size_t(ty) * width + tx] = m_pixels[size_t(y) * m_width + x];
        }
    m_pixels = std::move(turned);
    // Set only now, because the loops above index the source by the old size.
    m_width = width;
    m_height = height;
}

} // namespace platform
