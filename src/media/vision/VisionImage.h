#pragma once
// A frame of the vision components: width x height pixels of one to four 8-bit channels (blue,
// green, red, then a fourth), rows packed. Copies share the pixels, as the image library's
// images do, so a frame goes downstream without a copy; Clone gives pixels of its own.
//
// The core and the vision companion both build it from this header alone: the companion links
// nothing of the core.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class CVisionImage
{
public:
    static constexpr int32_t kMaxChannels = 4;

    CVisionImage() = default;
    // Zeroed pixels; an empty image for a side of 0 or less or a channel count outside 1 to 4.
    CVisionImage(int32_t width, int32_t height, int32_t channels)
    {
        if (width <= 0 || height <= 0 || channels < 1 || channels > kMaxChannels)
            return;
        m_width = width;
        m_height = height;
        m_channels = channels;
        m_pixels = std::make_shared<uint8_t[]>(GetByteCount());
    }

    bool IsEmpty() const { return m_pixels == nullptr; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetChannels() const { return m_channels; }
    size_t GetRowBytes() const { return size_t(m_width) * size_t(m_channels); }
    size_t GetByteCount() const { return GetRowBytes() * size_t(m_height); }

    uint8_t* GetData() { return m_pixels.get(); }
    const uint8_t* GetData() const { return m_pixels.get(); }
    uint8_t* GetRow(int32_t y) { return m_pixels.get() + size_t(y) * GetRowBytes(); }
    const uint8_t* GetRow(int32_t y) const { return m_pixels.get() + size_t(y) * GetRowBytes(); }

    // Whether another image holds these pixels too (a frame handed downstream): its writer then
    // writes the next frame into pixels of its own. A holder that lets go on another thread
    // has ended its reads by then.
    bool SharesPixels() const
    {
        const bool shared = m_pixels.use_count() > 1;
        std::atomic_thread_fence(std::memory_order_acquire);
        return shared;
    }
    // An image of the same size and channels with pixels of its own.
    CVisionImage Clone() const
    {
        CVisionImage copy(m_width, m_height, m_channels);
        if (!IsEmpty())
            std::memcpy(copy.GetData(), GetData(), GetByteCount());
        return copy;
    }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_channels = 0;
    std::shared_ptr<uint8_t[]> m_pixels;
};
