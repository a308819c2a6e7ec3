/*
 * Drives a CInstSelector, a component that passes one of several value inputs through to its
 * output, chosen by an index. Input 0 takes the index, the inputs after it take values, and the
 * last one is an unlinked spare: linking the spare makes a new one appear behind it, so the tests
 * fetch the last input afresh for each link. Values are pulled from the sources through the R2L
 * calls, while triggers and stream questions are pushed towards the output through the L2R calls,
 * and recording components at both ends show what got through. Several answers are remembered per
 * pass id, so a test that wants a fresh answer moves on to a new id. The later tests compare two
 * ways of settling the inputs, measure the cost of linking, and follow the stream calls.
 */
#include "primitives/system/InstSelector.h"

#include "../../support/ComponentFixture.h"
#include "../flow/MathsBench.h"

#include "registry/FactoryTable.h"
#include "streams/SoundInitCollector.h"
#include "support/WorkGrowth.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace
{

class SelectorTest : public ComponentFixture
{
protected:
    void SetUp() override
    {
        // The selector must exist before the index is linked to its input 0. That link stays out
        // of the links list, so links[n] is the link first made on value input n + 1.
        selector = Add<CInstSelector>();
        index = schematic.Add(0, 1, kCtInt);
        LinkNotified(schematic.root, index->GetOutput(0), selector->GetInput(0));
    }
    // A source of the type linked to the selector's last input (the spare), as the editor does.
    RecordingInst* LinkSpare(int type = kCtInt)
    {
        // The last input is looked up at the moment of linking, because the link itself puts a new
        // spare at the end. Holding on to an earlier spare would put a second link on an input
        // already in use.
        RecordingInst* source = schematic.Add(0, 1, type);
        links.push_back(
            LinkNotified(schematic.root, source->GetOutput(0), selector->m_inputs.back()));
        return source;
    }
    // Lists the input types in order and the output's type last, so {int, template, template}
    // reads as index, spare and output.
    std::vector<int> Types()
    {
        std::vector<int> types;
        for (CConnectorIn* input : selector->m_inputs)
            types.push_back(input->GetType());
        types.push_back(selector->m_outputs[0]->GetType());
        return types;
    }

    CInstSelector* selector = nullptr;
    RecordingInst* index = nullptr;
    std::vector<CLink*> links;
};

TEST_F(SelectorTest, StartsUntypedWithOneSpare)
{
    EXPECT_EQ(selector->GetTypeId(), CInstSelector::kTypeId);
    EXPECT_EQ(Types(), (std::vector<int>{kCtInt, kCtTemplate, kCtTemplate}));
    EXPECT_EQ(selector->GetSelectedIndex(), 0);
    EXPECT_EQ(selector->R2L_GetInt(1, 0), 0); // the spare alone has no link
}

// The index fed to the selector and the zero-based choice expected after clamping; choice 0 means
// input 1.
struct ClampCase
{
    int32_t index;
    int32_t selected;
};

class SelectorClampTest : public SelectorTest, public ::testing::WithParamInterface<ClampCase>
{
};

TEST_P(SelectorClampTest, TheIndexClampsToTheLinkedValueInputs)
{
    // The values 10, 20 and 30 go to inputs 1 to 3. With the index input and the new spare that
    // makes five inputs.
    for (int32_t value : {10, 20, 30})
        LinkSpare()->intValue = value;
    ASSERT_EQ(selector->m_inputs.size(), 5u);
    index->intValue = GetParam().index;
    // The index was set on its source without a trigger, so this read has to bring the selection
    // up to date before it is checked below.
    int32_t value = selector->R2L_GetInt(100, 0);
    EXPECT_EQ(selector->GetSelectedIndex(), GetParam().selected);
    // An index of 7 clamps to 2 and gives 10 * 3 = 30; an index of -2 clamps to 0 and gives 10.
    EXPECT_EQ(value, 10 * (GetParam().selected + 1));
}

// Index 3 would name the spare, which has no link and so cannot be chosen: the choice stops at 2.
INSTANTIATE_TEST_SUITE_P(Indexes, SelectorClampTest,
                         ::testing::Values(ClampCase{0, 0}, ClampCase{1, 1}, ClampCase{2, 2},
                                           ClampCase{3, 2}, ClampCase{7, 2}, ClampCase{-2, 0}));

TEST_F(SelectorTest, TriggersPassOnlyFromTheChosenInput)
{
    LinkSpare();
    LinkSpare();
    RecordingInst* watcher = Watch(selector);
    // Index 1 stands for input 2, since input 0 carries the index itself. Setting it here has no
    // effect on the watcher until input 0 is triggered.
    index->intValue = 1;
    selector->L2R_TriggerId(10, 0); // the selection changes: the output is triggered
    ASSERT_EQ(watcher->triggers.size(), 1u);
    selector->L2R_TriggerId(11, 0); // no change: nothing
    EXPECT_EQ(watcher->triggers.size(), 1u);
    selector->L2R_TriggerId(12, 1); // not chosen: dropped
    EXPECT_EQ(watcher->triggers.size(), 1u);
    selector->L2R_TriggerId(13, 2); // chosen: same pass id
    ASSERT_EQ(watcher->triggers.size(), 2u);
    EXPECT_EQ(watcher->triggers.back().passId, 13);
}

TEST_F(SelectorTest, LinkingGrowsAndUnlinkingTrimsWithKeptInputsComingBackInOrder)
{
    LinkSpare();
    EXPECT_EQ(selector->m_inputs.size(), 3u);
    LinkSpare();
    LinkSpare();
    ASSERT_EQ(selector->m_inputs.size(), 5u);
    // Keeps the pointers, not just the types, so that the comparison at the end proves the very
    // same input objects return in their old order.
    std::vector<CConnectorIn*> before = selector->m_inputs;

    // Cutting from the end leaves input 1 as the last linked one. The inputs are then index, input
    // 1 and a spare, and the other two of the five are kept aside rather than deleted.
    UnlinkNotified(links[2]);
    UnlinkNotified(links[1]);
    EXPECT_EQ(selector->m_inputs.size(), 3u); // one spare after the last linked input
    EXPECT_EQ(selector->GetKeptAsideCount(), 2u);
    EXPECT_EQ(selector->m_inputs.back()->GetType(), kCtTemplate);

    LinkSpare();
    LinkSpare();
    EXPECT_EQ(selector->m_inputs, before);
    EXPECT_EQ(selector->GetKeptAsideCount(), 0u);
}

TEST_F(SelectorTest, AFloatLinkTypesTheSelectorAndRemovingEveryLinkReturnsItToTemplate)
{
    LinkSpare(kCtFloat)->floatValue = 1.5f;
    LinkSpare(kCtFloat);
    EXPECT_EQ(selector->GetCurrentType(), kCtFloat);
    // The spare stays a template while the linked inputs and the output turn to float.
    EXPECT_EQ(Types(), (std::vector<int>{kCtInt, kCtFloat, kCtFloat, kCtTemplate, kCtFloat}));
    EXPECT_EQ(selector->R2L_GetFloat(20, 0), 1.5f);

    UnlinkNotified(links[1]);
    UnlinkNotified(links[0]);
    EXPECT_EQ(selector->GetCurrentType(), kCtTemplate);
    EXPECT_EQ(Types(), (std::vector<int>{kCtInt, kCtTemplate, kCtTemplate}));
}

TEST_F(SelectorTest, SavedExtraInputsTypeAndSpareComeBack)
{
    LinkSpare(kCtFloat);
    LinkSpare(kCtFloat);
    std::vector<uint8_t> saved = SaveData(selector);
    // The record is two 32-bit numbers, low byte first: the extra inputs, then the type. Index and
    // one value input are always there, so four inputs count as 2 extra.
    EXPECT_EQ(saved, (std::vector<uint8_t>{2, 0, 0, 0, kCtFloat, 0, 0, 0}));

    auto* loaded = Add<CInstSelector>();
    LoadData(loaded, saved, 170);
    std::vector<int> types;
    for (CConnectorIn* input : loaded->m_inputs)
        types.push_back(input->GetType());
    // The loaded selector has no links yet, but it still keeps both typed inputs so that their
    // links can be made afterwards.
    EXPECT_EQ(types, (std::vector<int>{kCtInt, kCtFloat, kCtFloat, kCtTemplate}));
    EXPECT_EQ(loaded->m_outputs[0]->GetType(), kCtFloat);
    EXPECT_EQ(loaded->GetCurrentType(), kCtFloat);
}

TEST_F(SelectorTest, DamagedSavedDataIsBounded)
{
    auto* loaded = Add<CInstSelector>();
    // The count reads as 0x7FFFFFFF, the largest signed 32-bit number, and has to be capped before
    // inputs are made from it. The type reads as 255, which leaves the selector a template.
    LoadData(loaded, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0, 0, 0}, 170);
    EXPECT_EQ(loaded->m_inputs.size(), 2u + CInstSelector::kMaxExtraInputs);
    EXPECT_EQ(loaded->GetCurrentType(), kCtTemplate);
}

TEST_F(SelectorTest, ARecordOfTheRetiredIdLoadsAsASelector)
{
    LinkSpare(kCtStream);
    platform::MemFile file;
    {
        platform::Archive archive(file, platform::Archive::kStore);
        selector->SaveCommon(archive);
    }
    std::vector<uint8_t> bytes = file.Detach();
    // The type id opens the record, low byte first, so replacing two bytes turns it into a record
    // of the retired id while the rest stays as saved.
    bytes[0] = CInstSelector::kRetiredTypeId & 0xFF;
    bytes[1] = CInstSelector::kRetiredTypeId >> 8;
    platform::MemFile reading(bytes);
    platform::Archive archive(reading, platform::Archive::kLoad);
    // The loaded component is not added to the schematic, so the test owns it and deletes it.
    std::unique_ptr<CInst> loaded(CreateInstFromArchive(archive, 170, schematic.root));
    ASSERT_NE(dynamic_cast<CInstSelector*>(loaded.get()), nullptr);
    EXPECT_EQ(loaded->GetTypeId(), CInstSelector::kTypeId);
    EXPECT_EQ(static_cast<CInstSelector*>(loaded.get())->GetCurrentType(), kCtStream);
    EXPECT_EQ(loaded->m_inputs.size(), 3u);
}

TEST_F(SelectorTest, BodyGrowsWithItsInputs)
{
    selector->m_x = 4;
    selector->m_y = 6;
    platform::RectF small = selector->GetRect(2.0f);
    EXPECT_EQ(small.X, 6.0f);
    EXPECT_EQ(small.Y, 12.0f);
    // Both heights fit 2n + 1 units with n one more than the number of inputs: two inputs give 7
    // units, doubled by the scale to 14, and six inputs give 15 at scale 1.
    EXPECT_EQ(small.Height, 14.0f); // n = 3
    for (int i = 0; i < 4; ++i)
        LinkSpare();
    EXPECT_EQ(selector->GetRect(1.0f).Height, 15.0f); // six inputs: n = 7
}

// What a selector shows of its inputs: each input's type and whether it has links, the output's
// type, the inputs kept aside, the current type and the selection.
using SelectorState = std::tuple<std::vector<std::pair<int, bool>>, int, size_t, int, int32_t>;

// Gathers plain values and no pointers, so that two separate selectors with the same shape compare
// equal.
SelectorState StateOf(CInstSelector* selector)
{
    std::vector<std::pair<int, bool>> inputs;
    for (CConnectorIn* input : selector->m_inputs)
        inputs.emplace_back(input->GetType(), input->HasLinks());
    return {inputs, selector->m_outputs[0]->GetType(), selector->GetKeptAsideCount(),
            selector->GetCurrentType(), selector->GetSelectedIndex()};
}

// Settling a change at the end of the inputs answers as going over every input does (an input
// typed from outside makes the selector go over every input on the next change): the same
// inputs, types and inputs kept aside after links are made, cut, and put back on an input kept
// aside, as an undo puts them back.
TEST_F(SelectorTest, SettlingTheChangedEndAnswersAsSettlingEveryInput)
{
    // One of two selectors put through the same steps; links holds its own links in the order they
    // were made, and cut links stay in it so that they can be put back.
    struct Twin
    {
        CInstSelector* selector;
        bool everyInput;
        std::vector<CLink*> links;
    };
    Twin twins[] = {{Add<CInstSelector>(), false, {}}, {Add<CInstSelector>(), true, {}}};
    enum Kind
    {
        kLink,
        kCut,
        kPutBack
    };
    struct Step
    {
        Kind kind;
        // The position in the twin's links to cut or put back; kLink ignores it, as it appends a
        // new link.
        int link;
    };
    // Cutting links 4 and 3 leaves input 4 as the spare and input 5 kept aside. Putting back link
    // 4 next then reaches an input that is not in the list, and input 4 has to return as an
    // unlinked gap before it.
    const Step steps[] = {{kLink, 0},    {kLink, 0},    {kLink, 0},    {kLink, 0},    {kLink, 0},
                          {kCut, 4},     {kCut, 3},     {kPutBack, 4}, {kCut, 1},     {kPutBack, 3},
                          {kCut, 4},     {kCut, 3},     {kCut, 2},     {kLink, 0},    {kPutBack, 2},
                          {kPutBack, 4}, {kCut, 0},     {kCut, 5},     {kPutBack, 3}, {kCut, 2},
                          {kPutBack, 0}, {kPutBack, 1}, {kPutBack, 2}, {kPutBack, 5}};
    int number = 0;
    for (const Step& step : steps)
    {
        for (Twin& twin : twins)
        {
            // Input 0 is an int already, so this changes nothing that is compared; it just forces
            // the next change to go over every input.
            if (twin.everyInput)
                twin.selector->SetInputType(0, kCtInt);
            switch (step.kind)
            {
            case kLink:
                twin.links.push_back(LinkNotified(schematic.root,
                                                  schematic.Add(0, 1, kCtFloat)->GetOutput(0),
                                                  twin.selector->m_inputs.back()));
                break;
            case kCut:
                twin.links[size_t(step.link)]->Disconnect(true);
                break;
            case kPutBack:
                twin.links[size_t(step.link)]->Connect(true);
                break;
            }
        }
        // Comparing after each step, not once at the end, catches a difference that a later step
        // would cover up, and names the step, counted from 0.
        ASSERT_EQ(StateOf(twins[0].selector), StateOf(twins[1].selector)) << "step " << number;
        ++number;
    }
    // Six links on five value inputs (the sixth was made on the second's spare), and the spare.
    EXPECT_EQ(twins[0].selector->m_inputs.size(), 7u);
}

// A stored selector of n extra inputs, each linked in turn: a link costs what comes back and
// what is kept aside at the end of the inputs, not a pass over every input (which made the
// links of 1,024 inputs square work).
TEST(SelectorGrowth, LinkingEveryInputOfAStoredSelectorGrowsLinearly)
{
    const double growth = WorkGrowth(
        [](size_t n) -> std::function<void()>
        {
            // The returned function holds this shared pointer, which keeps the schematic alive for
            // the raw pointers to the selector and the sources that it also captures.
            auto schematic = std::make_shared<TestSchematic>();
            CInst* loaded = CreateInstById(CInstSelector::kTypeId, schematic->root, {0, 0});
            schematic->root->m_content->AddComponent(loaded);
            platform::MemFile file;
            {
                platform::Archive archive(file, platform::Archive::kStore);
                // Written by hand in the saved layout, count first and type second, so that
                // loading makes n extra inputs without any link.
                archive << int32_t(n) << int32_t(kCtTemplate);
            }
            platform::MemFile reading(file.Detach());
            platform::Archive archive(reading, platform::Archive::kLoad);
            loaded->Load(archive, 170);
            std::vector<CConnectorOut*> sources;
            for (size_t i = 0; i < n; ++i)
                sources.push_back(schematic->Add(0, 1, kCtInt)->GetOutput(0));
            // Creating, loading and adding sources is done by now, so the returned function holds
            // the linking alone.
            return [schematic, loaded, sources]
            {
                // Input i + 1 skips the index. The size is read again each time because linking
                // takes inputs out and brings them back; if a spare failed to return, the loop
                // would stop early and the size check below would fail.
                for (size_t i = 0; i < sources.size() && i + 1 < loaded->m_inputs.size(); ++i)
                {
                    // Both ends told, as a link made in the editor tells them.
                    schematic->root->AddLink(sources[i], loaded->m_inputs[i + 1]);
                    sources[i]->OnLinksChanged();
                    loaded->m_inputs[i + 1]->OnLinksChanged();
                }
                EXPECT_EQ(loaded->m_inputs.size(), sources.size() + 2);
            };
        },
        CInstSelector::kMaxExtraInputs / 4, 7);
    EXPECT_LT(growth, kMostLinearGrowth);
}

// A stream component that records what the selector relays to it.
class StreamRecorder : public RecordingInst
{
public:
    StreamRecorder(CInstCustom* parent, int inputs, int outputs)
        : RecordingInst(parent, inputs, outputs, kCtStream)
    {
    }
    void R2L_InitSound(int32_t, CSoundInitCollector* collector, int) override
    {
        // Stores the flag as it stands during the call, since the selector changes it on the
        // shared collector from one source to the next. The length of the list also counts the
        // calls.
        collectingEnvelopes.push_back(collector->GetCollectEnvelopes());
    }
    void R2L_AllocateOffsets(int32_t, int32_t& runningOffset, int) override { runningOffset += 16; }
    bool L2R_StreamIsActive(int32_t, int) override
    {
        // The count tells a question that reached this component from one the selector answered
        // out of what it remembered.
        ++activeQuestions;
        return true;
    }
    void L2R_OffsetChange(int32_t, CInst* component, int) override
    {
        offsetChanges.push_back(component);
    }
    void L2R_ReLink(int32_t passId, int) override { reLinks.push_back(passId); }
    std::vector<bool> collectingEnvelopes;
    std::vector<CInst*> offsetChanges;
    std::vector<int32_t> reLinks;
    int activeQuestions = 0;
};

class SelectorStreamTest : public SelectorTest
{
protected:
    void SetUp() override
    {
        SelectorTest::SetUp();
        // Each round links to the spare left by the round before, so sources[0] feeds input 1 and
        // sources[1] feeds input 2.
        for (auto*& source : sources)
        {
            source = new StreamRecorder(schematic.root, 0, 1);
            schematic.root->m_content->AddComponent(source);
            LinkNotified(schematic.root, source->GetOutput(0), selector->m_inputs.back());
        }
        sink = new StreamRecorder(schematic.root, 1, 0);
        schematic.root->m_content->AddComponent(sink);
        LinkNotified(schematic.root, selector->GetOutput(0), sink->GetInput(0));
    }
    StreamRecorder* sources[2] = {};
    StreamRecorder* sink = nullptr;
};

TEST_F(SelectorStreamTest, StreamActivityIsAskedOncePerPassId)
{
    ASSERT_EQ(selector->GetCurrentType(), kCtStream);
    EXPECT_TRUE(selector->L2R_StreamIsActive(50, 1));
    // This question comes from another input but carries the same pass id, so the sink is not
    // asked again.
    EXPECT_TRUE(selector->L2R_StreamIsActive(50, 2));
    EXPECT_EQ(sink->activeQuestions, 1);
    EXPECT_TRUE(selector->L2R_StreamIsActive(51, 1));
    EXPECT_EQ(sink->activeQuestions, 2);
}

TEST_F(SelectorStreamTest, EnvelopesAreCollectedOnTheChosenPathOnly)
{
    index->intValue = 1;
    CSoundInitCollector collector;
    collector.SetCollectEnvelopes(true);
    collector.SetFirstPass(false);
    selector->R2L_InitSound(60, &collector, 0);
    EXPECT_EQ(sources[1]->collectingEnvelopes, std::vector<bool>{true});
    EXPECT_EQ(sources[0]->collectingEnvelopes, std::vector<bool>{false});
    // The flag was turned off for the source not chosen and must be back on afterwards, or
    // whatever uses the collector next would miss its envelopes.
    EXPECT_TRUE(collector.GetCollectEnvelopes());

    selector->R2L_InitSound(60, &collector, 0); // once per pass id
    collector.SetFirstPass(true);
    selector->R2L_InitSound(61, &collector, 0); // the first pass initialises the chosen path alone
    EXPECT_EQ(sources[1]->collectingEnvelopes, (std::vector<bool>{true, true}));
    EXPECT_EQ(sources[0]->collectingEnvelopes, std::vector<bool>{false});
}

TEST_F(SelectorStreamTest, ANewSelectionRelinksTheCodeDownstreamOnceOffsetsExist)
{
    index->intValue = 1;
    selector->L2R_TriggerId(70, 0); // no offsets yet: no re-link
    EXPECT_TRUE(sink->reLinks.empty());

    int32_t offset = 0;
    selector->R2L_AllocateOffsets(71, offset, 0);
    // Each source adds 16, so the total is 32 + 64 = 96.
    EXPECT_EQ(offset, 2 * 16 + 64); // both sources and the spare's own slot
    index->intValue = 0;
    selector->L2R_TriggerId(72, 0);
    EXPECT_EQ(sink->offsetChanges, std::vector<CInst*>{selector});
    EXPECT_EQ(sink->reLinks.size(), 1u);

    schematic.synth.m_loading = true; // while loading only the offsets are announced
    // The selection really changes here, from 0 to 1, so the missing re-link is due to loading and
    // not to an unchanged index.
    index->intValue = 1;
    selector->L2R_TriggerId(73, 0);
    schematic.synth.m_loading = false;
    EXPECT_EQ(sink->offsetChanges.size(), 2u);
    EXPECT_EQ(sink->reLinks.size(), 1u);
}

} // namespace
