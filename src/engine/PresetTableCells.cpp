#include "engine/PresetTableCells.h"

#include "engine/Helpers.h"
#include "platform/Format.h"

namespace
{
bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

void SkipBlanks(std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    text.erase(0, start == std::string::npos ? text.size() : start);
}

// Cuts the longest leading run of the given characters, after blanks and tabs.
std::string TakeRun(std::string& text, const char* characters)
{
    SkipBlanks(text);
    size_t end = text.find_first_not_of(characters);
    if (end == std::string::npos)
        end = text.size();
    std::string run = text.substr(0, end);
    text.erase(0, end);
    return run;
}
} // namespace

std::string TakeTableCell(std::string& text, const std::string& fallback)
{
    SkipBlanks(text);
    if (text.empty() || IsLineEnd(text[0]))
        return fallback;
    size_t end = text.find_first_of("\t\r\n");
    if (end == std::string::npos)
        end = text.size();
    std::string cell = text.substr(0, end);
    text.erase(0, end);
    UnescapeControlChars(cell);
    return cell;
}

void TakeRestOfLine(std::string& text)
{
    const size_t end = text.find_first_of("\r\n");
    text.erase(0, end == std::string::npos ? text.size() : end);
}

int ParseIntCell(std::string& text, int fallback)
{
    const std::string run = TakeRun(text, "0123456789+-");
    return run.empty() ? fallback : platform::ToInt(run);
}

float ParseFloatCell(std::string& text, float fallback)
{
    const std::string run = TakeRun(text, "0123456789+-eE.");
    return run.empty() ? fallback : static_cast<float>(platform::ToDouble(run));
}

void SkipWhiteSpace(std::string& text)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    text.erase(0, start == std::string::npos ? text.size() : start);
}

void AppendFloatText(std::string& text, float value)
{
    text += platform::Format("%.6f", static_cast<double>(value));
}

void AppendStringText(std::string& text, const std::string& value)
{
    std::string escaped = value;
    EscapeControlChars(escaped);
    text += escaped;
}

void StringVectorToText(std::string& text, const std::vector<std::string>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            text += '\t';
        AppendStringText(text, values[i]);
    }
}
