/*
 * Checks and stores the settings for laying out text. Alignment, trimming and tab stops are tested
 * before anything is stored, so a refused call leaves the old value in place and keeps
 * InvalidParameter for GetLastStatus. Format flags are taken as they come, unknown bits included.
 */
#include "platform/draw/StringFormat.h"

#include <cmath>

namespace platform
{

namespace
{

bool IsAlignment(StringAlignment alignment)
{
    return alignment >= StringAlignment::Near && alignment <= StringAlignment::Far;
}

} // namespace

std::unique_ptr<StringFormat> StringFormat::Clone() const
{
    return std::make_unique<StringFormat>(*this);
}

Status StringFormat::SetFormatFlags(int32_t flags)
{
    m_flags = flags;
    return Ok;
}

Status StringFormat::SetAlignment(StringAlignment alignment)
{
    if (!IsAlignment(alignment))
        return SetStatus(InvalidParameter);
    m_alignment = alignment;
    return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment alignment)
{
    if (!IsAlignment(alignment))
        return SetStatus(InvalidParameter);
    m_lineAlignment = alignment;
    return Ok;
}

Status StringFormat::SetTrimming(StringTrimming trimming)
{
    if (trimming < StringTrimming::None || trimming > StringTrimming::EllipsisPath)
        return SetStatus(InvalidParameter);
    m_trimming = trimming;
    return Ok;
}

Status StringFormat::SetTabStops(float firstTabOffset, int32_t count, const float* tabStops)
{
    if (count < 0 || (count > 0 && tabStops == nullptr) || !std::isfinite(firstTabOffset))
        return SetStatus(InvalidParameter);
    // Every distance is checked before the first one is stored, so one bad entry cannot leave half
    // a new list behind.
    for (int32_t i = 0; i < count; ++i)
        if (!std::isfinite(tabStops[i]) || tabStops[i] < 0)
            return SetStatus(InvalidParameter);
    m_firstTabOffset = firstTabOffset;
    m_tabStops.assign(tabStops, tabStops + count);
    return Ok;
}

Status StringFormat::GetTabStops(int32_t count, float* firstTabOffset, float* tabStops) const
{
    if (count < 0 || firstTabOffset == nullptr || (count > 0 && tabStops == nullptr))
        return SetStatus(InvalidParameter);
    *firstTabOffset = m_firstTabOffset;
    // Copies the smaller of count and the stops held. With 3 stops and a count of 5, tabStops[3]
    // and tabStops[4] stay as the caller left them, and the answer is still Ok.
    for (int32_t i = 0; i < count && i < GetTabStopCount(); ++i)
        tabStops[i] = m_tabStops[size_t(i)];
    return Ok;
}

} // namespace platform
