/*
 * Builds, copies and adjusts custom line caps, which own private copies of their paths. The
 * constructors replace bad values with usable ones and record the failure in the status, while the
 * setters refuse bad values and keep the old ones. Only the four plain caps are accepted, both as
 * the base cap and for the ends of the stroke path.
 */
#include "platform/draw/CustomLineCap.h"

#include <cmath>

namespace platform
{

namespace
{

std::unique_ptr<GraphicsPath> CopyOf(const GraphicsPath* path)
{
    return path != nullptr ? path->Clone() : nullptr;
}

bool IsStrokeCap(LineCap cap)
{
    return cap == LineCap::Flat || cap == LineCap::Square || cap == LineCap::Round ||
           cap == LineCap::Triangle;
}

} // namespace

CustomLineCap::CustomLineCap(const GraphicsPath* fillPath, const GraphicsPath* strokePath,
                             LineCap baseCap, float baseInset)
    : m_fillPath(CopyOf(fillPath)),
      m_strokePath(fillPath == nullptr ? CopyOf(strokePath) : nullptr),
      m_baseCap(IsStrokeCap(baseCap) ? baseCap : LineCap::Flat),
      m_baseInset(std::isfinite(baseInset) ? baseInset : 0)
{
    // Tests the arguments again, because the members already hold the replacements, Flat and 0.
    if (!IsStrokeCap(baseCap) || !std::isfinite(baseInset))
        SetStatus(InvalidParameter);
}

// Written out because the unique_ptr members cannot be copied by default. A field added to the
// class must be added here too, or clones silently get its default value.
CustomLineCap::CustomLineCap(const CustomLineCap& other)
    : StatusHolder(other), m_fillPath(CopyOf(other.m_fillPath.get())),
      m_strokePath(CopyOf(other.m_strokePath.get())), m_baseCap(other.m_baseCap),
      m_baseInset(other.m_baseInset), m_strokeStartCap(other.m_strokeStartCap),
      m_strokeEndCap(other.m_strokeEndCap), m_strokeJoin(other.m_strokeJoin),
      m_widthScale(other.m_widthScale)
{
}

Status CustomLineCap::SetStrokeCaps(LineCap startCap, LineCap endCap)
{
    // Both caps are checked before either is stored, so a bad end cap does not leave a new start
    // cap behind.
    if (!IsStrokeCap(startCap) || !IsStrokeCap(endCap))
        return SetStatus(InvalidParameter);
    m_strokeStartCap = startCap;
    m_strokeEndCap = endCap;
    return Ok;
}

Status CustomLineCap::GetStrokeCaps(LineCap* startCap, LineCap* endCap) const
{
    if (startCap == nullptr || endCap == nullptr)
        return SetStatus(InvalidParameter);
    *startCap = m_strokeStartCap;
    *endCap = m_strokeEndCap;
    return Ok;
}

Status CustomLineCap::SetStrokeJoin(LineJoin join)
{
    if (join < LineJoin::Miter || join > LineJoin::MiterClipped)
        return SetStatus(InvalidParameter);
    m_strokeJoin = join;
    return Ok;
}

Status CustomLineCap::SetWidthScale(float scale)
{
    // Refuses NaN and infinities only; zero and negative scales are stored.
    if (!std::isfinite(scale))
        return SetStatus(InvalidParameter);
    m_widthScale = scale;
    return Ok;
}

} // namespace platform
