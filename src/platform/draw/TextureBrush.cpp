/*
 * Builds a brush around its own copy of a picture or of a part of it. A null picture, a rectangle
 * that is not finite or one that misses the picture leaves the brush without an image and keeps
 * InvalidParameter. Clones share the pixels, which do not change after construction.
 */
#include "platform/draw/TextureBrush.h"

#include "platform/draw/Bitmap.h"

#include <cmath>

namespace platform
{

TextureBrush::TextureBrush(const Bitmap* image, WrapMode wrapMode)
    : TextureBrush(image, wrapMode,
                   image != nullptr
                       ? RectF{0, 0, float(image->GetWidth()), float(image->GetHeight())}
                       : RectF{})
{
}

TextureBrush::TextureBrush(const Bitmap* image, WrapMode wrapMode, const RectF& sourceRect)
    : m_wrapMode(wrapMode)
{
    // A bad wrap mode alone does not stop construction: the brush tiles instead and reports the
    // failure.
    if (wrapMode < WrapMode::Tile || wrapMode > WrapMode::Clamp)
    {
        m_wrapMode = WrapMode::Tile;
        SetStatus(InvalidParameter);
    }
    if (image == nullptr || !std::isfinite(sourceRect.X) || !std::isfinite(sourceRect.Y) ||
        !std::isfinite(sourceRect.Width) || !std::isfinite(sourceRect.Height))
    {
        SetStatus(InvalidParameter);
        return;
    }
    // Whole pixels of the picture inside the rectangle.
    const int32_t left = std::max(0, int32_t(std::floor(sourceRect.X)));
    const int32_t top = std::max(0, int32_t(std::floor(sourceRect.Y)));
    // Partly covered pixels count: X 1.5 and Width 2 give left 1 and right 4, so columns 1 to 3
    // are copied. The sum is made in double to avoid float rounding before the ceiling.
    const int32_t right =
        std::min(image->GetWidth(), int32_t(std::ceil(double(sourceRect.X) + sourceRect.Width)));
    const int32_t bottom =
        std::min(image->GetHeight(), int32_t(std::ceil(double(sourceRect.Y) + sourceRect.Height)));
    if (right <= left || bottom <= top)
    {
        SetStatus(InvalidParameter);
        return;
    }
    auto part = std::make_shared<Bitmap>(right - left, bottom - top, image->GetPixelFormat());
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            part->SetPixel(x - left, y - top, image->GetPixel(x, y));
    m_image = std::move(part);
}

std::unique_ptr<Brush> TextureBrush::Clone() const
{
    return std::make_unique<TextureBrush>(*this);
}

Status TextureBrush::SetWrapMode(WrapMode wrapMode)
{
    if (wrapMode < WrapMode::Tile || wrapMode > WrapMode::Clamp)
        return SetStatus(InvalidParameter);
    m_wrapMode = wrapMode;
    return Ok;
}

} // namespace platform
