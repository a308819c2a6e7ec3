// The text LCD's layout rules on their own: size codes, size texts and the cutting of texts
// into rows.
#include "hardware/phidgets/TextLcdLayout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

using Rows = std::vector<std::string>;

TEST(TextLcdLayout, SizeCodesHaveTheirRowsAndColumns)
{
    // Codes 2 to 12 each have their own size. The codes outside that range, below and above it,
    // fall back to 2 rows of 20 columns, the size of code 7.
    const std::pair<int32_t, TextLcdGeometry> cases[] = {
        {2, {1, 8}},   {3, {2, 8}},  {4, {1, 16}}, {5, {2, 16}},  {6, {4, 16}},
        {7, {2, 20}},  {8, {4, 20}}, {9, {2, 24}}, {10, {1, 40}}, {11, {2, 40}},
        {12, {4, 40}}, {0, {2, 20}}, {1, {2, 20}}, {13, {2, 20}}, {-5, {2, 20}},
    };
    for (const auto& [code, geometry] : cases)
    {
        TextLcdGeometry found = GetTextLcdGeometry(code);
        EXPECT_EQ(found.rows, geometry.rows) << code;
        EXPECT_EQ(found.columns, geometry.columns) << code;
    }
    // Ties the default to the fallback above: code 7 is the one that gives 2x20.
    EXPECT_EQ(kDefaultTextLcdScreenSize, 7);
}

TEST(TextLcdLayout, SizeTextsAreAcceptedOrRefused)
{
    // Spaces, tabs and line ends around the text are skipped, as is a space after the x, but one
    // before the x refuses the text. The x may be a capital, and what follows the columns is
    // ignored, so "2x24abc" gives 9. A well-formed text whose size has no code, such as "2x21",
    // gives no value and not the default.
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"2x20", 7},
        {" 4X40 ", 12},
        {"\t1x8\r\n", 2},
        {"2x 16", 5},
        {"2x24abc", 9},
        {"4x16", 6},
        {"3x20", std::nullopt},
        {"2x21", std::nullopt},
        {"20x2", std::nullopt},
        {"x20", std::nullopt},
        {"2 x 20", std::nullopt},
        {"", std::nullopt},
        {"ax20", std::nullopt},
        {"2*20", std::nullopt},
    };
    // The quotes in the message make an empty text or surrounding blanks visible.
    for (const auto& [text, code] : cases)
        EXPECT_EQ(ParseTextLcdScreenSize(text), code) << '"' << text << '"';
}

struct SplitCase
{
    const char* text;
    TextLcdGeometry geometry;
    // Expected rows from the top; there may be fewer than the geometry has, since unused rows are
    // not filled up with empty texts.
    Rows rows;
};

TEST(TextLcdLayout, TextsAreCutIntoRows)
{
    const std::string letters25 = "abcdefghijklmnopqrstuvwxy";
    // A text is cut at a line feed, which is dropped, or else at the column count. There is at
    // most one cut fewer than there are rows, and the last row keeps the rest whole: 44 letters on
    // 2x16 give 16 and 28. A text that just fills a row gives no second one, while a line feed at
    // the end does give an empty row.
    const SplitCase cases[] = {
        // One row: the whole text.
        {"one\ntwo", {1, 8}, {"one\ntwo"}},
        {"a text longer than eight", {1, 8}, {"a text longer than eight"}},
        // Two rows: at the first line feed, the rest to row 1.
        {"one\ntwo\nthree", {2, 20}, {"one", "two\nthree"}},
        {"\nsecond", {2, 20}, {"", "second"}},
        {"first\n", {2, 20}, {"first", ""}},
        {"abcdefghijklmnopqrstuvwxy", {2, 20}, {"abcdefghijklmnopqrst", "uvwxy"}},
        {"abcdefghijklmnopqrst", {2, 20}, {"abcdefghijklmnopqrst"}},
        {"abcdefghijklmnopqrstuvwxyz0123456789abcdefgh",
         {2, 16},
         {"abcdefghijklmnop", "qrstuvwxyz0123456789abcdefgh"}},
        // Four rows: at most three cuts.
        {"\n\nword", {4, 20}, {"", "", "word"}},
        {"a\nb\nc\nd\ne", {4, 20}, {"a", "b", "c", "d\ne"}},
        {"a\n\n", {4, 20}, {"a", "", ""}},
        {"a\nb", {4, 20}, {"a", "b"}},
        {"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!",
         {4, 16},
         {"abcdefghijklmnop", "qrstuvwxyz012345", "6789ABCDEFGHIJKL", "MNOPQRSTUVWXYZ!"}},
        {"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!?+-",
         {4, 16},
         {"abcdefghijklmnop", "qrstuvwxyz012345", "6789ABCDEFGHIJKL", "MNOPQRSTUVWXYZ!?+-"}},
        {"short", {4, 20}, {"short"}},
    };
    // Comparing whole vectors checks the number of rows as well as their texts, so a surplus empty
    // row fails too.
    for (const SplitCase& entry : cases)
        EXPECT_EQ(SplitTextLcdRows(entry.text, entry.geometry), entry.rows) << entry.text;
    EXPECT_EQ(letters25.size(), 25u);
}

} // namespace
