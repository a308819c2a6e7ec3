/*
 * Pins down the byte format that platform::Archive writes and reads, and how MemFile and DiskFile
 * behave beneath it. An archive is tied to one file and one direction, so a round trip stores
 * through one archive, returns the file to its start and loads through a second one in the same
 * order. The format tests compare exact bytes, because a round trip alone would still pass if
 * writer and reader changed together. The failure tests also check the kind of ArchiveException
 * where end of file, corruption and wrong direction have to be told apart.
 */
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <unistd.h>

using platform::Archive;
using platform::ArchiveException;
using platform::MemFile;

namespace
{

// The bytes are taken while the archive still exists, so callers rely on each write having reached
// the MemFile without waiting for the archive's destructor.
std::vector<uint8_t> Store(const std::function<void(Archive&)>& write)
{
    MemFile file;
    Archive archive(file, Archive::kStore);
    write(archive);
    return file.GetBytes();
}

} // namespace

TEST(Archive, ScalarsAreLittleEndianFixedWidth)
{
    auto bytes = Store([](Archive& ar) {
        ar << uint8_t(0xAB) << int16_t(-2) << uint32_t(0x01020304) << true << false;
    });
    // In order: AB; -2 as 0xFFFE, low byte first; 0x01020304 reversed; then one byte for each
    // bool. No padding or type tags lie between the values.
    std::vector<uint8_t> expected = {0xAB, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x01, 0x00};
    EXPECT_EQ(bytes, expected);
}

TEST(Archive, EveryScalarKindRoundTrips)
{
    MemFile file;
    {
        // The storing archive ends with this block, before the same file is rewound and loaded.
        Archive ar(file, Archive::kStore);
        ar << true << int8_t(-5) << uint8_t(250) << int16_t(-30000) << uint16_t(65000)
           << int32_t(-2000000000) << uint32_t(4000000000u) << int64_t(-9000000000000LL)
           << uint64_t(18000000000000000000ULL) << 1.5f << -2.25 << std::numeric_limits<float>::infinity()
           << std::nan("");
    }
    file.SeekToBegin();
    Archive ar(file, Archive::kLoad);
    EXPECT_TRUE(ar.Get<bool>());
    EXPECT_EQ(ar.Get<int8_t>(), -5);
    EXPECT_EQ(ar.Get<uint8_t>(), 250);
    EXPECT_EQ(ar.Get<int16_t>(), -30000);
    EXPECT_EQ(ar.Get<uint16_t>(), 65000);
    EXPECT_EQ(ar.Get<int32_t>(), -2000000000);
    EXPECT_EQ(ar.Get<uint32_t>(), 4000000000u);
    EXPECT_EQ(ar.Get<int64_t>(), -9000000000000LL);
    EXPECT_EQ(ar.Get<uint64_t>(), 18000000000000000000ULL);
    EXPECT_EQ(ar.Get<float>(), 1.5f);
    EXPECT_EQ(ar.Get<double>(), -2.25);
    // The type must match the one stored, here four bytes for the float infinity and then eight
    // for the double NaN. NaN is unequal even to itself, hence isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isinf(ar.Get<float>()));
    EXPECT_TRUE(std::isnan(ar.Get<double>()));
    // Nothing left over shows that every load consumed the width its store produced.
    EXPECT_EQ(ar.Remaining(), 0u);
}

TEST(Archive, BooleanReadsAnyNonZeroByteAsTrue)
{
    MemFile file(std::vector<uint8_t>{2, 0});
    Archive ar(file, Archive::kLoad);
    EXPECT_TRUE(ar.Get<bool>());
    EXPECT_FALSE(ar.Get<bool>());
}

struct StringPrefixCase
{
    // Number of characters in the text, followed by the exact bytes expected ahead of them.
    uint32_t length;
    std::vector<uint8_t> prefix;
};

class ArchiveStringPrefix : public ::testing::TestWithParam<StringPrefixCase>
{
};

TEST_P(ArchiveStringPrefix, WritesThePrefixAndRoundTrips)
{
    const StringPrefixCase& c = GetParam();
    std::string text(c.length, 'x');
    // A different last character exposes a text cut short or shifted by one. The empty case is
    // skipped because back() needs at least one character.
    if (!text.empty())
        text.back() = 'y';
    // The marker byte after the text shows that ReadString stops exactly at the end of its string
    // and leaves the next value readable.
    auto bytes = Store([&](Archive& ar) { ar << text << uint8_t(0x5A); });
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length + 1);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix);
    EXPECT_EQ(bytes.back(), 0x5A);

    MemFile file(bytes);
    Archive ar(file, Archive::kLoad);
    EXPECT_EQ(ar.ReadString(), text);
    EXPECT_EQ(ar.Get<uint8_t>(), 0x5A);
}

// The lengths sit on both sides of each change of form. Up to 254 the length is one byte; from 255
// an FF is followed by 16 bits; from 65534, although that would still fit 16 bits, FF FF FF is
// followed by 32 bits. So 70000, which is 0x00011170, ends in 70 11 01 00.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ArchiveStringPrefix,
    ::testing::Values(StringPrefixCase{0, {0x00}}, StringPrefixCase{254, {0xFE}},
                      StringPrefixCase{255, {0xFF, 0xFF, 0x00}},
                      StringPrefixCase{65533, {0xFF, 0xFD, 0xFF}},
                      StringPrefixCase{65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
                      StringPrefixCase{70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}}));

TEST(Archive, StringBytesAreKeptAsTheyAre)
{
    std::string text = "caf\xE9 \x80"; // Windows-1252 bytes stay bytes
    MemFile file;
    Archive(file, Archive::kStore) << text;
    file.SeekToBegin();
    Archive ar(file, Archive::kLoad);
    EXPECT_EQ(ar.ReadString(), text);
}

TEST(Archive, ReadingPastTheEndRaisesEndOfFile)
{
    MemFile file(std::vector<uint8_t>{1, 2, 3});
    Archive ar(file, Archive::kLoad);
    try
    {
        // Four bytes are wanted and three are there. FAIL is reached only if the short read goes
        // unnoticed.
        ar.Get<uint32_t>();
        FAIL() << "no exception";
    }
    catch (const ArchiveException& e)
    {
        EXPECT_EQ(e.GetKind(), ArchiveException::kEndOfFile);
    }
}

TEST(Archive, StringLongerThanTheStreamIsCorruptedBeforeAllocating)
{
    // Claims 4 GB of text in a stream of a few bytes.
    MemFile file(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'});
    // After the seven prefix bytes only the 'a' remains, so the claimed length can be refused by
    // comparing it with what is left. The kind is kCorrupted here, not kEndOfFile as for a short
    // scalar.
    Archive ar(file, Archive::kLoad);
    try
    {
        ar.ReadString();
        FAIL() << "no exception";
    }
    catch (const ArchiveException& e)
    {
        EXPECT_EQ(e.GetKind(), ArchiveException::kCorrupted);
        EXPECT_STREQ(e.what(), "File corrupted!");
    }
}

TEST(Archive, WrongDirectionRaises)
{
    MemFile file(std::vector<uint8_t>{1, 2, 3, 4});
    Archive loading(file, Archive::kLoad);
    EXPECT_THROW(loading << uint8_t(1), ArchiveException);
    Archive storing(file, Archive::kStore);
    try
    {
        storing.Get<uint8_t>();
        FAIL() << "no exception";
    }
    catch (const ArchiveException& e)
    {
        EXPECT_EQ(e.GetKind(), ArchiveException::kWrongDirection);
    }
}

TEST(MemFile, SeekRewindAndOverwrite)
{
    MemFile file;
    file.Write("abcdef", 6);
    file.Seek(2);
    file.Write("XY", 2);
    EXPECT_EQ(file.GetPosition(), 4u);
    file.SeekToBegin();
    char buffer[7] = {};
    // Ten bytes are asked for and six exist, so the count returned is 6. The zeroed seventh char
    // of the buffer then ends the string for the comparison.
    EXPECT_EQ(file.Read(buffer, 10), 6u);
    EXPECT_STREQ(buffer, "abXYef");
    // Position 7 lies beyond the six bytes; the overwrite in the middle did not lengthen the file.
    EXPECT_THROW(file.Seek(7), ArchiveException);
}

TEST(DiskFile, ArchiveRoundTripsThroughAFile)
{
    char path[] = "/tmp/velmorant-archive-XXXXXX";
    // mkstemp fills in the X characters in place, so path must be a writable array. It also
    // creates and opens the file; the descriptor is closed since DiskFile opens by path.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        platform::DiskFile file(path, platform::DiskFile::kWrite);
        Archive ar(file, Archive::kStore);
        ar << int32_t(42) << std::string("hello");
    }
    {
        platform::DiskFile file(path, platform::DiskFile::kRead);
        // Four bytes of int32_t, one length byte and five characters.
        EXPECT_EQ(file.GetLength(), 10u);
        Archive ar(file, Archive::kLoad);
        EXPECT_EQ(ar.Get<int32_t>(), 42);
        EXPECT_EQ(ar.ReadString(), "hello");
        EXPECT_THROW(ar.Get<uint8_t>(), ArchiveException);
    }
    unlink(path);
    EXPECT_THROW(platform::DiskFile(path, platform::DiskFile::kRead), ArchiveException);
    // A folder is no file to read.
    EXPECT_THROW(platform::DiskFile("/tmp", platform::DiskFile::kRead), ArchiveException);
}
