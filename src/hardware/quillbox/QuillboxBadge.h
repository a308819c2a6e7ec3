#pragma once
// The "! Click" tab that the sensor board and its module components draw over the lower-left
// part of their body while they have an error, and the area in which a click on it counts.

#include "platform/draw/Geometry.h"

class CInst;

namespace platform
{
class Graphics;
}

// The tab at the drawing position (grid units) and zoom, for a component with a descriptor.
void DrawQuillboxBadge(CInst& component, platform::Graphics& graphics, platform::PointF position,
                       float zoom);
// Whether the point (grid units, relative to the component) lies on the tab.
bool IsOnQuillboxBadge(CInst& component, platform::PointF point);
