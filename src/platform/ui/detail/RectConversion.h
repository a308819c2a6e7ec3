#pragma once
// Window rectangles as the drawing layer's rectangles.

#include "platform/draw/Geometry.h"
#include "platform/ui/WindowTypes.h"

namespace platform::detail
{

inline RectF ToRectF(const WindowRect& rect)
{
    return RectF{float(rect.left), float(rect.top), float(rect.Width()), float(rect.Height())};
}

} // namespace platform::detail
