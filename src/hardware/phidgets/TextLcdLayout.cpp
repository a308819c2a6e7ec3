/*
 * Maps screen size codes to geometries and back through one table, and cuts a text into display
 * lines. SplitTextLcdRows chooses how to cut and allows one cut fewer than there are rows, so
 * whatever remains lands in the last line. Only the line feeds cut at are dropped from the text.
 */
#include "hardware/phidgets/TextLcdLayout.h"

#include "engine/Helpers.h"
#include "platform/Format.h"

namespace
{

struct ScreenSizeRow
{
    int32_t code;
    TextLcdGeometry geometry;
};

// Each geometry occurs once, so a search by rows and columns has at most one answer.
constexpr ScreenSizeRow kScreenSizes[] = {
    {2, {1, 8}},  {3, {2, 8}},  {4, {1, 16}},  {5, {2, 16}},  {6, {4, 16}},  {7, {2, 20}},
    {8, {4, 20}}, {9, {2, 24}}, {10, {1, 40}}, {11, {2, 40}}, {12, {4, 40}},
};

// Cuts the text at its line feeds, at most cuts times; the rest after the last cut is the
// last line, also when empty.
std::vector<std::string> CutAtLineFeeds(const std::string& text, int cuts)
{
    std::vector<std::string> lines;
    std::string rest = text;
    for (int cut = 0; cut < cuts; ++cut)
    {
        size_t lineFeed = rest.find('\n');
        if (lineFeed == std::string::npos)
            break;
        lines.push_back(rest.substr(0, lineFeed));
        rest.erase(0, lineFeed + 1);
        if (rest.empty())
            break;
    }
    lines.push_back(rest);
    return lines;
}

// Cuts the text every columns characters, at most cuts times while the rest is longer.
std::vector<std::string> CutAtColumns(const std::string& text, size_t columns, int cuts)
{
    std::vector<std::string> lines;
    std::string rest = text;
    // Text of exactly 20 characters on 20 columns stays one line, with no empty second one; 45
    // characters with one cut give lines of 20 and 25.
    for (int cut = 0; cut < cuts && rest.size() > columns; ++cut)
    {
        lines.push_back(rest.substr(0, columns));
        rest.erase(0, columns);
    }
    lines.push_back(rest);
    return lines;
}

} // namespace

TextLcdGeometry GetTextLcdGeometry(int32_t screenSize)
{
    for (const ScreenSizeRow& row : kScreenSizes)
        if (row.code == screenSize)
            return row.geometry;
    // The same geometry as that of kDefaultTextLcdScreenSize.
    return {2, 20};
}

std::optional<int32_t> ParseTextLcdScreenSize(const std::string& text)
{
    std::string size = Trimmed(LowerAscii(text));
    // The first x must stand at index 1, which leaves one character for the rows and keeps
    // substr(2) within range even for "2x".
    if (size.empty() || size.find('x') != 1)
        return std::nullopt;
    int32_t rows = platform::ToInt(size.substr(0, 1));
    int32_t columns = platform::ToInt(size.substr(2));
    for (const ScreenSizeRow& row : kScreenSizes)
        if (row.geometry.rows == rows && row.geometry.columns == columns)
            return row.code;
    return std::nullopt;
}

std::vector<std::string> SplitTextLcdRows(const std::string& text, TextLcdGeometry geometry)
{
    if (geometry.rows <= 1)
        return {text};
    int cuts = geometry.rows - 1;
    if (text.find('\n') != std::string::npos)
        return CutAtLineFeeds(text, cuts);
    return CutAtColumns(text, static_cast<size_t>(geometry.columns), cuts);
}
