/*
 * Checks the conversion from cursor text to a code from 0 to 23 and from the code to a cursor id,
 * plus the initial state of a mouse target. Unrecognised text gives code 0, whereas a fresh target
 * holds -1, so the two can be told apart.
 */
#include "primitives/gui/draw/CursorNames.h"

#include "primitives/gui/draw/MouseTarget.h"

#include <gtest/gtest.h>

namespace
{

struct CursorCase
{
    const char* text;
    int32_t code;
};

TEST(ParseCursorName, ReadsNamesAndNumbers)
{
    // Case and surrounding spaces are ignored, but a name must match whole, so "han" gives 0.
    // Numbers are read from their leading digits ("7x" is 7), and values outside 0 to 23 give 0.
    const CursorCase cases[] = {
        {"Hand", 23},
        {"handpointer", 3},
        {"  IBeam  ", 1},
        {"beam", 1},
        {"ARROW", 2},
        {"pointer", 2},
        {"move", 4},
        {"pointeradd", 5},
        {"pointerdel", 6},
        {"smallpointer", 7},
        {"sizewe", 8},
        {"resizesn", 9},
        {"handopen", 10},
        {"handclosed", 11},
        {"crosshair", 12},
        {"deny", 13},
        {"hidden", 14},
        {"none", 14},
        {"null", 14},
        {"sizeswen", 15},
        {"resizewsen", 15},
        {"sizeeswn", 16},
        {"resizenwse", 16},
        {"sizeall", 17},
        {"resize", 17},
        {"splitwe", 18},
        {"splitns", 19},
        {"help", 20},
        {"wait", 21},
        {"cross", 22},
        {"7", 7},
        {"07", 7},
        {"7x", 7},
        {"23", 23},
        {"0", 0},
        {"24", 0},
        {"100", 0},
        {"-1", 0},
        {"", 0},
        {"   ", 0},
        {"han", 0},
        {"hand pointer", 0},
        {"99999999999999999999", 0},
    };
    for (const CursorCase& c : cases)
        EXPECT_EQ(ParseCursorName(c.text), c.code) << '"' << c.text << '"';
}

TEST(CursorIdForCode, MapsEveryCodeToItsCursor)
{
    // The index is the code: "Hand", code 23, ends at id 32649.
    const uint32_t ids[24] = {5011,  32513, 32512, 5007, 5012,  5018,  5021,  5008,
                              32644, 32645, 5006,  5005, 5003,  5004,  5019,  32643,
                              32642, 32646, 5022,  5023, 32651, 32514, 32515, 32649};
    for (int32_t code = 0; code < 24; ++code)
        EXPECT_EQ(CursorIdForCode(code), ids[code]) << code;
    // Codes just outside the table on either side fall back to the id of code 0.
    EXPECT_EQ(CursorIdForCode(-1), 5011u);
    EXPECT_EQ(CursorIdForCode(24), 5011u);
}

TEST(MouseTarget, StartsWithoutCodeOrText)
{
    CMouseTarget target;
    EXPECT_EQ(target.m_code, -1);
    EXPECT_TRUE(target.m_text.empty());
}

} // namespace
