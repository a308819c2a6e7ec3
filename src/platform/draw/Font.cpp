/*
 * Builds fonts and decides once, in Check, whether they can be used; both constructors end there.
 * An unusable font is still an object, marked by its status and by IsAvailable.
 */
#include "platform/draw/Font.h"

#include "platform/draw/detail/TextLayout.h"

#include <cmath>

namespace platform
{

// A null family becomes the default FontFamily, which is never available, so Check reports
// FontFamilyNotFound.
Font::Font(const FontFamily* family, float emSize, int32_t style, Unit unit)
    : m_family(family != nullptr ? *family : FontFamily()), m_size(emSize), m_style(style),
      m_unit(unit)
{
    Check();
}

Font::Font(const std::string& familyName, float emSize, int32_t style, Unit unit)
    : m_family(familyName), m_size(emSize), m_style(style), m_unit(unit)
{
    Check();
}

void Font::Check()
{
    // The family is tested first, so a missing family hides a bad size. The negated comparison
    // also catches NaN.
    if (!m_family.IsAvailable())
        SetStatus(FontFamilyNotFound);
    else if (!(m_size > 0) || !std::isfinite(m_size))
    {
        SetStatus(InvalidParameter);
        // Needed for infinity, which is above 0 and would otherwise pass IsAvailable.
        m_size = 0;
    }
}

std::unique_ptr<Font> Font::Clone() const
{
    return std::make_unique<Font>(*this);
}

Status Font::GetFamily(FontFamily* family) const
{
    if (family == nullptr)
        return SetStatus(InvalidParameter);
    *family = m_family;
    return Ok;
}

float Font::GetHeight() const
{
    return IsAvailable() ? detail::GetLineMetrics(*this).lineSpacing : 0;
}

} // namespace platform
