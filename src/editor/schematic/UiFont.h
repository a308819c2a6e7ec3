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

// The font of the role at the size in pixels; a size of 1 or less (or not a number) gives 1.
std::unique_ptr<platform::Font> CreateUiFont(int32_t role, float size);

// The family of the name, else of the fallback name. When neither exists the first family
// that does is taken ("Arial", then any installed family), so editor text never vanishes on a
// machine that lacks both.
std::unique_ptr<platform::FontFamily> CreateFontFamilyWithFallback(const std::string& name,
                                                                   const std::string& fallback);
