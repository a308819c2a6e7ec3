#pragma once
// What the components that show editable text in their body share (the code component and
// the multi-line edit): the edit area's pixel rectangle, the scroll marks beside it, the wheel
// scrolling and the stored line markers.

#include "platform/draw/Geometry.h"
#include "platform/ui/WindowTypes.h"

#include <cstdint>
#include <map>

class CMultiLineEditor;
namespace platform
{
class Archive;
class Graphics;
} // namespace platform

// The edit area (1, 0, width, height) of a component at a position (grid units), at a zoom
// and a view's scroll offset (pixels), rounded to pixels.
platform::WindowRect TextBodyEditRect(platform::PointF position, float width, float height,
                                      float zoom, platform::PointF viewOffset);
// Triangles at the edit area's right edge: pointing up while lines lie above the first visible
// one, pointing down while more lie below the visible ones; in the style colours given.
void DrawTextBodyScrollMarks(platform::Graphics& graphics, const platform::WindowRect& rect,
                             float zoom, const CMultiLineEditor& editor, int32_t upStyleId,
                             int32_t downStyleId);
// Scrolls the editor by three lines a wheel notch, kept within the text; true when the first
// visible line changed.
bool ScrollTextBody(CMultiLineEditor& editor, float notches);
// The markers a stored text carries: (line, value) pairs from the version that stores pairs,
// one value per line from the version that stores lists (0 for none), nothing before.
void LoadLineMarkers(platform::Archive& archive, int version, std::map<int32_t, int32_t>& markers);
// Writes the markers as pairs.
void SaveLineMarkers(platform::Archive& archive, const std::map<int32_t, int32_t>& markers);
