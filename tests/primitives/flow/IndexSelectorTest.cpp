// The index selector: options split from a text, the selection kept in range and chosen by
// name, outputs fired once per pass and only on a change; in the property panel, the hosted
// control's inputs and its answer; the saved form with and without the property item.
#include "graph/GraphFixture.h"

#include "graph/EmbeddedModule.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "platform/Archive.h"
#include "platform/draw/RecordingGraphics.h"
#include "primitives/flow/InstIndexSelector.h"
#include "registry/FactoryTable.h"

#include "engine/AudioEngineLock.h"
#include "engine/CentralTicker.h"
#include "platform/sys/GuiThread.h"
#include "support/ManualGuiLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace index_selector_test
{

// An index selector in the root module with a source on each input, linked as a loaded
// module's links are (no triggers on linking).
struct SelectorBench
{
    SelectorBench()
    {
        selector = static_cast<CInstIndexSelector*>(
            CreateInstById(CInstIndexSelector::kTypeId, schematic.root, {0, 0}));
        schematic.root->m_content->AddComponent(selector);
        options = schematic.Add(0, 1, kCtString);
        sort = schematic.Add(0, 1, kCtBoolean);
        name = schematic.Add(0, 1, kCtString);
        schematic.Link(options, 0, selector, 0);
        schematic.Link(sort, 0, selector, 1);
        outputs = schematic.Add(2, 0, kCtInt);
        schematic.Link(selector, 0, outputs, 0);
        schematic.Link(selector, 1, outputs, 1);
    }

    void LinkName() { schematic.Link(name, 0, selector, 2); }

    // Sets the options text and triggers input 0 with a fresh pass id.
    void Offer(const std::string& text)
    {
        options->stringValue = text;
        selector->L2R_TriggerId(selector->NewPassId(), 0);
    }

    TestSchematic schematic;
    CInstIndexSelector* selector = nullptr;
    RecordingInst* options = nullptr;
    RecordingInst* sort = nullptr;
    RecordingInst* name = nullptr;
    RecordingInst* outputs = nullptr;
};

std::vector<uint8_t> Saved(CInst* component)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    component->Save(archive);
    return file.GetBytes();
}

void LoadFrom(CInst* component, std::vector<uint8_t> bytes, int version)
{
    platform::MemFile file(std::move(bytes));
    platform::Archive archive(file, platform::Archive::kLoad);
    component->Load(archive, version);
    EXPECT_EQ(file.Remaining(), 0u);
}

TEST(IndexSelector, ConnectorsFollowTheDescriptor)
{
    SelectorBench bench;
    ASSERT_EQ(bench.selector->m_inputs.size(), 3u);
    ASSERT_EQ(bench.selector->m_outputs.size(), 2u);
    EXPECT_EQ(bench.selector->m_inputs[0]->GetType(), kCtString);
    EXPECT_EQ(bench.selector->m_inputs[1]->GetType(), kCtBoolean);
    EXPECT_EQ(bench.selector->m_inputs[2]->GetType(), kCtString);
    EXPECT_EQ(bench.selector->m_outputs[0]->GetType(), kCtInt);
    EXPECT_EQ(bench.selector->m_outputs[1]->GetType(), kCtString);
    EXPECT_TRUE(bench.selector->IsProperty());
    // Its row texts sit half a grid unit in from the base's.
    EXPECT_FLOAT_EQ(bench.selector->m_textIndent, 0.5f);
}

TEST(IndexSelector, SplitsTheOptionsText)
{
    struct Case
    {
        const char* text;
        bool sorted;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"", false, {}},
        {"one", false, {"one"}},
        {" a , b ,c ", false, {"a", "b", "c"}},
        {"x,,y", false, {"x", "", "y"}},
        {"a,", false, {"a", ""}},
        {"a\r\nb,c", false, {"a", "b", "c"}},
        {"a,\r\nb", false, {"a", "b"}},
        {"pear,Apple,apple,banana", true, {"Apple", "apple", "banana", "pear"}},
        {"pear,Apple,apple,banana", false, {"pear", "Apple", "apple", "banana"}},
    };
    for (const Case& c : cases)
    {
        SelectorBench bench;
        bench.sort->boolValue = c.sorted;
        bench.Offer(c.text);
        EXPECT_EQ(bench.selector->Options(), c.options) << c.text;
    }
}

TEST(IndexSelector, AnEmptyListSelectsNothing)
{
    SelectorBench bench;
    bench.Offer("a,b");
    EXPECT_EQ(bench.selector->GetSelectedIndex(), 0);
    EXPECT_EQ(bench.selector->R2L_GetString(1, 1), "a");
    bench.Offer("");
    EXPECT_EQ(bench.selector->GetSelectedIndex(), -1);
    EXPECT_EQ(bench.selector->R2L_GetInt(2, 0), 0);
    EXPECT_EQ(bench.selector->R2L_GetString(2, 1), "");
    EXPECT_EQ(bench.selector->GetEmptyText(), "<no options>");
}

TEST(IndexSelector, ASelectionBeyondAShorterListFallsBackToTheFirstOption)
{
    SelectorBench bench;
    bench.Offer("a,b,c");
    bench.selector->SelectOption(2, true);
    EXPECT_EQ(bench.selector->R2L_GetInt(1, 0), 2);
    EXPECT_EQ(bench.selector->R2L_GetString(1, 1), "c");
    bench.Offer("a,b");
    EXPECT_EQ(bench.selector->R2L_GetInt(2, 0), 0);
    // A selection in range survives a new text.
    bench.selector->SelectOption(1, false);
    bench.Offer("x,y,z");
    EXPECT_EQ(bench.selector->R2L_GetString(3, 1), "y");
    // Other outputs answer nothing.
    EXPECT_EQ(bench.selector->R2L_GetInt(3, 1), 0);
    EXPECT_EQ(bench.selector->R2L_GetString(3, 0), "");
    EXPECT_EQ(bench.selector->R2L_GetString(3, 2), "");
}

TEST(IndexSelector, ANameSelectsItsFirstOptionUnlessTheSelectionHasIt)
{
    SelectorBench bench;
    bench.Offer("a,b,a");
    bench.LinkName();
    struct Step
    {
        int32_t selectBefore;
        const char* name;
        int32_t selected;
    };
    const Step steps[] = {
        {2, "a", 2}, {1, "a", 0}, {1, "zz", 1}, {1, "", 1}, {0, "b", 1},
    };
    for (const Step& step : steps)
    {
        bench.selector->SelectOption(step.selectBefore, false);
        bench.name->stringValue = step.name;
        bench.selector->L2R_TriggerId(bench.selector->NewPassId(), 2);
        EXPECT_EQ(bench.selector->GetSelectedIndex(), step.selected) << step.name;
    }
}

TEST(IndexSelector, OutputsFireOncePerPassAndOnlyOnAChange)
{
    SelectorBench bench;
    bench.Offer("a,b,c");
    ASSERT_EQ(bench.outputs->triggers.size(), 2u);
    EXPECT_EQ(bench.outputs->triggers[0].index, 0);
    EXPECT_EQ(bench.outputs->triggers[1].index, 1);
    // The same text again changes nothing and fires nothing.
    bench.Offer("a,b,c");
    EXPECT_EQ(bench.outputs->triggers.size(), 2u);
    // Two changes with one pass id fire once.
    bench.options->stringValue = "d,e";
    bench.selector->L2R_TriggerId(500, 0);
    bench.options->stringValue = "f";
    bench.selector->L2R_TriggerId(500, 0);
    ASSERT_EQ(bench.outputs->triggers.size(), 4u);
    EXPECT_EQ(bench.outputs->triggers.back().passId, 500);
    EXPECT_EQ(bench.selector->Options(), (std::vector<std::string>{"f"}));
    // The sort flag alone is a change of the list.
    bench.Offer("b,a");
    bench.sort->boolValue = true;
    bench.selector->L2R_TriggerId(bench.selector->NewPassId(), 1);
    EXPECT_EQ(bench.selector->Options(), (std::vector<std::string>{"a", "b"}));
    bench.sort->boolValue = false;
    bench.selector->L2R_TriggerId(bench.selector->NewPassId(), 1);
    EXPECT_EQ(bench.selector->Options(), (std::vector<std::string>{"b", "a"}));
}

TEST(IndexSelector, AClickFiresBothOutputsWithAFreshPassId)
{
    SelectorBench bench;
    bench.Offer("a,b");
    const size_t before = bench.outputs->triggers.size();
    bench.selector->SelectOption(1, true);
    ASSERT_EQ(bench.outputs->triggers.size(), before + 2);
    EXPECT_EQ(bench.outputs->triggers.back().passId, bench.schematic.synth.m_passId);
    bench.selector->SelectOption(0, false);
    EXPECT_EQ(bench.outputs->triggers.size(), before + 2);
}

// A control module with the drop list's pins: input pins 0 to 3 report their triggers to a
// recorder, the output pin answers the index a recorder holds.
struct DropListControl
{
    explicit DropListControl(CSynth* synth)
    {
        module = new CInstCustom(1, nullptr, {0, 0}, synth);
        recorder = new RecordingInst(module, 4, 0, kCtInt);
        module->m_content->AddComponent(recorder);
        for (int i = 0; i < 4; ++i)
        {
            CInstAllIn* pin = CreateModuleInputPin(2, module, {0, 2.0f * float(i)});
            module->m_content->AddComponent(pin);
            module->AddLink(pin->m_outputs[0], recorder->m_inputs[i]);
        }
        choice = new RecordingInst(module, 0, 1, kCtInt);
        module->m_content->AddComponent(choice);
        CInstAllOut* pin = CreateModuleOutputPin(4, module, {0, 10});
        module->m_content->AddComponent(pin);
        module->AddLink(choice->m_outputs[0], pin->m_inputs[0]);
    }

    std::vector<int> TriggeredInputs()
    {
        std::vector<int> inputs;
        for (const RecordingInst::Delivery& delivery : recorder->triggers)
            inputs.push_back(delivery.index);
        recorder->triggers.clear();
        return inputs;
    }

    CInstCustom* module;
    RecordingInst* recorder;
    RecordingInst* choice;
};

TEST(IndexSelector, InThePanelTheControlHearsOfChangesAndItsChoiceComesBack)
{
    SelectorBench bench;
    bench.Offer("a,b,c");
    CEmbeddedModule* item = bench.selector->CreatePropertyItem();
    DropListControl control(&bench.schematic.synth);
    item->SetModule(control.module);

    // Into the panel: the options, then the selection.
    bench.selector->RefreshPropertyItem();
    ASSERT_TRUE(bench.selector->IsInPropertyPanel());
    EXPECT_EQ(control.TriggeredInputs(), (std::vector<int>{3, 1}));
    EXPECT_EQ(bench.selector->R2L_GetString(1, 2), "a,b,c");

    // A changed list reaches the control with the trigger's pass id.
    bench.options->stringValue = "a,,b";
    bench.selector->L2R_TriggerId(700, 0);
    ASSERT_EQ(control.recorder->triggers.size(), 2u);
    EXPECT_EQ(control.recorder->triggers[0].passId, 700);
    EXPECT_EQ(control.TriggeredInputs(), (std::vector<int>{3, 1}));
    EXPECT_EQ(bench.selector->R2L_GetString(1, 2), "a,b");

    // A click tells the control of the selection.
    bench.selector->SelectOption(1, false);
    EXPECT_EQ(control.TriggeredInputs(), (std::vector<int>{1}));

    bench.selector->UpdatePropertyControl();
    EXPECT_EQ(control.TriggeredInputs(), (std::vector<int>{0, 3, 1}));

    // The control's output 0 becomes the selection, and both outputs fire with its pass id.
    control.choice->intValue = 2;
    const size_t before = bench.outputs->triggers.size();
    bench.selector->OnPropertyValue(900, 0);
    EXPECT_EQ(bench.selector->R2L_GetInt(1, 0), 2);
    EXPECT_EQ(bench.selector->R2L_GetString(1, 1), "b");
    ASSERT_EQ(bench.outputs->triggers.size(), before + 2);
    EXPECT_EQ(bench.outputs->triggers.back().passId, 900);

    // Out of the panel: the control hears nothing more and the joined list is gone.
    bench.selector->RefreshPropertyItem();
    EXPECT_FALSE(bench.selector->IsInPropertyPanel());
    bench.Offer("q");
    EXPECT_TRUE(control.TriggeredInputs().empty());
    EXPECT_EQ(bench.selector->R2L_GetString(1, 2), "");
}

TEST(IndexSelector, AnIndexTheListDoesNotHoldKeepsTheSelection)
{
    SelectorBench bench;
    bench.Offer("a,b,c");
    CEmbeddedModule* item = bench.selector->CreatePropertyItem();
    DropListControl control(&bench.schematic.synth);
    item->SetModule(control.module);
    bench.selector->RefreshPropertyItem();
    bench.selector->SelectOption(1, false);

    struct Case
    {
        int32_t chosen;
        int32_t selected;
    };
    const Case cases[] = {{3, 1}, {-2, 1}, {1000, 1}, {2, 2}, {-1, -1}, {0, 0}};
    for (const Case& row : cases)
    {
        control.choice->intValue = row.chosen;
        bench.selector->OnPropertyValue(bench.selector->NewPassId(), 0);
        EXPECT_EQ(bench.selector->GetSelectedIndex(), row.selected) << row.chosen;
    }
}

TEST(IndexSelector, RemovingItFromItsModuleTakesItsControlOffThePropertiesBus)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    auto* selector = static_cast<CInstIndexSelector*>(
        CreateInstById(CInstIndexSelector::kTypeId, module, {0, 0}));
    module->m_content->AddComponent(selector);
    CEmbeddedModule* item = selector->CreatePropertyItem();
    DropListControl control(&schematic.synth);
    auto* in = new CInstWirelessIn(402, control.module, {0, 0});
    control.module->m_content->AddComponent(in);
    in->SetOutputType(0, kCtView);
    in->SetLabel("Properties");
    item->SetModule(control.module);
    module->UpdateAutoPropertiesGui();
    CInstWirelessOut* bus = module->GetAutoPropertiesWirelessOut();
    ASSERT_NE(bus, nullptr);
    selector->RefreshPropertyItem();
    ASSERT_EQ(bus->GetIns(), (std::vector<CInstWirelessIn*>{in}));

    // Deleting it unlinks the control; undoing the deletion links it again.
    module->m_content->RemoveComponent(selector);
    EXPECT_TRUE(bus->GetIns().empty());
    module->m_content->InsertComponent(selector);
    EXPECT_EQ(bus->GetIns(), (std::vector<CInstWirelessIn*>{in}));
}

TEST(IndexSelector, SavesTheSelectionAndThePropertyPartByteForByte)
{
    SelectorBench bench;
    bench.Offer("a,b,c");
    bench.selector->SelectOption(2, false);
    const float width = bench.selector->m_width;
    const float height = bench.selector->m_height;
    platform::MemFile expected;
    {
        platform::Archive archive(expected, platform::Archive::kStore);
        archive << width << height << int32_t{2} << uint8_t{0} << uint8_t{0};
    }
    const std::vector<uint8_t> plain = Saved(bench.selector);
    EXPECT_EQ(plain, expected.GetBytes());

    SelectorBench loaded;
    LoadFrom(loaded.selector, plain, 200);
    EXPECT_EQ(loaded.selector->GetPropertyItem(), nullptr);
    EXPECT_EQ(Saved(loaded.selector), plain);

    // With the property item in the panel: the flags, then the item's layout record.
    CEmbeddedModule* item = bench.selector->CreatePropertyItem();
    DropListControl control(&bench.schematic.synth);
    item->SetModule(control.module);
    bench.selector->RefreshPropertyItem();
    const std::vector<uint8_t> withItem = Saved(bench.selector);
    platform::MemFile itemRecord;
    {
        platform::Archive archive(itemRecord, platform::Archive::kStore);
        item->Save(archive);
    }
    std::vector<uint8_t> expectedWithItem(plain.begin(), plain.end() - 2);
    expectedWithItem.push_back(1);
    expectedWithItem.push_back(1);
    expectedWithItem.insert(expectedWithItem.end(), itemRecord.GetBytes().begin(),
                            itemRecord.GetBytes().end());
    EXPECT_EQ(withItem, expectedWithItem);

    SelectorBench reloaded;
    LoadFrom(reloaded.selector, withItem, 200);
    EXPECT_TRUE(reloaded.selector->IsInPropertyPanel());
    ASSERT_NE(reloaded.selector->GetPropertyItem(), nullptr);
    EXPECT_EQ(Saved(reloaded.selector), withItem);
}

TEST(IndexSelector, TheSavedSelectionSurvivesTheUpdateAfterLoading)
{
    SelectorBench bench;
    bench.Offer("a,b,c");
    bench.selector->SelectOption(2, false);
    const std::vector<uint8_t> bytes = Saved(bench.selector);

    SelectorBench loaded;
    LoadFrom(loaded.selector, bytes, 200);
    loaded.options->stringValue = "a,b,c";
    loaded.selector->UpdateOutputs();
    EXPECT_EQ(loaded.selector->R2L_GetString(1, 1), "c");
}

// A long options text draws the rows its clip shows, wherever the clip lies, and no others.
TEST(IndexSelector, DrawsOnlyTheRowsItsClipShows)
{
    SelectorBench bench;
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "option " + std::to_string(i) + ",";
    bench.Offer(text);
    const auto textsDrawn = [&](const platform::RectF& clip)
    {
        platform::RecordingGraphics graphics;
        bench.selector->DrawAt(&graphics, {0, 0}, 1.0f, &clip, 0);
        size_t texts = 0;
        for (const auto& record : graphics.GetRecords())
            texts += record.kind == platform::RecordingGraphics::Kind::Text ? 1 : 0;
        return texts;
    };
    // Rows are two units apart: a clip 1000 high shows about 500 of them.
    for (const platform::RectF& clip :
         {platform::RectF{0, 0, 1920, 1000}, platform::RectF{0, 100000, 1920, 1000}})
    {
        const size_t texts = textsDrawn(clip);
        EXPECT_GE(texts, 490u) << clip.Y;
        EXPECT_LE(texts, 510u) << clip.Y;
    }
}

// A timer on the GUI thread and host automation on the audio thread offer new options at once:
// each pass splits and reads its own list whole, one pass at a time.
class OfferingTicker : public IWindowsTicker<10>
{
public:
    explicit OfferingTicker(SelectorBench& bench) : m_bench(bench) {}
    void Tick() override { m_bench.Offer("x,y"); }

private:
    SelectorBench& m_bench;
};

TEST(IndexSelector, OptionsOfferedByAGuiTickAndABlockAtOnceAreSplitOneAtATime)
{
    SelectorBench bench;
    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope manual(clock);
    OfferingTicker ticker(bench);
    CentralTicker<IWindowsTicker<10>>::Get().Add(&ticker);
    constexpr int kRounds = 2000;
    std::thread gui = TickGuiThreadAside(clock, kRounds);
    int foreign = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        {
            AudioEngineGuard block;
            bench.Offer("a,b,c,d,e,f,g,h");
            const std::string text = bench.selector->R2L_GetString(0, 1);
            if (text.size() != 1 || text[0] < 'a' || text[0] > 'h')
                ++foreign;
        }
        std::this_thread::yield();
    }
    gui.join();
    CentralTicker<IWindowsTicker<10>>::Get().Remove(&ticker);
    EXPECT_EQ(foreign, 0) << "a block read an option of the tick's list";
}

// Host automation offers a short and a long list in the blocks while the schematic is painted
// and a readout painted beside it reads the selected text: each paint draws one list whole.
TEST(IndexSelector, APaintDrawsOneListWholeWhileBlocksOfferOthers)
{
    SelectorBench bench;
    std::string longList;
    for (int i = 0; i < 40; ++i)
        longList += "option " + std::to_string(i) + ",";
    const std::string shortList = "a,b,c";
    bench.Offer(shortList);
    std::atomic<bool> painted{false};
    std::thread blocks(
        [&]
        {
            for (int round = 0; !painted; ++round)
            {
                AudioEngineGuard block;
                bench.Offer(round % 2 == 0 ? longList : shortList);
            }
        });
    const platform::RectF clip{0, 0, 1920, 1080};
    std::set<size_t> rowCounts;
    int foreign = 0;
    // Until the paints have met both lists, for a minute at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (int paint = 0;
         paint < 200 || (rowCounts.size() < 2 && std::chrono::steady_clock::now() < deadline);
         ++paint)
    {
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        platform::RecordingGraphics graphics;
        bench.schematic.root->DrawContent(&graphics, {0, 0}, 1.0f, &clip, 0, {}, {}, nullptr);
        size_t texts = 0;
        for (const auto& record : graphics.GetRecords())
            texts += record.kind == platform::RecordingGraphics::Kind::Text ? 1 : 0;
        rowCounts.insert(texts);
        std::lock_guard drawing(bench.schematic.synth.m_redrawMutex);
        const std::string text = bench.selector->R2L_GetString(0, 1);
        if (text != "a" && text != "option 0")
            ++foreign;
    }
    painted = true;
    blocks.join();
    EXPECT_EQ(foreign, 0);
    // Each paint draws the rows of one list and the same other texts.
    ASSERT_EQ(rowCounts.size(), 2u) << "the paints met only one of the lists";
    EXPECT_EQ(*rowCounts.rbegin() - *rowCounts.begin(), 37u);
}

} // namespace index_selector_test
