/*
 * Checks the variables of assembled code: the bytes they write into a data block, their dump
 * texts, their clones and their stored records. Most write tests fill an aligned block with a
 * known pattern, let a variable write all lanes or one lane at its offset, and compare both the
 * written values and the untouched neighbours. Variables with a source get their values through a
 * fake connector, with a fake reader alive during the test. Record tests store through an
 * in-memory archive and load again under a given format version.
 */
#include "asm/VarArray.h"
#include "asm/VarMemRef.h"
#include "asm/VarScalar.h"
#include "engine/Preferences.h"

#include "AsmTestSupport.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

namespace
{

// A data block of 16-byte rows filled with a byte pattern, so that untouched bytes show.
class AlignedBlock
{
public:
    // The size is rounded up to whole rows, so a size of 40 gives 48 bytes, all of them filled
    // with the pattern.
    explicit AlignedBlock(size_t size, uint8_t fill = 0xAB) : m_rows((size + 15) / 16)
    {
        std::memset(m_rows.data(), fill, m_rows.size() * 16);
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(m_rows.data()); }
    // Reads a T at a byte position, not at an element index. Copying the bytes keeps this valid
    // for each type and position the tests ask for, whatever was written there.
    template <typename T> T At(size_t position)
    {
        T value;
        std::memcpy(&value, data() + position, sizeof value);
        return value;
    }

private:
    // Exists for its alignment: a vector of these rows starts on a 16-byte boundary, which a
    // vector of plain bytes does not promise.
    struct alignas(16) Row
    {
        uint8_t bytes[16];
    };
    std::vector<Row> m_rows;
};

// Returns exactly what Save writes, with the type byte first.
std::vector<uint8_t> Stored(CVar& var)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    var.Save(archive);
    return file.GetBytes();
}

// Reads a stored record (its type byte first) into var.
void LoadRecord(CVar& var, std::vector<uint8_t> bytes, int version)
{
    platform::MemFile file(std::move(bytes));
    platform::Archive archive(file, platform::Archive::kLoad);
    // Load expects the type byte to be consumed already, so it is read here and compared with the
    // type of the variable.
    EXPECT_EQ(archive.Get<uint8_t>(), var.GetType());
    var.Load(archive, version);
    // Leftover bytes would mean that Load took the record for a shorter layout than the one of
    // `version`.
    EXPECT_EQ(archive.Remaining(), 0u);
}

} // namespace

TEST(VarScalar, FloatWritesFourLanesAtItsOffset)
{
    CVarFloat var(nullptr, "x", 1, 2, 3, 4);
    var.SetOffset(32);
    AlignedBlock block(64);
    var.WriteValue(0, block.data());
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(block.At<float>(32 + 4 * lane), lane + 1.0f);
    // The four bytes before the value and the four after it must keep the pattern: the variable
    // covers 32 to 47 only.
    EXPECT_EQ(block.At<uint32_t>(28), 0xABABABABu);
    EXPECT_EQ(block.At<uint32_t>(48), 0xABABABABu);

    AlignedBlock one(64);
    var.WriteLane(0, one.data(), 2);
    // Lane 2 lies at 32 + 2 * 4 = 40. The three checks below show that the other lanes were left
    // alone.
    EXPECT_EQ(one.At<float>(40), 3.0f);
    EXPECT_EQ(one.At<uint32_t>(32), 0xABABABABu);
    EXPECT_EQ(one.At<uint32_t>(36), 0xABABABABu);
    EXPECT_EQ(one.At<uint32_t>(44), 0xABABABABu);
}

TEST(VarScalar, IntAndDoubleLanes)
{
    CVarInt ints(nullptr, "i", -1, 7, INT_MIN, 9);
    ints.SetOffset(16);
    CVarDouble doubles(nullptr, "d", 0.5, -2, 1e300, 4);
    // The integers take bytes 16 to 31 and the doubles 32 to 63, so both fit in one block without
    // touching.
    doubles.SetOffset(32);
    AlignedBlock block(64);
    ints.WriteValue(0, block.data());
    doubles.WriteValue(0, block.data());
    EXPECT_EQ(block.At<int32_t>(16), -1);
    EXPECT_EQ(block.At<int32_t>(24), INT_MIN);
    EXPECT_EQ(block.At<double>(32), 0.5);
    // Double lanes are 8 bytes apart, which puts lane 2 at 32 + 16 = 48.
    EXPECT_EQ(block.At<double>(48), 1e300);
    EXPECT_EQ(block.At<double>(56), 4.0);
}

TEST(Var, SizesAndElementSizes)
{
    struct Case
    {
        std::unique_ptr<CVar> var;
        int32_t elementSize;
        int32_t size;
    };
    // An array takes count * 4 lanes * element size: 3 floats give 48 bytes, 3 doubles 96. The
    // memory record has four 8-byte fields and four float lanes, 48 bytes. The memory array record
    // has two groups of four 4-byte lanes and four table addresses, 64 bytes.
    Case cases[] = {
        {std::make_unique<CVar>(nullptr, "base", 0), 0, 0},
        {std::make_unique<CVarFloat>(nullptr, "f", 0, 0, 0, 0), 4, 16},
        {std::make_unique<CVarInt>(nullptr, "i", 0, 0, 0, 0), 4, 16},
        {std::make_unique<CVarDouble>(nullptr, "d", 0, 0, 0, 0), 8, 32},
        {std::make_unique<CVarFloatArray>(nullptr, "fa", 3), 4, 48},
        {std::make_unique<CVarIntArray>(nullptr, "ia", 5), 4, 80},
        {std::make_unique<CVarDoubleArray>(nullptr, "da", 3), 8, 96},
        {std::make_unique<CVarMemRef>(nullptr, "m"), 8, 48},
        {std::make_unique<CVarMemArrayRef>(nullptr, "ma"), 8, 64},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.var->GetElementSize(), c.elementSize) << c.var->GetName();
        EXPECT_EQ(c.var->GetSize(), c.size) << c.var->GetName();
    }
}

// These codes are the first byte of each stored record, so changing one would make existing
// records unreadable.
TEST(Var, TypeCodes)
{
    EXPECT_EQ(CVarFloat(nullptr, "", 0, 0, 0, 0).GetType(), 1);
    EXPECT_EQ(CVarFloatArray(nullptr, "", 0).GetType(), 2);
    EXPECT_EQ(CVarInt(nullptr, "", 0, 0, 0, 0).GetType(), 3);
    EXPECT_EQ(CVarDouble(nullptr, "", 0, 0, 0, 0).GetType(), 4);
    EXPECT_EQ(CVarDoubleArray(nullptr, "", 0).GetType(), 5);
    EXPECT_EQ(CVarIntArray(nullptr, "", 0).GetType(), 6);
    EXPECT_EQ(CVarMemRef(nullptr, "").GetType(), 7);
    EXPECT_EQ(CVarMemArrayRef(nullptr, "").GetType(), 8);
}

TEST(Var, ReferenceListAndDump)
{
    CVarFloat var(nullptr, "gain", 1, 2, 3, 4);
    EXPECT_EQ(var.DumpText(), "gain={1.000000,2.000000,3.000000,4.000000}\r\n");
    // The arguments are offset, addend and stage. The dump prints stage and offset, here "1.4",
    // and leaves the addend out.
    var.AddReference(4, 0, 1);
    var.AddReference(10, 8, 1);
    var.AddReference(0, -4, 2);
    EXPECT_EQ(var.DumpText(), "gain={1.000000,2.000000,3.000000,4.000000}\r\n  1.4,1.10,2.0,\r\n");
    ASSERT_EQ(var.GetReferenceCount(), 3);
    EXPECT_EQ(var.GetReference(1)->addend, 8);
    // An index outside the list gives null at both ends instead of failing.
    EXPECT_EQ(var.GetReference(-1), nullptr);
    EXPECT_EQ(var.GetReference(3), nullptr);

    CVar base(nullptr, "b", 0);
    EXPECT_EQ(base.DumpText(), "CVar\r\n");
    // The base class has no copy of its own to give, so whoever clones through a CVar pointer must
    // expect null.
    EXPECT_EQ(base.Clone(nullptr), nullptr);
}

TEST(Var, DumpTexts)
{
    CVarInt ints(nullptr, "n", 1, -2, 3, 4);
    EXPECT_EQ(ints.DumpText(), "n={1,-2,3,4}\r\n");
    CVarMemRef mem(nullptr, "wave");
    EXPECT_EQ(mem.DumpText(), "wave\r\n");
    CVarMemArrayRef memArray(nullptr, "waves");
    EXPECT_EQ(memArray.DumpText(), "waves\r\n");

    CVarFloatArray floats(nullptr, "buf", 8);
    // An array that was given no initialisation is of the zero kind.
    EXPECT_EQ(floats.DumpText(), "buf[8]=Zero\r\n");
    floats.m_init = kArrayInitLanes;
    floats.m_initLanes[0] = 0.5f;
    EXPECT_EQ(floats.DumpText(), "buf[8]={0.500000,0.000000,0.000000,0.000000}\r\n");
    floats.m_init = kArrayInitRandom;
    EXPECT_EQ(floats.DumpText(), "buf[8]=rand(0.000000,1.000000)\r\n");
    floats.m_init = kArrayInitSource;
    floats.AddReference(3, 0, 2);
    // The source kind adds no text after the brackets and no line break either, so the reference
    // list follows on the same line.
    EXPECT_EQ(floats.DumpText(), "buf[8]  2.3,\r\n");

    CVarIntArray intArray(nullptr, "k", 2);
    intArray.m_init = kArrayInitRandom;
    // Integer arrays default to the whole 32-bit range, whereas float arrays default to 0 to 1.
    EXPECT_EQ(intArray.DumpText(), "k[2]=rand(-2147483648,2147483647)\r\n");
    intArray.m_init = kArrayInitLanes;
    intArray.m_initLanes[3] = 9;
    EXPECT_EQ(intArray.DumpText(), "k[2]={0,0,0,9}\r\n");
}

TEST(VarArray, LaneValuesPerElement)
{
    CVarFloatArray var(nullptr, "a", 3);
    var.m_init = kArrayInitLanes;
    const float lanes[4] = {1, 2, 3, 4};
    std::copy(lanes, lanes + 4, var.m_initLanes);
    AlignedBlock block(48);
    var.WriteValue(0, block.data());
    // Elements are 16 bytes apart and lanes 4, so 2 * 16 + 1 * 4 = 36.
    EXPECT_EQ(block.At<float>(36), 2.0f); // element 2, lane 1
    for (int i = 0; i < 3; ++i)
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(block.At<float>(16 * i + 4 * lane), lanes[lane]);

    CVarDoubleArray doubles(nullptr, "d", 2);
    doubles.m_init = kArrayInitLanes;
    doubles.m_initLanes[3] = -1.5;
    doubles.SetOffset(16);
    // Two double elements of 32 bytes behind offset 16 end at byte 80, inside the 96 of the block.
    AlignedBlock wide(96);
    doubles.WriteLane(0, wide.data(), 3);
    EXPECT_EQ(wide.At<double>(16 + 32 + 24), -1.5); // element 1, lane 3
    // Lane 0 keeps the pattern, since only lane 3 was asked for.
    EXPECT_EQ(wide.At<uint32_t>(16), 0xABABABABu);
}

TEST(VarArray, RandomValuesFollowTheRunTimeSequence)
{
    CVarIntArray fixed(nullptr, "five", 4);
    fixed.m_init = kArrayInitRandom;
    fixed.m_randMin = 5;
    // With equal bounds one value is possible, so the result does not depend on the seed.
    fixed.m_randMax = 5;
    AlignedBlock block(64);
    fixed.WriteValue(0, block.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(block.At<int32_t>(4 * i), 5);

    // Seed 1 draws 41, 18467, 6334.
    CVarFloatArray floats(nullptr, "f", 3);
    floats.m_init = kArrayInitRandom;
    floats.m_randMin = -1;
    floats.m_randMax = 3;
    platform::SeedRand(1);
    // One lane takes one draw per element: elements 0, 1 and 2 get the three draws in order.
    floats.WriteLane(0, block.data(), 0);
    // A draw is scaled to min + draw / 32767 * (max - min). The comparison is exact, so the
    // expected value repeats the same steps in float.
    EXPECT_EQ(block.At<float>(0), -1.0f + 41.0f / 32767.0f * 4.0f);
    EXPECT_EQ(block.At<float>(16), -1.0f + 18467.0f / 32767.0f * 4.0f);
    EXPECT_EQ(block.At<float>(32), -1.0f + 6334.0f / 32767.0f * 4.0f);

    // The default integer range spans all 32-bit values: the draw is taken as it is.
    CVarIntArray full(nullptr, "full", 2);
    full.m_init = kArrayInitRandom;
    CVarIntArray small(nullptr, "small", 1);
    small.m_init = kArrayInitRandom;
    small.m_randMin = -10;
    small.m_randMax = 9;
    // Seeding again restarts the sequence. The two elements of `full` use up the first two draws,
    // which leaves 6334 for `small`, so the order of the two writes matters.
    platform::SeedRand(1);
    full.WriteLane(0, block.data(), 1);
    small.WriteLane(0, block.data(), 2);
    // The number of values in the full range is 2^32, which does not fit in 32 bits, so it cannot
    // serve as a divisor.
    EXPECT_EQ(block.At<int32_t>(4), INT_MIN + 41);
    EXPECT_EQ(block.At<int32_t>(20), INT_MIN + 18467);
    // The range -10 to 9 has 20 values: 6334 % 20 is 14, and 14 - 10 gives 4.
    EXPECT_EQ(block.At<int32_t>(8), 6334 % 20 - 10);
}

TEST(VarArray, SourceValuesFillTheElementsTheyHave)
{
    FakeSourceReader reader;
    FakeConnector connector;
    connector.type = 23;
    connector.floats = std::vector<float>{1.5f, -2.5f, 3, 4};

    // Ten elements against four source values, so the array outlasts its source.
    CVarFloatArray var(nullptr, "a", 10);
    var.m_init = kArrayInitSource;
    var.SetConnector(connector.AsConnector());
    AlignedBlock block(160);
    var.WriteLane(0, block.data(), 1);
    EXPECT_EQ(block.At<float>(4), 1.5f);
    EXPECT_EQ(block.At<float>(16 + 4), -2.5f);
    EXPECT_EQ(block.At<float>(48 + 4), 4.0f);
    // Elements past the end of the source are not written at all, not even with zero.
    for (int i = 4; i < 10; ++i)
        EXPECT_EQ(block.At<uint32_t>(16 * i + 4), 0xABABABABu) << i;

    // Without a value every element of the lane becomes zero.
    connector.floats.reset();
    var.WriteLane(0, block.data(), 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(block.At<float>(16 * i + 4), 0.0f) << i;
    // A missing connector behaves like a connector without a value. Lane 2 has not been written
    // before, so the zero in it can only come from this call.
    var.SetConnector(nullptr);
    var.WriteLane(0, block.data(), 2);
    EXPECT_EQ(block.At<float>(16 * 9 + 8), 0.0f);
}

TEST(VarArray, SourceConversionsByConnectorType)
{
    // The connector type decides how a source is read: 23 gives floats, 24 integers and 35 a
    // memory block whose words are taken as floats.
    FakeSourceReader reader;
    const float words[3] = {2.75f, -3.5f, 1e20f};
    FakeConnector mem;
    mem.type = 35;
    mem.mem = VarMemValue{words, 12, 1};
    FakeConnector floats;
    floats.type = 23;
    floats.floats = std::vector<float>{-1.9f, 7.2f};
    FakeConnector ints;
    ints.type = 24;
    ints.ints = std::vector<int32_t>{-3, 16777217};
    FakeConnector other;
    other.type = 2;
    // Carries a float value, but its type is none of the three that arrays read, so the value must
    // be ignored.
    other.floats = std::vector<float>{5};

    AlignedBlock block(96);
    CVarIntArray intArray(nullptr, "i", 3);
    intArray.m_init = kArrayInitSource;
    intArray.SetConnector(mem.AsConnector());
    intArray.WriteLane(0, block.data(), 0);
    // Floats become integers by cutting towards zero: 2.75 gives 2 and -3.5 gives -3, where
    // rounding down would give -4.
    EXPECT_EQ(block.At<int32_t>(0), 2);
    EXPECT_EQ(block.At<int32_t>(16), -3);
    EXPECT_EQ(block.At<int32_t>(32), INT_MIN); // no 32-bit integer holds 1e20

    CVarFloatArray floatArray(nullptr, "f", 2);
    floatArray.m_init = kArrayInitSource;
    floatArray.SetConnector(mem.AsConnector());
    floatArray.WriteLane(0, block.data(), 1);
    EXPECT_EQ(block.At<float>(4), 2.75f);
    EXPECT_EQ(block.At<float>(20), -3.5f);
    floatArray.SetConnector(ints.AsConnector());
    floatArray.WriteLane(0, block.data(), 1);
    // 16777217 is 2^24 + 1, which a float cannot hold; it becomes 16777216. The double array below
    // keeps it exactly.
    EXPECT_EQ(block.At<float>(20), 16777216.0f);

    intArray.SetConnector(floats.AsConnector());
    intArray.WriteLane(0, block.data(), 3);
    EXPECT_EQ(block.At<int32_t>(12), -1);
    EXPECT_EQ(block.At<int32_t>(28), 7);
    // Element 2 of lane 3 lies at 32 + 12 = 44. No earlier write in this test reaches it, so the
    // pattern is still there.
    EXPECT_EQ(block.At<uint32_t>(44), 0xABABABABu); // past the source's end

    CVarDoubleArray doubleArray(nullptr, "d", 2);
    doubleArray.m_init = kArrayInitSource;
    doubleArray.SetConnector(floats.AsConnector());
    doubleArray.WriteLane(0, block.data(), 0);
    // The float value is widened as it is, so the expected value is -1.9f and not the double -1.9.
    EXPECT_EQ(block.At<double>(0), static_cast<double>(-1.9f));
    doubleArray.SetConnector(ints.AsConnector());
    doubleArray.WriteLane(0, block.data(), 0);
    EXPECT_EQ(block.At<double>(32), 16777217.0);
    doubleArray.SetConnector(other.AsConnector());
    doubleArray.WriteLane(0, block.data(), 0);
    // Both elements held other values from the write before, so these zeros prove that the lane
    // was cleared.
    EXPECT_EQ(block.At<double>(0), 0.0);
    EXPECT_EQ(block.At<double>(32), 0.0);
}

TEST(VarMemRef, WritesTheRecordOfItsMemValue)
{
    FakeSourceReader reader;
    std::vector<float> samples(100);
    FakeConnector connector;
    connector.type = 35;
    connector.mem = VarMemValue{samples.data(), 400, 2};

    // 400 bytes hold 100 floats. Two channels make 50 frames, last index 49; one channel makes 100
    // frames, last index 99. A count of 0 is treated as one channel.
    struct Case
    {
        int32_t channels;
        float lastIndex;
    } cases[] = {{2, 49}, {1, 99}, {0, 99}, {4, 49}}; // more channels: frames of two floats
    for (const Case& c : cases)
    {
        connector.mem->channelCount = c.channels;
        CVarMemRef var(nullptr, "m");
        var.SetOffset(16);
        var.SetConnector(connector.AsConnector());
        AlignedBlock block(80);
        var.WriteValue(0, block.data());
        // From the offset on, the record holds the address, the size in bytes, the number of
        // floats and the channel count, 8 bytes each, then the last frame index in four float
        // lanes.
        EXPECT_EQ(block.At<uint64_t>(16), reinterpret_cast<uintptr_t>(samples.data()));
        EXPECT_EQ(block.At<int64_t>(24), 400);
        EXPECT_EQ(block.At<int64_t>(32), 100);
        // The channel count is stored as the source gives it, 0 and 4 included; only the frame
        // calculation limits it to one or two.
        EXPECT_EQ(block.At<int64_t>(40), c.channels);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(block.At<float>(48 + 4 * lane), c.lastIndex) << c.channels;
        EXPECT_EQ(block.At<uint32_t>(64), 0xABABABABu);
    }

    // Lanes other than 0 write nothing; without a value the record is zero.
    CVarMemRef var(nullptr, "m");
    var.SetConnector(connector.AsConnector());
    AlignedBlock block(64);
    // The record is not split by lanes: lane 0 writes all of it.
    var.WriteLane(0, block.data(), 1);
    EXPECT_EQ(block.At<uint32_t>(0), 0xABABABABu);
    connector.mem.reset();
    var.WriteValue(0, block.data());
    for (int i = 0; i < 48; i += 4)
        EXPECT_EQ(block.At<uint32_t>(i), 0u);
    EXPECT_EQ(block.At<uint32_t>(48), 0xABABABABu);
}

TEST(VarMemRef, AMemoryWithoutAWholeFrameIsNoMemory)
{
    FakeSourceReader reader;
    std::vector<float> samples(2);
    FakeConnector connector;
    connector.type = 35;
    // Its clamped index would be -1: the code must not see its address.
    const VarMemValue values[] = {
        {samples.data(), 4, 2}, {samples.data(), 0, 1}, {samples.data(), 7, 3}, {nullptr, 8, 1}};
    // Four bytes hold one float where a stereo frame needs two, zero bytes hold nothing, 7 bytes
    // hold one whole float where a frame of two is needed, and the last value has a size but no
    // address. Each has to give a record of zeros, address included.
    for (const VarMemValue& value : values)
    {
        connector.mem = value;
        CVarMemRef var(nullptr, "m");
        var.SetConnector(connector.AsConnector());
        AlignedBlock block(64);
        var.WriteValue(0, block.data());
        for (int i = 0; i < 48; i += 4)
            EXPECT_EQ(block.At<uint32_t>(i), 0u) << value.size << " " << value.channelCount;
    }
    // The smallest valid stereo memory: 8 bytes are exactly one frame.
    connector.mem = VarMemValue{samples.data(), 8, 2};
    CVarMemRef var(nullptr, "m");
    var.SetConnector(connector.AsConnector());
    AlignedBlock block(64);
    var.WriteValue(0, block.data());
    // The last index of a single frame is 0, just as in an empty record, so the channel count is
    // what tells the two apart.
    EXPECT_EQ(block.At<int64_t>(24), 2);
    EXPECT_EQ(block.At<float>(32), 0.0f);
}

TEST(VarMemArrayRef, FillsItsTablesForAtMost256Entries)
{
    FakeSourceReader reader;
    std::vector<float> data(8);
    FakeConnector connector;
    connector.type = 36;
    // 300 entries exceed the limit of 256, and all start out alike, so the checks on entry 255
    // need no values of their own.
    connector.memArray.emplace(300, VarMemValue{data.data(), 32, 2});
    (*connector.memArray)[1].reset();

    CVarMemArrayRef var(nullptr, "waves");
    // The tables do not exist until a value is written.
    EXPECT_EQ(var.GetDataTable(), nullptr);
    var.SetConnector(connector.AsConnector());
    AlignedBlock block(64);
    var.WriteValue(0, block.data());
    for (int lane = 0; lane < 4; ++lane)
    {
        // The entry count and the last entry index are each repeated in all four lanes, the count
        // as an integer and the index as a float.
        EXPECT_EQ(block.At<int32_t>(4 * lane), 256);
        EXPECT_EQ(block.At<float>(16 + 4 * lane), 255.0f);
    }
    ASSERT_NE(var.GetDataTable(), nullptr);
    // The addresses follow from byte 32 in the order format, data, size, last index. Code that
    // reads the record depends on these places.
    EXPECT_EQ(block.At<uint64_t>(32), reinterpret_cast<uintptr_t>(var.GetFormatTable()));
    EXPECT_EQ(block.At<uint64_t>(40), reinterpret_cast<uintptr_t>(var.GetDataTable()));
    EXPECT_EQ(block.At<uint64_t>(48), reinterpret_cast<uintptr_t>(var.GetSizeTable()));
    EXPECT_EQ(block.At<uint64_t>(56), reinterpret_cast<uintptr_t>(var.GetLastIndexTable()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(var.GetDataTable()) % 16, 0u);

    EXPECT_EQ(var.GetDataTable()[0], reinterpret_cast<uintptr_t>(data.data()));
    EXPECT_EQ(var.GetFormatTable()[0], 2);
    EXPECT_EQ(var.GetSizeTable()[255], 32);
    // 32 bytes are 8 floats, or 4 stereo frames, so the last index is 3.
    EXPECT_EQ(var.GetLastIndexTable()[255], 3.0f);
    // An entry without a block gives zeros, and so does one without a whole frame.
    EXPECT_EQ(var.GetDataTable()[1], 0u);
    EXPECT_EQ(var.GetSizeTable()[1], 0);
    EXPECT_EQ(var.GetLastIndexTable()[1], 0.0f);
    (*connector.memArray)[2] = VarMemValue{data.data(), 4, 2};
    (*connector.memArray)[3] = VarMemValue{data.data(), 32, 4};
    // Writing again must refresh the tables. Entry 2 now has 4 bytes, less than a stereo frame,
    // and turns to zeros; entry 3 has four channels, is counted in frames of two floats and keeps
    // the last index 3.
    var.WriteValue(0, block.data());
    EXPECT_EQ(var.GetDataTable()[2], 0u);
    EXPECT_EQ(var.GetFormatTable()[2], 0);
    EXPECT_EQ(var.GetLastIndexTable()[3], 3.0f);

    connector.memArray.reset();
    var.WriteValue(0, block.data());
    // Without a value the table addresses are cleared along with the counts, although the tables
    // were filled before.
    for (int i = 0; i < 64; i += 4)
        EXPECT_EQ(block.At<uint32_t>(i), 0u);
}

TEST(Var, ClonesKeepNameOffsetAndReferences)
{
    FakeConnector connector;
    CVarFloatArray array(nullptr, "a", 7);
    // Kind, range, input and connector are set away from their defaults so that the checks can
    // show that a clone drops them. Name, element count, offset and references are carried over.
    array.m_init = kArrayInitRandom;
    array.m_randMin = 2;
    array.m_sourceInput = 3;
    array.SetOffset(96);
    array.AddReference(1, 2, 3);
    array.SetConnector(connector.AsConnector());
    std::unique_ptr<CVar> copy(array.Clone(nullptr));
    auto* arrayCopy = dynamic_cast<CVarFloatArray*>(copy.get());
    ASSERT_NE(arrayCopy, nullptr);
    EXPECT_EQ(arrayCopy->GetName(), "a");
    EXPECT_EQ(arrayCopy->m_count, 7);
    EXPECT_EQ(arrayCopy->GetOffset(), 96);
    EXPECT_EQ(arrayCopy->m_init, kArrayInitZero);
    EXPECT_EQ(arrayCopy->m_randMin, 0.0f);
    EXPECT_EQ(arrayCopy->m_sourceInput, -1);
    EXPECT_EQ(arrayCopy->GetConnector(), nullptr);
    ASSERT_EQ(arrayCopy->GetReferenceCount(), 1);
    EXPECT_EQ(arrayCopy->GetReference(0)->stage, 3);

    CVarDouble scalar(nullptr, "d", 1, 2, 3, 4);
    scalar.SetConnector(connector.AsConnector());
    std::unique_ptr<CVar> scalarCopy(scalar.Clone(nullptr));
    // A scalar keeps its lane values in the clone, unlike an array, which loses its
    // initialisation; the connector is dropped here as well.
    EXPECT_EQ(scalarCopy->DumpText(), scalar.DumpText());
    EXPECT_EQ(scalarCopy->GetConnector(), nullptr);

    CVarMemArrayRef mem(nullptr, "m");
    mem.m_sourceInput = 2;
    std::unique_ptr<CVar> memCopy(mem.Clone(nullptr));
    EXPECT_EQ(memCopy->GetType(), kVarMemArrayRef);
    EXPECT_EQ(static_cast<CVarMemArrayRef*>(memCopy.get())->m_sourceInput, -1);
}

TEST(Var, SaveThenLoadGivesTheSameRecord)
{
    std::vector<std::unique_ptr<CVar>> vars;
    vars.push_back(std::make_unique<CVarFloat>(nullptr, "f", 1, 2, 3, 4));
    vars.push_back(std::make_unique<CVarInt>(nullptr, "i", -1, 0, INT_MAX, 5));
    vars.push_back(std::make_unique<CVarDouble>(nullptr, "d", 0.25, 1e-300, -7, 8));
    auto lanes = std::make_unique<CVarFloatArray>(nullptr, "fl", 12);
    lanes->m_init = kArrayInitLanes;
    lanes->m_initLanes[2] = 6.5f;
    vars.push_back(std::move(lanes));
    auto random = std::make_unique<CVarIntArray>(nullptr, "ir", 3);
    random->m_init = kArrayInitRandom;
    random->m_randMin = -4;
    random->m_randMax = 40;
    vars.push_back(std::move(random));
    auto source = std::make_unique<CVarDoubleArray>(nullptr, "ds", 2);
    source->m_init = kArrayInitSource;
    source->m_sourceInput = 3;
    vars.push_back(std::move(source));
    auto mem = std::make_unique<CVarMemRef>(nullptr, "m");
    mem->m_sourceInput = 1;
    vars.push_back(std::move(mem));
    vars.push_back(std::make_unique<CVarMemArrayRef>(nullptr, "ma"));

    for (auto& var : vars)
    {
        // Offset, addends and stages differ from their defaults, so a field lost on the way shows
        // up.
        var->SetOffset(208);
        var->AddReference(12, -4, 2);
        var->AddReference(40, 16, 0);
        std::vector<uint8_t> bytes = Stored(*var);
        EXPECT_EQ(bytes[0], var->GetType());
        // Cloning yields an object of the right class. Its name and offset are then changed, so
        // the original ones can only come back from the record. The clone also brings the two
        // references along, and Load has to replace them, not append to them.
        std::unique_ptr<CVar> loaded(var->Clone(nullptr));
        loaded->SetOffset(0);
        loaded->SetName("load");
        LoadRecord(*loaded, bytes, 170);
        // Storing the loaded variable again compares fields the dump does not show, such as the
        // addends and the input index.
        EXPECT_EQ(Stored(*loaded), bytes) << var->GetName();
        EXPECT_EQ(loaded->DumpText(), var->DumpText());
        EXPECT_EQ(loaded->GetOffset(), 208);
    }
}

TEST(Var, OlderRecords)
{
    // Version 141: one lane value for all four lanes; references with a 4-byte addend.
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::kStore);
    out << uint8_t(1) << std::string("v") << 2.5f << int32_t(64);
    // One reference: the 16-bit count, then a 4-byte offset, the stage byte and the addend.
    out << int16_t(1) << int32_t(7) << uint8_t(1) << int32_t(-8);
    CVarFloat scalar(nullptr, "load", 0, 0, 0, 0);
    // Detach hands over the bytes and leaves the file empty, so the next record can be built in
    // the same file.
    LoadRecord(scalar, file.Detach(), 141);
    EXPECT_EQ(scalar.DumpText(), "v={2.500000,2.500000,2.500000,2.500000}\r\n  1.7,\r\n");
    EXPECT_EQ(scalar.GetReference(0)->addend, -8);

    // Version 100: the addend is one byte counting units of 4.
    platform::Archive old(file, platform::Archive::kStore);
    old << uint8_t(3) << std::string("n") << int32_t(9) << int32_t(0);
    old << int16_t(1) << int32_t(300) << uint8_t(2) << uint8_t(3);
    CVarInt integer(nullptr, "load", 0, 0, 0, 0);
    LoadRecord(integer, file.Detach(), 100);
    // The stored byte 3 means 3 * 4 = 12 bytes.
    EXPECT_EQ(integer.GetReference(0)->addend, 12);
    EXPECT_EQ(integer.GetReference(0)->offset, 300);
    EXPECT_EQ(integer.DumpText(), "n={9,9,9,9}\r\n  2.300,\r\n");

    // Version 38: 16-bit reference offsets.
    platform::Archive older(file, platform::Archive::kStore);
    older << uint8_t(2) << std::string("a") << int32_t(4) << int32_t(16);
    // Each reference is a 16-bit offset, a stage byte and an addend byte. The offset is signed: -1
    // has to load as -1, not as 65535.
    older << int16_t(2) << int16_t(-1) << uint8_t(1) << uint8_t(1) << int16_t(20) << uint8_t(3)
          << uint8_t(0);
    // The kind byte is followed by a single value, which fills all four lanes.
    older << uint8_t(kArrayInitLanes) << 0.75f;
    CVarFloatArray array(nullptr, "load", 0);
    LoadRecord(array, file.Detach(), 38);
    EXPECT_EQ(array.DumpText(), "a[4]={0.750000,0.750000,0.750000,0.750000}\r\n  1.-1,3.20,\r\n");

    // Version 37: a float array record ends after its references.
    platform::Archive oldest(file, platform::Archive::kStore);
    // No kind byte follows the reference count, so Load must not look for one; the array stays of
    // the zero kind.
    oldest << uint8_t(2) << std::string("b") << int32_t(2) << int32_t(0) << int16_t(0);
    CVarFloatArray plain(nullptr, "load", 0);
    LoadRecord(plain, file.Detach(), 37);
    EXPECT_EQ(plain.DumpText(), "b[2]=Zero\r\n");

    // Before version 138 a float array of source kind stores no input index; other arrays do.
    platform::Archive source(file, platform::Archive::kStore);
    source << uint8_t(2) << std::string("s") << int32_t(1) << int32_t(0) << int16_t(0)
           << uint8_t(kArrayInitSource);
    CVarFloatArray fromSource(nullptr, "load", 0);
    LoadRecord(fromSource, file.Detach(), 137);
    // The record ends at the kind byte. Reading an index here would run past its end, so the input
    // stays at -1.
    EXPECT_EQ(fromSource.m_sourceInput, -1);
    platform::Archive intSource(file, platform::Archive::kStore);
    // The same layout under type 6, with the input index 4 added; both records are loaded as
    // version 137.
    intSource << uint8_t(6) << std::string("s") << int32_t(1) << int32_t(0) << int16_t(0)
              << uint8_t(kArrayInitSource) << int32_t(4);
    CVarIntArray intFromSource(nullptr, "load", 0);
    LoadRecord(intFromSource, file.Detach(), 137);
    EXPECT_EQ(intFromSource.m_sourceInput, 4);
}

TEST(Var, DamagedRecordsFail)
{
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::kStore);
    // An element count of -5 must be refused instead of being used as a size.
    out << uint8_t(2) << std::string("a") << int32_t(-5) << int32_t(0) << int16_t(0) << uint8_t(0);
    platform::MemFile in(file.Detach());
    platform::Archive archive(in, platform::Archive::kLoad);
    archive.Get<uint8_t>();
    CVarFloatArray array(nullptr, "load", 0);
    EXPECT_THROW(array.Load(archive, 170), platform::ArchiveException);

    // A reference count larger than the stream.
    platform::Archive refs(file, platform::Archive::kStore);
    // The count announces 30000 references and the stream ends right behind it.
    refs << uint8_t(1) << std::string("v") << 1.0f << 1.0f << 1.0f << 1.0f << int32_t(0)
         << int16_t(30000);
    platform::MemFile refsIn(file.Detach());
    platform::Archive refsArchive(refsIn, platform::Archive::kLoad);
    refsArchive.Get<uint8_t>();
    CVarFloat scalar(nullptr, "load", 0, 0, 0, 0);
    // Written out with try and catch because the text of the exception is compared as well.
    try
    {
        scalar.Load(refsArchive, 170);
        FAIL() << "no exception";
    }
    catch (const platform::ArchiveException& error)
    {
        EXPECT_STREQ(error.what(), "File corrupted!");
    }
}

TEST(VarArray, LargeArraysWarnOncePerProcess)
{
    ResetLargeArrayWarning();
    // Discards boxes recorded by earlier tests, which would otherwise be counted below.
    platform::TakeRecordedMessageBoxes();
    // An array of exactly kLargeArrayElements does not warn yet; one element more does.
    CVarFloatArray small(nullptr, "s", kLargeArrayElements);
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
    CVarFloatArray first(nullptr, "a", kLargeArrayElements + 1);
    // Far over the limit, but the warning was already given for `first`, so one box remains the
    // total. The array still gets its full count.
    CVarDoubleArray second(nullptr, "b", 10000000);
    std::vector<platform::RecordedMessageBox> boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(boxes[0].text.empty());
    // The mask keeps the button kind in the low four bits and ignores other flags such as an icon.
    EXPECT_EQ(boxes[0].type & 0xF, platform::kMbOk);
    EXPECT_TRUE(WasLargeArrayWarningShown());
    EXPECT_EQ(second.m_count, 10000000);
    // The preferences keep the flag: preferences made anew warn again.
    EXPECT_TRUE(GetPreferences().m_largeArrayWarningShown);
    ResetPreferences();
    CVarIntArray third(nullptr, "c", kLargeArrayElements + 1);
    EXPECT_EQ(platform::TakeRecordedMessageBoxes().size(), 1u);
    // Leaves the flag unset for the tests that run after this one.
    ResetLargeArrayWarning();
    EXPECT_FALSE(GetPreferences().m_largeArrayWarningShown);
}
