#pragma once
// One line of text in a UI font role, aligned in its rectangle. Labels and titles embed it.

#include "editor/support/graphics/GraphicsObj.h"

#include <cstdint>
#include <string>

class CGOSingleLineText : public CGraphicsObj
{
public:
    // Alignments: 0 near, 1 centre, 2 far.
    CGOSingleLineText(const std::string& text, int32_t fontRole, float fontSize, int kind);

    int GetKind() const override { return m_kind; }
    // The text's size in grid units, measured at 8 pixels per grid unit whatever the zoom.
    platform::SizeF MeasureSize(platform::Graphics* graphics = nullptr, float = 0,
                                float = 0) override;
    // The text in its rectangle, without wrapping; nothing for an empty text.
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;

    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    void SetAlignment(int horizontal, int vertical)
    {
        m_horizontal = horizontal;
        m_vertical = vertical;
    }
    int GetHorizontalAlignment() const { return m_horizontal; }
    int GetVerticalAlignment() const { return m_vertical; }
    float GetFontSize() const { return m_fontSize; }
    void SetFontSize(float size) { m_fontSize = size; }
    int32_t GetFontRole() const { return m_fontRole; }
    uint32_t GetColour() const { return m_colour; }
    void SetColour(uint32_t argb) { m_colour = argb; }

    // Pixels per grid unit at which texts are measured.
    static constexpr float kMeasureScale = 8.0f;

private:
    int m_kind;
    std::string m_text;
    int m_horizontal = 0;
    int m_vertical = 1;
    float m_fontSize;
    int32_t m_fontRole;
    uint32_t m_colour = 0xff000000;
};
