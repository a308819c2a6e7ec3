// The single-block components: making, storing, reading and writing bytes, copies, sections,
// overviews and conversions to and from arrays, and the order in which owners replace blocks.

#include "MemoryFixture.h"
#include "streams/memory/InstArrayToMem.h"
#include "streams/memory/InstMemBytes.h"
#include "streams/memory/InstMemCreate.h"
#include "streams/memory/InstMemMinMax.h"
#include "streams/memory/InstMemSection.h"

#include <cstdint>

namespace
{

// Checks the components that make, read, write or convert one memory block, at the limits of their
// positions and sizes. MemCreateTest covers the component that owns a block and its stored forms,
// and MemBytesTest the ones that take blocks or arrays from sources. Source fields are set before
// the trigger that reads them, and the result is then read as a block, bytes or numbers. Where a
// component replaces its block, a probe behind it logs triggers and deletions. The required order
// is to install the new block, announce it and only then delete the old one.
class MemCreateTest : public MemoryFixture
{
protected:
    MemCreateTest()
        : component(Add<CInstMemCreate>()), size(Source(component, 0, kCtInt)),
          stereo(Source(component, 3, kCtBoolean)), probe(Probe(component))
    {
    }
    // Input 1 makes the block in the size that input 0 has at that moment. The stereo flag is read
    // then too.
    void Create(int32_t bytes)
    {
        size->intValue = bytes;
        Trigger(component, 1);
    }
    // The owner's own block, valid until the next create or clear. Fetch it again after either.
    CMemBlock* Block()
    {
        return ReadAsOwner([this] { return component->R2L_GetMem(0, 0); });
    }

    CInstMemCreate* component;
    RecordingInst* size;
    RecordingInst* stereo;
    MemProbe* probe;
};

} // namespace

TEST_F(MemCreateTest, MakesAZeroedAlignedBlock)
{
    // 21 is no multiple of 16, so the stated size and the padded memory differ: the block says 21
    // bytes, and 32 can be read.
    Create(21);
    ASSERT_NE(Block(), nullptr);
    EXPECT_EQ(Block()->GetSize(), 21u);
    EXPECT_EQ(Block()->GetChannelLayout(), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Block()->GetData()) % 16, 0u);
    // Padded to 32 bytes, all zero.
    const auto* bytes = static_cast<const uint8_t*>(Block()->GetData());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 32), std::vector<uint8_t>(32, 0));
    stereo->boolValue = true;
    Create(8);
    EXPECT_EQ(Block()->GetChannelLayout(), 2);
}

TEST_F(MemCreateTest, ReplacesInInstallTriggerDeleteOrder)
{
    Create(16);
    Create(32);
    Trigger(component, 2);
    // The probe notes the block it reads during a trigger. It already sees B2 while B1 still
    // exists, and on clearing it sees none before B2 goes, so no receiver is left with a pointer
    // to a deleted block.
    EXPECT_EQ(probe->log, (std::vector<std::string>{"trigger B1", "trigger B2", "deleted B1",
                                                    "trigger none", "deleted B2"}));
    EXPECT_EQ(Block(), nullptr);
}

TEST_F(MemCreateTest, SizeZeroOrBelowGivesNoBlock)
{
    for (int32_t bytes : {0, -5})
    {
        // After the first pass there is nothing to replace either, so -5 must be treated like 0
        // and not as a huge unsigned size.
        Create(bytes);
        EXPECT_EQ(Block(), nullptr) << bytes;
    }
}

TEST_F(MemCreateTest, StereoToggleMakesANewBlockOverTheSameBytes)
{
    Create(8);
    // The marked byte shows below that the contents were carried over and not zeroed again.
    static_cast<uint8_t*>(Block()->GetData())[3] = 0x7f;
    void* data = Block()->GetData();
    stereo->boolValue = true;
    Trigger(component, 3);
    EXPECT_EQ(Block()->GetData(), data);
    EXPECT_EQ(Block()->GetChannelLayout(), 2);
    EXPECT_EQ(Bytes(Block())[3], 0x7f);
    // The block record is replaced in the usual order, but the bytes pass to the new record, so
    // deleting B1 must not free them.
    EXPECT_EQ(probe->log, (std::vector<std::string>{"trigger B1", "trigger B2", "deleted B1"}));
}

TEST_F(MemCreateTest, StoredFormsLoadAndSaveBackByteForByte)
{
    struct Case
    {
        int version;
        std::vector<uint8_t> stored;
        int32_t channels;
        std::vector<uint8_t> saved; // empty: the stored bytes
    };
    // Version 106 stores the size, the channels and the bytes, and just the size when there is no
    // block. Version 105 has no channels, loads as mono and is saved in the newer form with a 1
    // put in.
    const Case cases[] = {
        {106, {0, 0, 0, 0}, 0, {}},
        {106, {3, 0, 0, 0, 2, 0, 0, 0, 7, 8, 9}, 2, {}},
        {105, {2, 0, 0, 0, 0xaa, 0xbb}, 1, {2, 0, 0, 0, 1, 0, 0, 0, 0xaa, 0xbb}},
        // A size below 0 stores no block, as 0 does.
        {106, {0xfe, 0xff, 0xff, 0xff}, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        auto* loaded = Add<CInstMemCreate>();
        LoadData(loaded, c.stored, c.version);
        CMemBlock* block = loaded->R2L_GetMem(0, 0);
        // Zero channels in a case stands for no block.
        EXPECT_EQ(block != nullptr, c.channels != 0);
        if (block != nullptr)
        {
            EXPECT_EQ(block->GetChannelLayout(), c.channels);
        }
        EXPECT_EQ(SaveData(loaded), c.saved.empty() ? c.stored : c.saved) << c.version;
    }
}

TEST_F(MemCreateTest, ADamagedStreamFailsBeforeAllocating)
{
    const std::vector<std::vector<uint8_t>> damaged = {
        {0xff, 0xff, 0xff, 0x7f, 1, 0, 0, 0, 1, 2}, // claims 2 GiB
        {4, 0, 0, 0, 1, 0, 0, 0, 1, 2},             // ends early
    };
    // The sizes ask for 0x7fffffff and 4 bytes where 2 are left. Both must fail rather than give a
    // block that is partly filled.
    for (const std::vector<uint8_t>& bytes : damaged)
        EXPECT_ANY_THROW(LoadData(component, bytes, 106));
}

TEST_F(MemCreateTest, AnotherThreadKeepsTheBlockItWasAnsweredWhileTheOwnerFreesIt)
{
    Create(8);
    {
        // The byte is written while the audio mutex is held, as an owner would do it. The scope
        // ends before the thread starts, so the thread's read does not meet a held mutex.
        AudioEngineGuard owner;
        static_cast<uint8_t*>(Block()->GetData())[5] = 0x42;
    }
    // A thread that does not hold the audio mutex reads the block; the owner frees it.
    CMemBlock* read = nullptr;
    std::thread([&] { read = component->R2L_GetMem(component->NewPassId(), 0); }).join();
    Trigger(component, 2);
    // The owner has cleared its block, so what was read must be a copy with its own size and
    // bytes.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetSize(), 8u);
    EXPECT_EQ(Bytes(read)[5], 0x42);
}

namespace
{

// Adds nothing to the fixture but a name for the group. Each test makes its own components and
// sources.
class MemBytesTest : public MemoryFixture
{
};

} // namespace

TEST_F(MemBytesTest, ReadByteAtTheLimits)
{
    auto* reader = Add<CInstMemReadByte>();
    MemSource* mem = Mem(reader, 0);
    RecordingInst* position = Source(reader, 1, kCtInt);
    std::vector<uint8_t> data = {1, 2, 0xff};
    CMemBlock block(data.data(), 3, 1);
    struct Case
    {
        bool withBlock;
        int32_t position;
        int32_t expected;
    };
    // Without a block the answer is -9999, outside the block it is 9999. Neither can be mistaken
    // for a byte, which is read as unsigned: 0xff gives 255, not -1.
    const Case cases[] = {
        {false, 0, -9999}, {true, -1, 9999}, {true, 3, 9999}, {true, 2, 255}, {true, 0, 1},
    };
    for (const Case& c : cases)
    {
        mem->block = c.withBlock ? &block : nullptr;
        position->intValue = c.position;
        // No trigger is needed, the byte is looked up when the output is read.
        EXPECT_EQ(reader->R2L_GetInt(0, 0), c.expected) << c.position;
    }
    RecordingInst* watcher = Watch(reader);
    Trigger(reader, 2);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
}

TEST_F(MemBytesTest, WriteByteInsideTheBlockOnly)
{
    auto* writer = Add<CInstMemWriteByte>();
    MemSource* mem = Mem(writer, 0);
    RecordingInst* position = Source(writer, 1, kCtInt);
    RecordingInst* value = Source(writer, 2, kCtInt);
    std::vector<uint8_t> data(4, 0);
    CMemBlock block(data.data(), 4, 1);
    mem->block = &block;
    // Only the low byte is written: 0x1ab leaves 0xab.
    value->intValue = 0x1ab;
    // -1 and 4 are the nearest positions outside the four bytes and must leave them alone.
    // Position 3 is the last one inside.
    for (int32_t at : {-1, 4, 3})
    {
        position->intValue = at;
        Trigger(writer, 3);
    }
    EXPECT_EQ(data, (std::vector<uint8_t>{0, 0, 0, 0xab}));
}

TEST_F(MemBytesTest, CopyClipsToTheDestination)
{
    auto* copy = Add<CInstMemCopy>();
    MemSource* destination = Mem(copy, 0);
    RecordingInst* offset = Source(copy, 1, kCtInt);
    MemSource* source = Mem(copy, 2);
    std::vector<uint8_t> from(100);
    // The bytes start at 1, so a copied byte differs from the zeros of the destination.
    for (size_t i = 0; i < from.size(); ++i)
        from[i] = uint8_t(i + 1);
    CMemBlock sourceBlock(from.data(), 100, 1);
    struct Case
    {
        int32_t offset;
        size_t firstCopied;
        size_t copied;
    };
    // At offset 10 only 6 of the 100 bytes fit into the 16. Offset -3 counts as 0 and skips
    // nothing of the source, and at 16 there is no room left.
    const Case cases[] = {{10, 10, 6}, {-3, 0, 16}, {16, 0, 0}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> to(16, 0);
        CMemBlock destinationBlock(to.data(), 16, 1);
        destination->block = &destinationBlock;
        source->block = &sourceBlock;
        offset->intValue = c.offset;
        Trigger(copy, 3);
        std::vector<uint8_t> expected(16, 0);
        for (size_t i = 0; i < c.copied; ++i)
            expected[c.firstCopied + i] = uint8_t(i + 1);
        EXPECT_EQ(to, expected) << c.offset;
    }
}

TEST_F(MemBytesTest, InfoGivesAddressSizeAndChannels)
{
    auto* info = Add<CInstMemInfo>();
    MemSource* mem = Mem(info, 0);
    RecordingInst* watcher = Watch(info);
    // Without a block the four outputs are 0 and are announced all the same.
    Trigger(info, 0);
    for (int output = 0; output < 4; ++output)
        EXPECT_EQ(info->R2L_GetInt(0, output), 0);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2, 3}));
    TestWave wave({1, 2, 3}, 2);
    mem->block = &wave.block;
    Trigger(info, 0);
    auto address = uint64_t(reinterpret_cast<uintptr_t>(wave.block.GetData()));
    // An address may need 64 bits, so it is split into its upper half on output 0 and its lower
    // half on output 1. The casts to unsigned keep the comparison free of the sign.
    EXPECT_EQ(uint32_t(info->R2L_GetInt(0, 0)), uint32_t(address >> 32));
    EXPECT_EQ(uint32_t(info->R2L_GetInt(0, 1)), uint32_t(address));
    // The size is in bytes: three floats of four bytes.
    EXPECT_EQ(info->R2L_GetInt(0, 2), 12);
    EXPECT_EQ(info->R2L_GetInt(0, 3), 2);
}

TEST_F(MemBytesTest, SectionsCopyTheRange)
{
    auto* section = Add<CInstMemSection>();
    MemSource* mem = Mem(section, 0);
    RecordingInst* start = Source(section, 1, kCtInt);
    RecordingInst* length = Source(section, 2, kCtInt);
    MemProbe* probe = Probe(section);
    std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6};
    CMemBlock block(data.data(), 6, 2);
    mem->block = &block;
    struct Case
    {
        int32_t start;
        int32_t length;
        std::vector<uint8_t> expected; // empty: no block
    };
    // Length 0 means up to the end. A start of -2 counts as 0 without shortening the length, so 2
    // bytes come out. From 4, the 9 asked for are cut to the 2 there are, and a start at the size
    // 6 gives no block.
    const Case cases[] = {
        {0, 0, {1, 2, 3, 4, 5, 6}}, {-2, 2, {1, 2}}, {4, 9, {5, 6}}, {6, 1, {}}, {1, 3, {2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        start->intValue = c.start;
        length->intValue = c.length;
        Trigger(section, 3);
        CMemBlock* result = ReadAsOwner([&] { return section->R2L_GetMem(0, 0); });
        EXPECT_EQ(Bytes(result), c.expected) << c.start << " " << c.length;
        if (result != nullptr)
        {
            // The section takes over the channel layout of its source.
            EXPECT_EQ(result->GetChannelLayout(), 2);
        }
        // The probe read the new section during the trigger.
        EXPECT_EQ(probe->held, result);
    }
}

TEST_F(MemBytesTest, ToFloatArrayTakesFloatsAsStored)
{
    auto* toArray = Add<CInstMemToFloatArray>();
    MemSource* mem = Mem(toArray, 0);
    RecordingInst* start = Source(toArray, 1, kCtInt);
    RecordingInst* count = Source(toArray, 2, kCtInt);
    RecordingInst* watcher = Watch(toArray);
    TestWave wave({1, 2, 3, 4}, 2);
    mem->block = &wave.block;
    struct Case
    {
        int32_t start;
        int32_t count;
        std::vector<float> expected;
    };
    // Start and count are in floats, not bytes or frames, so the stereo layout plays no part.
    // Count 0 means all the rest, -1 counts as 0, and a start at or past the end gives an empty
    // array.
    const Case cases[] = {
        {1, 0, {2, 3, 4}}, {0, 2, {1, 2}}, {4, 1, {}}, {9, 0, {}}, {-1, 9, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        start->intValue = c.start;
        count->intValue = c.count;
        Trigger(toArray, 3);
        EXPECT_EQ(*toArray->R2L_GetFloatArray(0, 0), c.expected) << c.start;
    }
    // Empty results are announced as well.
    EXPECT_EQ(watcher->triggers.size(), std::size(cases));
}

TEST_F(MemBytesTest, MinMaxPoints)
{
    auto* minMax = Add<CInstMemMinMax>();
    MemSource* mem = Mem(minMax, 0);
    RecordingInst* perPoint = Source(minMax, 1, kCtInt);
    RecordingInst* watcher = Watch(minMax);
    TestWave mono({0, 1, 2, 3, -4, 5, 6, 7, 8, -9}, 1);
    TestWave notStated({1, -1, 2, -2, 3, -3}, 0);
    std::vector<uint8_t> short3 = {1, 2, 3};
    CMemBlock tooShort(short3.data(), 3, 1);
    struct Case
    {
        CMemBlock* block;
        int32_t perPoint;
        std::vector<float> leftMin, leftMax, rightMin, rightMax;
    };
    // Ten mono samples at 4 a point make three points, the last from 8 and -9 alone, and the right
    // side repeats the left. A block with layout 0 is read as stereo: the left side is 1, 2, 3 and
    // the right -1, -2, -3, so 2 a point gives the left minima 1 and 3. No points come from 0
    // samples a point, or from 3 bytes, which are less than one float.
    const Case cases[] = {
        {&mono.block, 4, {0, -4, -9}, {3, 7, 8}, {0, -4, -9}, {3, 7, 8}},
        {&mono.block, 0, {}, {}, {}, {}},
        {&tooShort, 1, {}, {}, {}, {}},
        {&notStated.block, 2, {1, 3}, {2, 3}, {-2, -3}, {-1, -3}},
        {&notStated.block, 100, {1}, {3}, {-3}, {-1}},
    };
    for (const Case& c : cases)
    {
        mem->block = c.block;
        perPoint->intValue = c.perPoint;
        watcher->triggers.clear();
        Trigger(minMax, 1);
        EXPECT_EQ(*minMax->R2L_GetFloatArray(0, 0), c.leftMin);
        EXPECT_EQ(*minMax->R2L_GetFloatArray(0, 1), c.leftMax);
        EXPECT_EQ(*minMax->R2L_GetFloatArray(0, 2), c.rightMin);
        EXPECT_EQ(*minMax->R2L_GetFloatArray(0, 3), c.rightMax);
        EXPECT_EQ(minMax->R2L_GetInt(0, 4), int32_t(c.leftMin.size()));
        // All five outputs are announced even when there are no points, so receivers can drop the
        // old ones.
        EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2, 3, 4}));
    }
}

TEST_F(MemBytesTest, ArraysBecomeMonoBlocks)
{
    auto* floats = Add<CInstFloatArrayToFloatMem>();
    auto* intsAsFloats = Add<CInstIntArrayToFloatMem>();
    auto* ints = Add<CInstIntArrayToIntMem>();
    RecordingInst* floatSource = Source(floats, 0, kCtFloatArray);
    // One integer source feeds both conversions, which makes the difference between them visible:
    // one stores 1 as 1.0f, the other as a 32-bit integer.
    RecordingInst* intSource = schematic.Add(0, 1, kCtIntArray);
    schematic.Link(intSource, 0, intsAsFloats, 0);
    schematic.Link(intSource, 0, ints, 0);
    MemProbe* probe = Probe(ints);
    floatSource->floatArray = {0.5f, -2};
    intSource->intArray = {1};
    for (CInst* component : std::initializer_list<CInst*>{floats, intsAsFloats, ints})
        Trigger(component, 0);
    EXPECT_EQ(BlockSamples(floats->R2L_GetMem(0, 0)), (std::vector<float>{0.5f, -2}));
    EXPECT_EQ(BlockSamples(intsAsFloats->R2L_GetMem(0, 0)), (std::vector<float>{1.0f}));
    CMemBlock* intBlock = ReadAsOwner([&] { return ints->R2L_GetMem(0, 0); });
    ASSERT_NE(intBlock, nullptr);
    EXPECT_EQ(intBlock->GetSize(), 4u);
    EXPECT_EQ(intBlock->GetChannelLayout(), 1);
    EXPECT_EQ(*static_cast<const int32_t*>(intBlock->GetData()), 1);
    intSource->intArray.clear();
    // The outputs are brought up to date without a trigger at the input. An empty array gives no
    // block, and the old one is deleted after the announcement.
    ints->UpdateOutputs();
    EXPECT_EQ(ReadAsOwner([&] { return ints->R2L_GetMem(0, 0); }), nullptr);
    EXPECT_EQ(probe->log, (std::vector<std::string>{"trigger B1", "trigger none", "deleted B1"}));
}

TEST_F(MemBytesTest, NoCallReachesAHolderThatIsGone)
{
    auto* create = Add<CInstMemCreate>();
    Source(create, 0, kCtInt)->intValue = 4;
    Trigger(create, 1);
    // Held by pointer so that this probe can end before the block does, while the other one stays.
    auto gone = std::make_unique<MemProbe>(schematic.root);
    MemProbe staying(schematic.root);
    gone->Hold(ReadAsOwner([&] { return create->R2L_GetMem(0, 0); }));
    staying.Hold(ReadAsOwner([&] { return create->R2L_GetMem(0, 0); }));
    // The probe's destructor must take it off the block's list, or the clearing below would call
    // an object that is gone.
    gone.reset();
    Trigger(create, 2);
    // The remaining probe is told exactly once, so taking off the first one did not disturb its
    // entry, and it no longer holds the block.
    EXPECT_EQ(staying.log, (std::vector<std::string>{"deleted B1"}));
    EXPECT_EQ(staying.held, nullptr);
}
