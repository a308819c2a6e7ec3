#pragma once
// A view that encloses front-panel items and shifts or scales what it shows. The front-panel
// editor maps an item's rectangle through every such view between the item and the panel it
// edits, so that it works in the coordinates of that panel.

#include "platform/draw/Geometry.h"

class IGuiItemTransform
{
public:
    virtual ~IGuiItemTransform() = default;
    // A rectangle in the view's inner coordinates (grid units) in its outer ones.
    virtual platform::RectF MapOut(const platform::RectF& rect) = 0;
    // The reverse.
    virtual platform::RectF MapIn(const platform::RectF& rect) = 0;
};
