#pragma once
// The value read-out: a bubble beside a hovered connector or link that shows the value carried
// there, fading in by an opacity factor. Sizes are grid units times the zoom; rectangles and
// points are client pixels.

#include "graph/ConnectorBase.h"
#include "platform/draw/Geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
class Graphics;
}

enum class ReadoutKind
{
    kNone,
    kText,
    kColour,
    kArea,
    kBitmap,
    kMono,
    kMonoDouble,
    kMonoBool,
};

// What a connector of the data type shows; kNone draws no bubble.
ReadoutKind GetReadoutKind(int type);
// The trigger count of a "Trigger" connector, else the connector's value text.
std::string GetReadoutText(CConnectorBase& connector);
// A stream value as mantissa and exponent: "%.05f" and "+000" for 0.01 <= |v| < 10000, else
// "%.05e" split at the "e", the exponent signed with at least three digits.
void SplitReadoutNumber(double value, std::string& mantissa, std::string& exponent);
// An exponent of "000" is drawn dimmed.
bool IsDimExponent(const std::string& exponent);
// View pixels per image pixel of a bitmap in the 15 x 7 preview box, never above zoom / 8.
float GetBitmapReadoutScale(int32_t width, int32_t height, float zoom);
// The colour read-out's rows for alpha, red, green and blue: label, value and hex value.
struct ColourReadoutRow
{
    std::string label;
    std::string value;
    std::string hex;
};
std::array<ColourReadoutRow, 4> GetColourReadoutRows(uint32_t argb);

// The stream probe a read-out last read, kept by the window that paints it: only the holder of
// its engine's drawing mutex touches it.
struct ReadoutProbeCopy
{
    const CConnectorBase* connector = nullptr;
    bool wide = false;
    std::vector<double> samples;
    double minima[kStreamProbeLanes] = {};
    double maxima[kStreamProbeLanes] = {};
};

// Draws the bubble of the connector with its content and the arrow to the anchor; the anchor
// is a link's nearest point (link set) or the connector's centre. The reserve is where the
// bubble may lie. Nothing for a type without a read-out. A stream's samples are read while the
// audio mutex is free, which a paint only tries; while it is busy, the copy kept of the
// connector's last read shows (nothing without one).
void DrawValueReadoutBubble(platform::Graphics& graphics, CConnectorBase& connector, float zoom,
                            float opacity, platform::PointF anchor, platform::RectF reserve,
                            bool link, ReadoutProbeCopy* kept = nullptr);
