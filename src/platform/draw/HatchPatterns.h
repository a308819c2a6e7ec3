#pragma once
// The 8 x 8 pixel patterns of the hatch brush styles.

#include "platform/draw/DrawEnums.h"

#include <array>
#include <cstdint>

namespace platform
{

// Eight rows, top first; in each row the highest bit is the leftmost pixel, a set bit is
// drawn in the foreground colour. Styles outside the table answer the Horizontal pattern.
const std::array<uint8_t, 8>& GetHatchPattern(HatchStyle style);

} // namespace platform
