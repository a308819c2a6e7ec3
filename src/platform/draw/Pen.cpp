/*
 * Keeps the settings of a pen and checks each new value before storing it. Setters that take a
 * value that can be wrong record InvalidParameter and leave the pen as it was, while the
 * constructors fall back to a default and record the same status. The pen owns a clone of its
 * brush, and colour and pen type are read from that brush and not stored apart. Dash settings work
 * as a pair: the style picks a fixed pattern or the stored custom one, and GetDashLengths turns
 * either into the lengths to draw.
 */
#include "platform/draw/Pen.h"

#include "platform/draw/Brush.h"
#include "platform/draw/CustomLineCap.h"

#include <cmath>

namespace platform
{

namespace
{

// The dash and gap lengths of the dash styles, in pen widths.
const std::vector<float> kDashPatterns[] = {
    {},                 // Solid
    {3, 1},             // Dash
    {1, 1},             // Dot
    {3, 1, 1, 1},       // DashDot
    {3, 1, 1, 1, 1, 1}, // DashDotDot
};

// Zero passes; NaN and infinity fail the finite test.
bool ValidWidth(float width)
{
    return std::isfinite(width) && width >= 0;
}

} // namespace

// A bad width is replaced with 1 so that the pen still holds a legal value; the caller learns of
// it from the status.
Pen::Pen(Color color, float width)
    : m_brush(std::make_unique<SolidBrush>(color)), m_width(ValidWidth(width) ? width : 1.0f)
{
    if (!ValidWidth(width))
        SetStatus(InvalidParameter);
}

// A null brush becomes a solid one of the default colour, because the other methods dereference
// m_brush without a test.
Pen::Pen(const Brush* brush, float width)
    : m_brush(brush != nullptr ? brush->Clone() : std::make_unique<SolidBrush>(Color())),
      m_width(ValidWidth(width) ? width : 1.0f)
{
    if (brush == nullptr || !ValidWidth(width))
        SetStatus(InvalidParameter);
}

// The brush is cloned because a pen has sole ownership of it. A new field must be added here and
// in operator=, or copies would silently get its default.
Pen::Pen(const Pen& other)
    : StatusHolder(other), m_brush(other.m_brush->Clone()), m_width(other.m_width),
      m_startCap(other.m_startCap), m_endCap(other.m_endCap), m_dashCap(other.m_dashCap),
      m_lineJoin(other.m_lineJoin), m_miterLimit(other.m_miterLimit),
      m_alignment(other.m_alignment), m_dashStyle(other.m_dashStyle),
      m_dashPattern(other.m_dashPattern), m_dashOffset(other.m_dashOffset),
      m_transform(other.m_transform), m_customStartCap(other.m_customStartCap),
      m_customEndCap(other.m_customEndCap)
{
}

Pen& Pen::operator=(const Pen& other)
{
    if (this != &other)
    {
        // The clone is made before this pen is touched, so a throw while copying the brush changes
        // nothing. The swap leaves the old brush in the local copy, which frees it at the end of
        // the block.
        Pen copy(other);
        std::swap(m_brush, copy.m_brush);
        StatusHolder::operator=(other);
        m_width = other.m_width;
        m_startCap = other.m_startCap;
        m_endCap = other.m_endCap;
        m_dashCap = other.m_dashCap;
        m_lineJoin = other.m_lineJoin;
        m_miterLimit = other.m_miterLimit;
        m_alignment = other.m_alignment;
        m_dashStyle = other.m_dashStyle;
        m_dashPattern = other.m_dashPattern;
        m_dashOffset = other.m_dashOffset;
        m_transform = other.m_transform;
        m_customStartCap = other.m_customStartCap;
        m_customEndCap = other.m_customEndCap;
    }
    return *this;
}

Pen::~Pen() = default;

Status Pen::SetWidth(float width)
{
    if (!ValidWidth(width))
        return SetStatus(InvalidParameter);
    m_width = width;
    return Ok;
}

Color Pen::GetColor() const
{
    const auto* solid = dynamic_cast<const SolidBrush*>(m_brush.get());
    return solid != nullptr ? solid->GetColor() : Color();
}

// Unlike the overload that returns a colour, this one refuses a pen whose brush is not solid, so a
// caller can tell real black from no colour.
Status Pen::GetColor(Color* color) const
{
    if (color == nullptr || GetPenType() != PenType::SolidColor)
        return SetStatus(InvalidParameter);
    *color = GetColor();
    return Ok;
}

Status Pen::SetColor(Color color)
{
    // The whole brush is replaced, whatever its type, so a pointer taken earlier from GetBrush is
    // no longer valid.
    m_brush = std::make_unique<SolidBrush>(color);
    return Ok;
}

Status Pen::SetBrush(const Brush* brush)
{
    if (brush == nullptr)
        return SetStatus(InvalidParameter);
    // The clone is complete before the old brush is freed, so passing the pen's own GetBrush()
    // works.
    m_brush = brush->Clone();
    return Ok;
}

PenType Pen::GetPenType() const
{
    // The cast relies on BrushType and PenType giving matching kinds the same number.
    return static_cast<PenType>(m_brush->GetType());
}

// LineCap::Custom is left out on purpose of the rule that it comes with a cap object: the custom
// cap setters store both together.
bool Pen::IsLineCap(LineCap cap)
{
    switch (cap)
    {
    case LineCap::Flat:
    case LineCap::Square:
    case LineCap::Round:
    case LineCap::Triangle:
    case LineCap::NoAnchor:
    case LineCap::SquareAnchor:
    case LineCap::RoundAnchor:
    case LineCap::DiamondAnchor:
    case LineCap::ArrowAnchor:
        return true;
    default:
        return false;
    }
}

Status Pen::SetStartCap(LineCap cap)
{
    if (!IsLineCap(cap))
        return SetStatus(InvalidParameter);
    m_startCap = cap;
    return Ok;
}

Status Pen::SetEndCap(LineCap cap)
{
    if (!IsLineCap(cap))
        return SetStatus(InvalidParameter);
    m_endCap = cap;
    return Ok;
}

Status Pen::SetDashCap(DashCap cap)
{
    if (cap != DashCap::Flat && cap != DashCap::Round && cap != DashCap::Triangle)
        return SetStatus(InvalidParameter);
    m_dashCap = cap;
    return Ok;
}

Status Pen::SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap)
{
    // Both line caps are tested before SetDashCap stores anything, so a refusal of one of the
    // three leaves them all unchanged.
    if (!IsLineCap(startCap) || !IsLineCap(endCap))
        return SetStatus(InvalidParameter);
    // SetDashCap has already recorded the status, so it is just passed on.
    if (SetDashCap(dashCap) != Ok)
        return InvalidParameter;
    m_startCap = startCap;
    m_endCap = endCap;
    return Ok;
}

Status Pen::SetLineJoin(LineJoin join)
{
    // A range test, which needs Miter and MiterClipped to stay the first and last joins.
    if (join < LineJoin::Miter || join > LineJoin::MiterClipped)
        return SetStatus(InvalidParameter);
    m_lineJoin = join;
    return Ok;
}

Status Pen::SetMiterLimit(float limit)
{
    if (!std::isfinite(limit))
        return SetStatus(InvalidParameter);
    // Smaller limits are raised and not refused: 0.5 and -3 both become 1.
    m_miterLimit = std::max(limit, 1.0f);
    return Ok;
}

Status Pen::SetAlignment(PenAlignment alignment)
{
    if (alignment != PenAlignment::Center && alignment != PenAlignment::Inset)
        return SetStatus(InvalidParameter);
    m_alignment = alignment;
    return Ok;
}

Status Pen::SetDashStyle(DashStyle style)
{
    if (style < DashStyle::Solid || style > DashStyle::Custom)
        return SetStatus(InvalidParameter);
    // Custom needs at least one length. A pattern set earlier is kept while another style is in
    // use and comes back here.
    if (style == DashStyle::Custom && m_dashPattern.empty())
        m_dashPattern = {1};
    m_dashStyle = style;
    return Ok;
}

Status Pen::SetDashPattern(const float* lengths, int count)
{
    if (lengths == nullptr || count <= 0)
        return SetStatus(InvalidParameter);
    // The lengths are all checked before the old pattern is replaced, so a bad one in the middle
    // changes nothing.
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(lengths[i]) || lengths[i] <= 0)
            return SetStatus(InvalidParameter);
    m_dashPattern.assign(lengths, lengths + count);
    m_dashStyle = DashStyle::Custom;
    return Ok;
}

// A custom pattern is counted as it was set: three lengths report 3, although GetDashLengths
// returns six for drawing.
int Pen::GetDashPatternCount() const
{
    return int(m_dashStyle == DashStyle::Custom ? m_dashPattern.size() : GetDashLengths().size());
}

Status Pen::GetDashPattern(float* lengths, int count) const
{
    const std::vector<float> pattern =
        m_dashStyle == DashStyle::Custom ? m_dashPattern : GetDashLengths();
    // A larger buffer is fine and its tail is left untouched. A null buffer is refused even for a
    // solid line, whose pattern is empty.
    if (lengths == nullptr || count < int(pattern.size()))
        return SetStatus(InvalidParameter);
    std::copy(pattern.begin(), pattern.end(), lengths);
    return Ok;
}

Status Pen::SetDashOffset(float offset)
{
    if (!std::isfinite(offset))
        return SetStatus(InvalidParameter);
    m_dashOffset = offset;
    return Ok;
}

std::vector<float> Pen::GetDashLengths() const
{
    if (m_dashStyle == DashStyle::Custom)
    {
        // An odd count repeats once more, so dashes and gaps alternate.
        std::vector<float> pattern = m_dashPattern;
        // {3, 1, 2} becomes {3, 1, 2, 3, 1, 2}: the 2 is a dash the first time and a gap the
        // second. The source is the member, because a vector may not insert a range of itself.
        if (pattern.size() % 2 != 0)
            pattern.insert(pattern.end(), m_dashPattern.begin(), m_dashPattern.end());
        return pattern;
    }
    // The table is indexed by the style, so its rows must follow the enum order; SetDashStyle
    // keeps other values out.
    return kDashPatterns[static_cast<size_t>(m_dashStyle)];
}

Status Pen::ScaleTransform(float sx, float sy, MatrixOrder order)
{
    // Works on a copy because scales add up. Scaling by 1e-4 both ways passes once with a
    // determinant of 1e-8, but a second time gives 1e-16, which is refused, and the first result
    // stays.
    Matrix changed = m_transform;
    if (changed.Scale(sx, sy, order) != Ok || !changed.IsFinite() || !changed.IsInvertible())
        return SetStatus(InvalidParameter);
    m_transform = changed;
    return Ok;
}

Status Pen::ResetTransform()
{
    m_transform.Reset();
    return Ok;
}

Status Pen::SetCustomStartCap(const CustomLineCap* cap)
{
    if (cap == nullptr)
        return SetStatus(InvalidParameter);
    // The clone detaches the pen from the caller's object, which may then change or go away.
    m_customStartCap = cap->Clone();
    m_startCap = LineCap::Custom;
    return Ok;
}

Status Pen::SetCustomEndCap(const CustomLineCap* cap)
{
    if (cap == nullptr)
        return SetStatus(InvalidParameter);
    m_customEndCap = cap->Clone();
    m_endCap = LineCap::Custom;
    return Ok;
}

} // namespace platform
