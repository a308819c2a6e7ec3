#pragma once
// Spans of a highlighted text as (text, style) pairs, in the order they were first recorded.
// The parsers pass a comment again each time they go back to a point before it, and record
// it again: a span equal to an earlier one is left out.

#include "editor/code/highlight/SpanList.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct StyledText
{
    std::string text;
    int32_t style;
    bool operator==(const StyledText&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const StyledText& styled)
{
    return out << '"' << styled.text << "\":" << styled.style;
}

using StyledTexts = std::vector<StyledText>;

inline StyledTexts StyledTextsOf(const std::string& text, const CSpanList& list)
{
    StyledTexts styled;
    std::vector<CSpan> seen;
    for (const CSpan& span : list.GetSpans())
    {
        if (std::find(seen.begin(), seen.end(), span) != seen.end())
            continue;
        seen.push_back(span);
        styled.push_back(
            {text.substr(size_t(span.start), size_t(span.end - span.start + 1)), span.style});
    }
    return styled;
}

struct HighlightCase
{
    const char* what;
    std::string text;
    int32_t errorOffset;
    // Checked only when not empty.
    StyledTexts spans;
};

inline std::string CaseName(const char* what)
{
    std::string name = what;
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            c = '_';
    return name;
}
