#pragma once
// One-line body of small components, with a short title.

#include "editor/support/graphics/GOPrimitiveElement.h"

#include <string>

class CGOInlinePrimitiveBackground : public CGOPrimitiveBackground
{
public:
    static constexpr int kKind = 2200;

    // The text is drawn in the rectangle; the style chooses the colour pair (1 and 2 the second and
    // third, any other the first).
    CGOInlinePrimitiveBackground(int style, std::string text, const platform::RectF& rect)
        : m_style(style), m_text(std::move(text))
    {
        m_rect = rect;
    }
    int GetKind() const override { return kKind; }
    int GetStyle() const { return m_style; }
    const std::string& GetText() const { return m_text; }
    void AddShapeToPath(platform::GraphicsPath& path, float scale,
                        platform::PointF offset) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;

protected:
    BackgroundLook GetLook() const override;

private:
    int m_style;
    std::string m_text;
};
