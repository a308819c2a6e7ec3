#pragma once
// A component's label drawn as a caption: the text in a rounded box with a vertical gradient,
// in the caption colours and sizes of the schematic style table.

#include "platform/draw/Geometry.h"

#include <string>

namespace platform
{
class Graphics;
} // namespace platform

// Where a caption goes, in pixels: its box and the top left of its text.
struct CaptionLayout
{
    platform::RectF box;
    platform::PointF textOrigin;
    // The font size in pixels.
    float fontSize = 0;
};

// The layout of the caption of text over a label rectangle whose top left is position and
// whose width is width (grid units), at scale pixels per grid unit. A caption wider than the
// rectangle is centred over it. The text is measured with graphics.
CaptionLayout LayoutComponentCaption(const platform::Graphics& graphics, const std::string& text,
                                     platform::PointF position, float width, float scale);

// Draws the caption; an empty text draws nothing. Leaves the smoothing mode and the text
// rendering hint as they were set.
void DrawComponentCaption(platform::Graphics* graphics, const std::string& text,
                          platform::PointF position, float width, float scale);
