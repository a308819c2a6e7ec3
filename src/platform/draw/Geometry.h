#pragma once
// Floating-point geometry of the 2-D drawing API.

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

class Graphics; // a drawing target; defined by the drawing layer

} // namespace platform
