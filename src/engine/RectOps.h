#pragma once
// Rectangle operations of the redraw requests.

#include "platform/draw/Geometry.h"
#include "platform/ui/WindowTypes.h"

// Widths and heights up to this (the float epsilon) make a rectangle empty.
constexpr float kEmptyRectExtent = 1.1920929e-7f;

bool IsEmptyRectF(const platform::RectF& rect);
// (left = x, top = y, right = x + width, bottom = y + height), each truncated.
platform::WindowRect RectFToRect(const platform::RectF& rect);
// Each of the four values rounded to the nearest whole number.
platform::RectF RoundRectF(const platform::RectF& rect);
// Strict overlap: edges that only touch do not overlap.
bool OverlapsRectF(const platform::RectF& a, const platform::RectF& b);
