/*
 * Holds the settings of linear and path gradients and turns them into what a painter needs: a
 * gradient line with colour stops, or a boundary polygon with rings. Setters that can refuse input
 * check it before storing anything, so a refused call reports InvalidParameter and leaves the
 * earlier settings alone. A brush carries either a blend or preset colours, since setting one
 * clears the other; reading looks for presets first, then the blend, then falls back to the two
 * plain ends. The triangular and bell shapes are only generated blends and go through SetBlend.
 */
#include "platform/draw/GradientBrush.h"

#include "platform/draw/GraphicsPath.h"
#include "platform/draw/detail/PathGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform
{

namespace
{

bool Finite(PointF point)
{
    return std::isfinite(point.X) && std::isfinite(point.Y);
}

// Each channel of a and b mixed at the fraction.
Color Mix(Color a, Color b, float fraction)
{
    // Returns one mixed byte already shifted to its place, so the four results can simply be ORed
    // together. Each byte is mixed on its own, without weighting by the others.
    const auto channel = [&](int shift)
    {
        const float from = float((a.GetValue() >> shift) & 0xFF);
        const float to = float((b.GetValue() >> shift) & 0xFF);
        // Blend factors need only be finite, so the mix can leave the byte range: from 0 to 200 at
        // 1.5 gives 300, clamped to 255. Without the clamp the excess bits would spill into the
        // next channel. Halves round away from zero, so 0 to 255 at 0.5 gives 128.
        return uint32_t(std::lround(std::clamp(from + (to - from) * fraction, 0.0f, 255.0f)))
               << shift;
    };
    return Color(channel(24) | channel(16) | channel(8) | channel(0));
}

// Equal neighbours are allowed and make a hard edge, as in 0, 0.5, 0.5, 1. The ends are compared
// exactly, so generated positions must hit 0 and 1 without rounding error.
bool ValidPositions(const float* positions, int count)
{
    // The null and count tests come first because the later ones read the first and last element.
    if (positions == nullptr || count < 2 || positions[0] != 0 || positions[count - 1] != 1)
        return false;
    // The comparison is negated so that a NaN, which compares false with everything, is refused
    // too.
    for (int i = 1; i < count; ++i)
        if (!(positions[i] >= positions[i - 1]))
            return false;
    return true;
}

// Keeps factors at positions in place of preset colours; false for positions that do not run
// from 0 to 1 or factors that are not finite.
bool AssignBlend(const float* factors, const float* positions, int count,
                 std::vector<float>& blendFactors, std::vector<float>& blendPositions,
                 std::vector<ColorStop>& presetColors)
{
    if (factors == nullptr || !ValidPositions(positions, count))
        return false;
    // All factors are checked before the first assignment, so a bad one late in the array cannot
    // leave half a blend behind. Values outside 0 to 1 pass; Mix clamps their result.
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(factors[i]))
            return false;
    blendFactors.assign(factors, factors + count);
    blendPositions.assign(positions, positions + count);
    // Presets win over a blend in GetColorStops and GetRings, so the new blend would have no
    // effect while they remained.
    presetColors.clear();
    return true;
}

// Keeps colours at positions in place of a blend.
bool AssignPresetColors(const Color* colors, const float* positions, int count,
                        std::vector<float>& blendFactors, std::vector<float>& blendPositions,
                        std::vector<ColorStop>& presetColors)
{
    if (colors == nullptr || !ValidPositions(positions, count))
        return false;
    presetColors.clear();
    for (int i = 0; i < count; ++i)
        presetColors.push_back({positions[i], colors[i]});
    // Both blend vectors are emptied together; the readers index them in step and rely on equal
    // lengths.
    blendFactors.clear();
    blendPositions.clear();
    return true;
}

// A peak of the scale at the focus, falling off linearly to both ends.
bool TriangularBlend(float focus, float scale, std::vector<float>& factors,
                     std::vector<float>& positions)
{
    // Written as negated ranges so that a NaN focus or scale is refused as well.
    if (!(focus >= 0 && focus <= 1) || !(scale >= 0 && scale <= 1))
        return false;
    // A focus of 0.25 with scale 0.8 gives factors 0, 0.8, 0 at positions 0, 0.25, 1.
    factors = {0, scale, 0};
    positions = {0, focus, 1};
    // With the focus on an end, the three-point form would put two factors on the same position. A
    // single slope replaces it: focus 0 and scale 1 give factors 1, 0 at positions 0, 1.
    if (focus == 0)
    {
        factors = {scale, 0};
        positions = {0, 1};
    }
    else if (focus == 1)
    {
        factors = {0, scale};
        positions = {0, 1};
    }
    return true;
}

// A peak of the scale at the focus, falling off to both ends along a normal distribution's
// curve.
bool BellBlend(float focus, float scale, std::vector<float>& factors, std::vector<float>& positions)
{
    if (!(focus >= 0 && focus <= 1) || !(scale >= 0 && scale <= 1))
        return false;
    // A focus inside the range yields 16 + 1 + 16 = 33 points; a focus of 0 or 1 drops one side
    // and yields 17.
    constexpr int kStepsPerSide = 16;
    constexpr double kSpread = 4.0; // the side spans this many standard deviations
    const auto rise = [](double t)  // 0 at t = 0, 1 at t = 1
    {
        // The curve is cut two deviations either side of its middle, where erf is about -0.954 and
        // 0.954. Subtracting low and dividing by the span stretches it to run exactly from 0 to 1,
        // with 0.5 at t = 0.5.
        const double low = std::erf(-kSpread / 2 / std::numbers::sqrt2);
        const double high = std::erf(kSpread / 2 / std::numbers::sqrt2);
        return (std::erf(kSpread * (t - 0.5) / std::numbers::sqrt2) - low) / (high - low);
    };
    factors.clear();
    positions.clear();
    if (focus > 0)
        for (int i = 0; i < kStepsPerSide; ++i)
        {
            // With focus 0.5, step 8 has t = 0.5 and gives position 0.25 with half the scale. The
            // loop stops short of t = 1 because the peak is added once, after it.
            const double t = double(i) / kStepsPerSide;
            positions.push_back(float(focus * t));
            factors.push_back(float(scale * rise(t)));
        }
    positions.push_back(focus);
    factors.push_back(scale);
    if (focus < 1)
        for (int i = 1; i <= kStepsPerSide; ++i)
        {
            // The falling side starts at step 1 to avoid repeating the peak, and mirrors the rise
            // through 1 - t, so the last step has factor 0.
            const double t = double(i) / kStepsPerSide;
            positions.push_back(float(focus + (1 - focus) * t));
            factors.push_back(float(scale * rise(1 - t)));
        }
    // Float rounding may leave an end slightly off, and ValidPositions in SetBlend would then
    // refuse the whole blend.
    positions.front() = 0;
    positions.back() = 1;
    return true;
}

} // namespace

// Linear gradients ---------------------------------------------------------------------------

LinearGradientBrush::LinearGradientBrush(const PointF& point1, const PointF& point2, Color color1,
                                         Color color2)
    : m_start(point1), m_end(point2), m_colors{color1, color2}
{
    // Coinciding points give the gradient no direction. A refused brush still gets a unit line, so
    // its getters return usable geometry beside the error status.
    if (!Finite(point1) || !Finite(point2) || point1 == point2)
    {
        m_start = {0, 0};
        m_end = {1, 0};
        SetStatus(InvalidParameter);
    }
    // The rectangle is the box around the line: (10, 20) to (4, 50) gives x 4, y 20, width 6,
    // height 30. A horizontal line has height 0 here, which this constructor accepts.
    m_rect = {std::min(m_start.X, m_end.X), std::min(m_start.Y, m_end.Y),
              std::fabs(m_end.X - m_start.X), std::fabs(m_end.Y - m_start.Y)};
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, Color color1, Color color2,
                                         LinearGradientMode mode)
    : m_colors{color1, color2}
{
    float angle = 0;
    switch (mode)
    {
    case LinearGradientMode::Vertical:
        angle = 90;
        break;
    case LinearGradientMode::ForwardDiagonal:
        // The angle follows the rectangle's own diagonal, so the gradient line runs exactly from
        // corner to corner. A square gives 45 degrees, 200 by 100 gives about 26.6.
        angle = float(std::atan2(rect.Height, rect.Width) * 180 / std::numbers::pi);
        break;
    case LinearGradientMode::BackwardDiagonal:
        // The mirrored diagonal, from the top right to the bottom left corner: 200 by 100 gives
        // about 153.4 degrees.
        angle = 180 - float(std::atan2(rect.Height, rect.Width) * 180 / std::numbers::pi);
        break;
    // Horizontal and any value not listed keep the angle of 0.
    default:
        break;
    }
    SetAngle(rect, angle);
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, Color color1, Color color2, float angle,
                                         bool)
    : m_colors{color1, color2}
{
    SetAngle(rect, angle);
}

// The rectangle constructors leave the gradient line to this method, so each way out sets the
// rectangle and both ends.
void LinearGradientBrush::SetAngle(const RectF& rect, float angle)
{
    m_rect = rect;
    // Negative sizes pass because only their magnitude is tested; zero, infinite and NaN sizes are
    // refused.
    if (!std::isfinite(rect.X) || !std::isfinite(rect.Y) || !(std::fabs(rect.Width) > 0) ||
        !(std::fabs(rect.Height) > 0) || !std::isfinite(rect.Width) ||
        !std::isfinite(rect.Height) || !std::isfinite(angle))
    {
        m_rect = {0, 0, 1, 1};
        m_start = {0, 0};
        m_end = {1, 0};
        SetStatus(InvalidParameter);
        return;
    }
    // The colour lines through the corners that lie furthest back and furthest ahead.
    const double radians = angle * std::numbers::pi / 180;
    const double dx = std::cos(radians), dy = std::sin(radians);
    const double cx = rect.X + rect.Width / 2.0, cy = rect.Y + rect.Height / 2.0;
    // Half the rectangle's extent measured along the direction; the absolute values keep it
    // positive for any quadrant. For a rectangle of 100 by 50 at the origin and 90 degrees the
    // reach is 25, so the line runs from (50, 0) to (50, 50).
    const double reach = std::fabs(rect.Width / 2.0 * dx) + std::fabs(rect.Height / 2.0 * dy);
    m_start = {float(cx - reach * dx), float(cy - reach * dy)};
    m_end = {float(cx + reach * dx), float(cy + reach * dy)};
}

std::unique_ptr<Brush> LinearGradientBrush::Clone() const
{
    return std::make_unique<LinearGradientBrush>(*this);
}

Status LinearGradientBrush::SetLinearColors(Color color1, Color color2)
{
    m_colors[0] = color1;
    m_colors[1] = color2;
    return Ok;
}

Status LinearGradientBrush::GetLinearColors(Color* colors) const
{
    // The caller's array must have room for two colours.
    if (colors == nullptr)
        return SetStatus(InvalidParameter);
    colors[0] = m_colors[0];
    colors[1] = m_colors[1];
    return Ok;
}

Status LinearGradientBrush::GetRectangle(RectF* rect) const
{
    if (rect == nullptr)
        return SetStatus(InvalidParameter);
    *rect = m_rect;
    return Ok;
}

Status LinearGradientBrush::SetWrapMode(WrapMode wrapMode)
{
    // The test depends on the order of the enumerators.
    if (wrapMode < WrapMode::Tile || wrapMode > WrapMode::TileFlipXY)
        return SetStatus(InvalidParameter);
    m_wrapMode = wrapMode;
    return Ok;
}

Status LinearGradientBrush::SetGammaCorrection(bool useGammaCorrection)
{
    m_gammaCorrection = useGammaCorrection;
    return Ok;
}

Status LinearGradientBrush::SetBlend(const float* factors, const float* positions, int count)
{
    if (!AssignBlend(factors, positions, count, m_blendFactors, m_blendPositions, m_presetColors))
        return SetStatus(InvalidParameter);
    return Ok;
}

Status LinearGradientBrush::GetBlend(float* factors, float* positions, int count) const
{
    // The count is the room in the caller's arrays and may exceed the blend's size. Without a
    // blend, a count of 0 succeeds and writes nothing.
    if (factors == nullptr || positions == nullptr || count < GetBlendCount())
        return SetStatus(InvalidParameter);
    std::copy(m_blendFactors.begin(), m_blendFactors.end(), factors);
    std::copy(m_blendPositions.begin(), m_blendPositions.end(), positions);
    return Ok;
}

Status LinearGradientBrush::SetBlendTriangularShape(float focus, float scale)
{
    std::vector<float> factors, positions;
    if (!TriangularBlend(focus, scale, factors, positions))
        return SetStatus(InvalidParameter);
    // Going through SetBlend also clears any preset colours.
    return SetBlend(factors.data(), positions.data(), int(factors.size()));
}

Status LinearGradientBrush::SetBlendBellShape(float focus, float scale)
{
    std::vector<float> factors, positions;
    if (!BellBlend(focus, scale, factors, positions))
        return SetStatus(InvalidParameter);
    return SetBlend(factors.data(), positions.data(), int(factors.size()));
}

Status LinearGradientBrush::SetInterpolationColors(const Color* colors, const float* positions,
                                                   int count)
{
    if (!AssignPresetColors(colors, positions, count, m_blendFactors, m_blendPositions,
                            m_presetColors))
        return SetStatus(InvalidParameter);
    return Ok;
}

Status LinearGradientBrush::GetInterpolationColors(Color* colors, float* positions, int count) const
{
    if (colors == nullptr || positions == nullptr || count < GetInterpolationColorCount())
        return SetStatus(InvalidParameter);
    for (size_t i = 0; i < m_presetColors.size(); ++i)
    {
        colors[i] = m_presetColors[i].color;
        positions[i] = m_presetColors[i].position;
    }
    return Ok;
}

// Both pointers must be valid, as they are written without a test.
void LinearGradientBrush::GetGradientLine(PointF* start, PointF* end) const
{
    *start = m_start;
    *end = m_end;
}

std::vector<ColorStop> LinearGradientBrush::GetColorStops() const
{
    if (!m_presetColors.empty())
        return m_presetColors;
    // With neither presets nor a blend, the two colours sit at the ends.
    if (m_blendFactors.empty())
        return {{0, m_colors[0]}, {1, m_colors[1]}};
    std::vector<ColorStop> stops;
    // Factors 0, 1, 0 at positions 0, 0.5, 1 give colour 1, colour 2, colour 1.
    for (size_t i = 0; i < m_blendFactors.size(); ++i)
        stops.push_back({m_blendPositions[i], Mix(m_colors[0], m_colors[1], m_blendFactors[i])});
    return stops;
}

// Path gradients -----------------------------------------------------------------------------

PathGradientBrush::PathGradientBrush(const PointF* points, int count, WrapMode wrapMode)
    : m_wrapMode(wrapMode)
{
    // On refusal the point list stays empty, which GetBoundary answers with an empty polygon.
    if (points == nullptr || count < 2)
    {
        SetStatus(InvalidParameter);
        return;
    }
    for (int i = 0; i < count; ++i)
        if (!Finite(points[i]))
        {
            SetStatus(InvalidParameter);
            return;
        }
    m_points.assign(points, points + count);
    // Plain points become one figure: a start followed by lines.
    m_types.assign(size_t(count), PathPointTypeLine);
    m_types[0] = PathPointTypeStart;
    Init();
}

PathGradientBrush::PathGradientBrush(const GraphicsPath* path)
{
    if (path == nullptr || path->GetPointCount() < 2)
    {
        SetStatus(InvalidParameter);
        return;
    }
    m_points = path->GetPoints();
    m_types = path->GetTypes();
    Init();
}

// Both point and type arrays must be filled before this runs, and the mean below divides by the
// number of points, so the constructors demand at least two.
void PathGradientBrush::Init()
{
    // The centre point starts at the centroid of the boundary's area (its points' mean when
    // it has none).
    std::vector<PointF> boundary;
    GetBoundary(&boundary, nullptr);
    double area = 0, x = 0, y = 0;
    for (size_t i = 0; i < boundary.size(); ++i)
    {
        const PointF a = boundary[i], b = boundary[(i + 1) % boundary.size()];
        // Twice the signed area of the triangle formed with the origin. The sum over all edges,
        // wrapping from the last corner to the first, is twice the polygon's area.
        const double cross = double(a.X) * b.Y - double(b.X) * a.Y;
        area += cross;
        x += (double(a.X) + b.X) * cross;
        y += (double(a.Y) + b.Y) * cross;
    }
    // Since area holds the doubled value, dividing by three times it is the usual centroid
    // formula, and the sign cancels for either winding. A unit square at the origin sums to area 2
    // and x 3, giving 3 / 6 = 0.5. Points on one line have no area and would divide by zero.
    if (std::fabs(area) > 1e-9)
        m_center = {float(x / (3 * area)), float(y / (3 * area))};
    else
    {
        double sumX = 0, sumY = 0;
        for (const PointF& point : m_points)
        {
            sumX += point.X;
            sumY += point.Y;
        }
        m_center = {float(sumX / m_points.size()), float(sumY / m_points.size())};
    }
}

std::unique_ptr<Brush> PathGradientBrush::Clone() const
{
    return std::make_unique<PathGradientBrush>(*this);
}

Status PathGradientBrush::SetCenterColor(Color color)
{
    m_centerColor = color;
    return Ok;
}

Status PathGradientBrush::GetCenterColor(Color* color) const
{
    if (color == nullptr)
        return SetStatus(InvalidParameter);
    *color = m_centerColor;
    return Ok;
}

Status PathGradientBrush::SetSurroundColors(const Color* colors, int* count)
{
    // At least one colour is required, because SurroundColor needs a list that is not empty.
    if (colors == nullptr || count == nullptr || *count < 1 || *count > GetPointCount())
        return SetStatus(InvalidParameter);
    m_surroundColors.assign(colors, colors + *count);
    return Ok;
}

Status PathGradientBrush::GetSurroundColors(Color* colors, int* count) const
{
    // On entry the count is the room in the array; on success it becomes the number of colours
    // written.
    if (colors == nullptr || count == nullptr || *count < GetSurroundColorCount())
        return SetStatus(InvalidParameter);
    std::copy(m_surroundColors.begin(), m_surroundColors.end(), colors);
    *count = GetSurroundColorCount();
    return Ok;
}

Status PathGradientBrush::SetCenterPoint(const PointF& point)
{
    if (!Finite(point))
        return SetStatus(InvalidParameter);
    m_center = point;
    return Ok;
}

Status PathGradientBrush::GetCenterPoint(PointF* point) const
{
    if (point == nullptr)
        return SetStatus(InvalidParameter);
    *point = m_center;
    return Ok;
}

Status PathGradientBrush::SetFocusScales(float xScale, float yScale)
{
    // Only finiteness is checked; negative scales and scales above 1 are kept as given.
    if (!std::isfinite(xScale) || !std::isfinite(yScale))
        return SetStatus(InvalidParameter);
    m_focusX = xScale;
    m_focusY = yScale;
    return Ok;
}

Status PathGradientBrush::GetFocusScales(float* xScale, float* yScale) const
{
    if (xScale == nullptr || yScale == nullptr)
        return SetStatus(InvalidParameter);
    *xScale = m_focusX;
    *yScale = m_focusY;
    return Ok;
}

Status PathGradientBrush::GetRectangle(RectF* rect) const
{
    if (rect == nullptr)
        return SetStatus(InvalidParameter);
    GraphicsPath path(m_points.data(), m_types.data(), GetPointCount());
    return path.GetBounds(rect);
}

Status PathGradientBrush::SetWrapMode(WrapMode wrapMode)
{
    // Unlike the linear brush, this one accepts Clamp as well.
    if (wrapMode < WrapMode::Tile || wrapMode > WrapMode::Clamp)
        return SetStatus(InvalidParameter);
    m_wrapMode = wrapMode;
    return Ok;
}

Status PathGradientBrush::SetBlend(const float* factors, const float* positions, int count)
{
    if (!AssignBlend(factors, positions, count, m_blendFactors, m_blendPositions, m_presetColors))
        return SetStatus(InvalidParameter);
    return Ok;
}

Status PathGradientBrush::SetBlendTriangularShape(float focus, float scale)
{
    std::vector<float> factors, positions;
    if (!TriangularBlend(focus, scale, factors, positions))
        return SetStatus(InvalidParameter);
    return SetBlend(factors.data(), positions.data(), int(factors.size()));
}

Status PathGradientBrush::SetBlendBellShape(float focus, float scale)
{
    std::vector<float> factors, positions;
    if (!BellBlend(focus, scale, factors, positions))
        return SetStatus(InvalidParameter);
    return SetBlend(factors.data(), positions.data(), int(factors.size()));
}

Status PathGradientBrush::SetInterpolationColors(const Color* colors, const float* positions,
                                                 int count)
{
    if (!AssignPresetColors(colors, positions, count, m_blendFactors, m_blendPositions,
                            m_presetColors))
        return SetStatus(InvalidParameter);
    return Ok;
}

std::vector<PathGradientBrush::Ring> PathGradientBrush::GetRings() const
{
    std::vector<Ring> rings;
    if (!m_presetColors.empty())
    {
        // The factor of a preset ring is a filler, because ColorAt returns the ring's own colour
        // without reading it.
        for (const ColorStop& stop : m_presetColors)
            rings.push_back({stop.position, 0, stop.color, true});
        return rings;
    }
    // The plain gradient is two rings: the boundary with factor 0 and the centre with factor 1.
    if (m_blendFactors.empty())
        return {{0, 0, Color(), false}, {1, 1, Color(), false}};
    for (size_t i = 0; i < m_blendFactors.size(); ++i)
        rings.push_back({m_blendPositions[i], m_blendFactors[i], Color(), false});
    return rings;
}

Color PathGradientBrush::Ring::ColorAt(Color surround, Color center) const
{
    return isPreset ? color : Mix(surround, center, factor);
}

Color PathGradientBrush::SurroundColor(size_t index) const
{
    // An index past the list takes the last colour: two colours on four points are used as first,
    // second, second, second.
    return m_surroundColors[std::min(index, m_surroundColors.size() - 1)];
}

// The two lists grow and shrink together so that a colour keeps its corner's index. The colours
// may be null, as in Init, which needs only the outline.
void PathGradientBrush::GetBoundary(std::vector<PointF>* points, std::vector<Color>* colors) const
{
    points->clear();
    if (colors != nullptr)
        colors->clear();
    if (m_points.empty())
        return;
    // The first figure of the path; a curve's inner points take colours between those of its
    // ends.
    const detail::PathFigure figure = detail::SplitFigures(m_types).front();
    points->push_back(m_points[figure.begin]);
    if (colors != nullptr)
        colors->push_back(SurroundColor(figure.begin));
    for (size_t i = figure.begin + 1; i < figure.end; ++i)
    {
        // The mask strips the flag bits from the type byte. The second test makes sure that the
        // curve's three points all lie in this figure.
        if ((m_types[i] & PathPointTypePathTypeMask) == PathPointTypeBezier && i + 2 < figure.end)
        {
            const PointF curve[] = {m_points[i - 1], m_points[i], m_points[i + 1], m_points[i + 2]};
            const uint8_t types[] = {PathPointTypeStart, PathPointTypeBezier, PathPointTypeBezier,
                                     PathPointTypeBezier};
            const std::vector<detail::Polyline> flat =
                detail::FlattenFigures(GraphicsPath(curve, types, 4), 0.25f);
            const std::vector<PointF>& line = flat.front().points;
            // Point 0 is the curve's start and is already in the list. On a line of five points, k
            // = 2 gives 2 / 4, an even mix of the colours at the curve's two ends.
            for (size_t k = 1; k < line.size(); ++k)
            {
                points->push_back(line[k]);
                if (colors != nullptr)
                    colors->push_back(Mix(SurroundColor(i - 1), SurroundColor(i + 2),
                                          float(k) / float(line.size() - 1)));
            }
            // Together with the loop's own step this passes all three points of the curve.
            i += 2;
        }
        else
        {
            points->push_back(m_points[i]);
            if (colors != nullptr)
                colors->push_back(SurroundColor(i));
        }
    }
    // A closing point that repeats the first adds nothing.
    if (points->size() > 1 && points->back() == points->front())
    {
        points->pop_back();
        if (colors != nullptr)
            colors->pop_back();
    }
}

} // namespace platform
