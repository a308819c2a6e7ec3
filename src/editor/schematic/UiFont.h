#pragma once
// The fonts of the editor's texts. A font role (0 to 59) fixes the family, the fallback family
// and the style; the caller gives the size in pixels. Roles outside the table are "Arial"
// regular. Each call makes a new font that the caller owns.

#include <cstdint>
#include <memory>
#include <string>

namespace platform
{
class Font;
class FontFamily;
} // namespace platform

// The family, fallback family and style that a font role fixes.
struct UiFontFace
{
    const char* family;
    const char* fallback;
    int32_t style;
};

// The face of the role; roles outside 0 to 59 have the "Arial" regular face.
const UiFontFace& GetUiFontFace(int32_t role);

// The font of the role at the size in pixels; a size of 1 or less (or not a number) gives 1.
std::unique_ptr<platform::Font> CreateUiFont(int32_t role, float size);
// The font of the face at the size in pixels, with the same size rule.
std::unique_ptr<platform::Font> CreateUiFont(const UiFontFace& face, float size);

// The family of the name, else of the fallback name. When neither exists the first family
// that does is taken ("Arial", then any installed family), so editor text never vanishes on a
// machine that lacks both.
std::unique_ptr<platform::FontFamily> CreateFontFamilyWithFallback(const std::string& name,
                                                                   const std::string& fallback);
