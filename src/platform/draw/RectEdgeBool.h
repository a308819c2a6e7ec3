#pragma once
// A set of rectangle edges: which sides of a rectangle a rule applies to.

#include <cstdint>

namespace platform
{

class RectEdgeBool
{
public:
    static constexpr uint8_t kLeft = 1;
    static constexpr uint8_t kTop = 2;
    static constexpr uint8_t kRight = 4;
    static constexpr uint8_t kBottom = 8;
    static constexpr uint8_t kAll = 15;

    explicit RectEdgeBool(uint8_t edges = 0) : m_edges(edges) {}
    virtual ~RectEdgeBool() = default;
    RectEdgeBool(const RectEdgeBool&) = default;
    RectEdgeBool& operator=(const RectEdgeBool&) = default;

    bool Test(uint8_t bits) const { return (m_edges & bits) != 0; }
    void Set(uint8_t bits, bool on)
    {
        m_edges = static_cast<uint8_t>(on ? (m_edges | bits) : (m_edges & ~bits));
    }

    uint8_t m_edges;
};

} // namespace platform
