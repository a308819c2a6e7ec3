/*
 * Keeps a font as family name, size and style, taken from plain values, a drawing font or an
 * archive; Load must read the fields in the order Save writes them.
 */
#include "primitives/flow/FontInfo.h"

#include "platform/Archive.h"
#include "platform/draw/Font.h"

#include <utility>

CFontInfo::CFontInfo(std::string familyName, float size, int32_t style)
    : m_familyName(std::move(familyName)), m_size(size), m_style(style)
{
}

CFontInfo::CFontInfo(const platform::Font* font, float scale)
{
    // Without a font the members keep their defaults.
    if (font == nullptr)
        return;
    platform::FontFamily family;
    if (font->GetFamily(&family) == platform::Ok && !family.GetFamilyName().empty())
        m_familyName = family.GetFamilyName();
    // Undoes the drawing scale: size 24 at scale 2 is kept as 12. A scale of 0 leaves the size
    // undivided.
    m_size = scale != 0 ? font->GetSize() / scale : font->GetSize();
    m_style = font->GetStyle();
}

void CFontInfo::Load(platform::Archive& archive)
{
    m_familyName = archive.ReadString();
    archive >> m_size >> m_style;
}

void CFontInfo::Save(platform::Archive& archive) const
{
    archive.WriteString(m_familyName);
    archive << m_size << m_style;
}
