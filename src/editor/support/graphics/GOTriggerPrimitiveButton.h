#pragma once
// The button of the trigger button component.

#include "editor/support/graphics/GOPrimitiveElement.h"

#include <string>

class CGOTriggerPrimitiveButton : public CGOPrimitiveElement
{
public:
    static constexpr int kKind = 2500;

    explicit CGOTriggerPrimitiveButton(const platform::RectF& rect) { m_rect = rect; }
    int GetKind() const override { return kKind; }
    // A rounded box with a border.
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }

private:
    std::string m_text;
};
