/*
 * Pins down how shortcut text becomes a key code with modifier flags, how that is printed again,
 * and what the key name map and the default bindings hold. One table drives both parsing and
 * printing, so each row also shows the fixed output order: ALT, CTRL, SHIFT, then the key.
 * Printing uses the name map first; letters and digits have no entry there and print as their own
 * character.
 */
#include "editor/support/toolbox/Shortcut.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct ParseCase
{
    // A plus sign separates parts, but one with nothing before it is itself the key: "CTRL++"
    // gives 0xBB, while the last sign of "A+" adds nothing.
    const char* text;
    // -1 when the text names no key or more than one; modifiers already read stay set, as in
    // "CTRL+A+B".
    int32_t key;
    uint8_t shift;
    uint8_t ctrl;
    uint8_t alt;
    const char* printed;
};

// The key of "+" on the US layout is OEM_PLUS (0xBB).
const ParseCase kParseCases[] = {
    {"CTRL+SHIFT+A", 'A', 1, 1, 0, "CTRL+SHIFT+A"},
    {"SHIFT+CTRL+A", 'A', 1, 1, 0, "CTRL+SHIFT+A"},
    {"A+SHIFT+CTRL", 'A', 1, 1, 0, "CTRL+SHIFT+A"},
    {"ALT+SHIFT+CTRL+F5", 116, 1, 1, 1, "ALT+CTRL+SHIFT+F5"},
    {"  CTRL + a  ", 'A', 0, 1, 0, "CTRL+A"},
    {"CTRL\r\nB", 'B', 0, 1, 0, "CTRL+B"},
    {"CTRL++", 0xBB, 0, 1, 0, "CTRL+OEM_PLUS"},
    {"+", 0xBB, 0, 0, 0, "OEM_PLUS"},
    {"A+", 'A', 0, 0, 0, "A"},
    {"7", '7', 0, 0, 0, "7"},
    {"A+B", -1, 0, 0, 0, ""},
    {"CTRL+A+B", -1, 0, 1, 0, ""},
    {"SHIFT", -1, 1, 0, 0, ""},
    {"CTRL+ALT", -1, 0, 1, 1, ""},
    {"", -1, 0, 0, 0, ""},
    {"SPACE", 32, 0, 0, 0, "SPACE"},
    {"F5", 116, 0, 0, 0, "F5"},
    {"RETURN", 13, 0, 0, 0, "RETURN"},
    {"HANGUL", 'H', 0, 0, 0, "H"},
    {"KANJI", 'K', 0, 0, 0, "K"},
    {"space", 'S', 0, 0, 0, "S"},
    {"ctrl", 'C', 0, 0, 0, "C"},
    {"ctrl+a", -1, 0, 0, 0, ""},
    {"SHIFT+SHIFT", 16, 1, 0, 0, "SHIFT"},
    {"CTRL+CONTROL", 17, 0, 1, 0, "CONTROL"},
    {"ALT+RMENU", 0xA5, 0, 0, 1, "RMENU"},
    {"SHIFT+;", 0xBA, 1, 0, 0, "SHIFT+OEM_1"},
    {"\xe9", 255, 0, 0, 0, ""},
    // A control character is typed with Ctrl and its letter: the low byte is the letter's key.
    {"\x01", 'A', 0, 0, 0, "A"},
};

} // namespace

TEST(Shortcut, ParsesAndPrintsTheTable)
{
    for (const ParseCase& row : kParseCases)
    {
        SCOPED_TRACE(row.text);
        CShortcut shortcut;
        // A word that is no known name counts by its first character, upper-cased. So "ctrl+a" is
        // the two keys C and A and gives -1, while "CTRL + a" is a modifier and one key.
        shortcut.Parse(row.text);
        EXPECT_EQ(shortcut.key, row.key);
        EXPECT_EQ(shortcut.shift, row.shift);
        EXPECT_EQ(shortcut.ctrl, row.ctrl);
        EXPECT_EQ(shortcut.alt, row.alt);
        EXPECT_EQ(shortcut.Format(), row.printed);
    }
}

TEST(Shortcut, PrintsUnnamedKeysAsTheirCharacterOrNothing)
{
    // These shortcuts are filled in directly, so a key such as 0x1BB can be printed without Parse
    // having to produce it.
    struct Case
    {
        CShortcut shortcut;
        const char* printed;
    };
    const Case cases[] = {
        {{'Q', 0, 0, 0}, "Q"},
        {{'0', 1, 0, 0}, "SHIFT+0"},
        {{0x07, 0, 0, 0}, ""},       // unassigned: no name, no character
        {{0x07, 0, 1, 0}, "CTRL+"},  // the prefixes alone
        {{-1, 1, 1, 1}, ""},         // no key prints nothing whatever the modifiers
        {{21, 0, 0, 0}, "KANA"},     // the first of the names of 21
        {{0x92, 0, 0, 0}, "OEM_NEC_EQUAL"},
        {{0x1BB, 0, 0, 0}, "OEM_PLUS"}, // the low byte names the key
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.printed);
        EXPECT_EQ(row.shortcut.Format(), row.printed);
    }
}

TEST(Shortcut, KeyNameMapHoldsTheFirstNameOfEachCode)
{
    const auto& map = GetKeyNameMap();
    EXPECT_EQ(map.size(), 156u);
    const std::pair<int, const char*> telling[] = {
        {1, "LBUTTON"},  {13, "RETURN"}, {16, "SHIFT"}, {17, "CONTROL"},
        {18, "MENU"},    {21, "KANA"},   {25, "HANJA"}, {32, "SPACE"},
        {112, "F1"},     {146, "OEM_NEC_EQUAL"},        {187, "OEM_PLUS"},
        {254, "OEM_CLEAR"},
    };
    for (const auto& [code, name] : telling)
    {
        EXPECT_EQ(GetKeyName(uint8_t(code)), name);
        EXPECT_EQ(FindKeyByName(name), uint8_t(code));
    }
    // A name is found only if it is the one kept for its code: 146 answers OEM_NEC_EQUAL, so
    // OEM_FJ_JISHO is unknown. The search is case-sensitive, and letters and digits are not in the
    // map.
    for (const char* loser : {"HANGEUL", "HANGUL", "KANJI", "OEM_FJ_JISHO", "space", "A", "5"})
        EXPECT_FALSE(FindKeyByName(loser).has_value()) << loser;
    for (int code : {int('A'), int('Z'), int('0'), int('9'), 0, 0x07, 0xFF})
        EXPECT_EQ(GetKeyName(uint8_t(code)), "") << code;
}

TEST(Shortcut, DefaultsAreTheSixteenLetterKeys)
{
    const auto& defaults = GetDefaultShortcuts();
    const std::pair<int32_t, char> expected[] = {
        {236, 'A'}, {406, 'B'}, {154, 'C'}, {29, 'D'},  {1110, 'E'}, {11, 'F'},
        {1191, 'G'}, {138, 'I'}, {1, 'M'},   {139, 'O'}, {1192, 'P'}, {22, 'Q'},
        {402, 'R'}, {88, 'S'},  {401, 'T'}, {17, 'Z'},
    };
    // Must stop the test on a mismatch, since the loop below indexes expected by the size of
    // defaults.
    ASSERT_EQ(defaults.size(), 16u);
    for (size_t i = 0; i < defaults.size(); ++i)
    {
        EXPECT_EQ(defaults[i].first, expected[i].first);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(defaults[i].second, (CShortcut{expected[i].second, 0, 0, 0}));
    }
}
