#pragma once
// The radio-wave mark of wireless links, drawn by the wireless components and by a module
// that holds wireless outputs.

#include "platform/draw/Geometry.h"

#include <cstdint>

namespace platform
{
class Graphics;
}

// An outer arc in the box (pixels) opening to the right, a smaller arc inside it and a dot,
// all in the colour; mirrored, the mark opens to the left. The dot keeps dotGap pixels from
// the inner arc's box on the side the mark opens to.
void DrawWirelessSymbol(platform::Graphics& graphics, const platform::RectF& box, bool mirrored,
                        uint32_t colour, float penWidth, float dotGap);
