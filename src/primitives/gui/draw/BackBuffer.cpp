/*
 * Keeps a bitmap of the owner's size to draw into, and copies it to a target. SetSize only records
 * the size and frees the old buffer; DrawTo makes the new one when it is needed. A clipped draw
 * reads the live bitmap, a full draw a cached clone.
 */
#include "primitives/gui/draw/BackBuffer.h"

void CBackBuffer::SetSize(int32_t width, int32_t height)
{
    // An unchanged size keeps the pixels already drawn.
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    Release();
}

platform::Graphics* CBackBuffer::Create()
{
    if (HasArea())
    {
        // The graphics draws into the bitmap, so it goes before the bitmap is replaced.
        m_graphics.reset();
        m_cachedBitmap.reset();
        m_bitmap =
            std::make_unique<platform::Bitmap>(m_width, m_height, platform::kPixelFormat32bppPArgb);
        m_graphics = platform::Graphics::FromImage(m_bitmap.get());
    }
    return m_graphics.get();
}

bool CBackBuffer::DrawTo(platform::Graphics& target, const platform::Rect* clip)
{
    if (!HasArea())
        return true;
    if (!m_bitmap)
    {
        Create();
        return false;
    }
    if (clip != nullptr)
    {
        const platform::RectF part =
            platform::IntersectRects(platform::RectF{0, 0, float(m_width), float(m_height)},
                                     platform::RectF{float(clip->X), float(clip->Y),
                                                     float(clip->Width), float(clip->Height)});
        if (part.Width > 0 && part.Height > 0)
            target.DrawImage(m_bitmap.get(), part, part.X, part.Y, part.Width, part.Height,
                             platform::Unit::Pixel);
        return true;
    }
    if (!m_cachedBitmap)
        m_cachedBitmap = m_bitmap->Clone(platform::kPixelFormat32bppPArgb);
    target.DrawImage(m_cachedBitmap.get(), 0, 0);
    return true;
}

void CBackBuffer::Release()
{
    m_graphics.reset();
    m_cachedBitmap.reset();
    m_bitmap.reset();
}
