/*
 * Runs SaveTagFiles on lists of module paths with their tags and compares the tag folder's names
 * and bytes with the expected ones. A file holds a name record, then records for the modules and
 * component types that carry the tag, then a closing 0. Modules come in through the argument,
 * while component types are read from the shared primitive symbol table, so that table is reset
 * after each test. Every save describes the whole set of tags: files of tags no longer in use are
 * removed.
 */
#include "editor/support/toolbox/TagFiles.h"

#include "engine/Paths.h"
#include "engine/ScopedUserFolders.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/PrimitiveSymbolTable.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

class TagFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two component types that carry tags, the second one's id the larger.
        for (int id = 1; id < kPrimitiveSymbolSlots && m_second == 0; ++id)
            if (GetPrimitiveSymbol(id) != nullptr)
                (m_first == 0 ? m_first : m_second) = id;
        // m_second is filled only after m_first, so this one check proves that both were found. A
        // fatal failure here keeps the test body from running.
        ASSERT_NE(m_second, 0);
    }
    void TearDown() override { ResetPrimitiveSymbolTable(); }

    std::string Folder() const { return GetTagFilesFolder(); }
    // Directory iteration has no fixed order, hence the sort. It compares bytes, so capitals come
    // before small letters, and subfolders are listed too. A missing folder gives an empty list.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        if (std::filesystem::is_directory(Folder()))
            for (const auto& entry : std::filesystem::directory_iterator(Folder()))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<uint8_t> NameRecord(const std::string& tag)
    {
        // After AA 00 this is a string record like that of a module: 2, a length byte, the
        // characters. For "Filter" the length is 4 + 6 = 10.
        std::vector<uint8_t> bytes{0xAA, 0x00, 2, uint8_t(4 + tag.size())};
        for (char c : "tag:" + tag)
            bytes.push_back(uint8_t(c));
        return bytes;
    }
    // One length byte and no terminator, so a text can have at most 255 characters.
    static void AddString(std::vector<uint8_t>& bytes, const std::string& text)
    {
        bytes.push_back(uint8_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }

    ScopedUserFolders m_folders;
    int m_first = 0;
    int m_second = 0;
};

TEST_F(TagFilesTest, NoTagInUseWritesNothingAndMakesNoFolder)
{
    // An empty tag counts as no tag, so neither module puts one in use.
    SaveTagFiles({{"/lib/a.hom", {}}, {"/lib/b.hom", {""}}});
    EXPECT_FALSE(std::filesystem::exists(Folder()));
}

TEST_F(TagFilesTest, EachTagGetsOneFileWithTheRecordLayout)
{
    // The larger id gets its keywords first, so the expected order by id cannot come from the
    // order of these calls.
    GetPrimitiveSymbol(m_second)->SetKeywords({"Filter"});
    GetPrimitiveSymbol(m_first)->SetKeywords({"Filter", "Only", ""});
    SaveTagFiles({{"/lib/Low Pass.hom", {"Filter", "a/b"}},
                  {"/lib/none.hom", {"Other"}},
                  {"", {"Filter"}}});
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"Filter.tag", "Only.tag", "Other.tag", "a_b.tag"}));

    // Modules in their order (one without a file has an empty path), then the types by id.
    std::vector<uint8_t> filter = NameRecord("Filter");
    filter.push_back(2);
    AddString(filter, "/lib/Low Pass.hom");
    filter.insert(filter.end(), {2, 0});
    // A component type is a 1 and its id in two bytes, low byte first: id 300 would be 1, 44, 1.
    filter.insert(filter.end(), {1, uint8_t(m_first), uint8_t(m_first >> 8)});
    filter.insert(filter.end(), {1, uint8_t(m_second), uint8_t(m_second >> 8)});
    filter.push_back(0);
    EXPECT_EQ(ReadBytes(Folder() + "/Filter.tag"), filter);

    // A tag only a component type carries has no module records.
    std::vector<uint8_t> only = NameRecord("Only");
    only.insert(only.end(), {1, uint8_t(m_first), uint8_t(m_first >> 8), 0});
    EXPECT_EQ(ReadBytes(Folder() + "/Only.tag"), only);

    // The file name is made valid; the name record keeps the tag.
    std::vector<uint8_t> slash = NameRecord("a/b");
    slash.push_back(2);
    AddString(slash, "/lib/Low Pass.hom");
    slash.push_back(0);
    EXPECT_EQ(ReadBytes(Folder() + "/a_b.tag"), slash);
}

TEST_F(TagFilesTest, StaleFilesGoAndAFileNamedInOtherCaseIsWrittenAgain)
{
    CreateFolderPath(Folder() + "/below");
    WriteBytes(Folder() + "/gone.tag", Bytes("old"));
    WriteBytes(Folder() + "/OLD.TAG", Bytes("old"));
    WriteBytes(Folder() + "/notes.txt", Bytes("kept"));
    WriteBytes(Folder() + "/below/deep.tag", Bytes("kept"));
    // The tag "old" claims OLD.TAG, which keeps its spelling but gets new content. gone.tag
    // belongs to no tag and goes; other extensions and subfolders are left alone.
    SaveTagFiles({{"/m.hom", {"old"}}});
    EXPECT_EQ(Files(), (std::vector<std::string>{"OLD.TAG", "below", "notes.txt"}));
    std::vector<uint8_t> old = NameRecord("old");
    old.push_back(2);
    AddString(old, "/m.hom");
    old.push_back(0);
    EXPECT_EQ(ReadBytes(Folder() + "/OLD.TAG"), old);
    EXPECT_TRUE(std::filesystem::exists(Folder() + "/below/deep.tag"));

    // No tag in use any more: every tag file goes, the folder stays.
    SaveTagFiles({{"/m.hom", {}}});
    EXPECT_EQ(Files(), (std::vector<std::string>{"below", "notes.txt"}));
}

TEST_F(TagFilesTest, TagsOfOneFileNameShareOneFileAndTheLaterOneWins)
{
    // "Filter" and "filter" are different tags, but their file names match without regard to case.
    // Capital F sorts first, so the file takes its name from "Filter" and its content from
    // "filter".
    SaveTagFiles({{"/a.hom", {"Filter"}}, {"/b.hom", {"filter", "a:b", "a/b"}}});
    EXPECT_EQ(Files(), (std::vector<std::string>{"Filter.tag", "a_b.tag"}));
    std::vector<uint8_t> lower = NameRecord("filter");
    lower.push_back(2);
    AddString(lower, "/b.hom");
    lower.push_back(0);
    // The earlier content is replaced, not merged: /a.hom no longer appears.
    EXPECT_EQ(ReadBytes(Folder() + "/Filter.tag"), lower);
    // "a/b" sorts before "a:b".
    std::vector<uint8_t> colon = NameRecord("a:b");
    colon.push_back(2);
    AddString(colon, "/b.hom");
    colon.push_back(0);
    EXPECT_EQ(ReadBytes(Folder() + "/a_b.tag"), colon);
}

TEST_F(TagFilesTest, AFileThatCannotBeWrittenLeavesNoPartAndTheOthersAreWritten)
{
    // A folder in the way of one tag's file.
    CreateFolderPath(Folder() + "/Blocked.tag");
    SaveTagFiles({{"/a.hom", {"Blocked", "Fine"}}});
    // The exact list also shows that no temporary or half-written file stays behind.
    EXPECT_EQ(Files(), (std::vector<std::string>{"Blocked.tag", "Fine.tag"}));
    EXPECT_TRUE(std::filesystem::is_directory(Folder() + "/Blocked.tag"));
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder() + "/Fine.tag"));
}

} // namespace
