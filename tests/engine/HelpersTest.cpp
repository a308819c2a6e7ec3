/*
 * Pins down the engine's helpers for texts, pointer lists, code pages and GUIDs, mostly with
 * tables of inputs and expected results. Several helpers change the text they are given, and some
 * of these also return whether anything changed. Outputs are treated in different ways: splitting
 * and joining append to what the caller passes in, while SplitAtFirst and StringToGuid overwrite
 * it. Callers rely on these edge cases, so a changed expectation here means a changed contract.
 */
#include "engine/Helpers.h"

#include <gtest/gtest.h>

#include <set>
#include <system_error>

TEST(FormatString, FormatsTextsOfAnyLength)
{
    EXPECT_EQ(FormatString("%s-%d", "x", 2), "x-2");
    // The exponent has three digits, where many C libraries write 1e+10. Texts that hold such
    // numbers depend on this form.
    EXPECT_EQ(FormatString("%g", 1e10), "1e+010");
    EXPECT_EQ(FormatString("%s", ""), "");
    // With the brackets the result has 100002 characters, so the helper must size its result by
    // the text and not cut it at a fixed length.
    const std::string big(100000, 'a');
    EXPECT_EQ(FormatString("[%s]", big.c_str()), "[" + big + "]");
}

TEST(FormatString, NullFormatThrows)
{
    const char* format = nullptr;
    // The printf functions of C leave a null format undefined; here it becomes an exception the
    // caller can catch.
    EXPECT_THROW(FormatString(format), std::invalid_argument);
}

TEST(AddTrailingBackslash, AppendsOnlyWhenNeeded)
{
    // Despite the name a forward slash is appended, though a path that already ends in either kind
    // is left alone. The empty path stays empty, since a slash would turn it into the root
    // directory.
    struct Case
    {
        const char* path;
        const char* expected;
    } cases[] = {{"", ""}, {"a", "a/"}, {"a/", "a/"}, {"a\\", "a\\"}, {"/x/y", "/x/y/"}};
    for (const Case& c : cases)
        EXPECT_EQ(AddTrailingBackslash(c.path), c.expected) << c.path;
}

TEST(RemoveCharacters, RemovesEveryMemberOfTheSet)
{
    std::string text = "a:b*c?d";
    // The second argument is a set of characters, not a substring: ":*?" never occurs as a run in
    // the text, yet all three are removed.
    RemoveCharacters(text, ":*?");
    EXPECT_EQ(text, "abcd");
}

TEST(StartsWith, ComparesPrefixes)
{
    // An empty prefix matches nothing, not even an empty text, unlike starts_with of std::string,
    // which would answer true.
    struct Case
    {
        const char* text;
        const char* prefix;
        bool exact;
        bool noCase;
    } cases[] = {
        {"Hello", "He", true, true},   {"Hello", "he", false, true}, {"Hello", "", false, false},
        {"He", "Hello", false, false}, {"", "", false, false},       {"abc", "abc", true, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StartsWith(c.text, c.prefix), c.exact) << c.text << " " << c.prefix;
        EXPECT_EQ(StartsWithNoCase(c.text, c.prefix), c.noCase) << c.text << " " << c.prefix;
    }
}

TEST(EscapeControlChars, EscapesBackslashesAndControls)
{
    // In the last case a backslash and a tab become three backslashes and a t. Replacing the tab
    // first and doubling backslashes afterwards would also double the new one and give four.
    struct Case
    {
        std::string plain;
        std::string escaped;
        bool changed;
    } cases[] = {
        {"plain", "plain", false},      {"a\tb", "a\\tb", true},   {"l1\r\nl2", "l1\\r\\nl2", true},
        {"C:\\dir", "C:\\\\dir", true}, {"\\\t", "\\\\\\t", true},
    };
    for (const Case& c : cases)
    {
        std::string text = c.plain;
        EXPECT_EQ(EscapeControlChars(text), c.changed);
        EXPECT_EQ(text, c.escaped);
    }
}

TEST(UnescapeControlChars, UnescapesInOnePass)
{
    // The text is read from left to right and each pair is used up at once. In C:\\temp the two
    // backslashes become one and temp stays as it is; a separate replacement of \t would take the
    // second backslash and the t for a tab. An unknown pair such as \x and a lone backslash at the
    // end are kept and do not count as a change.
    struct Case
    {
        std::string escaped;
        std::string plain;
        bool changed;
    } cases[] = {
        {"plain", "plain", false},
        {"a\\tb", "a\tb", true},
        {"l1\\r\\nl2", "l1\r\nl2", true},
        // An escaped backslash before t, r or n stays a backslash and a letter.
        {"C:\\\\temp", "C:\\temp", true},
        {"\\\\n\\\\r", "\\n\\r", true},
        {"a\\xb", "a\\xb", false},
        {"end\\", "end\\", false},
    };
    for (const Case& c : cases)
    {
        std::string text = c.escaped;
        EXPECT_EQ(UnescapeControlChars(text), c.changed) << c.escaped;
        EXPECT_EQ(text, c.plain) << c.escaped;
    }
}

TEST(UnescapeControlChars, RoundTripsEscapedTexts)
{
    // These texts hold real backslashes followed by t, n or r, which look like escapes. They
    // survive because escaping doubles each backslash first.
    for (std::string original : {"tab\there", "C:\\temp\\new\\run", "\\\\server\\n", "x\r\ny\\"})
    {
        std::string text = original;
        EscapeControlChars(text);
        UnescapeControlChars(text);
        EXPECT_EQ(text, original);
    }
}

TEST(SplitString, SplitsTrimsAndKeepsEmptyParts)
{
    // Parts are trimmed, and empty ones between or after separators are kept, but a text of
    // nothing but blanks gives no part at all. With lineBreaks a line break separates too, and a
    // comma directly before it does not produce an extra empty part. With trimEndFirst the blanks
    // at the end go before the split, so "a\r\nb\r\n" gives two parts and no empty third.
    struct Case
    {
        std::string text;
        std::string separator;
        bool trimEndFirst;
        bool lineBreaks;
        std::vector<std::string> parts;
    } cases[] = {
        {"a, b ,c", ",", false, false, {"a", "b", "c"}},
        {"a; ;c", ";", false, false, {"a", "", "c"}},
        {"a;b;", ";", false, false, {"a", "b", ""}},
        {"   ", ";", false, false, {}},
        {"", ",", false, false, {}},
        {"a::b::c", "::", false, false, {"a", "b", "c"}},
        {"a,\r\nb\r\nc", ",", false, true, {"a", "b", "c"}},
        {"a\r\nb", ",", false, false, {"a\r\nb"}},
        {"a\r\nb\r\n", "\r\n", true, true, {"a", "b"}},
        {"x,y \t\r\n", ",", true, false, {"x", "y"}},
    };
    for (const Case& c : cases)
    {
        // An entry already in the list must still be in front afterwards: the parts are appended.
        std::vector<std::string> list = {"kept"};
        SplitString(c.text, list, c.separator, c.trimEndFirst, c.lineBreaks);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.parts.begin(), c.parts.end());
        EXPECT_EQ(list, expected) << c.text;
    }
}

TEST(JoinStrings, JoinsWithSeparatorsAndSkipsEmpty)
{
    // Skipping an empty entry also skips its separator, so {"", "a"} gives "a" without a leading
    // comma.
    struct Case
    {
        std::vector<std::string> list;
        bool skipEmpty;
        std::string joined;
    } cases[] = {
        {{"a", "", "b"}, true, "a,b"}, {{"a", "", "b"}, false, "a,,b"},
        {{"", "a"}, true, "a"},        {{}, false, ""},
        {{"only"}, false, "only"},
    };
    for (const Case& c : cases)
    {
        std::string output = ">";
        JoinStrings(c.list, output, ",", c.skipEmpty);
        EXPECT_EQ(output, ">" + c.joined);
    }
}

TEST(SplitAtFirst, SplitsAtTheFirstSeparator)
{
    // Only the first separator counts, so "key=value=x" keeps its second one in the part after.
    // Without a separator the whole text goes before and the part after is emptied; it must not
    // keep "old".
    struct Case
    {
        const char* text;
        const char* before;
        const char* after;
    } cases[] = {{"key=value=x", "key", "value=x"},
                 {"novalue", "novalue", ""},
                 {"=v", "", "v"},
                 {"k=", "k", ""}};
    for (const Case& c : cases)
    {
        std::string before = "old", after = "old";
        SplitAtFirst(c.text, "=", before, after);
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(after, c.after);
    }
}

TEST(CutFirstToken, CutsTokensOneByOne)
{
    std::string text = "a,b,,c";
    EXPECT_EQ(CutFirstToken(text, ","), "a");
    EXPECT_EQ(text, "b,,c");
    EXPECT_EQ(CutFirstToken(text, ","), "b");
    // The text is ",c" at this point, so the token is empty although more follows. A loop over
    // tokens must therefore stop on the emptied text, not on an empty token.
    EXPECT_EQ(CutFirstToken(text, ","), "");
    EXPECT_EQ(CutFirstToken(text, ","), "c");
    EXPECT_EQ(text, "");
}

TEST(RemoveFromVector, RemovesTheFirstEqualPointerOnly)
{
    int a = 0, b = 0, c = 0;
    std::vector<int*> list = {&a, &b, &a, &c};
    size_t capacity = list.capacity();
    // Only the first &a goes and the others keep their order. The capacity checked below shows
    // that the list was changed within its own storage.
    EXPECT_TRUE(RemoveFromVector(list, &a));
    EXPECT_EQ(list, (std::vector<int*>{&b, &a, &c}));
    EXPECT_EQ(list.capacity(), capacity);
    EXPECT_FALSE(RemoveFromVector(list, static_cast<int*>(nullptr)));
    std::vector<int*> empty;
    EXPECT_FALSE(RemoveFromVector(empty, &a));
}

TEST(GetCodePageFromName, LooksNamesUp)
{
    // Case and surrounding blanks are ignored, as "  UTF-8 " shows, and an unknown or empty name
    // gives -1.
    struct Case
    {
        const char* name;
        int codePage;
    } cases[] = {
        {"ibm037", 37},
        {"ibm437", 437},
        {"windows-1252", 1252},
        {"utf-16", 1200},
        {"unicodefffe", 1201},
        {"us-ascii", 20127},
        {"utf-7", 65000},
        {"utf-8", 65001},
        {"  UTF-8 ", 65001},
        {"Shift_JIS", 932},
        {"x-iscii-pa", 57011},
        {"koi8-u", 21866},
        // Names listed twice keep their first number.
        {"iso-2022-jp", 50220},
        {"euc-jp", 20932},
        {"csiso2022jp", 50221},
        {"latin-1", -1},
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCodePageFromName(c.name), c.codePage) << c.name;
}

TEST(CodePageFromCharsetName, MatchesExactNamesOnly)
{
    // Stricter than GetCodePageFromName: "UTF-8" and " utf-8" give -1 here, because neither case
    // nor blanks are forgiven.
    struct Case
    {
        const char* name;
        int codePage;
    } cases[] = {
        {"utf-8", 65001},     {"ibm437", 437}, {"iso-2022-jp", 50220}, {"UTF-8", -1},
        {"Windows-1252", -1}, {" utf-8", -1},  {"shift_jis", 932},     {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodePageFromCharsetName(c.name), c.codePage) << c.name;
}

TEST(ConvertCodePage, ConvertsThroughUnicode)
{
    const std::string cp1252 = "caf\xE9 \x80 \x81";
    // In code page 1252 the byte E9 is é and 80 is the euro sign, which take two and three bytes
    // in UTF-8. The byte 81 has no character there and passes through as the control character
    // U+0081, written C2 81.
    EXPECT_EQ(ConvertCodePage(cp1252, 1252, 65001), "caf\xC3\xA9 \xE2\x82\xAC \xC2\x81");
    EXPECT_EQ(ConvertCodePage("caf\xC3\xA9 \xE2\x82\xAC", 65001, 1252), "caf\xE9 \x80");
    // UTF-16 text holds zero bytes, so the expected string is built with its length of 4; without
    // it, it would end after the A.
    EXPECT_EQ(ConvertCodePage("A\xE9", 28591, 1200), std::string("A\0\xE9\0", 4));
    // Characters the target cannot hold become '?'; undecodable bytes a replacement.
    EXPECT_EQ(ConvertCodePage("\xE2\x82\xAC", 65001, 20127), "?");
    // The literal is split because a hex escape takes in every hex digit that follows, and the b
    // would become part of it.
    EXPECT_EQ(ConvertCodePage("a\xFF"
                              "b",
                              65001, 65001),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_THROW(ConvertCodePage("x", 99999, 65001), std::system_error);
}

TEST(AnsiToUtf8, ConvertsOnlyWhenNeeded)
{
    // A null pointer is accepted and read as an empty text.
    EXPECT_EQ(AnsiToUtf8(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(AnsiToUtf8("plain"), "plain");
    EXPECT_EQ(AnsiToUtf8("\xFC"), "\xC3\xBC");
}

TEST(GuidText, FormatsAndParses)
{
    platform::Guid guid;
    guid.data1 = 0x0123ABCD;
    guid.data2 = 0x4567;
    guid.data3 = 0x89EF;
    // The first three fields are written as numbers, these eight bytes in their stored order: two
    // form the fourth group and six the last.
    const uint8_t tail[8] = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    std::copy(std::begin(tail), std::end(tail), guid.data4);
    const std::string text = "{0123ABCD-4567-89EF-FEDC-BA9876543210}";
    EXPECT_EQ(GuidToString(guid), text);
    EXPECT_EQ(GuidToString(platform::Guid{}), "{00000000-0000-0000-0000-000000000000}");

    platform::Guid parsed;
    EXPECT_TRUE(StringToGuid(text, parsed));
    EXPECT_EQ(parsed, guid);
    // Lower case digits are read as well, although GuidToString writes upper case.
    EXPECT_TRUE(StringToGuid("{0123abcd-4567-89ef-fedc-ba9876543210}", parsed));
    EXPECT_EQ(parsed, guid);

    platform::Guid fresh;
    ASSERT_TRUE(platform::CreateGuid(fresh));
    EXPECT_TRUE(StringToGuid(GuidToString(fresh), parsed));
    EXPECT_EQ(parsed, fresh);
}

TEST(GuidText, RejectsMalformedTextsWithZeros)
{
    // In order: an empty text, no braces, one digit too few, one too many, a G that is no hex
    // digit, and a colon in place of a dash.
    for (const char* text :
         {"", "0123ABCD-4567-89EF-FEDC-BA9876543210", "{0123ABCD-4567-89EF-FEDC-BA987654321}",
          "{0123ABCD-4567-89EF-FEDC-BA98765432100}", "{0123ABCG-4567-89EF-FEDC-BA9876543210}",
          "{0123ABCD:4567-89EF-FEDC-BA9876543210}"})
    {
        platform::Guid guid;
        // A value other than zero beforehand shows that a failed parse clears the result instead
        // of leaving the old one in place.
        guid.data1 = 7;
        EXPECT_FALSE(StringToGuid(text, guid)) << text;
        EXPECT_EQ(guid, platform::Guid{}) << text;
    }
}

TEST(CreateGuid, MakesDifferentIdentifiers)
{
    std::set<std::string> texts;
    for (int i = 0; i < 20; ++i)
    {
        platform::Guid guid;
        ASSERT_TRUE(platform::CreateGuid(guid));
        // The set drops duplicates, so it reaches 20 entries only if all the identifiers differ.
        texts.insert(GuidToString(guid));
    }
    EXPECT_EQ(texts.size(), 20u);
}
