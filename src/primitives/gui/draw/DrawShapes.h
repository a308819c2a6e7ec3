#pragma once
// Rounded rectangles and block arrows as paths, and clearing to transparent. The drawing and
// filling helpers build a path (fill mode Alternate), use it once and free it.

#include "platform/draw/Geometry.h"

namespace platform
{
class Brush;
class Graphics;
class GraphicsPath;
class Pen;
} // namespace platform

// Arrow directions.
enum ArrowDirection : int
{
    kArrowLeft = 1,
    kArrowUp = 2,
    kArrowDown = 3,
    kArrowRight = 4,
};

// One closed figure with corner diameters top-left, top-right, bottom-right, bottom-left: a
// negative diameter takes the one before it (a negative top-left counts as 0); each is cut to
// the smaller side; a corner is round when its diameter is above 1, square otherwise.
void AddRoundRectToPath(platform::GraphicsPath& path, const platform::RectF& rect, float topLeft,
                        float topRight, float bottomRight, float bottomLeft);
void DrawRoundRect(platform::Graphics& graphics, const platform::Pen* pen,
                   const platform::RectF& rect, float topLeft, float topRight, float bottomRight,
                   float bottomLeft);
void FillRoundRect(platform::Graphics& graphics, const platform::Brush* brush,
                   const platform::RectF& rect, float topLeft, float topRight, float bottomRight,
                   float bottomLeft);
// Round corners of one diameter, the bottom-left one square.
void DrawRoundRectSquareBottomLeft(platform::Graphics& graphics, const platform::Pen* pen,
                                   const platform::RectF& rect, float diameter);
void FillRoundRectSquareBottomLeft(platform::Graphics& graphics, const platform::Brush* brush,
                                   const platform::RectF& rect, float diameter);
// A closed seven-point arrow filling the rectangle: head is the head's share of the arrow's
// length, shaft the shaft's share of its breadth. Directions other than 1, 2 and 4 point down.
void AddArrowToPath(platform::GraphicsPath& path, const platform::RectF& rect, int direction,
                    float head, float shaft);
void FillArrow(platform::Graphics& graphics, const platform::Brush* brush,
               const platform::RectF& rect, int direction, float head, float shaft);
// Sets the rectangle's pixels to transparent white, whatever was there.
void ClearRectTransparent(platform::Graphics& graphics, const platform::RectF& rect);
