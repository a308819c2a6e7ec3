#pragma once
// What the engine hands to and gets from windows before the window layer exists: a window's
// handle and a rectangle in window pixels.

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
    bool operator==(const WindowRect&) const = default;
};

} // namespace platform
