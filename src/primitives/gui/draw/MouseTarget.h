#pragma once
// What a component tells the view about a point under the mouse: a cursor or part code and a
// tool-tip text. Components keep one and return its address; the caller does not own it.

#include <cstdint>
#include <string>

class CMouseTarget
{
public:
    // -1 until a component sets it.
    int32_t m_code = -1;
    // Empty when there is no tool tip.
    std::string m_text;
};
