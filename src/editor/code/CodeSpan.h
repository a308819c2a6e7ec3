#pragma once
// The per-line records that the code editors draw from: a line record covers every character
// of one line with runs of equal style (-1 where nothing is highlighted), counted from the
// line's start, last character inclusive. The highlighters' span lists are cut into them
// (editor/code/highlight/SpanList.h).

#include <cstdint>
#include <string>
#include <vector>

struct LineSpan
{
    int32_t first;
    int32_t last;
    int32_t style;
    bool operator==(const LineSpan&) const = default;
};
using LineRecord = std::vector<LineSpan>;

// A line of a text: the offsets of its first and last character (last is first - 1 for an
// empty line). Lines end at "\r\n", at a lone "\r" or at a lone "\n"; the text after the last
// break is the last line, so a text has at least one line.
struct TextLine
{
    int32_t first;
    int32_t last;
};
std::vector<TextLine> SplitTextLines(const std::string& text);
