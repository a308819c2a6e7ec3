/*
 * Resolves family names to installed families and lists the known names. Callers use Windows-1252
 * while the font lookup uses UTF-8, so names are converted on the way in and out.
 */
#include "platform/draw/FontFamily.h"

#include "platform/CodePage.h"
#include "platform/draw/detail/FontSystem.h"

namespace platform
{

FontFamily::FontFamily()
{
    SetStatus(FontFamilyNotFound);
}

FontFamily::FontFamily(const std::string& name) : m_name(name)
{
    // Only the lookup gets the converted name; m_name keeps the caller's bytes for GetFamilyName.
    const detail::ResolvedFamily resolved =
        detail::ResolveFontFamily(ConvertCodePage(name, kCodePageWindows1252, kCodePageUtf8));
    m_installedName = resolved.installedName;
    m_weight = resolved.weight;
    // An empty installed name is the mark of an unavailable family, which IsAvailable reads.
    if (m_installedName.empty())
        SetStatus(FontFamilyNotFound);
}

namespace
{

// Keeps the order of the input, so a sorted list stays sorted as it was.
std::vector<std::string> ToWindows1252(const std::vector<std::string>& families)
{
    std::vector<std::string> names;
    for (const std::string& family : families)
        names.push_back(ConvertCodePage(family, kCodePageUtf8, kCodePageWindows1252));
    return names;
}

} // namespace

std::vector<std::string> FontFamily::GetInstalledFamilyNames()
{
    return ToWindows1252(detail::InstalledFontFamilies());
}

std::vector<std::string> FontFamily::GetMappedFamilyNames()
{
    return ToWindows1252(detail::MappedFontFamilies());
}

} // namespace platform
