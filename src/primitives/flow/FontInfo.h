#pragma once
// The font value that components keep and save: a family name, a size in grid units and
// the font's style bits. Fonts are made from it at the zoom of the view that draws.

#include <cstdint>
#include <string>

namespace platform
{
class Archive;
class Font;
} // namespace platform

class CFontInfo
{
public:
    // "Arial", size 1, style 0.
    CFontInfo() = default;
    CFontInfo(std::string familyName, float size, int32_t style);
    // The font's family name ("Arial" when it cannot be read), its size divided by the scale
    // (a scale of 0 keeps the size) and its style; no font gives the defaults.
    CFontInfo(const platform::Font* font, float scale);

    // Equal when the names are equal byte for byte and the sizes and styles are equal.
    bool operator==(const CFontInfo& other) const = default;

    // The name in the archive's string form, the size as a 32-bit float, the style as a
    // 32-bit integer.
    void Load(platform::Archive& archive);
    void Save(platform::Archive& archive) const;

    std::string m_familyName = "Arial";
    float m_size = 1.0f;
    int32_t m_style = 0;
};
