#pragma once
// A font of the 2-D drawing API: a family, a size and style bits. Sizes are em heights in
// pixels (world units and display units count as pixels). A font made from a family that is
// not available, or with a size that is not positive, is not available: text drawn or
// measured with it gives nothing and the call fails with InvalidParameter.

#include "platform/draw/DrawEnums.h"
#include "platform/draw/FontFamily.h"
#include "platform/draw/Status.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform
{

// Style bits of a font, as stored files and scripts give them.
enum FontStyle : int32_t
{
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

class Font : public StatusHolder
{
public:
    Font(const FontFamily* family, float emSize, int32_t style = FontStyleRegular,
         Unit unit = Unit::Pixel);
    Font(const std::string& familyName, float emSize, int32_t style = FontStyleRegular,
         Unit unit = Unit::Pixel);

    // A new font equal to this one, owned by the caller.
    std::unique_ptr<Font> Clone() const;

    bool IsAvailable() const { return m_family.IsAvailable() && m_size > 0; }
    float GetSize() const { return m_size; }
    int32_t GetStyle() const { return m_style; }
    Unit GetUnit() const { return m_unit; }
    Status GetFamily(FontFamily* family) const;
    const FontFamily& GetFamily() const { return m_family; }
    // The distance between the baselines of two lines, in pixels; 0 when not available.
    float GetHeight() const;

private:
    void Check();

    FontFamily m_family;
    float m_size;
    int32_t m_style;
    Unit m_unit;
};

} // namespace platform
