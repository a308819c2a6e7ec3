// The path and argument parser: parts of paths written with either separator, relative
// resolution, folder names, quoted paths, and argument records with their rebuilt text.
#include "primitives/system/ParsePath.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// Takes its text by value, so the caller's string keeps its slashes and can serve for both
// spellings.
std::string Backslashed(std::string text)
{
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// A source text, written with slashes, and the parts expected from it. The folder keeps its
// closing slash and the extension its dot; splitArguments says whether text after the path is
// split off as arguments.
struct PartsCase
{
    std::string text;
    bool splitArguments;
    std::string folder;
    std::string title;
    std::string extension;
    bool relative;
    std::string arguments;
};

// 303 characters, which with a title of 100 and ".wav" makes a path of 407, to show that long
// paths are not cut.
const std::string kLongFolder = "/" + std::string(150, 'a') + "/" + std::string(150, 'b') + "/";

// A bare name such as "file.txt" does not count as relative; a folder without a leading separator
// is needed, as in "sub/file.txt". The last dot splits title from extension, so "archive.tar.gz"
// gives "archive.tar" and ".gz", and dots in folder names do not count. Splitting takes one blank
// away, so of the two blanks in "tool.exe  /x" the second stays in the arguments.
const PartsCase kPartsCases[] = {
    {"/data/sub/file.txt", false, "/data/sub/", "file", ".txt", false, ""},
    {"sub/file.txt", false, "sub/", "file", ".txt", true, ""},
    {"../file.txt", false, "../", "file", ".txt", true, ""},
    {"file.txt", false, "", "file", ".txt", false, ""},
    {"/data/sub/", false, "/data/sub/", "", "", false, ""},
    {"archive.tar.gz", false, "", "archive.tar", ".gz", false, ""},
    {"/a/b.c/name", false, "/a/b.c/", "name", "", false, ""},
    {"/a/file.", false, "/a/", "file", "", false, ""},
    // A name that is only dots before its last dot is all title.
    {"/home/.profile", false, "/home/", ".profile", "", false, ""},
    {"sub/..", false, "sub/", "..", "", true, ""},
    {"\"/my dir/my file.txt\"", false, "/my dir/", "my file", ".txt", false, ""},
    {"/my dir/my file.txt", false, "/my dir/", "my file", ".txt", false, ""},
    {"\"/my dir/my file.txt\" -a 1", true, "/my dir/", "my file", ".txt", false, "-a 1"},
    {"\"/my dir/my file.txt\"", true, "/my dir/", "my file", ".txt", false, ""},
    // Unquoted, the first blank ends the path.
    {"/my dir/my file.txt", true, "/", "my", "", false, "dir/my file.txt"},
    {"tool.exe  /x", true, "", "tool", ".exe", false, " /x"},
    {"", false, "", "", "", false, ""},
    {"\"\"", false, "", "", "", false, ""},
    {kLongFolder + std::string(100, 'c') + ".wav", false, kLongFolder, std::string(100, 'c'),
     ".wav", false, ""},
};

TEST(ParsePath, PartsWithEitherSeparator)
{
    for (const PartsCase& c : kPartsCases)
    {
        for (bool backslashes : {false, true})
        {
            const std::string text = backslashes ? Backslashed(c.text) : c.text;
            SCOPED_TRACE(text);
            CParsePath path(text, false, c.splitArguments);
            EXPECT_EQ(path.GetFolder(), c.folder);
            // Index -1 asks for the whole folder, not for one name in it.
            EXPECT_EQ(path.GetFolderPart(-1), c.folder);
            EXPECT_EQ(path.GetFileTitle(), c.title);
            EXPECT_EQ(path.GetExtension(), c.extension);
            EXPECT_EQ(path.GetFileName(), c.title + c.extension);
            EXPECT_EQ(path.IsRelative(), c.relative);
            // Folders come back with slashes whichever separator was written, but the argument
            // text keeps its own, since a slash there may be a switch.
            EXPECT_EQ(path.GetArgument(-1, false),
                      backslashes ? Backslashed(c.arguments) : c.arguments);
            // With true as second argument the source text comes back unchanged, quotes and
            // arguments included. With false the path is put together from its parts, so
            // "/a/file." comes back as "/a/file".
            EXPECT_EQ(path.GetPath(false, true), text);
            EXPECT_EQ(path.GetPath(false, false), c.folder + c.title + c.extension);
        }
    }
}

TEST(ParsePath, AbsolutePathOfRelativePaths)
{
    // The base may end in a separator or not. For "./x/../../y/f.wav" in "/a/b/c", the "." drops
    // out, the first ".." cancels x and the second removes c, giving "/a/b/y/f.wav". Steps above
    // the root are dropped, but under a relative base they stay: "../../f.wav" in "rel" gives
    // "../f.wav".
    struct Case
    {
        std::string text;
        std::string base;
        std::string expected;
    } cases[] = {
        {"sub/file.txt", "/schematics", "/schematics/sub/file.txt"},
        {"sub/file.txt", "/schematics/", "/schematics/sub/file.txt"},
        {"../file.txt", "/a/b", "/a/file.txt"},
        {"./x/../../y/f.wav", "/a/b/c", "/a/b/y/f.wav"},
        {"../../../../f.wav", "/a/b", "/f.wav"},
        {"../f.wav", "rel", "f.wav"},
        {"../../f.wav", "rel", "../f.wav"},
        {"sub//f.wav", "/a", "/a/sub/f.wav"},
        // Not relative, or no base: nothing.
        {"/data/sub/file.txt", "/schematics", ""},
        {"file.txt", "/schematics", ""},
        {"sub/file.txt", "", ""},
        {"sub/" + std::string(300, 'n') + ".txt", "/base",
         "/base/sub/" + std::string(300, 'n') + ".txt"},
    };
    for (const Case& c : cases)
    {
        for (bool backslashes : {false, true})
        {
            std::string text = backslashes ? Backslashed(c.text) : c.text;
            // Text and base are switched together; the expected result has slashes in both rounds.
            std::string base = backslashes ? Backslashed(c.base) : c.base;
            SCOPED_TRACE(text + " in " + base);
            CParsePath path(text, false, false);
            EXPECT_EQ(path.GetAbsolutePath(base), c.expected);
        }
    }
}

TEST(ParsePath, FolderNamesByIndex)
{
    // The names of the folders from the outermost in, without the file name. The double separator
    // that starts a server path gives no empty name.
    struct Case
    {
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"/data/sub/file.txt", {"data", "sub"}},
        {"sub/x/file.txt", {"sub", "x"}},
        {"//server/share/file.txt", {"server", "share"}},
        {"/file.txt", {}},
        {"file.txt", {}},
    };
    for (const Case& c : cases)
    {
        for (const std::string& text : {c.text, Backslashed(c.text)})
        {
            SCOPED_TRACE(text);
            CParsePath path(text, false, false);
            for (size_t i = 0; i < c.names.size(); ++i)
                EXPECT_EQ(path.GetFolderPart(int(i)), c.names[i]);
            // One past the last name, and a negative index other than -1, answer an empty string.
            EXPECT_EQ(path.GetFolderPart(int(c.names.size())), "");
            EXPECT_EQ(path.GetFolderPart(-2), "");
        }
    }
}

TEST(ParsePath, FolderModeMakesTheLastComponentAFolder)
{
    // A dot in the last component starts no extension here, so "v1.2" stays whole. "data" gains a
    // closing slash and counts as relative, unlike a bare name read as a file.
    struct Case
    {
        std::string text;
        std::string folder;
        bool relative;
    } cases[] = {
        {"/data/sub", "/data/sub/", false},
        {"/data/sub/", "/data/sub/", false},
        {"/data/v1.2", "/data/v1.2/", false},
        {"data", "data/", true},
    };
    for (const Case& c : cases)
    {
        CParsePath path(Backslashed(c.text), true, false);
        EXPECT_EQ(path.GetFolder(), c.folder) << c.text;
        EXPECT_EQ(path.GetFileName(), "") << c.text;
        EXPECT_EQ(path.IsRelative(), c.relative) << c.text;
    }
}

TEST(ParsePath, ArgumentRecords)
{
    struct Record
    {
        char prefix;
        std::string name;
        std::string value;
    };
    // The records expected from the argument text, and the text they give when joined. Two dashes
    // shrink to one, so "--level 3" is rebuilt as "-level 3". Quotes are taken off a value and put
    // back if it holds a blank. A value with no record before it gets the prefix '/'.
    struct Case
    {
        std::string arguments;
        std::vector<Record> records;
        std::string rebuilt;
    } cases[] = {
        {"-a 1 /b \"x y\"", {{'-', "a", "1"}, {'/', "b", "x y"}}, "-a 1 /b \"x y\""},
        {"  -v -w  ", {{'-', "v", ""}, {'-', "w", ""}}, "-v -w"},
        {"/out --level 3", {{'/', "out", ""}, {'-', "level", "3"}}, "/out -level 3"},
        // A value without a switch keeps the prefix of the record before it.
        {"-a 1 two", {{'-', "a", "1"}, {'-', "", "two"}}, "-a 1 two"},
        {"\"only value\"", {{'/', "", "only value"}}, "\"only value\""},
        // An unclosed quote ends the list.
        {"-a 1 \"open", {{'-', "a", "1"}}, "-a 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        // The word "tool" and one blank stand in front, so that the arguments begin just after the
        // split.
        CParsePath path("tool " + c.arguments, false, true);
        const std::vector<CParsePath::CArgument>& records = path.GetArguments();
        // Ends the test on a mismatch, because the loop below indexes both lists.
        ASSERT_EQ(records.size(), c.records.size());
        std::string rebuilt;
        for (size_t i = 0; i < records.size(); ++i)
        {
            EXPECT_EQ(records[i].m_prefix, c.records[i].prefix) << i;
            EXPECT_EQ(records[i].m_name, c.records[i].name) << i;
            EXPECT_EQ(records[i].m_value, c.records[i].value) << i;
            EXPECT_EQ(path.GetArgument(int(i), true), c.records[i].name);
            EXPECT_EQ(path.GetArgument(int(i), false), c.records[i].value);
            rebuilt += records[i].ToString();
        }
        EXPECT_EQ(path.GetArgument(int(records.size()), false), "");
        // Each record's text starts with a blank, so the first one is cut off. An empty string has
        // none to cut, and substr(1) on it would throw.
        EXPECT_EQ(rebuilt.substr(rebuilt.empty() ? 0 : 1), c.rebuilt);
        // The source's argument text is answered as it was written.
        EXPECT_EQ(path.GetArgument(-1, false), c.arguments);
    }
}

TEST(ParsePath, ArgumentTextRebuiltFromAddedRecords)
{
    CParsePath path("/bin/tool.sh", false, true);
    // Without arguments, asking for them adds no trailing blank.
    EXPECT_EQ(path.GetPath(true, false), "/bin/tool.sh");
    // A prefix written in the name is kept, '-' or '/', and "v", which has none, comes out as
    // "-v". An empty value leaves just the switch, and "a b" is quoted for its blank.
    path.AddArgument("-out", "a b");
    path.AddArgument("v", "");
    path.AddArgument("/n", "3");
    EXPECT_EQ(path.GetArgument(-1, false), "-out \"a b\" -v /n 3");
    EXPECT_EQ(path.GetPath(true, false), "/bin/tool.sh -out \"a b\" -v /n 3");

    CParsePath parsed("tool -a 1", false, true);
    // A record added after parsing joins the ones from the source, so the argument text is no
    // longer just what was written.
    parsed.AddArgument("-b", "2");
    EXPECT_EQ(parsed.GetArgument(-1, false), "-a 1 -b 2");
}

TEST(ParsePath, ParseReplacesEveryPart)
{
    CParsePath path("/a/b.txt -x 1", false, true);
    // Arguments and folder names are read before the second Parse, so that anything the object
    // keeps from these reads must be replaced as well.
    ASSERT_EQ(path.GetArguments().size(), 1u);
    ASSERT_EQ(path.GetFolderPart(0), "a");
    path.Parse("c/d", false, false);
    EXPECT_EQ(path.GetFolder(), "c/");
    EXPECT_EQ(path.GetFileName(), "d");
    EXPECT_TRUE(path.IsRelative());
    EXPECT_EQ(path.GetArgument(-1, false), "");
    EXPECT_TRUE(path.GetArguments().empty());
    EXPECT_EQ(path.GetFolderPart(0), "c");
}

} // namespace
