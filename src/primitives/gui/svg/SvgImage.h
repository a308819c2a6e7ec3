#pragma once
// A parsed SVG picture: shapes in document order, each made of sub-paths of cubic Bezier
// segments in pixel coordinates, with fill and stroke paints and stroke settings.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Colours keep red in bits 0-7, green 8-15, blue 16-23 and alpha 24-31.
using SvgColour = uint32_t;

// Six floats [a b c d e f]: (x, y) maps to (a*x + c*y + e, b*x + d*y + f).
using SvgMatrix = std::array<float, 6>;

struct CSvgGradientStop
{
    SvgColour colour = 0;
    float offset = 0;
};

// Gradient stops sorted by offset, shared by every paint that uses the same gradient (a
// picture may fill thousands of shapes with one gradient of thousands of stops).
class CSvgStopList
{
public:
    using Stops = std::vector<CSvgGradientStop>;

    CSvgStopList() = default;
    explicit CSvgStopList(std::shared_ptr<const Stops> stops) : m_stops(std::move(stops)) {}

    const Stops& All() const
    {
        static const Stops none;
        return m_stops ? *m_stops : none;
    }
    size_t size() const { return All().size(); }
    bool empty() const { return All().empty(); }
    const CSvgGradientStop& operator[](size_t index) const { return All()[index]; }
    const CSvgGradientStop& front() const { return All().front(); }
    const CSvgGradientStop& back() const { return All().back(); }
    Stops::const_iterator begin() const { return All().begin(); }
    Stops::const_iterator end() const { return All().end(); }
    Stops::const_reverse_iterator rbegin() const { return All().rbegin(); }
    Stops::const_reverse_iterator rend() const { return All().rend(); }

private:
    std::shared_ptr<const Stops> m_stops;
};

struct CSvgGradient
{
    // Maps pixel positions of the picture into the gradient's own space: a linear gradient
    // runs along y from 0 to 1, a radial one is the unit circle.
    SvgMatrix matrix{1, 0, 0, 1, 0, 0};
    uint8_t spread = 0; // 0 pad, 1 reflect, 2 repeat
    float focalX = 0;
    float focalY = 0;
    CSvgStopList stops; // sorted by offset
};

struct CSvgPaint
{
    enum Kind : uint8_t
    {
        kNone = 0,
        kColour = 1,
        kLinearGradient = 2,
        kRadialGradient = 3,
    };
    uint8_t kind = kNone;
    SvgColour colour = 0;
    std::unique_ptr<CSvgGradient> gradient;
};

struct CSvgPath
{
    // A start point followed by three points per cubic segment, as x, y pairs.
    std::vector<float> points;
    bool closed = false;
    std::array<float, 4> bounds{}; // min x, min y, max x, max y

    int PointCount() const { return static_cast<int>(points.size() / 2); }
};

struct CSvgShape
{
    static constexpr int kMaxDashes = 8;
    static constexpr uint8_t kVisible = 1;

    std::string id;
    CSvgPaint fill;
    CSvgPaint stroke;
    float opacity = 1;
    float strokeWidth = 1;
    float dashOffset = 0;
    std::array<float, kMaxDashes> dashes{};
    uint8_t dashCount = 0;
    uint8_t lineJoin = 0; // 0 miter, 1 round, 2 bevel
    uint8_t lineCap = 0;  // 0 butt, 1 round, 2 square
    float miterLimit = 4;
    uint8_t fillRule = 0; // 0 nonzero, 1 even-odd
    uint8_t flags = 0;
    std::array<float, 4> bounds{};
    // Reverse document order: each new sub-path is put at the front.
    std::vector<CSvgPath> paths;

    bool IsVisible() const { return (flags & kVisible) != 0; }
};

struct CSvgImage
{
    float width = 0;
    float height = 0;
    std::vector<CSvgShape> shapes;
};

// Parses the text (up to its first zero byte, if any). units names the unit of the result
// ("px" for pixels) and dpi the dots per inch of physical units. Never fails on malformed
// text: what cannot be read is left out.
std::unique_ptr<CSvgImage> ParseSvg(std::string_view text, std::string_view units, float dpi);
