#pragma once
// Centred title of a component of the standard look.

#include "editor/support/GOPrimitiveElement.h"

#include <string>

class CGOStdPrimitiveTitle : public CGOPrimitiveElement
{
public:
    static constexpr int kKind = 2008;
    static constexpr float kHeight = 1.5f;

    // A title that is not plain carries a small "32" badge beside its text.
    CGOStdPrimitiveTitle(const platform::RectF& rect, std::string text, bool plainTitle);
    int GetKind() const override { return kKind; }

    // Stores the rectangle with the title's fixed height.
    bool SetRect(const platform::RectF& rect) override;
    // The text width plus 1, or plus 3 with the badge.
    platform::SizeF MeasureSize(platform::Graphics* graphics = nullptr, float = 0,
                                float = 0) override;

    const std::string& GetText() const { return m_text; }
    bool IsPlainTitle() const { return m_plainTitle; }

private:
    std::string m_text;
    bool m_plainTitle;
};
