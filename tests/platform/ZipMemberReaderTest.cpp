/*
 * Builds ZIP archives in memory and gives them to two readers. ReadFirstZipMember takes the plain
 * forms and answers false for the rest, while UnzipFirstMember reads more forms and throws on
 * damage. Member describes the first entry and MakeZip lays out the archive, so a test can change
 * one field beforehand or patch single bytes afterwards. Where both readers accept an archive,
 * they must give the same data.
 */
#include "platform/detail/ZipMemberReader.h"
#include "platform/Zip.h"
#include "support/AddressSpaceLimit.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// Compressible but not uniform: a phrase of 17 characters repeats, and every 1000 bytes its
// letters move up by one. Byte 0 is 's'; byte 1003 is at phrase position 1003 % 17 = 0 again, but
// comes out as 's' + 1 = 't'.
Bytes Text(size_t size)
{
    Bytes text(size);
    for (size_t i = 0; i < size; ++i)
        text[i] = uint8_t("schematic stream "[i % 17] + i / 1000);
    return text;
}

// Low byte first, as ZIP stores its numbers; bits above the sixteenth are dropped.
void Put16(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// The low half goes first, so 0x04034b50 is written as 50 4B 03 04, which begins with the letters
// PK.
void Put32(Bytes& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

Bytes RawDeflate(const Bytes& data)
{
    z_stream stream{};
    // The negative window size makes zlib write bare deflate data, as a ZIP member holds it,
    // without the zlib header and trailer.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so that a single deflate call with Z_FINISH can complete; the
    // surplus is cut off afterwards.
    Bytes packed(deflateBound(&stream, uLong(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = packed.data();
    stream.avail_out = uInt(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

// One member's fields as the archive states them; the tests change them one by one.
struct Member
{
    Bytes data = Text(3000);
    // 8 is deflate and 0 is stored. With another number MakeZip writes the data unpacked under
    // that number.
    uint16_t method = 8;
    uint16_t flags = 0;
    std::string name = "schematic.vqs";
};

// An archive of the members, the first one as described, the others stored, and a comment.
Bytes MakeZip(const Member& first, int others = 0, const std::string& comment = "")
{
    // The members go straight into zip, while their directory entries gather in central and are
    // appended after the last member.
    Bytes zip, central;
    std::vector<Member> members{first};
    for (int i = 0; i < others; ++i)
        members.push_back({Text(50), 0, 0, "other" + std::to_string(i)});
    for (const Member& member : members)
    {
        const Bytes packed = member.method == 8 ? RawDeflate(member.data) : member.data;
        const uint32_t crc = uint32_t(crc32(0L, member.data.data(), uInt(member.data.size())));
        // Taken before the local header is written, because the directory entry has to point at
        // the start of that header.
        const uint32_t offset = uint32_t(zip.size());
        // The local header and the central entry share most fields in the same order, so one pass
        // writes both. The central entry has an extra version field in front, and its comment
        // length, disk number, attributes and offset behind.
        for (Bytes* out : {&zip, &central})
        {
            const bool local = out == &zip;
            Put32(*out, local ? 0x04034b50 : 0x02014b50);
            if (!local)
                Put16(*out, 20);
            for (uint32_t field : {20u, uint32_t(member.flags), uint32_t(member.method), 0u, 0u})
                Put16(*out, field);
            Put32(*out, crc);
            Put32(*out, uint32_t(packed.size()));
            Put32(*out, uint32_t(member.data.size()));
            Put16(*out, uint32_t(member.name.size()));
            Put16(*out, 0);
            if (!local)
            {
                for (int field = 0; field < 3; ++field)
                    Put16(*out, 0);
                Put32(*out, 0);
                Put32(*out, offset);
            }
            out->insert(out->end(), member.name.begin(), member.name.end());
        }
        zip.insert(zip.end(), packed.begin(), packed.end());
    }
    const uint32_t directoryStart = uint32_t(zip.size());
    zip.insert(zip.end(), central.begin(), central.end());
    Put32(zip, 0x06054b50);
    // Two disk numbers, then the entry count for this disk and for the whole archive, which are
    // equal in a single-disk archive.
    for (uint32_t field : {0u, 0u, uint32_t(members.size()), uint32_t(members.size())})
        Put16(zip, field);
    Put32(zip, uint32_t(central.size()));
    Put32(zip, directoryStart);
    Put16(zip, uint32_t(comment.size()));
    zip.insert(zip.end(), comment.begin(), comment.end());
    return zip;
}

bool Read(const Bytes& zip, Bytes& member, size_t maxSize = 1 << 20)
{
    return platform::detail::ReadFirstZipMember(zip.data(), zip.size(), maxSize, member);
}

} // namespace

TEST(ZipMemberReader, ThePlainFormsReadAsTheZipLibraryReadsThem)
{
    struct Case
    {
        const char* what;
        Bytes zip;
    };
    const Bytes data = Text(3000);
    Member stored;
    stored.method = 0;
    const Case cases[] = {
        {"written by the ZIP library", platform::ZipSingleMember("s", data.data(), data.size())},
        {"deflated", MakeZip(Member())},
        {"stored", MakeZip(stored)},
        {"more members", MakeZip(Member(), 3)},
        {"a comment", MakeZip(Member(), 1, "a comment")},
    };
    for (const Case& c : cases)
    {
        Bytes member;
        ASSERT_TRUE(Read(c.zip, member)) << c.what;
        EXPECT_EQ(member, data) << c.what;
        EXPECT_EQ(platform::UnzipFirstMember(c.zip.data(), c.zip.size(), 1 << 20), data) << c.what;
    }
}

TEST(ZipMemberReader, AnythingElseIsLeftToTheZipLibrary)
{
    // The end record is 22 bytes; the central entries 46 bytes and their names, the first
    // member's 13, the second's 6.
    constexpr size_t kSecondEntry = 22 + 46 + 6;
    // Both constants are distances back from the end of the archive: 22 + 46 + 6 = 74 and 74 + 46
    // + 13 = 133. They hold only for an archive with one further member and no comment, as
    // MakeZip(member, 1) builds it.
    constexpr size_t kFirstEntry = kSecondEntry + 46 + 13;
    struct Case
    {
        const char* what;
        std::function<void(Member&)> member;
        std::function<void(Bytes&)> bytes;
        // What the ZIP library makes of the archive: the member, or "File corrupted!".
        bool libraryReads;
    };
    auto same = [](Member&) {};
    auto intact = [](Bytes&) {};
    // Byte 60 lies within the packed data, which starts after the 30 bytes of the local header and
    // the 13 of the name, at 43. Offset 16 in a central entry is its checksum, and offset 0 its
    // signature.
    const Case cases[] = {
        {"encrypted", [](Member& m) { m.flags = 1; }, intact, false},
        {"another method", [](Member& m) { m.method = 12; }, intact, false},
        {"empty member", [](Member& m) { m.data.clear(); }, intact, true},
        {"damaged data", same, [](Bytes& zip) { zip[60] ^= 0x55; }, false},
        {"wrong checksum", same, [&](Bytes& zip) { zip[zip.size() - kFirstEntry + 16] ^= 1; },
         false},
        {"cut short", same, [](Bytes& zip) { zip.resize(zip.size() - 5); }, false},
        {"trailing bytes", same, [](Bytes& zip) { zip.push_back(0); }, true},
        {"second central entry damaged", same,
         [&](Bytes& zip) { zip[zip.size() - kSecondEntry] ^= 0xFF; }, false},
        {"not a ZIP archive", same, [](Bytes& zip) { zip.assign(100, 'P'); }, false},
    };
    for (const Case& c : cases)
    {
        Member member;
        c.member(member);
        Bytes zip = MakeZip(member, 1);
        c.bytes(zip);
        // Filled beforehand, so that the check for empty shows that a refusal clears the caller's
        // old bytes.
        Bytes read{1, 2, 3};
        EXPECT_FALSE(Read(zip, read)) << c.what;
        EXPECT_TRUE(read.empty()) << c.what;
        bool libraryRead = true;
        try
        {
            EXPECT_EQ(platform::UnzipFirstMember(zip.data(), zip.size(), 1 << 20), member.data)
                << c.what;
        }
        catch (const std::exception& error)
        {
            // Reached when the library throws in the middle of the comparison above, which is then
            // abandoned without a result.
            libraryRead = false;
            EXPECT_STREQ(error.what(), "File corrupted!") << c.what;
        }
        EXPECT_EQ(libraryRead, c.libraryReads) << c.what;
    }
}

TEST(ZipMemberReader, AMemberOverTheLimitIsLeftToTheZipLibrary)
{
    const Bytes zip = MakeZip(Member());
    Bytes member;
    // The limit is inclusive: the member has exactly 3000 bytes.
    EXPECT_TRUE(Read(zip, member, 3000));
    EXPECT_FALSE(Read(zip, member, 2999));
    EXPECT_THROW(platform::UnzipFirstMember(zip.data(), zip.size(), 2999), std::exception);
}

// A member that states far more bytes than its packed bytes can unpack to is damage: neither
// reader allocates the stated size before unpacking.
TEST(ZipMemberReader, AStatedSizeBeyondWhatThePackedBytesGiveIsNotAllocated)
{
    // One below the limit of 1 << 30 passed to both readers, so the limit alone does not turn the
    // member away.
    constexpr uint32_t kStated = (1u << 30) - 1;
    Bytes zip = MakeZip(Member());
    // The unpacked size of the local header (at 22) and of the central entry.
    const size_t central = zip.size() - 22 - 46 - 13;
    // The central entry has one more 16-bit field in front, hence 24 instead of 22. Both copies
    // are changed, low byte first, so that they still agree with each other.
    for (size_t at : {size_t(22), central + 24})
        for (int byte = 0; byte < 4; ++byte)
            zip[at + size_t(byte)] = uint8_t(kStated >> (8 * byte));
    // Runs in a child process, which keeps the address space limit away from the other tests. An
    // exception that escapes from Read fails the test, and exit code 1 means that Read accepted
    // the member.
    EXPECT_EXIT(
        {
            LimitAddressSpaceGrowth(size_t(256) << 20);
            Bytes member;
            if (Read(zip, member, size_t(1) << 30))
                std::_Exit(1);
            try
            {
                platform::UnzipFirstMember(zip.data(), zip.size(), size_t(1) << 30);
            }
            catch (const std::exception&)
            {
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    // A stored member's stated size is its packed size.
    Member stored;
    stored.method = 0;
    Bytes plain = MakeZip(stored);
    // Changes the low byte of the unpacked size in the central entry, from 3000 to 3001, while the
    // packed size stays 3000.
    plain[plain.size() - 22 - 46 - 13 + 24] ^= 1;
    Bytes member;
    EXPECT_FALSE(Read(plain, member));
}
