/*
 * Checks how stream inputs and outputs reserve memory offsets, emit code stage by stage and pass
 * initialisation to what they are linked to. Most tests build a small schematic with one input fed
 * by marker sources, run an allocation pass and then a compile or initialisation pass, and compare
 * running counters, emitted bytes and recorded calls. Offsets have to be allocated before code
 * that combines different precisions is compiled, because that code works in the input's own slot.
 * Pass ids tie the steps together: repeating an id is mostly a no-op, and a new id runs the work
 * again. Tests that install a conversion recorder see library entry numbers in place of real code.
 */
#include "StreamFixture.h"

#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "streams/InstVoicesToPoly.h"
#include "streams/MonoSoundProcess.h"
#include "streams/SoundInitCollector.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// A sink whose input 0 has the given type, linked from one stream source per source type.
struct StreamFan
{
    // Links the sources in the order of their types, so link n belongs to sources[n]. The tests
    // rely on this order for offsets and for emitted bytes.
    StreamFan(int inputType, std::vector<int> sourceTypes)
    {
        sink = schematic.Add(1, 0, inputType);
        // Each source emits its own marker byte, 0xA0 for the first, 0xA1 for the second and so
        // on, which shows in the code buffer who was compiled and when.
        uint8_t marker = 0xA0;
        for (int type : sourceTypes)
        {
            auto* source = new StreamSource(schematic.root, type, marker++);
            schematic.root->m_content->AddComponent(source);
            schematic.Link(source, 0, sink, 0);
            sources.push_back(source);
        }
    }
    CConnectorIn& Input() { return *sink->m_inputs[0]; }

    TestSchematic schematic;
    RecordingInst* sink;
    std::vector<StreamSource*> sources;
};

// Copies one stage's code into a vector, so that it can be compared and appended independently of
// the code object.
std::vector<uint8_t> StageBytes(const CCompiledCode& code, int stage)
{
    const uint8_t* bytes = code.GetStageCode(stage);
    return std::vector<uint8_t>(bytes, bytes + code.GetStageSize(stage));
}

} // namespace

// Offsets ----------------------------------------------------------------------------------------

TEST(StreamOffsets, UnlinkedMonoInputTakesItsOwnSlot)
{
    // An input with no link still needs memory to read from: it takes 64 bytes, so the counter
    // goes from 100 to 164 and the slot starts at the old counter.
    StreamFan fan(kCtMono, {});
    int32_t counter = 100;
    fan.Input().R2L_AllocateOffsets(1, counter);
    EXPECT_EQ(counter, 164);
    EXPECT_EQ(fan.Input().GetOffset(1), 100);
}

TEST(StreamOffsets, InputLinkedToOneOutputTakesNothingAndAnswersTheOutputsOffset)
{
    // The 16 bytes from 100 to 116 are the source's own. The input adds no slot of 64 and simply
    // forwards the source's offset.
    StreamFan fan(kCtMono, {kCtMono});
    int32_t counter = 100;
    fan.Input().R2L_AllocateOffsets(1, counter);
    EXPECT_EQ(counter, 116);
    EXPECT_EQ(fan.sources[0]->allocations, 1);
    EXPECT_EQ(fan.Input().GetOffset(1), 100);
    EXPECT_FALSE(fan.Input().MustCombine());
}

TEST(StreamOffsets, InputWithTwoLinksTakesItsSlotBeforeItsSources)
{
    // The input takes bytes 0 to 63 first, then the sources take 64 to 79 and 80 to 95. Reversing
    // the order would move every offset that the combining code is bound to.
    StreamFan fan(kCtMono, {kCtMono, kCtMono});
    int32_t counter = 0;
    fan.Input().R2L_AllocateOffsets(1, counter);
    EXPECT_EQ(counter, 64 + 16 + 16);
    EXPECT_EQ(fan.sources[0]->offset, 64);
    EXPECT_EQ(fan.sources[1]->offset, 80);
    EXPECT_EQ(fan.Input().GetOffset(1), 0);
}

TEST(StreamOffsets, AllocationRunsOncePerPassId)
{
    // The first pass uses 64 + 16 + 16 = 96 bytes. Repeating pass id 1 adds nothing, which keeps
    // an input reached along several paths from being allocated twice; pass id 2 takes another 96.
    StreamFan fan(kCtMono, {kCtMono, kCtMono});
    int32_t counter = 0;
    fan.Input().R2L_AllocateOffsets(1, counter);
    fan.Input().R2L_AllocateOffsets(1, counter);
    EXPECT_EQ(counter, 96);
    fan.Input().R2L_AllocateOffsets(2, counter);
    EXPECT_EQ(counter, 192);
}

TEST(StreamOffsets, OffsetIsCachedPerPassId)
{
    // The source's offset is changed directly between the calls. Under pass id 1 the input still
    // answers 48, and it asks the source again only when the id changes to 2.
    StreamFan fan(kCtMono, {kCtMono});
    fan.sources[0]->offset = 48;
    EXPECT_EQ(fan.Input().GetOffset(1), 48);
    fan.sources[0]->offset = 96;
    EXPECT_EQ(fan.Input().GetOffset(1), 48);
    EXPECT_EQ(fan.Input().GetOffset(2), 96);
}

TEST(StreamOffsets, PlainValueInputLinkedToAStreamTakesNoPart)
{
    // The input's own type decides: a float input is no stream, so even two stream links lead to
    // no slot, no allocation in the sources, offset 0 and no code.
    StreamFan fan(kCtFloat, {kCtMono, kCtMono});
    int32_t counter = 0;
    fan.Input().R2L_AllocateOffsets(1, counter);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(fan.sources[0]->allocations, 0);
    EXPECT_EQ(fan.Input().GetOffset(1), 0);

    unsigned char buffer[16] = {};
    int32_t position = 0;
    // The recorder is in place before compiling, so an empty list of numbers shows that no
    // conversion piece was even requested.
    ScopedConversionRecorder recorder;
    fan.Input().R2L_Compile(1, 2, buffer, position);
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(ConversionRecorder::numbers.empty());
}

// Which inputs combine ---------------------------------------------------------------------------

struct CombineCase
{
    // Also serves as the test's name suffix, so it has to be unique within the suite and contain
    // only characters allowed in a test name.
    const char* name;
    int inputType;
    std::vector<int> sourceTypes;
    bool combines;
};

class MustCombineTest : public testing::TestWithParam<CombineCase>
{
};

// Needs no allocation pass: the answer follows from the links and their types alone.
TEST_P(MustCombineTest, FollowsLinkCountAndPrecision)
{
    const CombineCase& c = GetParam();
    StreamFan fan(c.inputType, c.sourceTypes);
    EXPECT_EQ(fan.Input().MustCombine(), c.combines);
}

// One link combines only if the precision differs. Mono and poly of the same precision count as
// equal, as do stream double and poly double, while float against double or boolean does not. Two
// links combine even when all the types agree.
INSTANTIATE_TEST_SUITE_P(
    Cases, MustCombineTest,
    testing::Values(CombineCase{"Unlinked", kCtMono, {}, false},
                    CombineCase{"MonoFromMono", kCtMono, {kCtMono}, false},
                    CombineCase{"MonoFromPoly", kCtMono, {kCtPoly}, false},
                    CombineCase{"MonoDoubleFromMono", kCtMonoDouble, {kCtMono}, true},
                    CombineCase{"MonoFromMonoBoolean", kCtMono, {kCtMonoBoolean}, true},
                    CombineCase{
                        "StreamDoubleFromPolyDouble", kCtStreamDouble, {kCtPolyDouble}, false},
                    CombineCase{"TwoLinks", kCtMono, {kCtMono, kCtMono}, true}),
    [](const testing::TestParamInfo<CombineCase>& info) { return info.param.name; });

// A single link of another precision needs room for the converted value: 64 bytes for the input's
// slot plus 16 for the source give 80, with the slot at 0.
TEST(StreamOffsets, InputOfAnotherPrecisionTakesItsSlotForOneLink)
{
    StreamFan fan(kCtMonoDouble, {kCtMono});
    int32_t counter = 0;
    fan.Input().R2L_AllocateOffsets(1, counter);
    EXPECT_EQ(counter, 80);
    EXPECT_EQ(fan.Input().GetOffset(1), 0);
}

// Compilation ------------------------------------------------------------------------------------

TEST(StreamCompile, TwoLinksEmitLoadMergeAndStoreAfterTheirSources)
{
    // All types are plain floats here, so the entry numbers are the bases 10 for load, 20 for
    // merge and 30 for store.
    StreamFan fan(kCtMono, {kCtMono, kCtMono});
    ScopedConversionRecorder recorder;
    int32_t counter = 0;
    fan.Input().R2L_AllocateOffsets(1, counter);
    unsigned char buffer[16] = {};
    int32_t position = 0;
    fan.Input().R2L_Compile(1, 2, buffer, position);

    // The first link is loaded, the second merged into it and the result stored once. The two
    // marker bytes come before the three pieces, since the sources must have produced their values
    // before these are combined: 2 + 3 = 5 bytes.
    EXPECT_EQ(ConversionRecorder::numbers, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(position, 5);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5),
              (std::vector<uint8_t>{0xA0, 0xA1, 10, 20, 30}));
}

// The classes are float 0, double 1 and boolean 2. The source's class counts threefold and the
// target's once; the store piece depends on the target alone.
TEST(StreamCompile, PiecesAreNumberedByThePrecisionClasses)
{
    // Double from float, then boolean into double: load 10 + 3 x 0 + 1, merge 20 + 3 x 2 + 1,
    // store 30 + 1.
    StreamFan fan(kCtMonoDouble, {kCtMono, kCtMonoBoolean});
    ScopedConversionRecorder recorder;
    int32_t counter = 0;
    fan.Input().R2L_AllocateOffsets(1, counter);
    unsigned char buffer[16] = {};
    int32_t position = 0;
    fan.Input().R2L_Compile(1, 0, buffer, position);
    // The order matters as much as the numbers: the first link is the one loaded, the later one is
    // merged.
    EXPECT_EQ(ConversionRecorder::numbers, (std::vector<int>{11, 27, 31}));
}

// A compiled stage is remembered together with its pass id. Stage 2 and stage 3 of one pass each
// emit 5 bytes, a repeat of stage 2 emits none, and a new pass id allows stage 2 again.
TEST(StreamCompile, EachStageRunsOncePerPassId)
{
    StreamFan fan(kCtMono, {kCtMono, kCtMono});
    ScopedConversionRecorder recorder;
    unsigned char buffer[64] = {};
    int32_t position = 0;
    fan.Input().R2L_Compile(1, 2, buffer, position);
    EXPECT_EQ(position, 5);
    fan.Input().R2L_Compile(1, 2, buffer, position);
    EXPECT_EQ(position, 5);
    fan.Input().R2L_Compile(1, 3, buffer, position);
    EXPECT_EQ(position, 10);
    // The repeated call for stage 2 did not reach the source either, so its marker is not emitted
    // twice.
    EXPECT_EQ(fan.sources[0]->compiledStages, (std::vector<int32_t>{2, 3}));
    fan.Input().R2L_Compile(2, 2, buffer, position);
    EXPECT_EQ(position, 15);
    // Only stages 0 to 3 exist.
    fan.Input().R2L_Compile(3, 4, buffer, position);
    // The numbers on both sides of the valid range are ignored without an exception and without
    // moving the position, even though pass id 3 is new.
    fan.Input().R2L_Compile(3, -1, buffer, position);
    EXPECT_EQ(position, 15);
}

// Poly into mono is a change of type but not of precision, so the source's marker is the whole
// output and the input reads the source's memory directly.
TEST(StreamCompile, OneLinkOfTheSamePrecisionAddsNoCode)
{
    StreamFan fan(kCtMono, {kCtPoly});
    ScopedConversionRecorder recorder;
    unsigned char buffer[16] = {};
    int32_t position = 0;
    fan.Input().R2L_Compile(1, 1, buffer, position);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(buffer[0], 0xA0);
    EXPECT_TRUE(ConversionRecorder::numbers.empty());
}

// No recorder is installed, so the bytes come from the real conversion library. The test builds
// the expected code from the same library calls and thereby pins down which offsets the input
// passes to them.
TEST(StreamCompile, CombiningCodeIsTheLibrarysCodeBoundToTheOffsets)
{
    StreamFan fan(kCtMonoDouble, {kCtMono, kCtMonoDouble});
    int32_t counter = 1024;
    fan.Input().R2L_AllocateOffsets(1, counter);
    const int32_t slot = 1024;
    // The slot takes 1024 to 1087, so the sources follow at 1088 and 1104. These are asserted
    // because the pieces below are bound to them as constants.
    ASSERT_EQ(fan.sources[0]->offset, 1088);
    ASSERT_EQ(fan.sources[1]->offset, 1104);

    std::vector<uint8_t> expected = {0xA0, 0xA1};
    // Load and merge work on the scratch area 32 bytes into the slot, here 1056, and the store
    // piece is given the slot itself. The second source already is double but still goes through a
    // merge piece. The pieces are taken by const reference, since elements of a braced list cannot
    // be moved out and a unique_ptr cannot be copied.
    for (const std::unique_ptr<CCompiledCode>& piece :
         {GetConversionLoadCode(kCtMono, kCtMonoDouble, 1088, slot + 32),
          GetConversionMergeCode(kCtMonoDouble, kCtMonoDouble, 1104, slot + 32),
          GetConversionStoreCode(kCtMonoDouble, slot)})
    {
        // Stage 1 on both sides: the same stage is requested from the input below.
        std::vector<uint8_t> bytes = StageBytes(*piece, 1);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }

    std::vector<unsigned char> buffer(512);
    int32_t position = 0;
    fan.Input().R2L_Compile(1, 1, buffer.data(), position);
    // The length is asserted first, because the comparison that follows takes its range from the
    // position.
    ASSERT_EQ(position, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + position), expected);
}

// Failures ---------------------------------------------------------------------------------------

struct MissingCodeCase
{
    // Library entry number for which the recorder answers with no code.
    int missingNumber;
    const char* text;
};

class MissingConversionCodeTest : public testing::TestWithParam<MissingCodeCase>
{
};

// A piece the library cannot supply must stop the compilation with an exception that names the
// kind of piece and its number, instead of leaving a gap in the code.
TEST_P(MissingConversionCodeTest, RaisesItsText)
{
    StreamFan fan(kCtMono, {kCtMono, kCtMono});
    // The recorder still notes the requested number, then returns null for it; the other numbers
    // keep their one byte of code.
    ScopedConversionRecorder recorder({GetParam().missingNumber});
    unsigned char buffer[16] = {};
    int32_t position = 0;
    EXPECT_EQ(ThrownText([&] { fan.Input().R2L_Compile(1, 2, buffer, position); }),
              GetParam().text);
}

// Two float links request all three kinds of piece, so each kind can be made the missing one with
// the same schematic.
INSTANTIATE_TEST_SUITE_P(
    Pieces, MissingConversionCodeTest,
    testing::Values(MissingCodeCase{10, "Missing type conversion load code 10"},
                    MissingCodeCase{20, "Missing type conversion merge code 20"},
                    MissingCodeCase{30, "Missing type conversion store code 30"}));

TEST(StreamCompile, PrecisionsDifferWithoutScratchMemory)
{
    // A counter below -32 leaves the slot's scratch area at a negative offset.
    StreamFan fan(kCtMonoDouble, {kCtMono});
    // The slot lands at -200 and its scratch area at -200 + 32 = -168. The input must combine
    // because the precisions differ, but has no usable place to do it, so compiling throws.
    int32_t counter = -200;
    fan.Input().R2L_AllocateOffsets(1, counter);
    unsigned char buffer[64] = {};
    int32_t position = 0;
    EXPECT_EQ(ThrownText([&] { fan.Input().R2L_Compile(1, 2, buffer, position); }),
              "Unexpected stream type difference");
}

// Initialisation ---------------------------------------------------------------------------------

TEST(StreamInit, CombiningInputPassesInitialisationOncePerPassId)
{
    // The process may be null here because the sources only note the pass id and never touch the
    // process.
    StreamFan fan(kCtMono, {kCtMono, kCtMono});
    fan.Input().R2L_InitData(4, nullptr);
    fan.Input().R2L_InitData(4, nullptr);
    fan.Input().R2L_InitData(5, nullptr);
    // The repeated pass 4 is dropped before it reaches either source, and pass 5 goes to both.
    EXPECT_EQ(fan.sources[0]->initPasses, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(fan.sources[1]->initPasses, (std::vector<int32_t>{4, 5}));
}

// With one link of the same precision the input does not filter by pass id: both requests for pass
// 4 arrive, so the source sees a repeat that a combining input would have held back.
TEST(StreamInit, SingleLinkPassesEveryRequest)
{
    StreamFan fan(kCtMono, {kCtMono});
    fan.Input().R2L_InitData(4, nullptr);
    fan.Input().R2L_InitData(4, nullptr);
    EXPECT_EQ(fan.sources[0]->initPasses, (std::vector<int32_t>{4, 4}));
}

// Bus inputs -------------------------------------------------------------------------------------

TEST(StreamBus, TwoLinksTakeATemporarySlotAndOneSlotPerGatheredName)
{
    // Both sources offer the name b, which covers a name that is delivered more than once.
    StreamFan fan(kCtBus, {kCtBus, kCtBus});
    fan.sources[0]->busNames = {"a", "b"};
    fan.sources[1]->busNames = {"b", "c"};
    int32_t counter = 0;
    fan.Input().R2L_BusAllocateOffsets("x", 1, counter);
    EXPECT_EQ(fan.sources[0]->busAllocations, 1);
    EXPECT_EQ(fan.sources[1]->busAllocations, 1);
    // a, b, b and c each take 32 bytes after the temporary slot; the later b counts.
    EXPECT_EQ(counter, 32 + 4 * 32);
    // The slots in gathering order are temporary 0, a 32, b 64, second b 96 and c 128. A lookup of
    // b therefore answers 96, not 64.
    EXPECT_EQ(fan.Input().R2L_BusGetOffset("a", 1), 32);
    EXPECT_EQ(fan.Input().R2L_BusGetOffset("b", 1), 96);
    EXPECT_EQ(fan.Input().R2L_BusGetOffset("c", 1), 128);

    // A name the links did not deliver is the first link's answer.
    fan.sources[0]->busOffset = 7;
    EXPECT_EQ(fan.Input().R2L_BusGetOffset("z", 1), 7);
}

TEST(StreamBus, CompileCombinesGatheredNamesOnly)
{
    // Only the first source offers a name; the second offers none.
    StreamFan fan(kCtBus, {kCtBus, kCtBus});
    fan.sources[0]->busNames = {"a"};
    int32_t counter = 0;
    fan.Input().R2L_BusAllocateOffsets("x", 1, counter);
    ScopedConversionRecorder recorder;
    unsigned char buffer[16] = {};
    int32_t position = 0;
    fan.Input().R2L_BusCompile("a", 1, 2, buffer, position);
    // The name a was gathered from one link only, yet both links take part: the first is loaded
    // and the second merged.
    EXPECT_EQ(ConversionRecorder::numbers, (std::vector<int>{10, 20, 30}));

    // The recorder's list is static and keeps growing, so it is emptied before the next request is
    // judged.
    ConversionRecorder::numbers.clear();
    position = 0;
    fan.Input().R2L_BusCompile("z", 1, 2, buffer, position);
    EXPECT_TRUE(ConversionRecorder::numbers.empty());
    EXPECT_EQ(position, 0);
}

// Only the most recent pair of name and pass is remembered, not all pairs seen. The direct repeat
// of a is dropped, but after b the same a with the same pass is passed on again.
TEST(StreamBus, InitialisationSkipsARepeatOfTheLastNameAndPass)
{
    StreamFan fan(kCtBus, {kCtBus, kCtBus});
    fan.Input().R2L_BusInitData("a", 1, nullptr);
    fan.Input().R2L_BusInitData("a", 1, nullptr);
    fan.Input().R2L_BusInitData("b", 1, nullptr);
    fan.Input().R2L_BusInitData("a", 1, nullptr);
    EXPECT_EQ(fan.sources[1]->busInits, (std::vector<std::string>{"a1", "b1", "a1"}));
}

// A bus input with one link reserves nothing, so the counter stays 0, and it answers the source's
// offset of 40. Repeated initialisation is not filtered, hence two entries.
TEST(StreamBus, OneLinkPassesEverything)
{
    StreamFan fan(kCtBus, {kCtBus});
    fan.sources[0]->busOffset = 40;
    int32_t counter = 0;
    fan.Input().R2L_BusAllocateOffsets("a", 1, counter);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(fan.sources[0]->busAllocations, 1);
    EXPECT_EQ(fan.Input().R2L_BusGetOffset("a", 1), 40);
    fan.Input().R2L_BusInitData("a", 1, nullptr);
    fan.Input().R2L_BusInitData("a", 1, nullptr);
    EXPECT_EQ(fan.sources[0]->busInits.size(), 2u);
}

// Value outputs ----------------------------------------------------------------------------------

namespace
{

// A plain value output read by an input of stream code.
struct ValueFeed
{
    // The sink is a mono input because a value output only needs memory when stream code reads it.
    // The type of the output is the caller's choice.
    explicit ValueFeed(int type = kCtFloat)
    {
        source = schematic.Add(0, 1, type);
        sink = schematic.Add(1, 0, kCtMono);
        schematic.Link(source, 0, sink, 0);
    }
    CConnectorOut& Output() { return *source->m_outputs[0]; }
    // Reads one of the four floats of a row; the offset is in bytes and the lane counts floats.
    // Copying the bytes avoids reading a float through a pointer to another type.
    float Lane(CSoundDataBlock& block, int32_t offset, int lane)
    {
        float value;
        std::memcpy(&value, block.GetBytes() + offset + lane * sizeof(float), sizeof(value));
        return value;
    }

    TestSchematic schematic;
    RecordingInst* source;
    RecordingInst* sink;
};

} // namespace

// A row is four floats, so the counter goes from 32 to 48. Stream code works on four lanes at
// once, and the one value has to stand in all of them.
TEST(StreamValueOutput, FloatOutputTakesOneRowAndWritesTriggeredValuesIntoIt)
{
    ValueFeed feed;
    feed.source->floatValue = 0.5f;
    int32_t counter = 32;
    feed.Output().R2L_AllocateOffsets(1, counter);
    EXPECT_EQ(counter, 48);
    EXPECT_EQ(feed.Output().GetOffset(1), 32);

    CMonoSoundProcess process(&feed.schematic.synth, 256);
    // Initialising writes the current value and also ties the output to the process. The trigger
    // below depends on that tie to know where to write.
    feed.Output().R2L_InitData(2, &process);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(feed.Lane(process.GetData(), 32, lane), 0.5f);

    feed.source->floatValue = 2.25f;
    // The trigger makes the output ask its owner again and overwrite the row; changing the owner's
    // value alone would not reach the block.
    feed.Output().L2R_TriggerId(3);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(feed.Lane(process.GetData(), 32, lane), 2.25f);
}

// String, float, int, boolean and value outputs get a row of their own, moving the counter from 64
// to 80. Mono and trigger outputs leave the counter alone and pass the question to the owner,
// which is set to answer 1000.
TEST(StreamValueOutput, ValueTypesAnswerTheirOwnOffsetOthersAskTheOwner)
{
    struct Case
    {
        int type;
        bool value;
    };
    for (Case c :
         {Case{kCtString, true}, Case{kCtFloat, true}, Case{kCtInt, true}, Case{kCtBoolean, true},
          Case{kCtValue, true}, Case{kCtMono, false}, Case{kCtTrigger, false}})
    {
        ValueFeed feed(c.type);
        feed.source->offset = 1000;
        int32_t counter = 64;
        feed.Output().R2L_AllocateOffsets(1, counter);
        EXPECT_EQ(counter, c.value ? 80 : 64) << c.type;
        EXPECT_EQ(feed.Output().GetOffset(1), c.value ? 64 : 1000) << c.type;
    }
}

TEST(StreamValueOutput, InitialisationRunsOncePerPassAndRegistersWithTheProcess)
{
    ValueFeed feed;
    int32_t counter = 0;
    feed.Output().R2L_AllocateOffsets(1, counter);
    // Held by a pointer so that the test can end the process while the output still exists.
    auto process = std::make_unique<CMonoSoundProcess>(&feed.schematic.synth, 64);
    feed.source->floatValue = 1;
    feed.Output().R2L_InitData(2, process.get());
    feed.source->floatValue = 3;
    feed.Output().R2L_InitData(2, process.get());
    // The owner already answers 3, but the second call carries the same pass id and is ignored, so
    // the row still holds the 1 of the first call.
    EXPECT_EQ(feed.Lane(process->GetData(), 0, 0), 1.0f);
    EXPECT_EQ(feed.Output().m_valueRecord->soundProcess, process.get());

    // The process goes away: the output forgets it and keeps its value in the record only.
    process.reset();
    EXPECT_EQ(feed.Output().m_valueRecord->soundProcess, nullptr);
    feed.Output().L2R_TriggerId(3);
    EXPECT_EQ(feed.Output().m_valueRecord->value, 3.0f);
}

// An output is registered with one process at a time. Taking the second must remove it from the
// first, or the first would later reach an output that no longer exists.
TEST(StreamValueOutput, MovingToAnotherProcessLeavesTheFirst)
{
    ValueFeed feed;
    int32_t counter = 0;
    feed.Output().R2L_AllocateOffsets(1, counter);
    auto first = std::make_unique<CMonoSoundProcess>(&feed.schematic.synth, 64);
    CMonoSoundProcess second(&feed.schematic.synth, 64);
    feed.Output().R2L_InitData(2, first.get());
    feed.Output().R2L_InitData(3, &second);
    // The output is gone before the first process: that process must not call back.
    feed.source->m_outputs[0]->m_links.front()->Delete();
    delete feed.source->m_outputs[0];
    // The list is emptied by hand because the output was deleted directly; otherwise the component
    // would keep a dangling pointer.
    feed.source->m_outputs.clear();
    // Destroying a process makes it clear itself from its outputs. Getting past this line without
    // touching freed memory is the actual check.
    first.reset();
    SUCCEED();
}

// The record exists for the stream inputs that read the output. Once the only link is deleted
// there is no reader left, and the record goes with it.
TEST(StreamValueOutput, RemovingALinkFreesTheRecord)
{
    ValueFeed feed;
    int32_t counter = 0;
    feed.Output().R2L_AllocateOffsets(1, counter);
    ASSERT_TRUE(feed.Output().m_valueRecord);
    feed.Output().m_links.front()->Delete();
    EXPECT_FALSE(feed.Output().m_valueRecord);
}

TEST(StreamValueOutput, PolySectionValuesReachEveryVoice)
{
    ValueFeed feed;
    auto* voices = new CInstVoicesToPoly(610, feed.schematic.root, {0, 0});
    feed.schematic.root->m_content->AddComponent(voices);
    // The engine has to know the section, since leaving it is what later stops the writing.
    ASSERT_TRUE(feed.schematic.synth.HasVoicesToPoly(voices));
    voices->GetProcesses().GetTemplate().Allocate(128);
    CPolySoundProcess* voice = voices->GetProcesses().AddProcess(nullptr);
    ASSERT_NE(voice, nullptr);

    // The offset is allocated as part of a poly section. The flag is set for the allocation and
    // cleared again afterwards, and the row must stay at 48 in both states.
    feed.schematic.synth.m_polyAllocation = true;
    int32_t counter = 48;
    feed.Output().R2L_AllocateOffsets(1, counter);
    EXPECT_EQ(feed.Output().GetOffset(1), 48);
    feed.schematic.synth.m_polyAllocation = false;
    // Even with the flag cleared and a new pass id the output answers the same row.
    EXPECT_EQ(feed.Output().GetOffset(2), 48);

    CSoundInitCollector& collector = voices->GetCollector();
    // A collection keeps the pass id of its first pass.
    collector.SetPassId(3);
    feed.Output().R2L_InitSound(3, &collector);
    feed.Output().R2L_InitSound(3, &collector);
    // Two calls with the same pass enter the output once, so that it is not handled twice for each
    // voice.
    EXPECT_EQ(collector.GetValueOutputs(), (std::vector<CConnectorOut*>{&feed.Output()}));
    // The link from record to section is what a later trigger follows to find the voices.
    EXPECT_EQ(feed.Output().m_valueRecord->voices, voices);

    feed.source->floatValue = 7;
    feed.Output().L2R_TriggerId(4);
    // The value goes to the running voice and to the template alike, in all four lanes of the row.
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(feed.Lane(voice->GetData(), 48, lane), 7.0f);
        EXPECT_EQ(feed.Lane(voices->GetProcesses().GetTemplate(), 48, lane), 7.0f);
    }

    // A section that has left the engine is not written any more.
    voices->OnDetach();
    feed.source->floatValue = 9;
    feed.Output().L2R_TriggerId(5);
    // The output now gives 9, but the template keeps the 7 written before the section was
    // detached.
    EXPECT_EQ(feed.Lane(voices->GetProcesses().GetTemplate(), 48, 0), 7.0f);
}

// Membership depends on the collection, not on the pass id: an output that has joined is not
// entered again by a later pass, and only a reset opens the collection to it again.
TEST(StreamValueOutput, AnOutputJoinsACollectionOnceWhateverItsLaterPasses)
{
    ValueFeed feed;
    CSoundInitCollector collector;
    collector.SetPassId(6);
    // The first pass carries the collection's own pass id, as the signal analyser's does.
    feed.Output().R2L_InitSound(6, &collector);
    EXPECT_EQ(collector.GetValueOutputs().size(), 1u);
    feed.Output().R2L_InitSound(7, &collector);
    EXPECT_EQ(collector.GetValueOutputs().size(), 1u);
    // A new collection takes it again.
    collector.Reset();
    collector.SetPassId(8);
    // Pass 9 differs from the collection's id 8, and the output still joins, because it is not yet
    // in the fresh collection.
    feed.Output().R2L_InitSound(9, &collector);
    EXPECT_EQ(collector.GetValueOutputs().size(), 1u);
}
