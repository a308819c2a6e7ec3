/*
 * Checks that id 19210 has no text, so that the caller's own text is answered.
 */
#include "platform/StringTable.h"

#include <gtest/gtest.h>

TEST(StringTable, AnIdWithoutTextGivesTheBuiltInText)
{
    EXPECT_EQ(platform::LoadResourceString(19210), "");
    EXPECT_EQ(platform::LoadResourceStringOr(19210, "built in"), "built in");
    EXPECT_EQ(platform::LoadResourceStringOr(19210, ""), "");
}
