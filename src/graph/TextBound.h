#pragma once
// How much of a text the calling thread can use: a paint shows what fits its area, a host reads a
// name of a few dozen characters. While a bound is set, turning an array into text stops once the
// text holds that many bytes, so that a request of a huge array's text does work in proportion to
// what its caller uses, not to the array. Nested bounds keep the smallest.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

class CTextBound
{
public:
    explicit CTextBound(size_t mostBytes) : m_outer(Most())
    {
        Most() = std::min(m_outer, mostBytes);
    }
    ~CTextBound() { Most() = m_outer; }
    CTextBound(const CTextBound&) = delete;
    CTextBound& operator=(const CTextBound&) = delete;

    // The calling thread's bound; none (the largest size) without one.
    static size_t Current() { return Most(); }
    // The bytes a text may still take.
    static size_t Room(const std::string& text)
    {
        return text.size() < Most() ? Most() - text.size() : 0;
    }
    // Appends what the room takes of value; false once the text is full.
    static bool Append(std::string& text, const std::string& value)
    {
        text.append(value, 0, std::min(value.size(), Room(text)));
        return Room(text) > 0;
    }
    // Cuts a text to the bound; false when it reached it.
    static bool Fit(std::string& text)
    {
        if (text.size() < Most())
            return true;
        text.resize(Most());
        return false;
    }

private:
    static size_t& Most()
    {
        thread_local size_t most = std::numeric_limits<size_t>::max();
        return most;
    }

    size_t m_outer;
};
