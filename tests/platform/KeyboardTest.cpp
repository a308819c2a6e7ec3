/*
 * Checks how virtual key codes turn into characters without Shift, and that an installed
 * translator takes over until it is removed.
 */
#include "platform/Keyboard.h"

#include <gtest/gtest.h>

namespace
{

TEST(Keyboard, UnshiftedTranslation)
{
    struct Case
    {
        uint32_t virtualKey;
        // 0 where the code gives no character, as for 0x25 and for the oversized 0xFFFF.
        int character;
    } cases[] = {
        {'A', 'a'},   {'Z', 'z'}, {'0', '0'},  {'9', '9'},  {0x20, ' '}, {0x0D, '\r'}, {0x08, '\b'},
        {0x09, '\t'}, {0x1B, 27}, {0x60, '0'}, {0x69, '9'}, {0x6B, '+'}, {0xBA, ';'},  {0xDE, '\''},
        {0x10, 0},    {0x25, 0},  {0x70, 0},   {0x2E, 0},   {0x00, 0},   {0xFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::TranslateVirtualKeyUnshifted(c.virtualKey), c.character)
            << c.virtualKey;
}

TEST(Keyboard, InstalledTranslatorWinsUntilRemoved)
{
    // The call answers the translator it replaces; the last line hands that back, so later tests
    // find it in place.
    platform::KeyTranslator previous = platform::SetKeyTranslator([](uint32_t) { return 'Q'; });
    EXPECT_EQ(platform::TranslateVirtualKey('A'), 'Q');
    platform::SetKeyTranslator(nullptr);
    EXPECT_EQ(platform::TranslateVirtualKey('A'), 'a');
    platform::SetKeyTranslator(std::move(previous));
}

} // namespace
