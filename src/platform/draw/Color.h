#pragma once
// A colour of the 2-D drawing API: one 32-bit ARGB value (alpha in the top byte).

#include <cstdint>

namespace platform
{

class Color
{
public:
    // Opaque black.
    constexpr Color() = default;
    constexpr explicit Color(uint32_t argb) : m_argb(argb) {}
    constexpr Color(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
        : m_argb(static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
                 static_cast<uint32_t>(g) << 8 | b)
    {
    }

    constexpr uint32_t GetValue() const { return m_argb; }
    constexpr void SetValue(uint32_t argb) { m_argb = argb; }
    constexpr uint8_t GetA() const { return static_cast<uint8_t>(m_argb >> 24); }
    constexpr uint8_t GetR() const { return static_cast<uint8_t>(m_argb >> 16); }
    constexpr uint8_t GetG() const { return static_cast<uint8_t>(m_argb >> 8); }
    constexpr uint8_t GetB() const { return static_cast<uint8_t>(m_argb); }
    constexpr bool operator==(const Color&) const = default;

private:
    uint32_t m_argb = 0xFF000000u;
};

} // namespace platform
