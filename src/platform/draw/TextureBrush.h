#pragma once
// A brush that paints with a picture, repeated (flipped or not) or once.

#include "platform/draw/Brush.h"
#include "platform/draw/Geometry.h"

#include <memory>

namespace platform
{

class Bitmap;

class TextureBrush : public TransformedBrush
{
public:
    // Keeps a copy of the picture, or of the part of it that the rectangle selects.
    explicit TextureBrush(const Bitmap* image, WrapMode wrapMode = WrapMode::Tile);
    TextureBrush(const Bitmap* image, WrapMode wrapMode, const RectF& sourceRect);

    BrushType GetType() const override { return BrushType::TextureFill; }
    std::unique_ptr<Brush> Clone() const override;

    Status SetWrapMode(WrapMode wrapMode);
    WrapMode GetWrapMode() const { return m_wrapMode; }
    // The brush's own picture; null when it was made without one.
    const Bitmap* GetImage() const { return m_image.get(); }

private:
    std::shared_ptr<const Bitmap> m_image; // never changed, so copies share it
    WrapMode m_wrapMode;
};

} // namespace platform
