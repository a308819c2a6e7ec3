// Settings files: the value texts of each kind, a root over a table and the lines it saves, a
// child that loads a file over its root, and the failures that loading reports.
#include "primitives/system/ConfigFile.h"

#include "support/CommaLocale.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace
{

// The values count up from 0 without gaps, and the root keeps its entries in id order, so the
// tests index the root's entries with an id directly. The table has 9 ids, 0 to 8; a new one
// changes the expected entry count and makes 9 a valid id, which one test uses as the first id
// outside.
enum Id : int32_t
{
    kColorLinkDefault,
    kFloatLinkWidth,
    kBoolShowGrid,
    kIntGridSize,
    kStringTitle,
    kColorLinkSelected,
    kIntLongName,
    kColorLinkHover,
    kColorMissingTarget,
};

// Exactly 50 characters, the width of the name column in a saved file, so its line gets no padding
// before " = ".
const char* const kLongName = "ZoomFactorOfTheCanvasWhenTheSchematicIsFirstOpened";

// A small table in no particular id order, with a chain of references (hover -> selected ->
// default) and a reference to an id the table lacks.
std::vector<CConfigEntry> Table()
{
    // An entry of three fields is a reference and has the id of its target in the place where the
    // others have their kind. Ids 7 -> 5 -> 0 form the chain, and 99 is the id that no entry has.
    return {
        {kColorLinkHover, "ColorLinkHover", kColorLinkSelected},
        {kStringTitle, "StringTitle", kConfigKindString, CConfigValue::FromString("a=b")},
        {kColorLinkDefault, "ColorLinkDefault", kConfigKindColour,
         CConfigValue::FromColour(0x80ff0000)},
        {kFloatLinkWidth, "FloatLinkWidth", kConfigKindFloat, CConfigValue::FromFloat(0.25f)},
        {kBoolShowGrid, "BoolShowGrid", kConfigKindBool, CConfigValue::FromBool(true)},
        {kIntGridSize, "IntGridSize", kConfigKindInt, CConfigValue::FromInt(8)},
        {kColorLinkSelected, "ColorLinkSelected", kColorLinkDefault},
        {kIntLongName, kLongName, kConfigKindInt, CConfigValue::FromInt(-3)},
        {kColorMissingTarget, "ColorMissingTarget", 99},
    };
}

// Builds a line as Save writes it: "IntGridSize" has 11 characters and gets 39 blanks.
std::string Line(const std::string& name, const std::string& value)
{
    // The sizes are compared before subtracting because they are unsigned: for a name over 50
    // characters the difference would wrap to a huge count.
    return name + std::string(name.size() < 50 ? 50 - name.size() : 0, ' ') + " = " + value;
}

// Works on raw bytes, so that the line ends a test compares are those in the file, with no
// translation of "\r\n".
std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Compares every field of the parsed record and not just the one of its kind, so a parser that
// also filled another kind's field would fail here.
TEST(ConfigValueText, ParseByKind)
{
    // An expected value of {} is the unset record, which is how ParseValue reports a text that its
    // kind refuses.
    struct Case
    {
        int32_t kind;
        std::string text;
        CConfigValue expected;
    } cases[] = {
        {kConfigKindColour, "#ff0000", CConfigValue::FromColour(0xffff0000)},
        {kConfigKindColour, "#80ff0000", CConfigValue::FromColour(0x80ff0000)},
        {kConfigKindColour, "#0A0b0C", CConfigValue::FromColour(0xff0a0b0c)},
        // A character that is no hexadecimal digit ends its pair's number.
        {kConfigKindColour, "#1g2h3i", CConfigValue::FromColour(0xff010203)},
        // Each pair is a base-16 number as the C library reads it: a leading blank is skipped,
        // a minus sign negates, and the result is cut to 8 bits.
        {kConfigKindColour, "# f-1+a", CConfigValue::FromColour(0xff0fff0a)},
        {kConfigKindColour, "#ff00000", {}},
        {kConfigKindColour, "ff0000", {}},
        {kConfigKindColour, "#ff000000ff", {}},
        {kConfigKindBool, "YES", CConfigValue::FromBool(true)},
        {kConfigKindBool, "no", CConfigValue::FromBool(false)},
        {kConfigKindBool, "1", {}},
        {kConfigKindString, "\"a=b\"", CConfigValue::FromString("a=b")},
        {kConfigKindString, "\"\"", CConfigValue::FromString("")},
        {kConfigKindString, "\"say \"hi\"\"", CConfigValue::FromString("say \"hi\"")},
        {kConfigKindString, "a=b", {}},
        {kConfigKindString, "\"", {}},
        {kConfigKindFloat, "abc", CConfigValue::FromFloat(0)},
        {kConfigKindFloat, "1.5", CConfigValue::FromFloat(1.5f)},
        {kConfigKindFloat, "-2.5e2", CConfigValue::FromFloat(-250)},
        {kConfigKindInt, "42", CConfigValue::FromInt(42)},
        {kConfigKindInt, "-7x", CConfigValue::FromInt(-7)},
        {kConfigKindInt, "x", CConfigValue::FromInt(0)},
        {kConfigKindReference, "anything", {}},
        {9, "1", {}},
    };
    // With a decimal comma in force, a number reader bound to the locale would stop at the point
    // and take "1.5" as 1. The locale has to be in place before the first ParseValue call, and the
    // assertion keeps the float rows from passing without it.
    ScopedCommaLocale locale;
    ASSERT_TRUE(ScopedCommaLocale::Active());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.text);
        CConfigValue value = CConfigFile::ParseValue(c.kind, c.text);
        // Tells a refused text from a zero that was read: "abc" as a float and "x" as an int give
        // a set 0, while "1" as a bool gives an unset record.
        EXPECT_EQ(value.isSet, c.expected.isSet);
        // Parsing one text yields no alias, not even for the reference kind, so -1 holds for all
        // rows.
        EXPECT_EQ(value.aliasId, -1);
        EXPECT_EQ(value.boolValue, c.expected.boolValue);
        EXPECT_EQ(value.floatValue, c.expected.floatValue);
        EXPECT_EQ(value.intValue, c.expected.intValue);
        EXPECT_EQ(value.stringValue, c.expected.stringValue);
        EXPECT_EQ(value.colour, c.expected.colour);
    }
}

// Formatting has one fixed form per kind: six decimals for a float, and eight lower-case digits
// with alpha first for a colour, although parsing also takes six digits and capitals. Quotes
// inside a string are not escaped; parsing strips only the outer pair, so such a text still reads
// back.
TEST(ConfigValueText, FormatByKind)
{
    struct Case
    {
        int32_t kind;
        CConfigValue value;
        std::string expected;
    } cases[] = {
        {kConfigKindBool, CConfigValue::FromBool(true), "yes"},
        {kConfigKindBool, CConfigValue::FromBool(false), "no"},
        {kConfigKindFloat, CConfigValue::FromFloat(0.25f), "0.250000"},
        {kConfigKindFloat, CConfigValue::FromFloat(-1234.5f), "-1234.500000"},
        {kConfigKindInt, CConfigValue::FromInt(-17), "-17"},
        {kConfigKindString, CConfigValue::FromString("a \"b\""), "\"a \"b\"\""},
        {kConfigKindColour, CConfigValue::FromColour(0x0a0b0c0d), "#0a0b0c0d"},
        {kConfigKindColour, CConfigValue::FromColour(0xffABCDEF), "#ffabcdef"},
        {kConfigKindReference, CConfigValue::FromInt(1), ""},
        // Only the kind's field is read; an empty record formats its zero values.
        {kConfigKindInt, CConfigValue(), "0"},
    };
    // Under this locale a formatter bound to it would write "0,250000", which the float rows would
    // catch.
    ScopedCommaLocale locale;
    ASSERT_TRUE(ScopedCommaLocale::Active());
    for (const Case& c : cases)
        EXPECT_EQ(CConfigFile::FormatValue(c.kind, c.value), c.expected) << c.expected;
}

// The constructor both sorts the table by id and resolves its references, so the checks run on a
// root that has loaded no file.
TEST(ConfigFileRoot, HoldsDefaultsAndResolvesReferenceChains)
{
    CConfigFile root(Table());
    const std::vector<CConfigEntry>& entries = root.GetRootEntries();
    ASSERT_EQ(entries.size(), 9u);
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].id, int32_t(i));

    EXPECT_EQ(root.GetValue(kIntGridSize, false).intValue, 8);
    // The chain takes the kind of the value entry at its end, and each record the alias id of
    // its direct target.
    EXPECT_EQ(entries[kColorLinkHover].kind, kConfigKindColour);
    // The middle of the chain is resolved as well as its start, although the table lists the start
    // before either of its targets.
    EXPECT_EQ(entries[kColorLinkSelected].kind, kConfigKindColour);
    // Followed from id 7 to 5 to 0, where the literal 0x80ff0000 stands; the alias id checked next
    // stays at the first step, 5, and does not become 0.
    EXPECT_EQ(root.GetValue(kColorLinkHover, false).colour, 0x80ff0000u);
    EXPECT_EQ(root.GetValue(kColorLinkHover, false).aliasId, kColorLinkSelected);
    EXPECT_EQ(root.GetValue(kColorLinkSelected, false).aliasId, kColorLinkDefault);
    // A reference to an id outside the table is dropped.
    EXPECT_EQ(entries[kColorMissingTarget].kind, kConfigKindReference);
    EXPECT_FALSE(root.GetValue(kColorMissingTarget, false).isSet);

    // Pointers are compared, so the lookup has to return the root's own entry and not an equal
    // copy. Names match by exact case, as the next check shows.
    EXPECT_EQ(root.FindEntry("IntGridSize"), &entries[kIntGridSize]);
    EXPECT_EQ(root.FindEntry("intgridsize"), nullptr);
}

// A write inside the table comes first, to show that SetValue does work on a root and that the
// ignored writes are due to their ids.
TEST(ConfigFileRoot, IdsOutsideTheTableReadTheEmptyRecordAndIgnoreWrites)
{
    CConfigFile root(Table());
    root.SetValue(kIntGridSize, CConfigValue::FromInt(12));
    EXPECT_EQ(root.GetValue(kIntGridSize, true).intValue, 12);
    // The nearest id on each side of the valid range 0 to 8, and one far beyond it.
    for (int32_t id : {-1, 9, 1000})
    {
        // Were this write to land in the record that outside ids read, the checks below would see
        // a set value of 5.
        root.SetValue(id, CConfigValue::FromInt(5));
        const CConfigValue& value = root.GetValue(id, true);
        EXPECT_FALSE(value.isSet) << id;
        EXPECT_EQ(value.aliasId, -1);
        EXPECT_EQ(value.intValue, 0);
    }
}

// Compares the whole file, so order, padding, line ends and the missing line end after the last
// entry all count.
TEST(ConfigFileRoot, SavesOnePaddedLinePerEntrySortedWithoutTheTypeWord)
{
    TempFolder folder;
    ScopedCommaLocale locale;
    ASSERT_TRUE(ScopedCommaLocale::Active());
    CConfigFile root(Table());
    // Written with '\' and into folders that do not exist yet.
    const std::string path = folder.Path() + "\\Settings\\deep\\schematic.setting";
    ASSERT_TRUE(root.Save(path, false));

    // The order follows from the names without their first word: FactorOf..., GridSize,
    // LinkDefault, LinkHover, LinkSelected, LinkWidth, ShowGrid, Title. A reference is written as
    // the name of its direct target and not as the colour it resolves to. ColorMissingTarget has
    // no line, since its reference was dropped.
    const std::string expected =
        "ZoomFactorOfTheCanvasWhenTheSchematicIsFirstOpened = -3\r\n"
        "IntGridSize                                        = 8\r\n"
        "ColorLinkDefault                                   = #80ff0000\r\n"
        "ColorLinkHover                                     = ColorLinkSelected\r\n"
        "ColorLinkSelected                                  = ColorLinkDefault\r\n"
        "FloatLinkWidth                                     = 0.250000\r\n"
        "BoolShowGrid                                       = yes\r\n"
        "StringTitle                                        = \"a=b\"";
    EXPECT_EQ(ReadText(folder / "Settings/deep/schematic.setting"), expected);
}

// A name longer than the 50-character column is neither cut nor padded; only " = " separates it
// from the value.
TEST(ConfigFileRoot, LongNamesAreWrittenInFull)
{
    TempFolder folder;
    const std::string name(60, 'N');
    CConfigFile root({{0, name, kConfigKindInt, CConfigValue::FromInt(1)}});
    ASSERT_TRUE(root.Save(folder / "long.setting", false));
    EXPECT_EQ(ReadText(folder / "long.setting"), name + " = 1");
}

// The one entry refers to id 5, which this table lacks, so no line is left to write. Save counts
// that as success and creates no file, not even an empty one.
TEST(ConfigFileRoot, NothingToWriteLeavesTheFileAlone)
{
    TempFolder folder;
    CConfigFile root({{0, "ColorNowhere", 5}});
    EXPECT_TRUE(root.Save(folder / "none.setting", false));
    EXPECT_FALSE(std::filesystem::exists(folder / "none.setting"));
}

// A regular file stands where the path needs a folder, so neither the folder nor the file below it
// can be made, and Save answers false.
TEST(ConfigFileRoot, SaveReportsAFileThatCannotBeCreated)
{
    TempFolder folder;
    WriteBytes(folder / "file", Bytes("x"));
    CConfigFile root(Table());
    EXPECT_FALSE(root.Save(folder / "file/below.setting", false));
}

// A missing file alone is no failure, as a child loads it with true; here the empty table makes
// Load answer false. Save fails too and leaves no file behind.
TEST(ConfigFileRoot, EmptyTableFailsLoadAndSave)
{
    TempFolder folder;
    CConfigFile root(std::vector<CConfigEntry>{});
    EXPECT_FALSE(root.Load(folder / "missing.setting"));
    EXPECT_FALSE(root.Save(folder / "out.setting", true));
    EXPECT_FALSE(std::filesystem::exists(folder / "out.setting"));
}

// A child takes its table from the root of its chain, so construction throws when there is no
// parent or when that root is empty.
TEST(ConfigFileChild, NeedsAParentWithEntries)
{
    const CConfigFile empty(std::vector<CConfigEntry>{});
    for (const CConfigFile* parent : {static_cast<const CConfigFile*>(nullptr), &empty})
    {
        // The constructor has to throw: reaching the line after it is recorded as a failure, and
        // an exception of a type other than runtime_error would escape the handler and fail the
        // test.
        try
        {
            CConfigFile child(parent);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "Parent config doesn't have entries");
        }
    }
    // Over a child of a root with entries: the root of the chain decides.
    CConfigFile root(Table());
    CConfigFile child(&root);
    CConfigFile grandChild(&child);
    // The addresses are equal: a grandchild reads the root's own vector and not a copy. The root
    // is declared first and so destroyed last, after the children that refer to it.
    EXPECT_EQ(&grandChild.GetRootEntries(), &root.GetRootEntries());
}

// Runs one text with both line ends. A '\r' left on a value would show in StringTitle, whose last
// character must be the closing quote.
TEST(ConfigFileChild, ReadsCrLfAndLfFilesAlike)
{
    for (const char* lineEnd : {"\r\n", "\n"})
    {
        TempFolder folder;
        ScopedCommaLocale locale;
        // Besides three good lines, with and without blanks around '=', the text has an empty
        // line, one without '=', an unknown name, a name without a value and a value without a
        // name. These are skipped and do not turn Load's result to false. The title shows that a
        // line is split at its first '='.
        std::string text = std::string("  IntGridSize = 12") + lineEnd + lineEnd +
                           "FloatLinkWidth=1.5" + lineEnd + "no equals sign" + lineEnd +
                           "Unknown = 4" + lineEnd + "StringTitle = \"x = y\"" + lineEnd +
                           "BoolShowGrid =" + lineEnd + " = 3" + lineEnd;
        WriteBytes(folder / "user.setting", Bytes(text));

        CConfigFile root(Table());
        CConfigFile child(&root);
        EXPECT_TRUE(child.Load(folder / "user.setting"));
        EXPECT_EQ(child.GetValue(kIntGridSize, false).intValue, 12);
        EXPECT_EQ(child.GetValue(kFloatLinkWidth, false).floatValue, 1.5f);
        EXPECT_EQ(child.GetValue(kStringTitle, false).stringValue, "x = y");
        // Unset ids answer from the parent, or nothing without askParent.
        EXPECT_FALSE(child.GetValue(kBoolShowGrid, false).isSet);
        EXPECT_TRUE(child.GetValue(kBoolShowGrid, true).boolValue);
        // The child holds nothing for this id, so the answer is the root's resolved colour
        // together with the root's alias id.
        EXPECT_EQ(child.GetValue(kColorLinkHover, true).colour, 0x80ff0000u);
        EXPECT_EQ(child.GetValue(kColorLinkHover, true).aliasId, kColorLinkSelected);
    }
}

// Load's result and the entry's state are checked apart, on one file per row. The result is false
// as soon as a line for a known name has a value that cannot be used; the entry then stays unset
// with colour 0 and alias -1.
TEST(ConfigFileChild, LoadResultsAndValuesPerLine)
{
    // The id names the entry to inspect after loading; the file may set others, which serve as its
    // targets.
    struct Case
    {
        std::string file;
        bool loaded;
        Id id;
        bool isSet;
        uint32_t colour;
        int32_t aliasId;
    } cases[] = {
        {"ColorLinkDefault = #ff0000", true, kColorLinkDefault, true, 0xffff0000, -1},
        {"ColorLinkDefault = #80ff0000", true, kColorLinkDefault, true, 0x80ff0000, -1},
        {"ColorLinkDefault = #ff00000", false, kColorLinkDefault, false, 0, -1},
        // An alias takes the target that the same file sets, before or after it.
        {"ColorLinkHover = ColorLinkDefault\nColorLinkDefault = #112233", true, kColorLinkHover,
         true, 0xff112233, kColorLinkDefault},
        {"ColorLinkDefault = #112233\nColorLinkHover = ColorLinkDefault", true, kColorLinkHover,
         true, 0xff112233, kColorLinkDefault},
        // Through another alias of the same file.
        {"ColorLinkHover = ColorLinkSelected\nColorLinkSelected = ColorLinkDefault\n"
         "ColorLinkDefault = #010203",
         true, kColorLinkHover, true, 0xff010203, kColorLinkSelected},
        // An alias line overrides a literal line for the same name.
        {"ColorLinkHover = ColorLinkDefault\nColorLinkHover = #445566\n"
         "ColorLinkDefault = #112233",
         true, kColorLinkHover, true, 0xff112233, kColorLinkDefault},
        // A target the file does not set leaves the entry to its parent.
        {"ColorLinkHover = ColorLinkDefault", false, kColorLinkHover, false, 0, -1},
        // A target of another kind fails the line.
        {"ColorLinkHover = FloatLinkWidth\nFloatLinkWidth = 2", false, kColorLinkHover, false, 0,
         -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        TempFolder folder;
        WriteBytes(folder / "user.setting", Bytes(c.file));
        CConfigFile root(Table());
        CConfigFile child(&root);
        EXPECT_EQ(child.Load(folder / "user.setting"), c.loaded);
        // Asked without the parent, since the root answers 0x80ff0000 for both ids used here. With
        // the parent, an entry that failed to load would look set, and the second row could not
        // tell its own value from the default.
        const CConfigValue& value = child.GetValue(c.id, false);
        EXPECT_EQ(value.isSet, c.isSet);
        EXPECT_EQ(value.colour, c.colour);
        EXPECT_EQ(value.aliasId, c.aliasId);
    }
}

// A false result from Load does not mean that nothing was taken. "1" is no bool text, so the
// middle line fails, yet the lines before and after it are kept and the failed id still answers
// from the root.
TEST(ConfigFileChild, KeepsTheLinesAroundAFailedOne)
{
    TempFolder folder;
    WriteBytes(folder / "user.setting",
               Bytes("IntGridSize = 3\r\nBoolShowGrid = 1\r\nStringTitle = \"t\""));
    CConfigFile root(Table());
    CConfigFile child(&root);
    EXPECT_FALSE(child.Load(folder / "user.setting"));
    EXPECT_EQ(child.GetValue(kIntGridSize, false).intValue, 3);
    EXPECT_EQ(child.GetValue(kStringTitle, false).stringValue, "t");
    EXPECT_FALSE(child.GetValue(kBoolShowGrid, false).isSet);
    EXPECT_TRUE(child.GetValue(kBoolShowGrid, true).boolValue);
}

// Load answers true for a file that does not exist and drops what the child held, so 3 from the
// first load gives way to the root's 8.
TEST(ConfigFileChild, AMissingFileLoadsAsEmpty)
{
    TempFolder folder;
    WriteBytes(folder / "user.setting", Bytes("IntGridSize = 3"));
    CConfigFile root(Table());
    CConfigFile child(&root);
    ASSERT_TRUE(child.Load(folder / "user.setting"));
    // A new load replaces what the last one took.
    EXPECT_TRUE(child.Load(folder / "missing.setting"));
    EXPECT_FALSE(child.GetValue(kIntGridSize, false).isSet);
    EXPECT_EQ(child.GetValue(kIntGridSize, true).intValue, 8);
    // Values are only held for ids a file set.
    child.SetValue(kIntGridSize, CConfigValue::FromInt(4));
    EXPECT_FALSE(child.GetValue(kIntGridSize, false).isSet);
}

// The flag given to Save decides where entries the child lacks get their value: from the parents
// with true, from an empty record with false.
TEST(ConfigFileChild, SavesItsOwnValuesOrTheWholeChain)
{
    TempFolder folder;
    WriteBytes(folder / "user.setting",
               Bytes("IntGridSize = 12\nColorLinkSelected = #010203\nColorLinkHover = "
                     "ColorLinkSelected\n"));
    CConfigFile root(Table());
    CConfigFile child(&root);
    ASSERT_TRUE(child.Load(folder / "user.setting"));

    ASSERT_TRUE(child.Save(folder / "chain.setting", true));
    const std::string chain = ReadText(folder / "chain.setting");
    // The line end is part of the search, so that a value that merely starts with 12 does not
    // match.
    EXPECT_NE(chain.find(Line("IntGridSize", "12") + "\r\n"), std::string::npos) << chain;
    // The file gave six digits, so alpha was filled in as ff, and saving writes all eight.
    EXPECT_NE(chain.find(Line("ColorLinkSelected", "#ff010203")), std::string::npos);
    // Written as the target's name, which keeps the link between the two entries when the file is
    // loaded again.
    EXPECT_NE(chain.find(Line("ColorLinkHover", "ColorLinkSelected")), std::string::npos);
    EXPECT_NE(chain.find(Line("BoolShowGrid", "yes")), std::string::npos);

    // Without the parent, entries the child does not set are written with empty values.
    ASSERT_TRUE(child.Save(folder / "own.setting", false));
    const std::string own = ReadText(folder / "own.setting");
    // The root's value is yes; "no" is the zero value of an unset bool, in the same way as the
    // empty string and the all-zero colour below.
    EXPECT_NE(own.find(Line("BoolShowGrid", "no")), std::string::npos) << own;
    EXPECT_NE(own.find(Line("StringTitle", "\"\"")), std::string::npos);
    EXPECT_NE(own.find(Line("ColorLinkDefault", "#00000000")), std::string::npos);

    // What the chain saved loads back to the same values.
    CConfigFile reloaded(&root);
    // This succeeds because the saved chain has a line for each target: an alias whose target is
    // not set in the same file would make Load answer false.
    EXPECT_TRUE(reloaded.Load(folder / "chain.setting"));
    for (const CConfigEntry& entry : root.GetRootEntries())
    {
        // Both sides ask the parent, so ids without a line in the file, such as
        // ColorMissingTarget, are compared as well.
        const CConfigValue& before = child.GetValue(entry.id, true);
        const CConfigValue& after = reloaded.GetValue(entry.id, true);
        EXPECT_EQ(after.colour, before.colour) << entry.name;
        EXPECT_EQ(after.intValue, before.intValue) << entry.name;
        EXPECT_EQ(after.aliasId, before.aliasId) << entry.name;
    }
}

// CompareLines drops the leading capital and the run of characters above 'Z' after it, then
// compares the rest: "LinkDefault = 1" comes before "LinkWidth = 1", and "A = 1" before "B = 1"
// although Int follows Bool.
TEST(ConfigFileLines, SortByTheNameWithoutItsLeadingWord)
{
    // The last two rows swap "" and "a". Nothing is left of either once the run is dropped, so
    // they are equal and neither is less, as a sort's comparison requires.
    struct Case
    {
        std::string left;
        std::string right;
        bool less;
    } cases[] = {
        {"ColorLinkDefault = 1", "FloatLinkWidth = 1", true},
        {"FloatLinkWidth = 1", "ColorLinkDefault = 1", false},
        {"IntA = 1", "BoolB = 1", true},
        // Punctuation between 'Z' and DEL belongs to the dropped run, like lower case.
        {"x_[B", "yA", false},
        {"xA", "y_[B", true},
        {"", "a", false},
        {"a", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CConfigFile::CompareLines(c.left, c.right), c.less) << c.left << " " << c.right;
}

} // namespace
