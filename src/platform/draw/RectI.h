#pragma once
// An integer rectangle of the 2-D drawing API, for pixel areas.

#include <cstdint>

namespace platform
{

struct Rect
{
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const Rect&) const = default;
};

} // namespace platform
