#pragma once
// How the text LCD component lays texts out: the library's screen size codes with their rows
// and columns, the size texts ("2x20") that choose them, and the cutting of a text into rows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TextLcdGeometry
{
    int32_t rows;
    int32_t columns;
};

// The size code at construction: 2 rows of 20 columns.
constexpr int32_t kDefaultTextLcdScreenSize = 7;

// The rows and columns of a size code; an unknown code counts as 2 x 20.
TextLcdGeometry GetTextLcdGeometry(int32_t screenSize);

// "RxC" with one digit of rows, in any case and with white space around it: the size code of
// that geometry, none when the text does not parse or no code has it.
std::optional<int32_t> ParseTextLcdScreenSize(const std::string& text);

// The lines of a text for a display of 1, 2 or 4 rows, at most one a row: cut at line feeds
// when there are any (the last row keeps the rest, line feeds and all), else every column
// count of characters. Lines are not shortened to the column count.
std::vector<std::string> SplitTextLcdRows(const std::string& text, TextLcdGeometry geometry);
