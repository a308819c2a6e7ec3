#pragma once
// A picture held as 32-bit ARGB pixels (0xAARRGGBB in native order, top row first), either
// straight or with the colour premultiplied by alpha. The formats without alpha name the depth
// a picture was made from; their pixels are held the same way, opaque. Decoding and encoding
// live in ImageCodec.h.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace platform
{

// count x size zeroed bytes (calloc); a large block asks for huge pages, so that the first
// touch of a large picture takes few faults. Null when the memory cannot be had.
void* AllocateZeroedPages(size_t count, size_t size);

// Memory whose pages the system zeroes when they are first touched, with elements made without
// being written: a new picture costs only the pages it is drawn into. A vector of it must not
// grow back into capacity it shrank from, which would keep the old values.
template <typename T> struct ZeroedPageAllocator
{
    using value_type = T;

    ZeroedPageAllocator() = default;
    template <typename U> ZeroedPageAllocator(const ZeroedPageAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        if (void* memory = AllocateZeroedPages(count, sizeof(T)))
            return static_cast<T*>(memory);
        throw std::bad_alloc();
    }
    void deallocate(T* memory, size_t) noexcept { std::free(memory); }
    template <typename U, typename... Arguments> void construct(U* at, Arguments&&... arguments)
    {
        if constexpr (sizeof...(Arguments) == 0)
            ::new (static_cast<void*>(at)) U;
        else
            ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
    template <typename U> bool operator==(const ZeroedPageAllocator<U>&) const noexcept
    {
        return true;
    }
};

// A picture's pixels, row by row.
using PixelVector = std::vector<uint32_t, ZeroedPageAllocator<uint32_t>>;

// Pixel format codes as the system's callers know them.
enum PixelFormat : int32_t
{
    kPixelFormat8bppIndexed = 0x30803,
    kPixelFormat16bppRgb565 = 0x21005,
    kPixelFormat24bppRgb = 0x21808,
    kPixelFormat32bppRgb = 0x22009,
    kPixelFormat32bppArgb = 0x26200A,
    kPixelFormat32bppPArgb = 0xE200B,
};

// Whether pixels of the format carry alpha (the two 32-bit ARGB formats).
bool HasAlpha(PixelFormat format);

// Turns and mirrors in the order of the system's rotate-flip codes: a clockwise rotation,
// then, for the FlipX kinds, a mirror from left to right.
enum RotateFlipType : int32_t
{
    kRotateNoneFlipNone = 0,
    kRotate90FlipNone = 1,
    kRotate180FlipNone = 2,
    kRotate270FlipNone = 3,
    kRotateNoneFlipX = 4,
    kRotate90FlipX = 5,
    kRotate180FlipX = 6,
    kRotate270FlipX = 7,
};

class Bitmap
{
public:
    // A transparent black picture; throws std::bad_alloc for sizes past kMaxPixels.
    Bitmap(int32_t width, int32_t height, PixelFormat format = kPixelFormat32bppArgb);

    // The largest picture made or decoded: 64 Mi pixels (256 MiB of pixels).
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    PixelFormat GetPixelFormat() const { return m_format; }

    uint32_t GetPixel(int32_t x, int32_t y) const { return m_pixels[size_t(y) * m_width + x]; }
    void SetPixel(int32_t x, int32_t y, uint32_t argb) { m_pixels[size_t(y) * m_width + x] = argb; }
    const PixelVector& GetPixels() const { return m_pixels; }
    PixelVector& GetPixels() { return m_pixels; }

    // A copy in the given format, converting between straight and premultiplied colour; a
    // format without alpha makes every pixel opaque.
    std::unique_ptr<Bitmap> Clone(PixelFormat format) const;
    // The same conversion in place.
    void ConvertFormat(PixelFormat format);
    void RotateFlip(RotateFlipType type);

private:
    int32_t m_width;
    int32_t m_height;
    PixelFormat m_format;
    PixelVector m_pixels;
};

uint32_t PremultiplyArgb(uint32_t argb);
uint32_t UnpremultiplyArgb(uint32_t argb);

} // namespace platform
