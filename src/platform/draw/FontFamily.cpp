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
    const detail::ResolvedFamily resolved =
        detail::ResolveFontFamily(ConvertCodePage(name, kCodePageWindows1252, kCodePageUtf8));
    m_installedName = resolved.installedName;
    m_weight = resolved.weight;
    if (m_installedName.empty())
        SetStatus(FontFamilyNotFound);
}

std::vector<std::string> FontFamily::GetInstalledFamilyNames()
{
    std::vector<std::string> names;
    for (const std::string& family : detail::InstalledFontFamilies())
        names.push_back(ConvertCodePage(family, kCodePageUtf8, kCodePageWindows1252));
    return names;
}

} // namespace platform
