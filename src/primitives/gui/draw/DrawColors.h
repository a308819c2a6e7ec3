#pragma once
// Colour arithmetic of the drawing code on 32-bit ARGB values (alpha in the top byte).

#include "platform/draw/DrawEnums.h"

#include <cstdint>

// Each channel from a towards b by t, clamped to 0..255 and truncated; t outside 0..1
// extrapolates.
uint32_t InterpolateColor(uint32_t a, uint32_t b, float t);
// Hue in degrees (any value, wrapped into 0..360), saturation and value on 0..255; inputs are
// not clamped and each channel keeps its low 8 bits.
uint32_t ColorFromAHSV(int32_t alpha, int32_t hue, int32_t saturation, int32_t value);
// Hue 0..360, saturation and value 0..255, each rounded; a grey has hue and saturation 0.
void ColorToAHSV(uint32_t argb, int32_t& hue, int32_t& saturation, int32_t& value, int32_t& alpha);
// "dash", "dot", "dashdot", "dashdotdot", and "solid" for any other style.
const char* DashStyleName(platform::DashStyle style);
