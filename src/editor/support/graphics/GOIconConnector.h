#pragma once
// The glyph of a connector data type as an icon: rendered once per pixel size into a kept
// bitmap and drawn faded by its opacity and desaturation.

#include "editor/support/graphics/GraphicsObj.h"
#include "platform/draw/Bitmap.h"

#include <memory>

class CGOIconConnector : public CGraphicsObj
{
public:
    static constexpr int kKind = 20;

    CGOIconConnector(int typeCode, const platform::RectF& rect, bool visible);

    int GetKind() const override { return kKind; }
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    // The glyph rendered at the size, kept until another size is asked for; null for a type
    // without a glyph or when no bitmap could be made.
    const platform::Bitmap* GetBitmap(int32_t width, int32_t height);

    int GetTypeCode() const { return m_typeCode; }
    float GetOpacity() const { return m_opacity; }
    void SetOpacity(float opacity) { m_opacity = opacity; }
    float GetDesaturation() const { return m_desaturation; }
    void SetDesaturation(float desaturation) { m_desaturation = desaturation; }

private:
    int m_typeCode;
    std::unique_ptr<platform::Bitmap> m_bitmap;
    float m_opacity = 1;
    float m_desaturation = 0;
};
