/*
 * Draws a connector type's symbol through a bitmap that is kept between calls. Draw turns the
 * icon's rectangle into whole pixels, gets a bitmap of that size from GetBitmap and applies the
 * fading as it paints, so a change of opacity needs no new rendering.
 */
#include "editor/support/graphics/GOIconConnector.h"

#include "graph/GOConnectorSymbol.h"
#include "platform/draw/Graphics.h"
#include "primitives/gui/draw/DrawImages.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>
#include <new>

CGOIconConnector::CGOIconConnector(int typeCode, const platform::RectF& rect, bool visible)
    : m_typeCode(typeCode)
{
    m_rect = rect;
    m_visible = visible;
}

void CGOIconConnector::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const platform::RectF pixels = GetPixelRect(scale, offset);
    // Written as negations so that a NaN size is turned away too. The casts below cut fractions,
    // 24.7 to 24.
    if (!(pixels.Width >= 1) || !(pixels.Height >= 1))
        return;
    if (const platform::Bitmap* bitmap = GetBitmap(int32_t(pixels.Width), int32_t(pixels.Height)))
        DrawImageFaded(*graphics, bitmap, pixels.X, pixels.Y, m_opacity, m_desaturation);
}

const platform::Bitmap* CGOIconConnector::GetBitmap(int32_t width, int32_t height)
{
    // Dropped before the checks below, so a failed call leaves no bitmap of the old size and the
    // next call tries again.
    if (m_bitmap != nullptr && (m_bitmap->GetWidth() != width || m_bitmap->GetHeight() != height))
        m_bitmap.reset();
    if (m_bitmap != nullptr)
        return m_bitmap.get();
    CGOConnectorSymbol* symbol = GetConnectorSymbol(m_typeCode);
    if (symbol == nullptr || width <= 0 || height <= 0)
        return nullptr;
    try
    {
        m_bitmap =
            std::make_unique<platform::Bitmap>(width, height, platform::kPixelFormat32bppPArgb);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    platform::Graphics graphics(m_bitmap.get());
    CSmoothingScope smoothing(graphics, false);
    // The glyph spans about a unit around its origin: at this scale it fills 80 % of the
    // smaller side, centred.
    const float a = 0.8f * float(width);
    const float b = 0.8f * float(height);
    const float marginX = (float(width) - a) / 2;
    const float marginY = (float(height) - b) / 2;
    // For 20 by 30 pixels a is 16 and b is 24, so the scale is 8. The centre (10, 15) is divided
    // by it, which gives the offset (1.25, 1.875).
    const float scale = 0.5f * std::min(a, b);
    if (scale > 0 && symbol->IsVisible())
        symbol->Draw(&graphics, scale, {(a / 2 + marginX) / scale, (b / 2 + marginY) / scale});
    return m_bitmap.get();
}
