#pragma once
// Graphics objects of a component descriptor: the elements that draw a component's body,
// title and labels, and the backgrounds among them.

#include "editor/support/graphics/GraphicsObj.h"

#include <cstdint>

namespace platform
{
class GraphicsPath;
}

class CGOPrimitiveElement : public CGraphicsObj
{
public:
    // True for the bodies (standard, edit, inline, round and in/out backgrounds).
    virtual bool IsBackground() const { return false; }
    // Every element draws itself; one that shows nothing keeps this.
    void Draw(platform::Graphics*, float, platform::PointF) override {}
};

// The style keys of a background variant: its fill, its shadow, and its third colour (the
// caption, the symbol or the property icon).
struct BackgroundLook
{
    const char* background;
    const char* shadow;
    const char* third;
};

// A body: its shape, filled in the variant's colours, with a shadow and, for the standard and
// edit bodies, the property icon of a component shown in a property panel.
class CGOPrimitiveBackground : public CGOPrimitiveElement
{
public:
    bool IsBackground() const override { return true; }
    // The outline in pixels at the scale, the rectangle moved by the offset (grid units).
    virtual void AddShapeToPath(platform::GraphicsPath& path, float scale,
                                platform::PointF offset) = 0;
    // A 2.8 x 2.5 grid-unit box centred on the right end of the bottom edge, in pixels.
    virtual platform::RectF GetPropertyIconRect(float scale, platform::PointF offset) const;
    // The letter P of the property icon.
    virtual void AddPropertyIconToPath(platform::GraphicsPath& path, float scale,
                                       platform::PointF offset);
    // The shape moved by the style's shadow offset, in the variant's shadow colour; nothing when
    // both offsets are 0.
    virtual void DrawShadow(platform::Graphics* graphics, float scale, platform::PointF offset);
    void DrawShadowIfVisible(platform::Graphics* graphics, float scale, platform::PointF offset);
    void FillShape(platform::Graphics& graphics, float scale, platform::PointF offset,
                   uint32_t colour);

    void SetPropertyIcon(bool on) { m_propertyIcon = on; }
    bool HasPropertyIcon() const { return m_propertyIcon; }

protected:
    // The look of the background's current variant.
    virtual BackgroundLook GetLook() const = 0;
    // With the property icon: the icon's round tab joins the body's outline.
    void AddPropertyTab(platform::GraphicsPath& path, float scale, platform::PointF offset);
    // The fill, then with the property icon its letter.
    void DrawBodyWithPropertyIcon(platform::Graphics* graphics, float scale,
                                  platform::PointF offset);

    bool m_propertyIcon = false;
};

// The colour of a style key of the schematic table, read anew at every call.
uint32_t GetSchematicColourByKey(const char* key);
