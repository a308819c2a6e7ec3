#pragma once
// Sizes and coordinates in grid units as a stored schematic carries them. A stored value that
// is not a finite number is damage and raises "File corrupted!"; a finite one is clamped to
// the extent any schematic can use, so that the integer arithmetic of layouts, pin offsets and
// window sizes cannot overflow on it.

#include "platform/draw/Geometry.h"

#include <cstdint>

namespace platform
{
class Archive;
}

// Far beyond any screen at any zoom, well inside 16-bit connector offsets.
constexpr float kMaxStoredGridExtent = 16384.0f;

// Far above the zoom strip's 200 pixels per grid unit; a module panel's size at this zoom still
// fits 32-bit pixel arithmetic.
constexpr float kMaxStoredZoom = 1024.0f;

float ClampStoredGridValue(float value);
int32_t ClampStoredGridValue(int32_t value);
float ReadStoredGridValue(platform::Archive& archive);
int32_t ReadStoredGridInt(platform::Archive& archive);
platform::RectF ReadStoredGridRect(platform::Archive& archive);
// A module's zoom (pixels per grid unit), as a view can show it: at least 1 (the least a view
// sets), at most kMaxStoredZoom; not a number gives 1.
float LimitStoredZoom(float zoom);
// A stored module zoom: not a finite number is damage, the rest is limited as above.
float ReadStoredZoom(platform::Archive& archive);
// A module's stored scroll origin, in pixels of its content at the given zoom: not a finite
// number is damage; the rest is limited to the grid extent at that zoom, so a module saved
// scrolled far at a high zoom reopens where it was.
float ReadStoredViewOrigin(platform::Archive& archive, float zoom);
