/*
 * Turns a font role, or a face given directly, into a pixel-sized font for the editor's texts. A
 * role is looked up in a fixed table, its family is opened with a fallback, and the font is built
 * from that family and the face's style. Nothing is cached between calls, so each one opens its
 * family anew.
 */
#include "editor/schematic/UiFont.h"

#include "platform/draw/Font.h"
#include "platform/draw/FontFamily.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{

constexpr UiFontFace kSegoe{"Segoe UI", "Arial", platform::FontStyleRegular};
constexpr UiFontFace kSegoeBold{"Segoe UI", "Arial", platform::FontStyleBold};
constexpr UiFontFace kArial{"Arial", "Arial", platform::FontStyleRegular};
constexpr UiFontFace kArialBold{"Arial", "Arial", platform::FontStyleBold};
constexpr UiFontFace kSegoeBlack{"Segoe UI Black", "Arial", platform::FontStyleRegular};
constexpr UiFontFace kConsolas{"Consolas", "Times New Roman", platform::FontStyleRegular};
constexpr UiFontFace kConsolasBold{"Consolas", "Times New Roman", platform::FontStyleBold};

// Role by role, 0 to 59.
constexpr std::array<UiFontFace, 60> kRoles{
    kSegoe,     kSegoeBold, kSegoeBold,    kSegoeBold,    kSegoe,     kSegoe,      // 0-5
    kArial,     kArial,     kArial,        kArial,        kArial,     kArial,      // 6-11
    kArial,     kArial,     kArial,        kArial,        kArialBold, kArialBold,  // 12-17
    kArialBold, kArial,     kArialBold,    kArial,        kSegoe,     kSegoe,      // 18-23
    kSegoe,     kSegoe,     kSegoeBlack,   kSegoeBlack,   kSegoe,     kSegoeBlack, // 24-29
    kSegoe,     kArial,     kSegoe,        kSegoe,        kSegoeBold, kSegoe,      // 30-35
    kSegoe,     kArial,     kConsolas,     kConsolasBold, kSegoe,     kArialBold,  // 36-41
    kConsolas,  kConsolas,  kConsolasBold, kConsolasBold, kConsolas,  kConsolas,   // 42-47
    kSegoe,     kSegoe,     kSegoe,        kSegoe,        kSegoe,     kSegoe,      // 48-53
    kSegoe,     kSegoe,     kSegoeBold,    kSegoeBold,    kSegoe,     kSegoe,      // 54-59
};

} // namespace

std::unique_ptr<platform::FontFamily> CreateFontFamilyWithFallback(const std::string& name,
                                                                   const std::string& fallback)
{
    auto family = std::make_unique<platform::FontFamily>(name);
    if (family->IsAvailable())
        return family;
    family = std::make_unique<platform::FontFamily>(fallback);
    if (family->IsAvailable())
        return family;
    // Neither exists here: draw with a family that does rather than draw nothing.
    std::vector<std::string> candidates{"Arial"};
    for (const std::string& installed : platform::FontFamily::GetInstalledFamilyNames())
        candidates.push_back(installed);
    // The first available candidate wins, so once "Arial" is missing too, the order of the
    // installed names decides the look.
    for (const std::string& candidate : candidates)
    {
        auto replacement = std::make_unique<platform::FontFamily>(candidate);
        if (replacement->IsAvailable())
            return replacement;
    }
    // None of the candidates was available either, so the unavailable fallback family goes out:
    // the result is never null, but it can still be a family that does not exist.
    return family;
}

const UiFontFace& GetUiFontFace(int32_t role)
{
    // A negative role wraps to a huge unsigned number, so one comparison rejects both ends: -1
    // becomes 4294967295, which is not below 60.
    const uint32_t index = static_cast<uint32_t>(role);
    return index < kRoles.size() ? kRoles[index] : kArial;
}

std::unique_ptr<platform::Font> CreateUiFont(int32_t role, float size)
{
    return CreateUiFont(GetUiFontFace(role), size);
}

std::unique_ptr<platform::Font> CreateUiFont(const UiFontFace& face, float size)
{
    const float effective = size > 1 ? size : 1; // NaN compares false and gives 1 too
    const std::unique_ptr<platform::FontFamily> family =
        CreateFontFamilyWithFallback(face.family, face.fallback);
    // The unit is pixels, so any zoom must already be multiplied into the size by the caller.
    return std::make_unique<platform::Font>(family.get(), effective, face.style,
                                            platform::Unit::Pixel);
}
