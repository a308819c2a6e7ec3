/*
 * Blends packed ARGB colours, converts them to and from hue, saturation and value, and names dash
 * styles. The functions keep no state; the arithmetic takes channels out by shifts and packs them
 * back the same way. Hue is in degrees, while saturation and value share the channels' 0..255
 * scale.
 */
#include "primitives/gui/draw/DrawColors.h"

#include <algorithm>
#include <cmath>

namespace
{

uint32_t Channel(uint32_t argb, int shift)
{
    return (argb >> shift) & 0xFF;
}

// Hue wrapped into 0..360 (360 stays 360), as repeated steps of 360 would give, in one step
// so that far-out hues take no time.
float WrappedHue(float hue)
{
    if (hue < 0)
    {
        hue = std::fmod(hue, 360.0f);
        if (hue < 0)
            hue += 360.0f;
    }
    else if (hue > 360.0f)
    {
        hue = std::fmod(hue, 360.0f);
        // A multiple of 360 above 360 ends at 360, so 720 gives 360; ColorFromAHSV gives the same
        // colour for 0 and 360.
        if (hue == 0)
            hue = 360.0f;
    }
    return hue;
}

} // namespace

uint32_t InterpolateColor(uint32_t a, uint32_t b, float t)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float from = float(Channel(a, shift));
        float c = from + (float(Channel(b, shift)) - from) * t;
        c = c > 255.0f ? 255.0f : (c > 0.0f ? c : 0.0f); // NaN gives 0
        result |= uint32_t(c) << shift;
    }
    return result;
}

uint32_t ColorFromAHSV(int32_t alpha, int32_t hue, int32_t saturation, int32_t value)
{
    const float s = float(saturation) / 255.0f;
    const float v = float(value) / 255.0f;
    const float h = WrappedHue(float(hue));
    // Shares of red, green and blue in the pure hue. Hue 30 gives 1.5, 0.5 and 0; with the cap at
    // 1 below, full saturation and value make the channels 255, 127 and 0.
    float weights[3];
    if (h < 120)
        weights[0] = (120 - h) / 60, weights[1] = h / 60, weights[2] = 0;
    else if (h < 240)
        weights[0] = 0, weights[1] = (240 - h) / 60, weights[2] = (h - 120) / 60;
    else
        weights[0] = (h - 240) / 60, weights[1] = 0, weights[2] = (360 - h) / 60;
    uint32_t result = (uint32_t(alpha) & 0xFF) << 24;
    for (int i = 0; i < 3; ++i)
    {
        const float weight = std::min(weights[i], 1.0f);
        // Unclamped inputs can make the product negative, so it goes through a signed type before
        // the mask keeps its low 8 bits.
        const auto channel = int64_t((weight * s + (1 - s)) * v * 255);
        result |= (uint32_t(channel) & 0xFF) << (16 - 8 * i);
    }
    return result;
}

void ColorToAHSV(uint32_t argb, int32_t& hue, int32_t& saturation, int32_t& value, int32_t& alpha)
{
    const double r = Channel(argb, 16) / 255.0;
    const double g = Channel(argb, 8) / 255.0;
    const double b = Channel(argb, 0) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    const double s = max > 0 ? delta / max : 0;
    double h = 0;
    // Exactly one of the three tests passes, because the inequalities settle ties: for yellow, red
    // and green are both highest, the green case runs and (0 - 1) / 1 + 2 = 1 gives 60 degrees.
    if (delta != 0)
    {
        if (max == r && max != g)
            h += (g - b) / delta;
        if (max == g && max != b)
            h += (b - r) / delta + 2;
        if (max == b && max != r)
            h += (r - g) / delta + 4;
        h *= 60;
        while (h < 0)
            h += 360;
        while (h > 360)
            h -= 360;
    }
    hue = int32_t(std::lround(h));
    saturation = int32_t(std::lround(s * 255));
    value = int32_t(std::lround(max * 255));
    alpha = int32_t(Channel(argb, 24));
}

const char* DashStyleName(platform::DashStyle style)
{
    switch (style)
    {
    case platform::DashStyle::Dash:
        return "dash";
    case platform::DashStyle::Dot:
        return "dot";
    case platform::DashStyle::DashDot:
        return "dashdot";
    case platform::DashStyle::DashDotDot:
        return "dashdotdot";
    default:
        return "solid";
    }
}
