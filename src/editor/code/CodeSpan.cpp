#include "editor/code/CodeSpan.h"

#include <algorithm>
#include <cctype>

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
    lines.push_back({first, size - 1});
    return lines;
}

int32_t SkipBlanksAndComments(const std::string& text, int32_t offset)
{
    const size_t size = text.size();
    size_t at = size_t(std::max(offset, 0));
    while (at < size)
    {
        if (std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        else if (text.compare(at, 2, "//") == 0)
        {
            const size_t end = text.find_first_of("\r\n", at);
            at = end == std::string::npos ? size : end;
        }
        else if (text.compare(at, 2, "/*") == 0)
        {
            const size_t end = text.find("*/", at + 2);
            // An unclosed comment is where the error lies.
            if (end == std::string::npos)
                break;
            at = end + 2;
        }
        else
            break;
    }
    return int32_t(std::min(at, size));
}
