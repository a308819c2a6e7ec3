#pragma once
// Body, text area and drag handle of the value-edit and code components.

#include "editor/support/GOPrimitiveElement.h"

#include <string>

class CGOEditPrimitiveBackground : public CGOPrimitiveBackground
{
public:
    static constexpr int kKind = 2100;

    // The kind chooses the look: 0 value edit, 1 multi-line edit, 2 and 3 code components,
    // 4 script component.
    CGOEditPrimitiveBackground(int kind, const platform::RectF& rect) : m_editKind(kind)
    {
        m_rect = rect;
    }
    int GetKind() const override { return kKind; }
    int GetEditKind() const { return m_editKind; }
    // A plain box, and the property icon's tab.
    void AddShapeToPath(platform::GraphicsPath& path, float scale,
                        platform::PointF offset) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;

protected:
    BackgroundLook GetLook() const override;

private:
    int m_editKind;
};

class CGOEditPrimitiveEditArea : public CGOPrimitiveElement
{
public:
    static constexpr int kKind = 2101;

    CGOEditPrimitiveEditArea(int kind, const platform::RectF& rect) : m_editKind(kind)
    {
        m_rect = rect;
    }
    int GetKind() const override { return kKind; }
    int GetEditKind() const { return m_editKind; }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }

private:
    int m_editKind;
    std::string m_text;
};

class CGOEditPrimitiveDragArea : public CGOPrimitiveElement
{
public:
    static constexpr int kKind = 2102;

    explicit CGOEditPrimitiveDragArea(const platform::RectF& rect) { m_rect = rect; }
    int GetKind() const override { return kKind; }
};
