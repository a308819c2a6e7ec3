/*
 * Cuts a text into lines in one pass, as offsets without copying characters.
 */
#include "editor/code/CodeSpan.h"

std::vector<TextLine> SplitTextLines(const std::string& text)
{
    std::vector<TextLine> lines;
    const int32_t size = int32_t(text.size());
    int32_t first = 0;
    for (int32_t at = 0; at < size; ++at)
    {
        const char c = text[size_t(at)];
        if (c != '\r' && c != '\n')
            continue;
        lines.push_back({first, at - 1});
        if (c == '\r' && at + 1 < size && text[size_t(at + 1)] == '\n')
            ++at;
        first = at + 1;
    }
    // For "a\n" this adds {2, 1}, the empty line after the break.
    lines.push_back({first, size - 1});
    return lines;
}
