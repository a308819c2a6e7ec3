#pragma once
// Centred title of a component of the standard look, on a rounded bar; a title that is not
// plain carries a "32" badge at its left, and its text moves right when the badge would touch it.

#include "editor/support/graphics/GOPrimitiveElement.h"
#include "editor/support/graphics/GOSingleLineText.h"

#include <string>

class CGOStdPrimitiveTitle : public CGOPrimitiveElement
{
public:
    static constexpr int kKind = 2008;
    static constexpr float kHeight = 1.5f;

    CGOStdPrimitiveTitle(const platform::RectF& rect, std::string text, bool plainTitle);
    int GetKind() const override { return kKind; }

    // Stores the rectangle with the title's fixed height and places the text in it.
    bool SetRect(const platform::RectF& rect) override;
    // The text width plus 1, or plus 3 with the badge.
    platform::SizeF MeasureSize(platform::Graphics* graphics = nullptr, float = 0,
                                float = 0) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;

    const std::string& GetText() const { return m_text.GetText(); }
    const CGOSingleLineText& GetTextObject() const { return m_text; }
    bool IsPlainTitle() const { return m_plainTitle; }
    // How far (grid units) the text moves right to clear the badge, for a text of that width.
    float GetBadgeShift(float textWidth) const;

private:
    CGOSingleLineText m_text;
    bool m_plainTitle;
};
