#pragma once
// Body of sources, sinks, pins and in/out blocks, with a title.

#include "editor/support/graphics/GOPrimitiveElement.h"

#include <string>

class CGOInOutPrimitiveBackground : public CGOPrimitiveBackground
{
public:
    static constexpr int kKind = 2400;

    // The text is drawn in the rectangle; the kind chooses the look.
    CGOInOutPrimitiveBackground(int style, std::string text, const platform::RectF& rect)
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
