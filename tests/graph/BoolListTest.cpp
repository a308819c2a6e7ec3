/*
 * Pins down how lists of booleans are stored, as bytes in an archive and as tab-separated text.
 * The binary tests run literal bytes through a MemFile and check both the resulting list and the
 * stream position, since whatever is stored next depends on where the read stops. ReadBoolList and
 * ReadBoolListText keep the list's length and fill gaps with a default, while ReadSizedBoolList
 * takes its length from the data.
 */
#include "graph/BoolList.h"

#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Returns the raw bytes WriteBoolList produces, so tests can compare the exact layout without
// relying on the reader.
std::vector<uint8_t> Written(const BoolList& list)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    WriteBoolList(archive, list);
    return file.GetBytes();
}

// The count takes four bytes, lowest first, so three entries give 3, 0, 0, 0 and then 1, 0, 1. An
// empty list still writes its count.
TEST(BoolList, WritesCountThenOneBytePerEntry)
{
    EXPECT_EQ(Written({true, false, true}), (std::vector<uint8_t>{3, 0, 0, 0, 1, 0, 1}));
    EXPECT_EQ(Written({}), (std::vector<uint8_t>{0, 0, 0, 0}));
}

struct ReadCase
{
    std::vector<uint8_t> bytes;
    size_t listLength;
    bool defaultValue;
    BoolList expected;
    // Stream position expected afterwards: the four count bytes plus one byte for each stored
    // entry, even those that find no place in the list.
    uint64_t consumed;
};

TEST(BoolList, ReadsIntoTheListAtItsLength)
{
    // In the first case two entries are stored for a list of four, so 4 + 2 = 6 bytes are used,
    // the 9 stays unread and the last two entries become true. A stored 7 reads as true, as any
    // nonzero byte would in these cases.
    const ReadCase cases[] = {
        // Fewer stored entries than the list: the rest take the default.
        {{2, 0, 0, 0, 1, 0, 9}, 4, true, {true, false, true, true}, 6},
        {{2, 0, 0, 0, 0, 7}, 3, false, {false, true, false}, 6},
        // More stored entries than the list: the surplus is skipped.
        {{4, 0, 0, 0, 1, 1, 0, 1, 0xAA}, 2, false, {true, true}, 8},
        // A negative count reads nothing more.
        {{0xFF, 0xFF, 0xFF, 0xFF, 1}, 2, true, {true, true}, 4},
        {{0, 0, 0, 0}, 0, false, {}, 4},
    };
    for (const ReadCase& c : cases)
    {
        platform::MemFile file(c.bytes.data(), c.bytes.size());
        platform::Archive archive(file, platform::Archive::kLoad);
        // Starts with the opposite of the default, so an entry the reader forgot to fill shows up
        // as a mismatch.
        BoolList list(c.listLength, !c.defaultValue);
        ReadBoolList(archive, list, c.defaultValue);
        EXPECT_EQ(list, c.expected);
        EXPECT_EQ(file.GetPosition(), c.consumed);
    }
}

TEST(BoolList, ASizedReadTakesTheStoredCount)
{
    const uint8_t bytes[] = {3, 0, 0, 0, 1, 0, 7, 0xAA};
    platform::MemFile file(bytes, sizeof bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    // Longer than the stored three and all true, so the read has to shrink the list as well as
    // overwrite it.
    BoolList list(5, true);
    ReadSizedBoolList(archive, list);
    EXPECT_EQ(list, (BoolList{true, false, true}));
    EXPECT_EQ(file.GetPosition(), 7u);

    // A negative count, or one beyond the stream, is corrupted.
    for (std::vector<uint8_t> corrupted :
         {std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}, std::vector<uint8_t>{4, 0, 0, 0, 1, 1}})
    {
        platform::MemFile in(corrupted.data(), corrupted.size());
        platform::Archive reader(in, platform::Archive::kLoad);
        EXPECT_THROW(ReadSizedBoolList(reader, list), platform::ArchiveException);
    }
}

TEST(BoolList, CountBeyondTheStreamIsCorrupted)
{
    // The count is 2147483647 with two bytes left. It has to be refused even though the list has
    // room for just three entries.
    const uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0};
    platform::MemFile file(bytes, sizeof bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    BoolList list(3);
    try
    {
        ReadBoolList(archive, list, false);
        // FAIL returns from the test and throws nothing, so it cannot end up in the catch below.
        FAIL();
    }
    catch (const platform::ArchiveException& e)
    {
        EXPECT_STREQ(e.what(), "File corrupted!");
    }
}

TEST(BoolList, WrongDirectionRaisesTheArchiveError)
{
    platform::MemFile file;
    platform::Archive storing(file, platform::Archive::kStore);
    BoolList list(1);
    EXPECT_THROW(ReadBoolList(storing, list, false), platform::ArchiveException);
    platform::Archive loading(file, platform::Archive::kLoad);
    EXPECT_THROW(WriteBoolList(loading, list), platform::ArchiveException);
}

// Appends to the string, keeping the "x", and puts tabs between entries but not before the first
// or after the last.
TEST(BoolList, TextForm)
{
    std::string text = "x";
    WriteBoolListText(text, {true, false, true});
    EXPECT_EQ(text, "x1\t0\t1");
    std::string empty;
    WriteBoolListText(empty, {});
    EXPECT_EQ(empty, "");
}

struct TextCase
{
    const char* text;
    size_t listLength;
    bool defaultFlag;
    BoolList expected;
    const char* rest;
};

// A number above zero means true, so 0.5 is true while 0 and -1 are false. In " \t2e1,0" the
// leading blanks are skipped and 2e1 is read as 20, then the comma stops the read and the second
// entry takes the default. Line breaks are not skipped, so "\r\n1" yields the default and stays
// unread.
TEST(BoolList, ReadsTheTextForm)
{
    const TextCase cases[] = {
        {"0.5 -1", 3, false, {true, false, false}, ""},
        {"0.5 -1", 3, true, {true, false, true}, ""},
        {"1\t0\t1\tmore", 3, false, {true, false, true}, "\tmore"},
        {" \t2e1,0", 2, false, {true, false}, ",0"},
        {"", 2, true, {true, true}, ""},
        // One entry, as a preset table's cell: the number wins over the default flag.
        {"0", 1, true, {false}, ""},
        {"-1", 1, true, {false}, ""},
        {"0.5", 1, false, {true}, ""},
        {"", 1, false, {false}, ""},
        {"\r\n1", 1, true, {true}, "\r\n1"},
    };
    for (const TextCase& c : cases)
    {
        // The reader moves this view past what it used, so what is left shows where it stopped.
        // The tab after the last entry is left for the caller.
        std::string_view text = c.text;
        BoolList list(c.listLength);
        ReadBoolListText(text, list, c.defaultFlag);
        EXPECT_EQ(list, c.expected) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

} // namespace
