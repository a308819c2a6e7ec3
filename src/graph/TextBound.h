#pragma once
// How much of a text the calling thread can use: a paint shows what fits its area, a host reads a
// name of a few dozen characters. While a bound is set, turning an array into text stops once the
// text holds that many bytes, so that a request of a huge array's text does work in proportion to
// what its caller uses, not to the array. Nested bounds keep the smallest. The bound is for the
// text the caller reads itself through an input (CTextBoundRead): the components upstream that
// read their own inputs to make it (a substring, a replacement) read those whole.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

class CTextBound
{
public:
    explicit CTextBound(size_t mostBytes) : m_outer(Most()), m_outerReads(Reads())
    {
        Most() = std::min(m_outer, mostBytes);
        Reads() = 0;
    }
    ~CTextBound()
    {
        Most() = m_outer;
        Reads() = m_outerReads;
    }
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
    friend class CTextBoundRead;
    static size_t& Most()
    {
        thread_local size_t most = std::numeric_limits<size_t>::max();
        return most;
    }
    // The reads through inputs under way since the bound was set.
    static int& Reads()
    {
        thread_local int reads = 0;
        return reads;
    }

    size_t m_outer;
    int m_outerReads;
};

// For its scope, one read of a text through an input: the first under a bound keeps it, the
// reads it makes upstream lift it.
class CTextBoundRead
{
public:
    CTextBoundRead() : m_outer(CTextBound::Most())
    {
        if (CTextBound::Reads()++ > 0)
            CTextBound::Most() = std::numeric_limits<size_t>::max();
    }
    ~CTextBoundRead()
    {
        --CTextBound::Reads();
        CTextBound::Most() = m_outer;
    }
    CTextBoundRead(const CTextBoundRead&) = delete;
    CTextBoundRead& operator=(const CTextBoundRead&) = delete;

private:
    size_t m_outer;
};
