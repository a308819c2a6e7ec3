#pragma once
// A font family of the 2-D drawing API, named as schematics and the editor name it (Windows
// names in Windows-1252). A family exists when an installed family has its name, or when the
// font mapping built into the library maps it to an installed family ("Arial" to "Liberation
// Sans"). Fontconfig would substitute some font for any name, so existence is decided here
// against the installed list: an unknown name gives a family that is not available, and
// fonts made from it draw and measure nothing.

#include "platform/draw/Status.h"

#include <string>
#include <vector>

namespace platform
{

class FontFamily : public StatusHolder
{
public:
    // No family; not available.
    FontFamily();
    // Looks the name up; the status is FontFamilyNotFound when no installed family draws it.
    explicit FontFamily(const std::string& name);

    bool IsAvailable() const { return !m_installedName.empty(); }
    // The name the family was made with.
    const std::string& GetFamilyName() const { return m_name; }
    // The installed family that draws this one (UTF-8); empty when not available.
    const std::string& GetInstalledName() const { return m_installedName; }
    // A weight (OpenType scale, 100 to 900) that the mapping gives the family itself, as for
    // "Arial Black"; 0 when the font's own style decides.
    int GetWeight() const { return m_weight; }

    // The names of every installed family (Windows-1252), sorted without regard to case.
    static std::vector<std::string> GetInstalledFamilyNames();
    // The Windows family names that the built-in font mapping places on installed families
    // (Windows-1252), spelled as the mapping spells them.
    static std::vector<std::string> GetMappedFamilyNames();

private:
    std::string m_name;
    std::string m_installedName;
    int m_weight = 0;
};

} // namespace platform
