/*
 * Gives callers an off-screen graphics for a rectangle and copies its bitmap to the destination on
 * destruction, so the destination must outlive the object.
 */
#include "primitives/gui/draw/FlickerFreeDC.h"

#include <cmath>

CFlickerFreeDC::CFlickerFreeDC(platform::Graphics& destination, const platform::RectF* rect,
                               platform::Color background)
    : m_destination(destination)
{
    if (rect != nullptr)
        m_rect = *rect;
    else
        destination.GetClipBounds(&m_rect);
    const float width = std::ceil(m_rect.Width);
    const float height = std::ceil(m_rect.Height);
    // Written as a negation so that NaN sizes are refused too. Without a bitmap GetGraphics
    // returns null and the destructor copies nothing.
    if (!(width >= 1 && height >= 1) || width * height > float(platform::Bitmap::kMaxPixels))
        return;
    m_bitmap = std::make_unique<platform::Bitmap>(int32_t(width), int32_t(height),
                                                  platform::kPixelFormat32bppPArgb);
    m_graphics = platform::Graphics::FromImage(m_bitmap.get());
    m_graphics->Clear(background);
    // Shifts the destination's coordinates so that the rectangle's corner falls on bitmap pixel
    // (0, 0).
    m_graphics->TranslateTransform(-m_rect.X, -m_rect.Y);
}

CFlickerFreeDC::~CFlickerFreeDC()
{
    if (!m_bitmap)
        return;
    // The graphics drawing into the bitmap ends before the bitmap is read.
    m_graphics.reset();
    m_destination.DrawImage(m_bitmap.get(),
                            platform::RectF{m_rect.X, m_rect.Y, float(m_bitmap->GetWidth()),
                                            float(m_bitmap->GetHeight())});
}
