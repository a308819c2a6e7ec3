#pragma once
// The striped pen of the error, superseded and purgeable outlines.

#include <cstdint>
#include <memory>

namespace platform
{
class Pen;
}

// A pen of the given width whose brush tiles a 10 x 10 pixel picture: the ground colour
// crossed by three diagonal stripes 4 pixels wide, scaled by the texture scale both ways.
std::unique_ptr<platform::Pen> CreateStripedPen(uint32_t ground, uint32_t stripe,
                                                float textureScale, float width);
