#pragma once
// Span lists of the code checkers and the per-line records that the code editors draw from.
// A checker span covers text offsets [start, end) with a style number; a line record covers
// every character of one line with runs of equal style (-1 where nothing is highlighted),
// counted from the line's start, last character inclusive.

#include <cstdint>
#include <string>
#include <vector>

struct CodeSpan
{
    int32_t start;
    int32_t end;
    int32_t style;
};
using CodeSpanList = std::vector<CodeSpan>;

struct LineSpan
{
    int32_t first;
    int32_t last;
    int32_t style;
    bool operator==(const LineSpan&) const = default;
};
using LineRecord = std::vector<LineSpan>;

CodeSpanList CopySpanList(const CodeSpanList& spans);
// Empties the list and gives its memory back.
void FreeSpanList(CodeSpanList& spans);

// The record of the line whose characters are the text offsets lineFirst..lineLast: every
// character takes the style of the last span covering it (-1 where none does), and each run of
// equal style becomes one span. An empty line (lineLast below lineFirst) has no spans.
LineRecord BuildLineRecord(const CodeSpanList& spans, int32_t lineFirst, int32_t lineLast);

// A line of a text: the offsets of its first and last character (last is first - 1 for an
// empty line). Lines end at "\r\n", at a lone "\r" or at a lone "\n"; the text after the last
// break is the last line, so a text has at least one line.
struct TextLine
{
    int32_t first;
    int32_t last;
};
std::vector<TextLine> SplitTextLines(const std::string& text);

// The offset of the next token at or after the offset: blanks, "//" line comments and "/* */"
// block comments are passed over. The size of the text when none follows.
int32_t SkipBlanksAndComments(const std::string& text, int32_t offset);
