#pragma once
// What the engine hands to and gets from windows: a window's handle, rectangles and points in
// window pixels.

#include <cstdint>

namespace platform
{

// A window of the window layer; 0 is none.
using WindowHandle = uintptr_t;

// Window pixels: left and top inside, right and bottom outside.
struct WindowRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int32_t x, int32_t y) const
    {
        return x >= left && x < right && y >= top && y < bottom;
    }
    bool operator==(const WindowRect&) const = default;
};

// A point in window pixels (a window's client area or the screen).
struct WindowPoint
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const WindowPoint&) const = default;
};

// The smallest rectangle holding both; an empty one adds nothing.
WindowRect UnionRect(const WindowRect& a, const WindowRect& b);
// The common part; empty (all 0) when they do not meet.
WindowRect IntersectRect(const WindowRect& a, const WindowRect& b);

} // namespace platform
