#pragma once
// Body, text area and drag handle of the value-edit and code components.

#include "editor/support/graphics/GOPrimitiveElement.h"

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
    // The script component switches between its two looks (4 on, 5 off).
    void SetEditKind(int kind) { m_editKind = kind; }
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
    // The field's fill and, from its top-left, its text in a font as high as the field less
    // 0.4 units.
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;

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
    // The strip with an arrow up at its top and one down at its bottom, in the colours of the
    // drag state.
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    void SetDragDown(bool down) { m_dragDown = down; }
    bool IsDragDown() const { return m_dragDown; }

private:
    bool m_dragDown = false;
};
