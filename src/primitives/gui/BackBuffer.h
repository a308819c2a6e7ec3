#pragma once
// An off-screen copy of what a window or view shows, drawn onto the window in one step.

#include "platform/draw/Geometry.h"

#include <cstdint>

class CBackBuffer
{
public:
    virtual ~CBackBuffer() = default;
    // Draws the buffer onto the graphics within the clip; false when the buffer did not exist
    // yet and was just made, in which case the caller must paint it.
    virtual bool DrawTo(platform::Graphics& graphics, const platform::RectF& clip) = 0;
    // Frees the buffer's graphics, bitmap and cached bitmap.
    virtual void Release() = 0;
    // A change of size frees the graphics and bitmaps; they are made again on next use.
    virtual void SetSize(int32_t width, int32_t height) = 0;
};
