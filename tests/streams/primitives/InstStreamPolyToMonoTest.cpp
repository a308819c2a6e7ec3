// The poly-to-mono end points against a reduction computed here: processes of a voices
// component whose lanes carry known values and channel masks, folded by each end point's code
// in the host output's main code.

#include "streams/primitives/InstStreamPolyToMono.h"
#include "asm/CodeGuard.h"
#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineStateData.h"
#include "engine/CodeBuffer.h"
#include "graph/GraphFixture.h"
#include "graph/Link.h"
#include "platform/ProcessState.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/PolyEndPointFixture.h"
#include "streams/StreamBench.h"
#include "streams/Voices.h"
#include "streams/primitives/InstStreamMonoToPoly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{

using Lanes = std::array<float, 4>;
using Masks = std::array<bool, 4>;

// The voices output that the tests link to an end point unless they name another. Its row sits at
// kPitchOffset in a process block, so values that SetProcesses writes there are what the end
// points read. AddEndPoint repeats the 1 as its default argument, and the two must agree.
constexpr int kPitchOutput = 1;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Starting a voice takes an owner pointer. This one ignores a release request, since the tests
// look at lane values and keep no note bookkeeping.
class SilentOwner : public IVoices
{
public:
    void ReleaseVoice(int32_t) override {}
};

class PolyToMonoTest : public ::testing::Test
{
protected:
    // Clears what outlives a single test (process state, run mode, recorded fault, code buffer
    // size) before any component is made. The host output is created here because AddEndPoint
    // links to it, and the voices component because it is the default source. A test links its own
    // components and then calls Build.
    void SetUp() override
    {
        platform::ResetProcessState();
        SetRunMode(2);
        ClearGeneratedCodeFault();
        ResetCodeBufferSize();
        output = new CInstStreamVstOutput(schematic.root, {200, 10});
        schematic.root->m_content->AddComponent(output);
        voices = static_cast<CInstVoicesToPoly*>(Add(610));
    }
    // Runs while the fixture's members still exist, so the schematic is destroyed after these
    // resets.
    void TearDown() override
    {
        platform::ResetProcessState();
        ResetCodeBufferSize();
    }

    CInst* Add(int typeId) { return AddComponentOfType(schematic.root, typeId); }
    void Link(CInst* from, int output, CInst* to, int input)
    {
        LinkAsEditor(schematic.root, from, output, to, input);
    }
    // An end point of the type id on the voices' pitch output, heard by the host output.
    CInstStreamPolyToMonoBase* AddEndPoint(int typeId, CInst* source = nullptr,
                                           int sourceOutput = 1)
    {
        // A checked cast, so a type id that belongs to some other class shows up as null instead
        // of a wrongly typed pointer.
        auto* endPoint = dynamic_cast<CInstStreamPolyToMonoBase*>(Add(typeId));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that has a result.
        EXPECT_NE(endPoint, nullptr) << typeId;
        Link(source != nullptr ? source : voices, sourceOutput, endPoint, 0);
        // A new input per call lets several end points be heard in one build, as the packed and
        // unpacked sums are.
        CConnectorIn* input = output->AddInput();
        Link(endPoint, 0, output, int(input->GetIndex()));
        return endPoint;
    }
    void Build() { schematic.synth.RecompileStreams(); }
    // Voices share processes four at a time, one per lane: 1 to 4 voices give one process, 6 give
    // two. The tests call this after Build, and the number of rows later passed to SetProcesses
    // has to match the resulting process count.
    void StartVoices(int count)
    {
        for (int i = 0; i < count; ++i)
            voices->L2R_VoiceNew(voices->NewPassId(), i + 1, 60, 100, 0, &owner, 0);
    }
    // Writes the lanes and masks of each active process's pitch row and channel mask.
    void SetProcesses(const std::vector<Lanes>& values, const std::vector<Masks>& masks)
    {
        // Rows are matched to active processes by position, so values[0] and masks[0] go to the
        // first active process. A wrong row count ends this helper before values is indexed past
        // its end.
        const auto& active = voices->GetProcesses().GetActiveProcesses();
        ASSERT_EQ(active.size(), values.size());
        for (size_t p = 0; p < active.size(); ++p)
        {
            uint8_t* block = active[p]->GetData().GetBytes();
            std::memcpy(block + kPitchOffset, values[p].data(), sizeof(Lanes));
            for (int lane = 0; lane < 4; ++lane)
            {
                // A sounding lane is all ones and a silent one all zeros. Read as a float the
                // all-ones pattern is a NaN, so it is built and copied as an integer.
                const uint32_t bits = masks[p][size_t(lane)] ? 0xFFFFFFFFu : 0u;
                std::memcpy(block + kChannelMaskOffset + lane * 4, &bits, 4);
            }
        }
    }
    void Run(int samples)
    {
        // The sample counter carries on from one call to the next, which the hop test depends on:
        // Run(1), Run(3) and Run(1) cover sample 0, samples 1 to 3 and sample 4.
        output->ProcessBlock(0, samples, 0);
        // The recorded address is null as long as no generated code faulted. A failure here leaves
        // Run but not the calling test, so the test's later expectations still execute.
        ASSERT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr);
    }
    Lanes Output(CInst* endPoint)
    {
        Lanes lanes{};
        // The end point's result is read from the host output's block, not from a voice process,
        // because its code runs as part of the main code.
        const int32_t offset = endPoint->R2L_GetOffset(0, 0);
        CSoundDataBlock& block = output->GetSoundProcess()->GetData();
        EXPECT_TRUE(block.Contains(offset, 16));
        std::memcpy(lanes.data(), block.GetBytes() + offset, sizeof(lanes));
        return lanes;
    }

    TestSchematic schematic;
    SilentOwner owner;
    CInstStreamVstOutput* output = nullptr;
    CInstVoicesToPoly* voices = nullptr;
};

// One end point class with the plain C++ operation it has to match. The start value must be
// neutral for combine: it fills the lanes before the first voice is folded in and is also the
// expected output when nothing sounds.
struct ReductionCase
{
    const char* name;
    int typeId;
    // When true, the four lanes are folded into one value that then fills all of them.
    bool packed;
    float start;
    std::function<float(float, float)> combine;
};

// Rows come in pairs, an unpacked class and its packed counterpart, with the same start and
// operation. Infinity is neutral for a minimum because min(infinity, x) is x, and negative
// infinity is neutral for a maximum in the same way.
const ReductionCase kReductionCases[] = {
    {"Sum", 8, false, 0.0f, [](float a, float b) { return a + b; }},
    {"PackedSum", 1173, true, 0.0f, [](float a, float b) { return a + b; }},
    {"Minimum", 1112, false, kInfinity, [](float a, float b) { return std::min(a, b); }},
    {"PackedMinimum", 1174, true, kInfinity, [](float a, float b) { return std::min(a, b); }},
    {"Maximum", 1113, false, -kInfinity, [](float a, float b) { return std::max(a, b); }},
    {"PackedMaximum", 1175, true, -kInfinity, [](float a, float b) { return std::max(a, b); }},
    // With hop 0 the hop end point sums on every sample.
    {"Hop", 1165, false, 0.0f, [](float a, float b) { return a + b; }},
    {"PackedHop", 1176, true, 0.0f, [](float a, float b) { return a + b; }},
};

// The same reduction over the sounding voices, lane by lane or over every voice when packed.
Lanes Reference(const ReductionCase& reduction, const std::vector<Lanes>& values,
                const std::vector<Masks>& masks)
{
    Lanes lanes;
    lanes.fill(reduction.start);
    for (size_t p = 0; p < values.size(); ++p)
        for (size_t lane = 0; lane < 4; ++lane)
            if (masks[p][lane])
                lanes[lane] = reduction.combine(lanes[lane], values[p][lane]);
    if (!reduction.packed)
        return lanes;
    // Folding from the neutral start a second time changes nothing. With the values of the first
    // test below, the lane sums 2, 4, 2.5 and 10 fold to 18.5, and the lane minima -1, 4, 2.5 and
    // 10 fold to -1.
    float all = reduction.start;
    for (float lane : lanes)
        all = reduction.combine(all, lane);
    lanes.fill(all);
    return lanes;
}

class PolyToMonoReduction : public PolyToMonoTest,
                            public ::testing::WithParamInterface<ReductionCase>
{
};

INSTANTIATE_TEST_SUITE_P(EndPoints, PolyToMonoReduction, ::testing::ValuesIn(kReductionCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Six voices make two processes, so the generated code has to combine across processes as well as,
// when packed, across lanes. For the sum, lane 0 is 3 - 1 = 2, while lane 1 is 4 alone because its
// -700 is masked.
TEST_P(PolyToMonoReduction, EqualsTheReductionOverTheSoundingVoices)
{
    const ReductionCase& reduction = GetParam();
    CInstStreamPolyToMonoBase* endPoint = AddEndPoint(reduction.typeId);
    Build();
    StartVoices(6);
    // The masked-out values would win a sum, minimum or maximum if they counted.
    const std::vector<Lanes> values = {{3.0f, -700.0f, 2.5f, 10.0f}, {-1.0f, 4.0f, 900.0f, -2.0f}};
    const std::vector<Masks> masks = {{true, false, true, true}, {true, true, false, false}};
    SetProcesses(values, masks);
    Run(1);
    // Exact comparison works because these inputs and their sums are representable as floats, so
    // the order of additions can't change the result.
    EXPECT_EQ(Output(endPoint), Reference(reduction, values, masks));
    EXPECT_EQ(endPoint->GetTypeId(), reduction.typeId);
}

// Two separate ways of having nothing to fold: first no process at all, then one process whose
// lanes are all masked. Both must leave the start value.
TEST_P(PolyToMonoReduction, NoSoundingVoiceGivesTheStartValue)
{
    const ReductionCase& reduction = GetParam();
    CInstStreamPolyToMonoBase* endPoint = AddEndPoint(reduction.typeId);
    Build();
    Run(1);
    Lanes start;
    start.fill(reduction.start);
    EXPECT_EQ(Output(endPoint), start) << "no process";
    StartVoices(2);
    // Zeroing the masked lanes would be enough for a sum but not for the other reductions: a
    // minimum would then give min(infinity, 0) = 0 where infinity is expected.
    SetProcesses({{5.0f, 6.0f, 7.0f, 8.0f}}, {{false, false, false, false}});
    Run(1);
    EXPECT_EQ(Output(endPoint), start) << "every lane masked";
}

// Both end points hang on the same section and run in the same build, so this also shows that
// packing in one leaves the lanes of the other as they were.
TEST_F(PolyToMonoTest, PackedSumOfOneToFourIsTenInEveryLane)
{
    CInstStreamPolyToMonoBase* packed = AddEndPoint(1173);
    CInstStreamPolyToMonoBase* unpacked = AddEndPoint(8);
    Build();
    StartVoices(4);
    SetProcesses({{1.0f, 2.0f, 3.0f, 4.0f}}, {{true, true, true, true}});
    Run(1);
    EXPECT_EQ(Output(packed), (Lanes{10.0f, 10.0f, 10.0f, 10.0f}));
    EXPECT_EQ(Output(unpacked), (Lanes{1.0f, 2.0f, 3.0f, 4.0f}));
}

// A mask of this form ANDed with the sample counter is zero once per period: hop 5 rounds up to 8
// and gives 7, hop 9 gives 15. Zero and negative hops give 0, which collects on every sample. Hop
// 1 shares the mask of hop 2, and hops from 4096 up stay at 4095.
TEST(PolyToMonoHop, MaskIsTheNextPowerOfTwoLessOne)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {-5, 0}, {0, 0}, {1, 1},  {2, 1},       {3, 3},       {4, 3},
        {5, 7},  {8, 7}, {9, 15}, {4096, 4095}, {5000, 4095}, {10000, 4095}};
    for (const auto& [hop, mask] : cases)
        EXPECT_EQ(CInstStreamPolyToMonoHop::HopMask(hop), mask) << hop;
}

TEST_F(PolyToMonoTest, HopCollectsOnlyWhereTheSampleCounterMeetsTheMask)
{
    auto* hop = static_cast<CInstStreamPolyToMonoHop*>(AddEndPoint(1165));
    auto* hopSize = new IntOutputSource(schematic.root, 4);
    schematic.root->m_content->AddComponent(hopSize);
    Link(hopSize, 0, hop, 1);
    // The trigger carries id 1, the input the hop size is linked to, so it is sent once that link
    // exists. Hop 4 gives mask 3.
    hop->L2R_TriggerId(hop->NewPassId(), 1);
    EXPECT_EQ(hop->GetHopMask(), 3);
    Build();
    StartVoices(1);
    const Masks sounding = {true, false, false, false};
    SetProcesses({{1.0f, 0, 0, 0}}, {sounding});
    Run(1); // sample 0 collects
    EXPECT_EQ(Output(hop)[0], 1.0f);
    // The row changes to 2 before the samples that must not collect, so a collection at sample 1,
    // 2 or 3 would show as 2 instead of the kept 1.
    SetProcesses({{2.0f, 0, 0, 0}}, {sounding});
    Run(3); // samples 1 to 3 keep the value
    EXPECT_EQ(Output(hop)[0], 1.0f);
    Run(1); // sample 4 collects again
    EXPECT_EQ(Output(hop)[0], 2.0f);
}

// The cases pin down rounding to nearest: 0.6 must reach process 1, where truncation would give 0,
// and 1.4 must stay at 1, where rounding up would give 2. With two processes, index 2 is just past
// the end, and it gives zeros like the negative indexes. A masked lane of the chosen process also
// reads as zero.
TEST_F(PolyToMonoTest, SelectiveReadsTheProcessOfTheRoundedIndex)
{
    auto* select = new StreamBenchSource(schematic.root, kCtMono, 1);
    schematic.root->m_content->AddComponent(select);
    CInstStreamPolyToMonoBase* selective = AddEndPoint(1177);
    Link(select, 0, selective, 1);
    Build();
    StartVoices(6);
    SetProcesses({{1.0f, 2.0f, 3.0f, 4.0f}, {5.0f, 6.0f, 7.0f, 8.0f}},
                 {{true, true, false, true}, {true, false, true, true}});
    const struct
    {
        float select;
        Lanes expected;
    } cases[] = {
        {0.0f, {1.0f, 2.0f, 0.0f, 4.0f}},  {1.4f, {5.0f, 0.0f, 7.0f, 8.0f}},
        {0.6f, {5.0f, 0.0f, 7.0f, 8.0f}},  {2.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
        {-1.0f, {0.0f, 0.0f, 0.0f, 0.0f}}, {-1000.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    const int32_t selectOffset = select->GetOutputOffsets().at(0);
    for (const auto& test : cases)
    {
        const Lanes lanes = {test.select, 0.0f, 0.0f, 0.0f};
        // The selector is written straight into the main block at its source's output offset, so
        // one build serves all the cases.
        std::memcpy(output->GetSoundProcess()->GetData().GetBytes() + selectOffset, lanes.data(),
                    sizeof(lanes));
        Run(1);
        EXPECT_EQ(Output(selective), test.expected) << test.select;
    }
}

TEST_F(PolyToMonoTest, TwoEndPointsCallThePolyCodeOncePerProcessAndSample)
{
    // A counter per voice: called twice per sample it would count twice as fast.
    auto* counter = static_cast<CInstStreamCode*>(Add(kTypeIdDspCode));
    CMultiLineStateData state;
    state.text = "streamin x;streamout out;float count=0;\ncount = count + 1;\nout = count;\n";
    counter->SetData(&state);
    Link(voices, kPitchOutput, counter, 0);
    // Output 0 of a code component carries its text; the declared outputs follow.
    CInstStreamPolyToMonoBase* first = AddEndPoint(8, counter, 1);
    CInstStreamPolyToMonoBase* second = AddEndPoint(1113, counter, 1);
    Build();
    EXPECT_EQ(voices->GetEndPoints().size(), 2u);
    // Only one of them calls the poly code.
    EXPECT_NE(first->GetCodeMemory() == nullptr, second->GetCodeMemory() == nullptr);
    StartVoices(1);
    Run(5);
    // With a single voice the sum and the maximum are both the count itself, so both must show 5
    // after five samples. A second call per sample would give 10.
    EXPECT_EQ(Output(first)[0], 5.0f);
    EXPECT_EQ(Output(second)[0], 5.0f);
}

TEST_F(PolyToMonoTest, DetachedEndPointFallsBackToTheEmptyTable)
{
    CInstStreamPolyToMonoBase* endPoint = AddEndPoint(8);
    EXPECT_EQ(endPoint->R2L_GetString(0, 1), "No compiled yet");
    EXPECT_EQ(endPoint->GetProcessTable()->count, 0);
    Build();
    // Once built, the end point uses the voices component's own process table by pointer, so
    // voices started later are seen without another build.
    EXPECT_EQ(endPoint->GetVoices(), voices);
    EXPECT_EQ(endPoint->GetProcessTable(), voices->GetProcessTable());
    EXPECT_EQ(endPoint->R2L_GetString(0, 1).rfind("Data Size=12608\r\n", 0), 0u);
    StartVoices(1);
    SetProcesses({{3.0f, 0, 0, 0}}, {{true, false, false, false}});
    Run(1);
    EXPECT_EQ(Output(endPoint)[0], 3.0f);

    // Detaching drops the voices and the code memory, but the table pointer moves to an empty
    // table instead of null. The main code built earlier can therefore still run: it finds a count
    // of 0 and gives the sum's start value.
    voices->Detach();
    EXPECT_EQ(endPoint->GetVoices(), nullptr);
    EXPECT_EQ(endPoint->GetCodeMemory(), nullptr);
    EXPECT_NE(endPoint->GetProcessTable(), voices->GetProcessTable());
    EXPECT_EQ(endPoint->GetProcessTable()->count, 0);
    EXPECT_EQ(endPoint->R2L_GetString(0, 1), "No compiled yet");
    Run(1);
    EXPECT_EQ(Output(endPoint)[0], 0.0f);
    voices->Attach();
}

// The pitch rows are set to 0 so that the adder passes the entry's value on unchanged, and four
// sounding voices in one process make the four lanes readable through the unpacked sum.
TEST_F(PolyToMonoTest, EntryCarriesLaneZeroToEveryVoiceOneSampleLate)
{
    auto* mono = new StreamBenchSource(schematic.root, kCtMono, 1);
    schematic.root->m_content->AddComponent(mono);
    auto* entry = dynamic_cast<CInstStreamMonoToPoly*>(Add(CInstStreamMonoToPoly::kTypeId));
    ASSERT_NE(entry, nullptr);
    Link(mono, 0, entry, 0);
    // The voices reach the end point through an adder whose other input is the entry.
    CInst* add = Add(15);
    Link(voices, kPitchOutput, add, 0);
    Link(entry, 0, add, 1);
    CInstStreamPolyToMonoBase* endPoint = AddEndPoint(8, add, 0);
    Build();
    StartVoices(4);
    SetProcesses({{0.0f, 0.0f, 0.0f, 0.0f}}, {{true, true, true, true}});
    const int32_t monoOffset = mono->GetOutputOffsets().at(0);
    // Only lane 0 holds the value to be carried. A 9 in the output would mean that another mono
    // lane leaked through.
    const Lanes monoLanes = {0.5f, 9.0f, 9.0f, 9.0f};
    std::memcpy(output->GetSoundProcess()->GetData().GetBytes() + monoOffset, monoLanes.data(),
                sizeof(monoLanes));
    Run(1);
    // Before the first mono sample the cell holds 1 to 4.
    EXPECT_EQ(Output(endPoint), (Lanes{1.0f, 2.0f, 3.0f, 4.0f}));
    Run(1);
    EXPECT_EQ(Output(endPoint), (Lanes{0.5f, 0.5f, 0.5f, 0.5f}));
}

// No build is needed here: the search follows the links alone. The adder and the end point are
// siblings below the entry, so the upward search finds the end point only by turning round at the
// entry.
TEST_F(PolyToMonoTest, EndPointSearchPassesThroughTheEntryBothWays)
{
    auto* entry = dynamic_cast<CInstStreamMonoToPoly*>(Add(CInstStreamMonoToPoly::kTypeId));
    auto* mono = new StreamBenchSource(schematic.root, kCtMono, 1);
    schematic.root->m_content->AddComponent(mono);
    Link(mono, 0, entry, 0);
    CInst* add = Add(15);
    Link(entry, 0, add, 1);
    CInstStreamPolyToMonoBase* endPoint = AddEndPoint(8, entry, 0);

    // Down from the mono source, through the entry to the end point.
    CInst::EndPointSet down;
    mono->GetOutput(0)->L2R_GetPolyStreamEndPoints(entry->NewPassId(), down);
    EXPECT_TRUE(down.count(endPoint));
    // Up from a component below the entry, back down through it to the end point.
    CInst::EndPointSet up;
    add->GetInput(1)->R2L_GetPolyStreamEndPoints(entry->NewPassId(), up);
    EXPECT_TRUE(up.count(endPoint));
}

// Removing the link alone is not what is tested; the expectations come after a second build, which
// has to notice that the end point no longer belongs to the section.
TEST_F(PolyToMonoTest, EndPointThatLeavesTheSectionForgetsTheVoices)
{
    CInstStreamPolyToMonoBase* endPoint = AddEndPoint(8);
    Build();
    ASSERT_EQ(endPoint->GetVoices(), voices);
    // Unlinked from the section, it stays in the schematic: the next build lets it go, so that
    // it neither calls the section's code nor points at the voices component once that goes.
    for (CLink* link : std::vector<CLink*>(endPoint->GetInput(0)->GetLinks()))
        link->Delete();
    Build();
    EXPECT_TRUE(voices->GetEndPoints().empty());
    EXPECT_EQ(endPoint->GetVoices(), nullptr);
    EXPECT_EQ(endPoint->GetCodeMemory(), nullptr);
    EXPECT_EQ(endPoint->GetProcessTable()->count, 0);
}

// As the only end point of the section it is the one that calls the poly code, so its code memory
// must equal the voices' current code even after that code has been rebuilt on its own.
TEST_F(PolyToMonoTest, CallingEndPointFollowsThePolyCodeThroughABuild)
{
    CInstStreamPolyToMonoBase* endPoint = AddEndPoint(8);
    Build();
    ASSERT_NE(endPoint->GetCodeMemory(), nullptr);
    EXPECT_EQ(endPoint->GetCodeMemory(), voices->GetPolyCode());
    // A build of the section alone, before the main code is built again.
    voices->Build(voices->NewPassId());
    EXPECT_EQ(endPoint->GetCodeMemory(), voices->GetPolyCode());
}
