/*
 * Checks the helpers that take cells from the front of a table's text and those that append them.
 * A reader moves the start of the view past what it used and leaves the tab or line end for its
 * caller, so a row can be read cell by cell without running into the next.
 */
#include "engine/PresetTableCells.h"

#include <gtest/gtest.h>

namespace
{

TEST(PresetTableCellsTest, TakeTableCell)
{
    struct Case
    {
        const char* text;
        const char* cell;
        const char* rest;
    };
    // Blanks and tabs before a cell are skipped, but not a line end: " \t\nx" gives the default
    // and leaves "\nx". Escapes are decoded in the cell, so a written \t does not end it.
    const Case cases[] = {
        {"abc\tdef", "abc", "\tdef"},
        {"  \t\tabc\r\nx", "abc", "\r\nx"},
        {"\r\nx", "dflt", "\r\nx"},
        {" \t\nx", "dflt", "\nx"},
        {"", "dflt", ""},
        {"last", "last", ""},
        {"a\\tb\\\\c\\n", "a\tb\\c\n", ""},
    };
    for (const Case& c : cases)
    {
        std::string_view text = c.text;
        EXPECT_EQ(TakeTableCell(text, "dflt"), c.cell) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(PresetTableCellsTest, TakeRestOfLineKeepsTheLineEnd)
{
    struct Case
    {
        const char* text;
        const char* rest;
    };
    for (const Case& c : {Case{"abc\r\nx", "\r\nx"}, Case{"\nx", "\nx"}, Case{"abc", ""}})
    {
        std::string_view text = c.text;
        TakeRestOfLine(text);
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(PresetTableCellsTest, NumberCells)
{
    struct Case
    {
        const char* text;
        float value;
        const char* rest;
    };
    // Text that is no number gives the default and stays unread. The 3 after a line end belongs to
    // the next row and must not be taken.
    const Case floats[] = {
        {" \t1.5\tx", 1.5f, "\tx"},
        {"-2e1\r\n", -20.0f, "\r\n"},
        {"abc", 7.0f, "abc"},
        {"\r\n3", 7.0f, "\r\n3"},
        {"", 7.0f, ""},
    };
    for (const Case& c : floats)
    {
        std::string_view text = c.text;
        EXPECT_FLOAT_EQ(ParseFloatCell(text, 7.0f), c.value) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }

    // Reading stops at the bracket, as needed for a count written like "(2)".
    std::string_view text = " 42)x";
    EXPECT_EQ(ParseIntCell(text, -1), 42);
    EXPECT_EQ(text, ")x");
    text = "x";
    EXPECT_EQ(ParseIntCell(text, -1), -1);
}

TEST(PresetTableCellsTest, AppendedCells)
{
    std::string text;
    AppendFloatText(text, 0.25f);
    text += '|';
    AppendStringText(text, "a\tb\\c\r\n");
    // Floats get six decimals, and tabs, backslashes and line ends are escaped so that they cannot
    // split a cell.
    EXPECT_EQ(text, "0.250000|a\\tb\\\\c\\r\\n");
    text.clear();
    StringVectorToText(text, {"x", "y\tz", ""});
    // Tabs stand between the cells, so an empty last string shows as a tab at the end.
    EXPECT_EQ(text, "x\ty\\tz\t");
}

} // namespace
