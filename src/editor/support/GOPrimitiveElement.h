#pragma once
// Graphics objects of a component descriptor: the elements that draw a component's body,
// title and labels, and the backgrounds among them.

#include "editor/support/graphics/GraphicsObj.h"

namespace platform
{
class GraphicsPath;
}

class CGOPrimitiveElement : public CGraphicsObj
{
public:
    // True for the bodies (standard, edit, inline, round and in/out backgrounds).
    virtual bool IsBackground() const { return false; }
    // Drawing comes with the drawing layer; the elements hold their data only.
    void Draw(platform::Graphics*, float, platform::PointF) override {}
};

class CGOPrimitiveBackground : public CGOPrimitiveElement
{
public:
    bool IsBackground() const override { return true; }
    // Draws the body's shadow; the descriptor calls it in its shadow pass.
    virtual void DrawShadow(platform::Graphics*, float, platform::PointF) {}
    // Adds the body's outline in pixels for the component's marks; false when the body has no
    // outline of its own and the component's rounded body box serves.
    virtual bool AddOutlineToPath(platform::GraphicsPath&, float, platform::PointF)
    {
        return false;
    }
};
