#pragma once
// An off-screen copy of what a window or view shows, drawn onto the window in one step. The
// owner sets the size; the first DrawTo after a change makes the buffer and answers false,
// and the owner renders into GetGraphics and calls DrawTo again. An owner that renders into
// the buffer outside a paint drops the cached copy so the next full copy takes the new pixels.

#include "platform/draw/Bitmap.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/RectI.h"

#include <cstdint>
#include <memory>

class CBackBuffer
{
public:
    CBackBuffer() = default;
    CBackBuffer(const CBackBuffer&) = delete;
    CBackBuffer& operator=(const CBackBuffer&) = delete;
    ~CBackBuffer() { Release(); }

    // A change of size frees the graphics and bitmaps; they are made again on next use.
    void SetSize(int32_t width, int32_t height);
    // Makes the bitmap (32-bit premultiplied ARGB) and its graphics when both dimensions are
    // non-zero; returns the graphics (none while a dimension is 0).
    platform::Graphics* Create();
    // Draws the buffer onto the target, only the part inside the clip when there is one;
    // false only when the buffer had to be made, in which case the caller renders into it.
    bool DrawTo(platform::Graphics& target, const platform::Rect* clip = nullptr);
    void DropCachedBitmap() { m_cachedBitmap.reset(); }
    // Frees the graphics, the bitmap and the cached bitmap; the size stays.
    void Release();

    platform::Graphics* GetGraphics() const { return m_graphics.get(); }
    platform::Bitmap* GetBitmap() const { return m_bitmap.get(); }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

private:
    // Negative sizes count as 0: nothing is made for them.
    bool HasArea() const { return m_width > 0 && m_height > 0; }

    std::unique_ptr<platform::Bitmap> m_bitmap;
    // The copy that whole-window draws show, taken on the first one.
    std::unique_ptr<platform::Bitmap> m_cachedBitmap;
    std::unique_ptr<platform::Graphics> m_graphics;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
