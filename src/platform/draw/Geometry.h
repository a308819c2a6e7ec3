#pragma once
// Geometry of the 2-D drawing API: floating-point points, sizes and rectangles, and an integer
// rectangle for pixel areas.

#include <cstdint>

namespace platform
{

struct PointF
{
    float X = 0;
    float Y = 0;
    bool operator==(const PointF&) const = default;
};

struct SizeF
{
    float Width = 0;
    float Height = 0;
    bool operator==(const SizeF&) const = default;
};

struct RectF
{
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;

    // Left and top edges inside, right and bottom edges outside.
    bool Contains(PointF p) const
    {
        return p.X >= X && p.X < X + Width && p.Y >= Y && p.Y < Y + Height;
    }
    // Equal in all four values; a NaN makes two rectangles unequal.
    bool operator==(const RectF&) const = default;
};

struct Rect
{
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const Rect&) const = default;
};

class Graphics; // a drawing target; defined by the drawing layer

} // namespace platform
