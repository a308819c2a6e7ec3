/*
 * Reads and writes the cells of tab-separated text. The caller's string_view serves as the cursor:
 * each reader cuts what it used off the front, so calls must follow the order of the cells. A
 * reader stops before the tab that ends its cell, and the next one skips that tab as a leading
 * blank. The appending functions only add to the end of their string.
 */
#include "engine/PresetTableCells.h"

#include "engine/Helpers.h"
#include "platform/Format.h"

namespace
{
bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Drops the text up to the first character not among the given ones.
void SkipAll(std::string_view& text, const char* characters)
{
    // Nothing but listed characters gives npos, which is mapped to the whole size because
    // remove_prefix must not exceed the length.
    const size_t start = text.find_first_not_of(characters);
    text.remove_prefix(start == std::string_view::npos ? text.size() : start);
}

// Takes the longest leading run of the given characters, after blanks and tabs.
std::string TakeRun(std::string_view& text, const char* characters)
{
    SkipAll(text, " \t");
    size_t end = text.find_first_not_of(characters);
    if (end == std::string_view::npos)
        end = text.size();
    std::string run(text.substr(0, end));
    text.remove_prefix(end);
    return run;
}
} // namespace

std::string TakeTableCell(std::string_view& text, const std::string& fallback)
{
    SkipAll(text, " \t");
    // The line end stays in the text, so further reads on a short row also return their fallbacks.
    if (text.empty() || IsLineEnd(text[0]))
        return fallback;
    size_t end = text.find_first_of("\t\r\n");
    if (end == std::string_view::npos)
        end = text.size();
    std::string cell(text.substr(0, end));
    text.remove_prefix(end);
    // Unescaping follows the cut, so an escaped tab cannot split the cell.
    UnescapeControlChars(cell);
    return cell;
}

void TakeRestOfLine(std::string_view& text)
{
    const size_t end = text.find_first_of("\r\n");
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
}

int ParseIntCell(std::string_view& text, int fallback)
{
    // Characters alone end the run: "12.5" yields "12" and leaves ".5" in the text.
    const std::string run = TakeRun(text, "0123456789+-");
    return run.empty() ? fallback : platform::ToInt(run);
}

float ParseFloatCell(std::string_view& text, float fallback)
{
    const std::string run = TakeRun(text, "0123456789+-eE.");
    return run.empty() ? fallback : static_cast<float>(platform::ToDouble(run));
}

void SkipWhiteSpace(std::string_view& text)
{
    SkipAll(text, " \t\r\n");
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
        // The tab goes before each string but the first, so no trailing tab appears and an empty
        // list adds nothing.
        if (i > 0)
            text += '\t';
        AppendStringText(text, values[i]);
    }
}
