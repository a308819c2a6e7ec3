/*
 * Checks that bytes written through CSchematicArchive come back unchanged in zipped, raw and
 * scrambled form, and that damaged input ends in one kind of ArchiveException. Store and LoadAll
 * are the two halves of a round trip over a memory file, and the choice of compressible or random
 * input decides which form is kept. ExpectCorrupted runs an action that has to throw.
 */
#include "engine/SchematicArchive.h"

#include "engine/ContainerScramble.h"
#include "platform/Zip.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using platform::Archive;
using platform::ArchiveException;
using platform::MemFile;

namespace
{

// The length 5000 is repeated in the tests that zip these bytes and in the size limits 5000 and
// 4999, so they must change together.
std::vector<uint8_t> Compressible()
{
    return std::vector<uint8_t>(5000, 'a');
}

std::vector<uint8_t> Incompressible(size_t size)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Stores the bytes through a schematic archive into a memory file.
MemFile Store(const std::vector<uint8_t>& bytes, bool scramble = false)
{
    MemFile target;
    CSchematicArchive archive(&target, false, scramble);
    archive.GetArchive().Write(bytes.data(), bytes.size());
    // The archive's destructor runs only after the return value is made, so the stored form has to
    // be completed here.
    archive.Close();
    return target;
}

std::vector<uint8_t> LoadAll(CSchematicArchive& archive)
{
    Archive& ar = archive.GetArchive();
    // For a zipped source Remaining counts unpacked bytes: 5000 for the compressible input, not
    // the smaller stored length.
    std::vector<uint8_t> bytes(size_t(ar.Remaining()));
    ar.Read(bytes.data(), bytes.size());
    archive.Close();
    return bytes;
}

void ExpectCorrupted(const std::function<void()>& action, const char* what)
{
    try
    {
        action();
        // Reached only when the action returns normally; an exception of another type passes
        // through and fails the test in the framework.
        ADD_FAILURE() << "no exception: " << what;
    }
    catch (const ArchiveException& error)
    {
        EXPECT_EQ(error.GetKind(), ArchiveException::kCorrupted) << what;
        EXPECT_STREQ(error.what(), "File corrupted!") << what;
    }
}

} // namespace

TEST(SchematicArchive, KeepsTheZipFormWhenItIsSmaller)
{
    MemFile stored = Store(Compressible());
    EXPECT_LT(stored.GetLength(), 5000u);
    EXPECT_EQ(stored.GetPosition(), stored.GetLength());
    EXPECT_TRUE(IsZipStream(&stored));
    // IsZipStream has moved the position from the end back to 0, where the loading archive below
    // starts.
    EXPECT_EQ(stored.GetPosition(), 0u);
    CSchematicArchive archive(&stored, true, false);
    EXPECT_EQ(LoadAll(archive), Compressible());
}

TEST(SchematicArchive, KeepsTheRawBytesWhenZippingDoesNotShrinkThem)
{
    for (size_t size : {size_t(0), size_t(1), size_t(64), size_t(3000)})
    {
        std::vector<uint8_t> raw = Incompressible(size);
        // Keeps random data from starting with "PK" by chance, which would make the IsZipStream
        // check below fail. Sizes 0 and 1 are too short for that.
        if (size >= 2)
            raw[0] = 'Q';
        MemFile stored = Store(raw);
        EXPECT_EQ(stored.GetBytes(), raw) << size;
        EXPECT_FALSE(IsZipStream(&stored)) << size;
    }
}

TEST(SchematicArchive, ReadsTheFirstMemberWhateverItsName)
{
    std::vector<uint8_t> zipped =
        platform::ZipSingleMember("other.bin", Compressible().data(), 5000);
    MemFile source(zipped);
    CSchematicArchive archive(&source, true, false);
    EXPECT_EQ(LoadAll(archive), Compressible());
}

TEST(SchematicArchive, WritesTheMemberUnderItsName)
{
    MemFile stored = Store(Compressible());
    const std::vector<uint8_t>& bytes = stored.GetBytes();
    std::string text(bytes.begin(), bytes.end());
    // A zip file holds its member names uncompressed, so a plain search finds the name.
    EXPECT_NE(text.find("schematic.vqs"), std::string::npos);
}

TEST(SchematicArchive, ScrambledZipFormRoundTrips)
{
    MemFile stored = Store(Compressible(), true);
    EXPECT_FALSE(IsZipStream(&stored));
    // Works on a copy because UnscrambleBytes changes the bytes in place, and stored must stay
    // scrambled for the archive below.
    std::vector<uint8_t> unscrambled = stored.GetBytes();
    UnscrambleBytes(unscrambled.data(), unscrambled.size());
    EXPECT_EQ(unscrambled[0], 'P');
    EXPECT_EQ(unscrambled[1], 'K');
    CSchematicArchive archive(&stored, true, true);
    EXPECT_EQ(LoadAll(archive), Compressible());
}

TEST(SchematicArchive, LoadsFromAZipFile)
{
    TempFolder temp;
    MemFile stored = Store(Compressible());
    WriteBytes(temp / "s.vqx", stored.GetBytes());
    EXPECT_TRUE(IsZipFile(temp / "s.vqx"));
    EXPECT_FALSE(IsZipFile(temp / "missing.vqx"));
    CSchematicArchive archive(temp / "s.vqx");
    EXPECT_EQ(LoadAll(archive), Compressible());
}

TEST(SchematicArchive, DamagedZipFormsFailAsFileCorrupted)
{
    std::vector<uint8_t> good = Store(Compressible()).GetBytes();
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));
    // The end record of a zip file takes at least 22 bytes, so cutting 10 leaves it incomplete.
    std::vector<uint8_t> noEnd(good.begin(), good.end() - 10);
    std::vector<uint8_t> flipped = good;
    // The local header takes 30 bytes and the name "schematic.vqs" 13, so index 46 is the fourth
    // byte of the data. The XOR inverts its bits, so the byte is sure to change.
    flipped[30 + 13 + 3] ^= 0xFF; // inside the deflated data: unpack or checksum error
    std::vector<uint8_t> justMagic = Bytes("PK");
    struct Case
    {
        const char* what;
        std::vector<uint8_t>* bytes;
    };
    const Case cases[] = {{"truncated", &truncated},
                          {"end record cut", &noEnd},
                          {"damaged data", &flipped},
                          {"magic only", &justMagic}};
    for (const Case& c : cases)
        ExpectCorrupted(
            [&]
            {
                MemFile source(*c.bytes);
                // The exception has to come from the constructor, as nothing is read from the
                // archive afterwards.
                CSchematicArchive archive(&source, true, false);
            },
            c.what);
}

TEST(SchematicArchive, UnzippedSizeIsBounded)
{
    std::vector<uint8_t> zipped = platform::ZipSingleMember("m", Compressible().data(), 5000);
    // The limit is inclusive: 5000 bytes pass a limit of 5000, and 4999 is refused.
    EXPECT_EQ(platform::UnzipFirstMember(zipped.data(), zipped.size(), 5000), Compressible());
    ExpectCorrupted([&] { platform::UnzipFirstMember(zipped.data(), zipped.size(), 4999); },
                    "one byte over");
}

TEST(IsZipStream, LooksAtTheFirstTwoBytesAndRewinds)
{
    struct Case
    {
        const char* bytes;
        bool zip;
    };
    const Case cases[] = {{"", false},   {"P", false}, {"PX", false},
                          {"KP", false}, {"PK", true}, {"PK\x03\x04", true}};
    for (const Case& c : cases)
    {
        MemFile file(Bytes(c.bytes));
        // Moves to the end first, so that a position of 0 afterwards proves the rewind for the
        // non-empty inputs.
        file.Seek(file.GetLength());
        EXPECT_EQ(IsZipStream(&file), c.zip) << c.bytes;
        EXPECT_EQ(file.GetPosition(), 0u) << c.bytes;
    }
    EXPECT_FALSE(IsZipStream(nullptr));
}
