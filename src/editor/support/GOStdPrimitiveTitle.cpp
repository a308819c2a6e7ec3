/*
 * Keeps the title's height fixed by passing the constructor's and later rectangles through
 * SetRect, and measures its width from the text.
 */
#include "editor/support/GOStdPrimitiveTitle.h"

#include "editor/support/TextMeasurer.h"

CGOStdPrimitiveTitle::CGOStdPrimitiveTitle(const platform::RectF& rect, std::string text,
                                           bool plainTitle)
    : m_text(std::move(text)), m_plainTitle(plainTitle)
{
    CGOStdPrimitiveTitle::SetRect(rect);
}

bool CGOStdPrimitiveTitle::SetRect(const platform::RectF& rect)
{
    // Only the height is replaced: a rectangle 4 high is stored as 1.5, which MeasureSize then
    // reports.
    platform::RectF fixed = rect;
    fixed.Height = kHeight;
    return CGOPrimitiveElement::SetRect(fixed);
}

platform::SizeF CGOStdPrimitiveTitle::MeasureSize(platform::Graphics* graphics, float, float)
{
    float text = GetTextMeasurer().MeasureTextWidth(graphics, m_text, ITextMeasurer::Font::kTitle);
    return {text + (m_plainTitle ? 1.0f : 3.0f), m_rect.Height};
}
