#pragma once
// The numbers that device components write on their bodies beside their connectors (terminal
// or line numbers): each centred in a row 2 grid units high across the body between the
// connector stubs, in the user-interface font of the connector numbers (role 11 at 1.1 times
// the zoom) and the colour of schematic setting 148.

#include "platform/draw/Geometry.h"

#include <span>

class CInst;

namespace platform
{
class Graphics;
} // namespace platform

// Draws the texts beside the component's outputs from firstOutput on: the first centred on that
// output's row, each next one 2 grid units lower. Nothing when the output does not exist.
void DrawBodyNumbers(CInst& component, platform::Graphics* graphics, platform::PointF position,
                     float zoom, int firstOutput, std::span<const char* const> texts);
