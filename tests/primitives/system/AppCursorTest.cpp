/*
 * Checks that LoadAppOrSystemCursor answers known ids with themselves and others with 0, trying
 * both edges of 5001 to 5025 and system ids from 32512 to 32651.
 */
#include "primitives/system/AppCursor.h"

#include <gtest/gtest.h>

namespace
{

TEST(LoadAppOrSystemCursor, AnswersOwnAndSystemCursorsAndNothingElse)
{
    const struct
    {
        uint32_t id;
        uint32_t cursor;
    } cases[] = {
        {5011, 5011}, {5003, 5003}, {5023, 5023},   {5001, 5001},   {5025, 5025},
        {5000, 0},    {5026, 0},    {32512, 32512}, {32649, 32649}, {32651, 32651},
        {31999, 0},   {0, 0},       {40000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadAppOrSystemCursor(c.id), c.cursor) << c.id;
}

} // namespace
