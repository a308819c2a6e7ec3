// Path data, basic shapes, the root element and the final scaling to the view box.

#include "primitives/gui/svg/SvgParser.h"

#include <algorithm>
#include <cmath>

namespace svg
{

namespace
{

// Distance of the control points from the ends of a quarter circle, as a share of the radius: 4/3
// * (sqrt(2) - 1).
constexpr float kCircleFactor = 0.5522847f;
constexpr float kCornerFactor = 0.44771522f; // 1 - kCircleFactor
// Must stay at or above the largest result of ArgumentCount, which is 7 for an arc.
constexpr int kMaxPathNumbers = 10;

// How many numbers one run of a command uses up. Z and unknown letters give 0, which makes
// BuildPath throw away numbers that follow them.
int ArgumentCount(char command)
{
    switch (command)
    {
    case 'A':
    case 'a':
        return 7;
    case 'C':
    case 'c':
        return 6;
    case 'H':
    case 'h':
    case 'V':
    case 'v':
        return 1;
    case 'L':
    case 'l':
    case 'M':
    case 'm':
    case 'T':
    case 't':
        return 2;
    case 'Q':
    case 'q':
    case 'S':
    case 's':
        return 4;
    default:
        return 0;
    }
}

// The next item of path data or a point list: a number or a one-letter command; empty at
// the end.
std::string NextPathItem(std::string_view text, size_t& pos)
{
    while (pos < text.size() && (IsSpace(text[pos]) || text[pos] == ','))
        ++pos;
    if (pos >= text.size())
        return {};
    if (StartsNumber(text[pos]))
        return ScanNumber(text, pos);
    // Any other character is consumed as an item of its own, so an unexpected one cannot stall the
    // reading loops.
    return std::string(1, text[pos++]);
}

// Looks at the first character of an item. Counting "e" as numeric takes nothing from the
// commands, as no path command uses that letter.
bool IsNumberItem(char c)
{
    return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Signed angle in radians that turns vector a onto vector b, from -pi to pi.
double VectorAngle(double ax, double ay, double bx, double by)
{
    const double lengths = std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by);
    double cosine = lengths > 0 ? (ax * bx + ay * by) / lengths : 1;
    // Rounding can push the quotient of parallel vectors just past 1, where acos would give NaN.
    cosine = std::clamp(cosine, -1.0, 1.0);
    const double angle = std::acos(cosine);
    // The sign is that of the cross product: from (1,0) to (0,1) it compares 1 with 0 and gives
    // +pi/2, the other way round -pi/2.
    return ax * by < ay * bx ? -angle : angle;
}

// Boxes hold minimum x, minimum y, maximum x and maximum y, in this order.
void Widen(std::array<float, 4>& box, const std::array<float, 4>& other)
{
    box[0] = std::min(box[0], other[0]);
    box[1] = std::min(box[1], other[1]);
    box[2] = std::max(box[2], other[2]);
    box[3] = std::max(box[3], other[3]);
}

// Space to put before content inside a container. For 50 in 100, align 0 gives 0, align 1 gives 25
// and align 2 gives 50.
float AlignOffset(float content, float container, uint8_t align)
{
    if (align == 0)
        return 0;
    if (align == 2)
        return container - content;
    return (container - content) * 0.5f;
}

} // namespace

// Box of one cubic segment given as 8 floats: start, two control points, end. It begins with the
// box of the two ends and grows it by the points where the curve turns back along an axis.
std::array<float, 4> CurveBounds(const float* p)
{
    std::array<float, 4> box{std::min(p[0], p[6]), std::min(p[1], p[7]), std::max(p[0], p[6]),
                             std::max(p[1], p[7])};
    auto inside = [&](float x, float y)
    { return x >= box[0] && y >= box[1] && x <= box[2] && y <= box[3]; };
    // A cubic never leaves the hull of its four points, so with both control points inside the box
    // of the ends there is nothing to add.
    if (inside(p[2], p[3]) && inside(p[4], p[5]))
        return box;
    for (int axis = 0; axis < 2; ++axis)
    {
        // a, b and c are the coefficients of the derivative a*t*t + b*t + c, whose roots are the
        // candidates for extremes. For the values 0, 10, 10, 0 they are 0, -60 and 30, so t is 0.5
        // and the curve reaches 7.5 there, not 10.
        const double v0 = p[axis], v1 = p[2 + axis], v2 = p[4 + axis], v3 = p[6 + axis];
        const double a = -3 * v0 + 9 * v1 - 9 * v2 + 3 * v3;
        const double b = 6 * v0 - 12 * v1 + 6 * v2;
        const double c = 3 * v1 - 3 * v0;
        double roots[2];
        int count = 0;
        // Without a square term the division by 2a is impossible; the equation is linear, or has
        // no usable root when b vanishes too.
        if (std::fabs(a) < 1e-12)
        {
            if (std::fabs(b) > 1e-12)
                roots[count++] = -c / b;
        }
        else
        {
            const double discriminant = b * b - 4 * a * c;
            // A double root is left out, since the derivative does not change sign there and the
            // curve does not turn back.
            if (discriminant > 1e-12)
            {
                const double root = std::sqrt(discriminant);
                roots[count++] = (-b + root) / (2 * a);
                roots[count++] = (-b - root) / (2 * a);
            }
        }
        for (int i = 0; i < count; ++i)
        {
            const double t = roots[i];
            // Roots outside the segment do not belong to it, and the ends are in the box already.
            if (!(t > 1e-12 && t < 0.999999999999))
                continue;
            const double u = 1 - t;
            const float value = static_cast<float>(u * u * u * v0 + 3 * u * u * t * v1 +
                                                   3 * u * t * t * v2 + t * t * t * v3);
            box[axis] = std::min(box[axis], value);
            box[2 + axis] = std::max(box[2 + axis], value);
        }
    }
    return box;
}

// Expects one start point followed by three points per cubic. Fewer than four points give a zero
// box.
std::array<float, 4> PathBounds(const std::vector<float>& points)
{
    std::array<float, 4> box{};
    const size_t count = points.size() / 2;
    // Steps by three points because the end of one segment is the start of the next: 7 points give
    // segments at 0 and 3.
    for (size_t i = 0; i + 3 < count; i += 3)
    {
        const std::array<float, 4> segment = CurveBounds(&points[i * 2]);
        if (i == 0)
            box = segment;
        else
            Widen(box, segment);
    }
    return box;
}

// Sets the start of a subpath. With points present it overwrites the last one instead of opening a
// new subpath, so the callers clear m_points first.
void CSvgParser::MoveTo(float x, float y)
{
    if (m_points.empty())
    {
        m_points.push_back(x);
        m_points.push_back(y);
        return;
    }
    m_points[m_points.size() - 2] = x;
    m_points.back() = y;
}

// Lines are stored as cubics, so that a path holds a single kind of segment. The control points
// lie at a third and two thirds: from 0 to 9 they are 3 and 6. Without a start point the line is
// dropped.
void CSvgParser::LineTo(float x, float y)
{
    if (m_points.empty())
        return;
    const float px = m_points[m_points.size() - 2], py = m_points.back();
    const float dx = x - px, dy = y - py;
    CubicTo(px + dx / 3, py + dy / 3, x - dx / 3, y - dy / 3, x, y);
}

// The segment starts at the last point in the list, so a MoveTo has to come first.
void CSvgParser::CubicTo(float x1, float y1, float x2, float y2, float x, float y)
{
    m_points.insert(m_points.end(), {x1, y1, x2, y2, x, y});
}

// Turns the collected points into a path of the pending shape. It does not clear m_points; that is
// up to the callers.
void CSvgParser::CommitSubPath(bool closed)
{
    // 8 floats are a start point and one cubic; anything shorter has no segment to draw.
    if (m_points.size() < 8)
        return;
    // The closing line is added before the copy is made, so it is transformed and counted in the
    // bounds like the rest.
    if (closed)
        LineTo(m_points[0], m_points[1]);
    CSvgPath path;
    // Only the copy is transformed. The bounds are taken afterwards, because a box computed before
    // a rotation would not fit the rotated curve.
    path.points = m_points;
    const SvgMatrix& transform = Style().transform;
    for (size_t i = 0; i + 1 < path.points.size(); i += 2)
        MapPoint(transform, path.points[i], path.points[i + 1]);
    path.closed = closed;
    path.bounds = PathBounds(path.points);
    // Inserted at the front, so the pending subpaths are in reverse order, the newest first.
    m_pending.insert(m_pending.begin(), std::move(path));
}

void CSvgParser::BuildPath(const Attributes& attributes)
{
    // The data is only remembered in this loop and read after it, because CommitSubPath uses the
    // style's transform and that attribute may come after "d".
    std::string_view data;
    bool hasData = false;
    for (const auto& [name, value] : attributes)
    {
        if (name == "d")
        {
            data = value;
            hasData = true;
        }
        else
            ApplyStyleAttribute(name, value);
    }
    if (hasData)
    {
        m_points.clear();
        // cx, cy is the current point and qx, qy the last control point, which the smooth commands
        // reflect. All are in coordinates before the transform.
        float cx = 0, cy = 0, qx = 0, qy = 0;
        char command = 0;
        int argumentCount = 0;
        float numbers[kMaxPathNumbers];
        int numberCount = 0;
        size_t pos = 0;
        for (std::string item = NextPathItem(data, pos); !item.empty();
             item = NextPathItem(data, pos))
        {
            if (IsNumberItem(item[0]))
            {
                if (numberCount < kMaxPathNumbers)
                    numbers[numberCount++] = static_cast<float>(ConvertNumber(item));
                // The command runs as soon as its numbers are complete and stays in force, so "L
                // 10 10 20 20" draws two lines.
                if (argumentCount > 0 && numberCount >= argumentCount)
                {
                    RunPathCommand(command, numbers, cx, cy, qx, qy);
                    numberCount = 0;
                    // Further pairs after a move are lines.
                    if (command == 'M' || command == 'm')
                    {
                        command = command == 'M' ? 'L' : 'l';
                        argumentCount = 2;
                    }
                }
                else if (argumentCount == 0)
                    numberCount = 0;
                continue;
            }
            command = item[0];
            argumentCount = ArgumentCount(command);
            if (command == 'M' || command == 'm')
            {
                // An open subpath is finished by the next move. After a Z the list holds just the
                // restart point, which CommitSubPath drops as too short.
                if (!m_points.empty())
                    CommitSubPath(false);
                m_points.clear();
                numberCount = 0;
            }
            else if (command == 'Z' || command == 'z')
            {
                if (!m_points.empty())
                {
                    // Closing brings the current point back to the start of the subpath; it must
                    // be read before the list is cleared.
                    cx = qx = m_points[0];
                    cy = qy = m_points[1];
                    CommitSubPath(true);
                }
                m_points.clear();
                // Sets a start point again, so that drawing commands right after a Z continue from
                // there without a move.
                MoveTo(cx, cy);
                numberCount = 0;
            }
        }
        if (!m_points.empty())
            CommitSubPath(false);
    }
    AddShape();
}

// Runs one command with a full set of numbers and moves the current point. The curve cases return
// early to keep their control point; the others fall out of the switch and reset it.
void CSvgParser::RunPathCommand(char command, const float* n, float& cx, float& cy, float& qx,
                                float& qy)
{
    const bool relative = command >= 'a' && command <= 'z';
    // The offset is the current point for lower-case commands and 0 for upper-case ones, so the
    // cases below need no distinction.
    const float rx = relative ? cx : 0, ry = relative ? cy : 0;
    switch (command)
    {
    case 'M':
    case 'm':
        cx = n[0] + rx;
        cy = n[1] + ry;
        MoveTo(cx, cy);
        break;
    case 'L':
    case 'l':
        cx = n[0] + rx;
        cy = n[1] + ry;
        LineTo(cx, cy);
        break;
    case 'H':
    case 'h':
        cx = n[0] + rx;
        LineTo(cx, cy);
        break;
    case 'V':
    case 'v':
        cy = n[0] + ry;
        LineTo(cx, cy);
        break;
    case 'C':
    case 'c':
        CubicTo(n[0] + rx, n[1] + ry, n[2] + rx, n[3] + ry, n[4] + rx, n[5] + ry);
        qx = n[2] + rx;
        qy = n[3] + ry;
        cx = n[4] + rx;
        cy = n[5] + ry;
        return;
    case 'S':
    case 's':
        // The first control point is the last one mirrored at the current point: with (10,0) and
        // (8,4) it is (12,-4). It has to be computed before qx and qy are replaced.
        CubicTo(2 * cx - qx, 2 * cy - qy, n[0] + rx, n[1] + ry, n[2] + rx, n[3] + ry);
        qx = n[0] + rx;
        qy = n[1] + ry;
        cx = n[2] + rx;
        cy = n[3] + ry;
        return;
    case 'Q':
    case 'q':
    case 'T':
    case 't':
    {
        const bool smooth = command == 'T' || command == 't';
        const float q1x = smooth ? 2 * cx - qx : n[0] + rx;
        const float q1y = smooth ? 2 * cy - qy : n[1] + ry;
        const float ex = (smooth ? n[0] : n[2]) + rx, ey = (smooth ? n[1] : n[3]) + ry;
        constexpr float kTwoThirds = 0.6666667f;
        // Raises the quadratic curve to the same curve as a cubic: each control point lies two
        // thirds of the way from an end to the quadratic one. Heights 0, 9, 0 become 0, 6, 6, 0.
        CubicTo(cx + kTwoThirds * (q1x - cx), cy + kTwoThirds * (q1y - cy),
                ex + kTwoThirds * (q1x - ex), ey + kTwoThirds * (q1y - ey), ex, ey);
        qx = q1x;
        qy = q1y;
        cx = ex;
        cy = ey;
        return;
    }
    case 'A':
    case 'a':
    {
        // Only the end point is relative; radii, rotation and flags are not. The copy is needed
        // because the numbers are read-only here.
        float args[7];
        std::copy(n, n + 7, args);
        args[5] += rx;
        args[6] += ry;
        ArcTo(args, cx, cy);
        break;
    }
    default:
        return;
    }
    // With the control point on the current point, a smooth command that follows reflects it onto
    // itself and starts without a bend.
    qx = cx;
    qy = cy;
}

// Draws an elliptical arc as cubics. The arguments are two radii, the rotation in degrees, the
// large and sweep flags and the absolute end point. It finds the ellipse's centre, then the start
// angle and the turn, and splits the turn into pieces.
void CSvgParser::ArcTo(const float* args, float& cx, float& cy)
{
    double rx = std::fabs(args[0]), ry = std::fabs(args[1]);
    const double phi = args[2] / 180.0f * kSvgPi;
    const bool large = std::fabs(double(args[3])) > 1e-6;
    const bool sweep = std::fabs(double(args[4])) > 1e-6;
    const double x1 = cx, y1 = cy, x2 = args[5], y2 = args[6];
    // The current point moves to the end at once, so that the early returns leave it right too;
    // the start is already kept in x1, y1.
    cx = args[5];
    cy = args[6];
    const double dx = x1 - x2, dy = y1 - y2;
    // Equal ends or a zero radius define no ellipse, and the divisions below would fail, so a line
    // is drawn.
    if (std::sqrt(dx * dx + dy * dy) < 1e-6 || rx < 1e-6 || ry < 1e-6)
    {
        LineTo(cx, cy);
        return;
    }
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Half the chord, turned into the axes of the ellipse.
    const double xp = cosPhi * dx / 2 + sinPhi * dy / 2;
    const double yp = -sinPhi * dx / 2 + cosPhi * dy / 2;
    const double lambda = xp * xp / (rx * rx) + yp * yp / (ry * ry);
    // Above 1 the radii are too small to reach both ends and grow until they just do. A chord of
    // 20 with radii of 5 gives 100 / 25 = 4, so the radii double to 10.
    if (lambda > 1)
    {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    // Enlarged radii make this 0 in theory; rounding may leave it slightly negative, which the
    // square root cannot take.
    const double num = std::max(0.0, rx * rx * ry * ry - rx * rx * yp * yp - ry * ry * xp * xp);
    const double den = rx * rx * yp * yp + ry * ry * xp * xp;
    double s = den > 0 ? std::sqrt(num / den) : 0;
    // Two ellipses pass through both ends, with centres on opposite sides of the chord; the two
    // flags together pick one.
    if (large == sweep)
        s = -s;
    const double cxp = s * rx * yp / ry, cyp = -s * ry * xp / rx;
    // Turned back from the ellipse's axes and moved to the middle of the chord.
    const double centreX = (x1 + x2) / 2 + cosPhi * cxp - sinPhi * cyp;
    const double centreY = (y1 + y2) / 2 + sinPhi * cxp + cosPhi * cyp;
    // Start and end seen from the centre and divided by the radii, which puts them on a unit
    // circle where angles can be measured.
    const double ux = (xp - cxp) / rx, uy = (yp - cyp) / ry;
    const double vx = (-xp - cxp) / rx, vy = (-yp - cyp) / ry;
    const double theta1 = VectorAngle(1, 0, ux, uy);
    double delta = VectorAngle(ux, uy, vx, vy);
    // Values beyond the floats' range give a straight segment, like a zero radius.
    if (!std::isfinite(theta1) || !std::isfinite(delta) || !std::isfinite(centreX) ||
        !std::isfinite(centreY))
    {
        LineTo(cx, cy);
        return;
    }
    // VectorAngle gives the shorter turn. If its direction is against the sweep flag, a full turn
    // is taken off or added: +90 degrees without sweep becomes -270.
    if (!sweep && delta > 0)
        delta -= 6.2831855f;
    else if (sweep && delta < 0)
        delta += 6.2831855f;
    // Each piece turns by less than the divisor, about a quarter circle, as a cubic follows a
    // longer arc poorly. A half turn gives just under 2, so 2 pieces.
    const int n = static_cast<int>(std::fabs(delta) / 1.5707964f) + 1;
    const double h = delta / n / 2;
    // Length of the control arms as a share of the radius, from half the angle of a piece. For a
    // quarter circle h is 45 degrees and the result about 0.5523, the value of kCircleFactor.
    double kappa = std::fabs(1.3333334f * (1 - std::cos(h)) / std::sin(h));
    // The tangents below point towards growing angles, so a turn the other way needs them
    // reversed.
    if (delta < 0)
        kappa = -kappa;

    double previousX = 0, previousY = 0, previousTx = 0, previousTy = 0;
    // n pieces have n + 1 points; the first round only records the start.
    for (int i = 0; i <= n; ++i)
    {
        const double theta = theta1 + delta * i / n;
        const double ex = rx * std::cos(theta), ey = ry * std::sin(theta);
        const double tx = -rx * std::sin(theta) * kappa, ty = ry * std::cos(theta) * kappa;
        const double x = centreX + cosPhi * ex - sinPhi * ey;
        const double y = centreY + sinPhi * ex + cosPhi * ey;
        const double rtx = cosPhi * tx - sinPhi * ty, rty = sinPhi * tx + cosPhi * ty;
        if (i > 0)
            CubicTo(float(previousX + previousTx), float(previousY + previousTy), float(x - rtx),
                    float(y - rty), float(x), float(y));
        previousX = x;
        previousY = y;
        previousTx = rtx;
        previousTy = rty;
    }
}

// Positions are read with the view's origin and extent along their axis, sizes with an origin of
// 0. Names not listed, such as "r", belong to no single axis and use ActualLength().
float CSvgParser::ShapeCoordinate(std::string_view name, std::string_view value) const
{
    if (name == "x" || name == "cx" || name == "x1" || name == "x2")
        return Coordinate(value, m_viewMinX, m_viewWidth);
    if (name == "y" || name == "cy" || name == "y1" || name == "y2")
        return Coordinate(value, m_viewMinY, m_viewHeight);
    if (name == "width" || name == "rx")
        return Coordinate(value, 0, m_viewWidth);
    if (name == "height" || name == "ry")
        return Coordinate(value, 0, m_viewHeight);
    return Coordinate(value, 0, ActualLength());
}

void CSvgParser::BuildRect(const Attributes& attributes)
{
    // -1 marks a radius that was not given, which differs from a given 0.
    float x = 0, y = 0, w = 0, h = 0, rx = -1, ry = -1;
    for (const auto& [name, value] : attributes)
    {
        if (ApplyStyleAttribute(name, value))
            continue;
        if (name == "x")
            x = ShapeCoordinate(name, value);
        else if (name == "y")
            y = ShapeCoordinate(name, value);
        else if (name == "width")
            w = ShapeCoordinate(name, value);
        else if (name == "height")
            h = ShapeCoordinate(name, value);
        else if (name == "rx")
            rx = std::fabs(ShapeCoordinate(name, value));
        else if (name == "ry")
            ry = std::fabs(ShapeCoordinate(name, value));
    }
    // A single given radius serves both axes. This comes before the limits below, which would turn
    // the -1 into 0 and lose the mark.
    if (rx < 0 && ry > 0)
        rx = ry;
    if (ry < 0 && rx > 0)
        ry = rx;
    // Two corners share a side, so a radius may take half of it at most: 30 on a width of 20
    // becomes 10.
    rx = std::min(std::max(rx, 0.0f), w / 2);
    ry = std::min(std::max(ry, 0.0f), h / 2);
    if (w == 0 || h == 0)
        return;
    m_points.clear();
    if (rx < 0.00001f || ry < 0.0001f)
    {
        // Three sides are enough, as the closing commit draws the fourth.
        MoveTo(x, y);
        LineTo(x + w, y);
        LineTo(x + w, y + h);
        LineTo(x, y + h);
    }
    else
    {
        // Measured from the corner rather than from the arc's end, hence the complement of
        // kCircleFactor: a radius of 10 puts the control point about 4.48 from the corner.
        const float k = kCornerFactor;
        MoveTo(x + rx, y);
        LineTo(x + w - rx, y);
        CubicTo(x + w - rx * k, y, x + w, y + ry * k, x + w, y + ry);
        LineTo(x + w, y + h - ry);
        CubicTo(x + w, y + h - ry * k, x + w - rx * k, y + h, x + w - rx, y + h);
        LineTo(x + rx, y + h);
        CubicTo(x + rx * k, y + h, x, y + h - ry * k, x, y + h - ry);
        LineTo(x, y + ry);
        CubicTo(x, y + ry * k, x + rx * k, y, x + rx, y);
    }
    CommitSubPath(true);
    AddShape();
}

void CSvgParser::BuildEllipse(const Attributes& attributes, bool circle)
{
    float cx = 0, cy = 0, rx = 0, ry = 0;
    for (const auto& [name, value] : attributes)
    {
        if (ApplyStyleAttribute(name, value))
            continue;
        if (name == "cx")
            cx = ShapeCoordinate(name, value);
        else if (name == "cy")
            cy = ShapeCoordinate(name, value);
        else if (circle && name == "r")
            rx = ry = std::fabs(ShapeCoordinate(name, value));
        else if (!circle && name == "rx")
            rx = std::fabs(ShapeCoordinate(name, value));
        else if (!circle && name == "ry")
            ry = std::fabs(ShapeCoordinate(name, value));
    }
    // Written so that NaN radii leave here as well as zero ones. No shape is added then.
    if (!(rx > 0 && ry > 0))
        return;
    const float k = kCircleFactor;
    m_points.clear();
    // Four quarter arcs, from the rightmost point through cy + ry, cx - rx and cy - ry back to the
    // start.
    MoveTo(cx + rx, cy);
    CubicTo(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
    CubicTo(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
    CubicTo(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
    CubicTo(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
    CommitSubPath(true);
    AddShape();
}

void CSvgParser::BuildLine(const Attributes& attributes)
{
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (const auto& [name, value] : attributes)
    {
        if (ApplyStyleAttribute(name, value))
            continue;
        if (name == "x1")
            x1 = ShapeCoordinate(name, value);
        else if (name == "y1")
            y1 = ShapeCoordinate(name, value);
        else if (name == "x2")
            x2 = ShapeCoordinate(name, value);
        else if (name == "y2")
            y2 = ShapeCoordinate(name, value);
    }
    m_points.clear();
    MoveTo(x1, y1);
    LineTo(x2, y2);
    // Committed as open. Even a line of no length has its 8 floats and so becomes a path.
    CommitSubPath(false);
    AddShape();
}

void CSvgParser::BuildPoly(const Attributes& attributes, bool closed)
{
    // Cleared before the loop because the points are collected within it. The transform is still
    // applied in time, as the commit follows after all attributes.
    m_points.clear();
    int pairs = 0;
    for (const auto& [name, value] : attributes)
    {
        if (ApplyStyleAttribute(name, value) || name != "points")
            continue;
        size_t pos = 0;
        float pair[2];
        int half = 0;
        for (std::string item = NextPathItem(value, pos); !item.empty();
             item = NextPathItem(value, pos))
        {
            pair[half++] = static_cast<float>(ConvertNumber(item));
            // A coordinate waits for its partner, so an odd one at the end of the list is ignored.
            if (half < 2)
                continue;
            half = 0;
            if (pairs++ == 0)
                MoveTo(pair[0], pair[1]);
            else
                LineTo(pair[0], pair[1]);
        }
    }
    // A single point makes no segment, and the commit adds nothing for it.
    CommitSubPath(closed);
    AddShape();
}

void CSvgParser::ReadRoot(const Attributes& attributes)
{
    for (const auto& [name, value] : attributes)
    {
        if (ApplyStyleAttribute(name, value))
            continue;
        if (name == "width")
            m_image->width = Coordinate(value, 0, 1);
        else if (name == "height")
            m_image->height = Coordinate(value, 0, 1);
        else if (name == "viewBox")
        {
            // Numbers are stored one by one, so a list that breaks off keeps those already read:
            // "0 0 100" leaves the height as it was.
            float* const targets[] = {&m_viewMinX, &m_viewMinY, &m_viewWidth, &m_viewHeight};
            size_t pos = 0;
            for (size_t i = 0; i < std::size(targets); ++i)
            {
                if (i > 0)
                {
                    // Each further number needs a separator of "%, \t" before it.
                    const size_t start = pos;
                    while (pos < value.size() && (value[pos] == '%' || value[pos] == ',' ||
                                                  value[pos] == ' ' || value[pos] == '\t'))
                        ++pos;
                    if (pos == start)
                        break;
                }
                size_t used = 0;
                float number = 0;
                if (!ReadFloat(value.substr(pos), number, &used))
                    break;
                *targets[i] = number;
                pos += used;
            }
        }
        else if (name == "preserveAspectRatio")
        {
            if (value.find("none") != std::string_view::npos)
            {
                m_alignType = 0;
                continue;
            }
            // If none of the three words occurs, the alignment keeps its former value.
            auto findAlign = [&](const char* low, const char* mid, const char* high, uint8_t& align)
            {
                if (value.find(low) != std::string_view::npos)
                    align = 0;
                else if (value.find(mid) != std::string_view::npos)
                    align = 1;
                else if (value.find(high) != std::string_view::npos)
                    align = 2;
            };
            findAlign("xMin", "xMid", "xMax", m_alignX);
            findAlign("yMin", "yMid", "yMax", m_alignY);
            m_alignType = value.find("slice") != std::string_view::npos ? 2 : 1;
        }
    }
}

// Moves and scales the finished shapes from view coordinates to the image's size. It has to run
// after all shapes are built, because their bounds stand in for sizes that were not given.
void CSvgParser::ScaleToViewBox(std::string_view units)
{
    CSvgImage& image = *m_image;
    std::array<float, 4> bounds{};
    for (size_t i = 0; i < image.shapes.size(); ++i)
    {
        if (i == 0)
            bounds = image.shapes[i].bounds;
        else
            Widen(bounds, image.shapes[i].bounds);
    }
    // A width of 0 means not given. The image's width comes first, then the extent of the drawing,
    // which also sets the origin so that the drawing starts at the edge.
    if (m_viewWidth == 0)
    {
        if (image.width > 0)
            m_viewWidth = image.width;
        else
        {
            m_viewMinX = bounds[0];
            m_viewWidth = bounds[2] - bounds[0];
        }
    }
    if (m_viewHeight == 0)
    {
        if (image.height > 0)
            m_viewHeight = image.height;
        else
        {
            m_viewMinY = bounds[1];
            m_viewHeight = bounds[3] - bounds[1];
        }
    }
    // Must follow the steps above: an image without a size takes over the view's, which may itself
    // come from the bounds.
    if (image.width == 0)
        image.width = m_viewWidth;
    if (image.height == 0)
        image.height = m_viewHeight;

    float tx = -m_viewMinX, ty = -m_viewMinY;
    const float sx = m_viewWidth > 0 ? image.width / m_viewWidth : 0;
    const float sy = m_viewHeight > 0 ? image.height / m_viewHeight : 0;
    // The smaller factor is used for both axes, so the proportions stay and the whole view fits.
    const float s = std::min(sx, sy);
    const float unitPixels = Coordinate(std::string("1").append(units), 0, 1);
    // Dividing by the size of one unit turns the result into the caller's units; a unit that reads
    // as 0 leaves it unconverted.
    const float u = unitPixels != 0 ? 1 / unitPixels : 1;
    if (m_alignType != 0 && s != 0)
    {
        // The offset is divided by s because it is added before scaling. A 100 x 50 view in a 200
        // x 200 image has s = 2 and a content height of 100; centred, that leaves 50, stored as
        // 25.
        tx += AlignOffset(m_viewWidth * s, image.width, m_alignX) / s;
        ty += AlignOffset(m_viewHeight * s, image.height, m_alignY) / s;
    }
    const float k = u * s;
    auto scaleBox = [&](std::array<float, 4>& box) {
        box = {(box[0] + tx) * k, (box[1] + ty) * k, (box[2] + tx) * k, (box[3] + ty) * k};
    };
    const SvgMatrix move{1, 0, 0, 1, tx, ty};
    const SvgMatrix scale{k, 0, 0, k, 0, 0};
    for (CSvgShape& shape : image.shapes)
    {
        scaleBox(shape.bounds);
        for (CSvgPath& path : shape.paths)
        {
            scaleBox(path.bounds);
            for (size_t i = 0; i + 1 < path.points.size(); i += 2)
            {
                path.points[i] = (path.points[i] + tx) * k;
                path.points[i + 1] = (path.points[i + 1] + ty) * k;
            }
        }
        for (CSvgPaint* paint : {&shape.fill, &shape.stroke})
        {
            if (!paint->gradient)
                continue;
            SvgMatrix& m = paint->gradient->matrix;
            // The gradient follows the same move and scale as the points. The inverse is then
            // stored, which leads from final coordinates back to the gradient's own; if there is
            // none, the forward matrix stays.
            m = Multiply(Multiply(m, move), scale);
            SvgMatrix inverse;
            if (Invert(m, inverse))
                m = inverse;
        }
        // Lengths take the factor without the move; one factor is enough because both axes scale
        // alike.
        shape.strokeWidth *= k;
        shape.dashOffset *= k;
        for (float& dash : shape.dashes)
            dash *= k;
    }
}

} // namespace svg
