// Buses: element names, growing element connectors, values, triggers and type hints carried
// by name, stream slots and the saved form.

#include "MathsBench.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "primitives/flow/InstBusCreate.h"
#include "primitives/flow/InstBusExtract.h"
#include "support/RebuildCounter.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{

// A bus create and a bus extract in the root module, each with its names source, the bus
// linked from one to the other.
struct BusBench
{
    // The order matters: the names are linked and read first, so the element connectors exist
    // before a test links to them. Input 0 of both components takes the names, and input 1 of the
    // extract takes the bus.
    BusBench(const std::string& createNames, const std::string& extractNames)
    {
        create = AddComponent<CInstBusCreate>(schematic);
        extract = AddComponent<CInstBusExtract>(schematic);
        createNames_ = Source(S(createNames));
        extractNames_ = Source(S(extractNames));
        LinkNotified(schematic.root, createNames_->GetOutput(0), create->GetInput(0));
        LinkNotified(schematic.root, extractNames_->GetOutput(0), extract->GetInput(0));
        // Reads the names and arranges the element connectors at once, without waiting for the
        // queued names triggers.
        create->UpdateOutputs();
        extract->UpdateOutputs();
        LinkNotified(schematic.root, create->GetOutput(0), extract->GetInput(1));
        // The links' names triggers came from a thread without the GUI lock and wait for the
        // GUI thread: delivered here, so each test starts with none waiting.
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        schematic.synth.m_scheduler->RunDueGuiEvents();
    }

    // The component goes into the root module's content, and the bench keeps a plain pointer that
    // it never deletes.
    ValueSource* Source(Value value)
    {
        auto* source = new ValueSource(schematic.root, std::move(value));
        schematic.root->m_content->AddComponent(source);
        return source;
    }

    // A source of the value linked to create input index.
    ValueSource* Feed(int index, Value value)
    {
        // The index counts the create's inputs, where 0 is the names input. The first element is
        // therefore index 1, and the element must already have been arranged from the names.
        ValueSource* source = Source(std::move(value));
        LinkNotified(schematic.root, source->GetOutput(0), create->GetInput(index));
        return source;
    }

    // A recording sink of the type linked from extract output index.
    RecordingInst* Drain(int index, int type)
    {
        // The index counts from 0 here, because the extract's outputs are elements only. The
        // sink's type matters: an output that was still Template takes its type from downstream,
        // as the stream test checks with Mono.
        RecordingInst* sink = schematic.Add(1, 0, type);
        LinkNotified(schematic.root, extract->GetOutput(index), sink->GetInput(0));
        return sink;
    }

    // On the GUI thread, which owns the names and the element connectors.
    void Rename(CInst* component, ValueSource* names, const std::string& text)
    {
        // The text has to change before the trigger, which makes the component read it again. With
        // the GUI lock held the connectors are rearranged before this returns, whereas without it
        // the change would wait in the scheduler.
        names->value = S(text);
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        component->L2R_TriggerId(component->NewPassId(), 0);
    }

    // Starts at 1 to leave out the names input, so the result can be compared directly with the
    // list of names.
    std::vector<std::string> Labels(const std::vector<CConnectorIn*>& inputs)
    {
        std::vector<std::string> labels;
        for (size_t i = 1; i < inputs.size(); ++i)
            labels.push_back(inputs[i]->GetName());
        return labels;
    }

    // The outputs have no names connector in front, so none is left out.
    std::vector<std::string> Labels(const std::vector<CConnectorOut*>& outputs)
    {
        std::vector<std::string> labels;
        for (CConnectorOut* output : outputs)
            labels.push_back(output->GetName());
        return labels;
    }

    // Declared first, so it is built before the constructor body adds components to it. The
    // pointers below refer to components inside it and are valid as long as the bench lives.
    TestSchematic schematic;
    CInstBusCreate* create = nullptr;
    CInstBusExtract* extract = nullptr;
    // Kept so that a test can change the text later and pass the source to Rename.
    ValueSource* createNames_ = nullptr;
    ValueSource* extractNames_ = nullptr;
};

using Names = std::vector<std::string>;

// A new link fires a trigger downstream; the counts start after the links.
void ForgetTriggers(std::initializer_list<RecordingInst*> sinks)
{
    // Clears what was recorded and leaves the links and the sinks' values as they are.
    for (RecordingInst* sink : sinks)
        sink->triggers.clear();
}

// The parsed list and the labels of the connectors on both sides are compared with the same
// expectation, so parsing and arranging cannot drift apart unnoticed.
TEST(Bus, NamesAreTrimmedSplitAtCommasAndLineBreaksAndKeepEmptyOnes)
{
    struct Case
    {
        const char* text;
        Names names;
    };
    // A carriage return with its line feed is one break, or the first case would hold an empty
    // name between b and c. A trailing comma adds an empty last name, but a text that is empty
    // after trimming gives no names instead of one empty name.
    const Case cases[] = {
        {" a , b\r\n c ", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"a, b,", {"a", "b", ""}},
        {"", {}},
        {"  ", {}},
    };
    for (const Case& c : cases)
    {
        // Each case needs a fresh bench, since connectors left from the previous names would
        // otherwise become spares or keep their place.
        BusBench bench(c.text, c.text);
        EXPECT_EQ(bench.create->GetNames(), c.names) << c.text;
        EXPECT_EQ(bench.Labels(bench.create->m_inputs), c.names) << c.text;
        EXPECT_EQ(bench.Labels(bench.extract->m_outputs), c.names) << c.text;
    }
}

// The two sides list their names in different orders, so a lookup by position would fail. Create
// inputs 1, 2 and 3 hold x = 2.5, y = "hi" and a second x = 9; extract outputs 0, 1 and 2 ask for
// y, x and z.
TEST(Bus, ValuesCrossByNameFromTheFirstElementOfTheName)
{
    BusBench bench("x, y, x", "y, x, z");
    bench.Feed(1, F(2.5f));
    bench.Feed(2, S("hi"));
    bench.Feed(3, F(9.0f));
    bench.Drain(0, kCtString);
    bench.Drain(1, kCtFloat);
    bench.Drain(2, kCtFloat);
    CInstBusExtract* extract = bench.extract;
    // The first argument is the pass id and the second the output index. Output 0 is y, which the
    // create holds in its second element.
    EXPECT_EQ(extract->R2L_GetString(7, 0), "hi");
    EXPECT_EQ(extract->R2L_GetFloat(7, 1), 2.5f) << "the first x serves";
    EXPECT_EQ(extract->R2L_GetFloat(7, 2), 0.0f) << "an unknown name answers 0";
    EXPECT_EQ(extract->R2L_GetString(7, 2), "");
    EXPECT_EQ(extract->R2L_GetFloat(7, 5), 0.0f) << "beyond the outputs";
    // A value handed over by pointer has no zero to answer with, so an unknown name gives null and
    // a caller has to test for it.
    EXPECT_EQ(extract->R2L_GetArea(7, 2), nullptr);
}

// Covers the value kinds that the test above leaves out, with the same names in the same order on
// both sides.
TEST(Bus, BooleanAndIntegersAndArraysCross)
{
    BusBench bench("b, i, a, p", "b, i, a, p");
    bench.Feed(1, I(1));
    bench.Feed(2, I(-4));
    bench.Feed(3, FA({1.0f, 2.0f}));
    bench.Feed(4, P(3.0f, 4.0f));
    EXPECT_TRUE(bench.extract->R2L_GetBoolean(3, 0));
    EXPECT_EQ(bench.extract->R2L_GetInt(3, 1), -4);
    // Arrays cross as pointers. The fatal assertion stops the test here, before the next line
    // would dereference a null.
    ASSERT_NE(bench.extract->R2L_GetFloatArray(3, 2), nullptr);
    EXPECT_EQ(*bench.extract->R2L_GetFloatArray(3, 2), (CInst::FloatArray{1.0f, 2.0f}));
    EXPECT_EQ(bench.extract->R2L_GetPoint(3, 3).Y, 4.0f);
}

// The create has x and y, the extract x, q and x. A trigger on x must reach outputs 0 and 2, one
// on y finds no output of its name, and q at output 1 has no element to fire it.
TEST(Bus, TriggersReachEveryOutputOfTheNameOnceAndUnknownNamesNever)
{
    BusBench bench("x, y", "x, q, x");
    ValueSource* x = bench.Feed(1, F(1.0f));
    ValueSource* y = bench.Feed(2, F(2.0f));
    RecordingInst* first = bench.Drain(0, kCtFloat);
    RecordingInst* unknown = bench.Drain(1, kCtFloat);
    RecordingInst* second = bench.Drain(2, kCtFloat);
    ForgetTriggers({first, unknown, second});
    x->GetOutput(0)->L2R_TriggerId(40);
    EXPECT_EQ(first->triggers.size(), 1u);
    EXPECT_EQ(second->triggers.size(), 1u);
    // Calls the bus entry directly with the pass id that has already gone through. Pass 40 is used
    // up for these outputs, so the counts stay at 1.
    bench.extract->L2R_BusTriggerId("x", 40, 1);
    EXPECT_EQ(first->triggers.size(), 1u) << "one pass id fires once";
    // A new pass id, so silence here comes from the missing name y and not from the once-per-pass
    // rule.
    y->GetOutput(0)->L2R_TriggerId(41);
    EXPECT_TRUE(unknown->triggers.empty());
    EXPECT_EQ(first->triggers.size(), 1u);
    ASSERT_EQ(second->triggers.size(), 1u);
    EXPECT_EQ(second->triggers[0].passId, 40);
}

// Types travel against the values: the create asks what an element should be, and the extract
// answers from what is linked to its output of that name.
TEST(Bus, DuplicateNamesAreAllTypedFromDownstream)
{
    BusBench bench("x, x, y", "x");
    bench.Feed(1, F(1.0f));
    bench.Feed(2, F(2.0f));
    // Output 0 has no sink yet, so there is no type to report. After the Int sink is linked the
    // same question answers Int, and a name the extract lacks still answers none.
    EXPECT_EQ(bench.extract->L2R_BusGetInputType("x", 5, 1), kCtNone);
    bench.Drain(0, kCtInt);
    EXPECT_EQ(bench.extract->L2R_BusGetInputType("x", 6, 1), kCtInt);
    EXPECT_EQ(bench.extract->L2R_BusGetInputType("nothing", 6, 1), kCtNone);
    // Pushes the type upstream from output 0. Both x inputs become Int although Float sources feed
    // them, because the search by name does not stop at the first match as it does for values.
    bench.extract->R2L_SetInOutType(8, kCtInt, 0);
    EXPECT_EQ(bench.create->GetInput(1)->GetType(), kCtInt);
    EXPECT_EQ(bench.create->GetInput(2)->GetType(), kCtInt);
    EXPECT_EQ(bench.create->GetInput(3)->GetType(), kCtTemplate) << "y is another name";
    EXPECT_EQ(bench.extract->GetOutput(0)->GetType(), kCtInt);
}

TEST(Bus, ElementConnectorsGrowTrimAndReuseSpares)
{
    // A rebuild asked for inside a pass runs after it: the GUI thread is pumped here, so that
    // each count holds every rebuild its steps asked for.
    platform::ManualClock clock{1000};
    // Installed before the bench is built and removed after it is destroyed, so the bench's
    // deferred work runs on this manually pumped thread throughout.
    platform::ManualGuiThreadScope gui{clock};
    const auto pump = []()
    {
        // Repeats until a round handles nothing, since one event may queue another.
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    };
    // Pumps before reading, or a rebuild still waiting in the queue would be missing from the
    // count.
    const auto settled = [&](RebuildCounter& counter)
    {
        pump();
        return counter.count;
    };
    BusBench bench("a, b, c", "a, b, c");
    // Lets the rebuilds caused by building the bench run before the counter is attached, so they
    // are not counted.
    pump();
    RebuildCounter rebuilds(&bench.schematic.synth);
    // The create begins with the names input and three elements. Going down to one name leaves 2
    // inputs and 2 spares. Going up to four names then takes both spares and makes one new input,
    // which gives 5 inputs and no spares.
    bench.Rename(bench.create, bench.createNames_, "a");
    EXPECT_EQ(bench.create->m_inputs.size(), 2u);
    EXPECT_EQ(bench.create->GetSpareCount(), 2u);
    bench.Rename(bench.create, bench.createNames_, "a, b, c, d");
    EXPECT_EQ(bench.create->m_inputs.size(), 5u);
    EXPECT_EQ(bench.create->GetSpareCount(), 0u) << "spares are taken before new inputs";
    // An element's vertical offset is twice its index plus 3, so input 4 sits at 11. A reused
    // spare and a new input must both be placed by this rule.
    EXPECT_EQ(bench.create->GetInput(4)->m_yOffset, 2 * 4 + 3);
    EXPECT_EQ(settled(rebuilds), 2) << "once per names trigger";

    // A linked element beyond the names stays, labelled not applicable.
    bench.Feed(4, F(1.0f));
    bench.Rename(bench.create, bench.createNames_, "a");
    // Trimming works from the end and stops at the last linked element. Input 4 is linked, so the
    // unlinked inputs 2 and 3 stay too; removing them would shift the index of the linked one.
    EXPECT_EQ(bench.create->m_inputs.size(), 5u);
    EXPECT_EQ(bench.create->GetInput(4)->GetName(), CInstBusBase::kNotApplicable);
    EXPECT_EQ(bench.create->GetInput(2)->GetName(), CInstBusBase::kNotApplicable);

    // The extract: one rebuild per stream or Template output.
    settled(rebuilds);
    rebuilds.count = 0;
    bench.Drain(0, kCtFloat);
    // Output c is unlinked and last, so it becomes the spare. Of the two that remain, a is Float
    // and asks for nothing, while b is still Template and asks for one rebuild.
    bench.Rename(bench.extract, bench.extractNames_, "a, b");
    EXPECT_EQ(bench.extract->m_outputs.size(), 2u);
    EXPECT_EQ(bench.extract->GetSpareCount(), 1u);
    EXPECT_EQ(settled(rebuilds), 1) << "the Float output is no stream";
    // Outputs sit on the right edge of the body, so their horizontal offset has to follow the body
    // width.
    EXPECT_EQ(bench.extract->GetOutput(1)->m_xOffset, int(bench.extract->GetBodyWidth()));

    // Nothing while compiling is suspended.
    settled(rebuilds);
    rebuilds.count = 0;
    // Suspension holds back the rebuilds but not the rearranging: the extract still takes back its
    // spare for c, which brings the spare count from 1 to 0.
    bench.schematic.synth.m_compileSuspended = true;
    bench.Rename(bench.extract, bench.extractNames_, "a, b, c");
    bench.Rename(bench.create, bench.createNames_, "a, b");
    EXPECT_EQ(settled(rebuilds), 0);
    EXPECT_EQ(bench.extract->GetSpareCount(), 0u);
}

TEST(Bus, NamesTriggerFiresTheNamedOutputsOnly)
{
    BusBench bench("a", "a, b");
    RecordingInst* a = bench.Drain(0, kCtFloat);
    RecordingInst* b = bench.Drain(1, kCtFloat);
    ForgetTriggers({a, b});
    // The value is changed without a trigger, so the call below both applies the new names and
    // fires the outputs in one pass.
    bench.extractNames_->value = S("a");
    {
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        bench.extract->L2R_TriggerId(77, 0);
    }
    // The names are applied before the outputs fire. Output b keeps its place because it is
    // linked, but it has lost its name and is passed over.
    EXPECT_EQ(a->triggers.size(), 1u);
    EXPECT_TRUE(b->triggers.empty()) << "b is beyond the names now";
    EXPECT_EQ(bench.extract->GetOutput(1)->GetName(), CInstBusBase::kNotApplicable);
    // Input 1 is the bus. Its trigger reaches the named output under a new pass id, which brings a
    // to 2, and b stays silent again.
    bench.extract->L2R_TriggerId(78, 1);
    EXPECT_EQ(a->triggers.size(), 2u);
    bench.extract->L2R_TriggerId(79, 2);
    EXPECT_EQ(a->triggers.size(), 2u) << "no input 2";
}

// Two creates feed one bus input. Elements of the same name are combined by type: floats are
// added, 1.5 + 2 = 3.5, and strings are joined in link order, "ab" then "cd". An element held by
// one create alone, w, passes through unchanged.
TEST(Bus, ABusInputWithSeveralLinksCombinesItsElements)
{
    BusBench bench("v, s", "v, s, w");
    bench.Feed(1, F(1.5f));
    bench.Feed(2, S("ab"));
    auto* other = AddComponent<CInstBusCreate>(bench.schematic);
    ValueSource* names = bench.Source(S("v, s, w"));
    LinkNotified(bench.schematic.root, names->GetOutput(0), other->GetInput(0));
    // The element inputs 1 to 3 do not exist until the names have been read, so this must come
    // before the links to them.
    other->UpdateOutputs();
    ValueSource* v = bench.Source(F(2.0f));
    ValueSource* s = bench.Source(S("cd"));
    ValueSource* w = bench.Source(I(5));
    LinkNotified(bench.schematic.root, v->GetOutput(0), other->GetInput(1));
    LinkNotified(bench.schematic.root, s->GetOutput(0), other->GetInput(2));
    LinkNotified(bench.schematic.root, w->GetOutput(0), other->GetInput(3));
    // The second link on the extract's bus input. The first was made by the bench, which is why
    // "ab" comes before "cd".
    LinkNotified(bench.schematic.root, other->GetOutput(0), bench.extract->GetInput(1));
    EXPECT_EQ(bench.extract->R2L_GetFloat(9, 0), 3.5f);
    EXPECT_EQ(bench.extract->R2L_GetString(9, 1), "abcd");
    EXPECT_EQ(bench.extract->R2L_GetInt(9, 2), 5);
    RecordingInst* sink = bench.Drain(2, kCtInt);
    ForgetTriggers({sink});
    // The trigger starts at the second create, which shows that the extract listens to each of its
    // linked buses.
    w->GetOutput(0)->L2R_TriggerId(60);
    EXPECT_EQ(sink->triggers.size(), 1u);
}

TEST(Bus, ValuesTriggersAndTypesCrossThreeNestedModules)
{
    // The create sits three modules deep on one side, the extract three modules deep on the
    // other; bus pins carry the bus across each boundary.
    TestSchematic schematic;
    // The component is constructed with its module as parent and still has to be added to that
    // module's content. It is returned as the base type, hence the casts at the calls.
    auto add = [](CInstCustom* module, CInst* component)
    {
        module->m_content->AddComponent(component);
        return component;
    };
    // Index 0 is the module in the root and index 2 the innermost. Each new module is created
    // inside the last one in its list.
    std::vector<CInstCustom*> from{schematic.AddModule()};
    std::vector<CInstCustom*> to{schematic.AddModule()};
    for (int depth = 1; depth < 3; ++depth)
    {
        from.push_back(schematic.AddModule(from.back()));
        to.push_back(schematic.AddModule(to.back()));
    }
    auto* create = static_cast<CInstBusCreate*>(
        add(from[2], CreateInstById(CInstBusCreate::kTypeId, from[2], {0, 0})));
    auto* extract = static_cast<CInstBusExtract*>(
        add(to[2], CreateInstById(CInstBusExtract::kTypeId, to[2], {0, 0})));
    // The create's n is its second element, input 2, while the extract's n is output 0. The value
    // can only arrive if the name is carried through the boundaries.
    auto* names = static_cast<ValueSource*>(add(from[2], new ValueSource(from[2], S("k, n"))));
    auto* extractNames = static_cast<ValueSource*>(add(to[2], new ValueSource(to[2], S("n"))));
    LinkNotified(from[2], names->GetOutput(0), create->GetInput(0));
    LinkNotified(to[2], extractNames->GetOutput(0), extract->GetInput(0));
    create->UpdateOutputs();
    extract->UpdateOutputs();
    auto* value = static_cast<ValueSource*>(add(from[2], new ValueSource(from[2], F(6.0f))));
    LinkNotified(from[2], value->GetOutput(0), create->GetInput(2));

    // Out of the three source modules, innermost first.
    CConnectorOut* bus = create->GetOutput(0);
    for (int depth = 2; depth >= 0; --depth)
    {
        CInstAllOut* pin = static_cast<CInstAllOut*>(
            add(from[size_t(depth)], CreateModuleOutputPin(136, from[size_t(depth)], {0, 0})));
        // Each step links inside the module and then takes the module's own output as the bus for
        // the level outside it. After the loop the bus is an output in the root module.
        LinkNotified(from[size_t(depth)], bus, pin->GetPinConnector());
        bus = from[size_t(depth)]->GetOutput(0);
    }
    // Into the three target modules, outermost first.
    for (int depth = 0; depth < 3; ++depth)
    {
        CInstCustom* module = to[size_t(depth)];
        CInstAllIn* pin =
            static_cast<CInstAllIn*>(add(module, CreateModuleInputPin(135, module, {0, 0})));
        // The link to a module's input lies in the parent, where the bus already is. The pin's
        // connector is the inner end of the same input and becomes the source for the next level.
        LinkNotified(module->m_parent, bus, module->GetInput(0));
        bus = pin->GetPinConnector();
    }
    LinkNotified(to[2], bus, extract->GetInput(1));

    RecordingInst* sink = schematic.Add(1, 0, kCtInt, to[2]);
    LinkNotified(to[2], extract->GetOutput(0), sink->GetInput(0));
    EXPECT_EQ(extract->R2L_GetFloat(2, 0), 6.0f);
    ForgetTriggers({sink});
    value->GetOutput(0)->L2R_TriggerId(90);
    ASSERT_EQ(sink->triggers.size(), 1u);
    EXPECT_EQ(sink->triggers[0].passId, 90);
    // The question starts at the create and crosses six module boundaries to the Int sink, and the
    // next call sends the type all the way back.
    EXPECT_EQ(create->GetOutput(0)->L2R_BusGetInputType("n", 91), kCtInt);
    extract->R2L_SetInOutType(92, kCtInt, 0);
    EXPECT_EQ(create->GetInput(2)->GetType(), kCtInt);
}

TEST(Bus, SavedFormRoundTripsAndOldFilesKeepTheDefaultWidth)
{
    BusBench bench("a, b, c, d", "a, b");
    // The width is not kept as requested: after the round trip the body is 28 wide for a request
    // of 30.4.
    bench.create->Resize({30.4f, 0.0f});
    std::vector<uint8_t> saved = SaveOwnData(bench.create);
    // One byte for the number of elements and four for the width as a float. The names are not
    // stored, since they come from the linked source.
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[0], 4);

    TestSchematic schematic;
    auto* loaded = AddComponent<CInstBusCreate>(schematic);
    platform::MemFile file(saved);
    platform::Archive archive(file, platform::Archive::kLoad);
    // The loaded component has no names source, so its four elements come from the stored count
    // alone, plus the names input.
    loaded->Load(archive, CInstBusBase::kBodyWidthVersion);
    EXPECT_EQ(loaded->m_inputs.size(), 5u);
    EXPECT_EQ(loaded->GetBodyWidth(), 28.0f);
    EXPECT_EQ(SaveOwnData(loaded), saved);

    auto* old = AddComponent<CInstBusExtract>(schematic);
    float defaultWidth = old->GetBodyWidth();
    // A single byte with the value 4: the older form ends after the count. Reading a width from it
    // would run past the end, so the version decides whether one is read.
    std::vector<uint8_t> countOnly{4};
    platform::MemFile oldFile(countOnly);
    platform::Archive oldArchive(oldFile, platform::Archive::kLoad);
    old->Load(oldArchive, CInstBusBase::kBodyWidthVersion - 1);
    EXPECT_EQ(old->m_outputs.size(), 4u);
    EXPECT_EQ(old->GetBodyWidth(), defaultWidth);
    EXPECT_EQ(old->GetOutput(3)->m_yOffset, 2 * 3 + 3);
}

// A stored or requested width beyond the 16-bit connector offsets is held at the widest body.
TEST(Bus, HugeWidthsAreHeldAtTheWidestBody)
{
    TestSchematic schematic;
    auto* loaded = AddComponent<CInstBusCreate>(schematic);
    platform::MemFile file;
    platform::Archive store(file, platform::Archive::kStore);
    // Written by hand in the stored layout, an element count of 2 and then a width of 1e9, because
    // Resize would have limited the width before a save.
    store << uint8_t{2} << 1e9f;
    std::vector<uint8_t> bytes = file.Detach();
    platform::MemFile stored(bytes);
    platform::Archive archive(stored, platform::Archive::kLoad);
    loaded->Load(archive, CInstBusBase::kBodyWidthVersion);
    EXPECT_EQ(loaded->GetBodyWidth(), CInstBusBase::kMaxBodyWidth);
    // The same limit must hold on both ways in, from a file and from a resize.
    loaded->Resize({1e9f, 0.0f});
    EXPECT_EQ(loaded->GetBodyWidth(), CInstBusBase::kMaxBodyWidth);
}

TEST(Bus, MoreThan255NamesArrangeAtMost255ConnectorsAndReloadThem)
{
    std::string names;
    for (int i = 0; i < 300; ++i)
        names += (i > 0 ? "," : "") + std::to_string(i);
    // The name list keeps its 300 entries, but the connectors stop at 255, the largest count that
    // the one stored byte can hold. The create has 256 inputs because its names input is not
    // counted.
    BusBench bench(names, names);
    EXPECT_EQ(bench.create->GetNames().size(), 300u);
    EXPECT_EQ(bench.create->m_inputs.size(), 256u);
    EXPECT_EQ(bench.extract->m_outputs.size(), 255u);
    std::vector<uint8_t> saved = SaveOwnData(bench.create);
    EXPECT_EQ(saved[0], 255);
    TestSchematic schematic;
    auto* loaded = AddComponent<CInstBusCreate>(schematic);
    platform::MemFile file(saved);
    platform::Archive archive(file, platform::Archive::kLoad);
    // Loads the largest count, 255. With the names input this makes 256 inputs, a number that an
    // 8-bit loop counter could not hold.
    loaded->Load(archive, CInstBusBase::kBodyWidthVersion);
    EXPECT_EQ(loaded->m_inputs.size(), 256u);
    EXPECT_EQ(SaveOwnData(loaded), saved);
}

TEST(Bus, AStreamElementGetsItsSlotAfterTheScratchAreaAndAFloatNone)
{
    BusBench bench("m, f", "f, m");
    // The order is swapped between the sides: the Mono element is the create's first and the
    // extract's second. Output 0 is therefore the Float and output 1 the stream.
    bench.Feed(1, Typed(kCtMono, &Value::f, 0.0f));
    bench.Feed(2, F(1.0f));
    bench.Drain(0, kCtFloat);
    bench.Drain(1, kCtMono);
    ASSERT_EQ(bench.extract->GetOutput(1)->GetType(), kCtMono);
    int32_t counter = 64;
    // The counter is the next free offset and moves forward as slots are taken. From 64, the
    // scratch area takes 64 to 95 and the Mono slot starts at 96, so the counter must end at 128
    // or more.
    bench.extract->R2L_AllocateOffsets(11, counter, 1);
    EXPECT_EQ(bench.extract->GetBaseOffset(), 64);
    EXPECT_EQ(bench.extract->R2L_GetOffset(11, 1), 64 + 32);
    EXPECT_GE(counter, 64 + 32 + 32);
    int32_t again = counter;
    // Asks through the other output in the same pass. A second allocation would move the slots
    // that the first had handed out.
    bench.extract->R2L_AllocateOffsets(11, again, 0);
    EXPECT_EQ(again, counter) << "once per pass id";

    // Measured with no buffer: the Mono output copies its element, the Float output writes
    // nothing.
    int32_t floatCode = 0;
    int32_t monoCode = 0;
    for (int32_t stage = 0; stage < 4; ++stage)
    {
        // With a null buffer the compile step writes no code and only adds its length to the
        // counter, so each output's size can be measured by itself over the four stages.
        bench.extract->R2L_Compile(12, stage, nullptr, floatCode, 0);
        bench.extract->R2L_Compile(12, stage, nullptr, monoCode, 1);
    }
    EXPECT_EQ(floatCode, 0);
    EXPECT_GT(monoCode, 0);
}

} // namespace

// A new names text that arrives on a thread without the GUI lock (the audio thread) waits for
// the GUI thread, which rearranges the element connectors in a pass of its own.
TEST(Bus, NamesFromAnotherThreadReachTheConnectorsOnTheGuiThread)
{
    BusBench bench("a", "a");
    RecordingInst* a = bench.Drain(0, kCtFloat);
    ForgetTriggers({a});
    bench.extractNames_->value = S("a, b");
    bench.createNames_->value = S("a, b");
    // The GUI lock is not held, so both calls leave the names, the connectors and the sink as they
    // were and queue the work instead.
    bench.extract->L2R_TriggerId(bench.extract->NewPassId(), 0);
    bench.create->L2R_TriggerId(bench.create->NewPassId(), 0);
    EXPECT_EQ(bench.extract->GetNames(), std::vector<std::string>{"a"});
    EXPECT_EQ(bench.Labels(bench.create->m_inputs), std::vector<std::string>{"a"});
    EXPECT_TRUE(a->triggers.empty());
    {
        // Takes the lock and delivers the queued work, as the GUI thread would. The new names then
        // appear on both sides, and the linked output a fires once.
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        bench.schematic.synth.m_scheduler->RunDueGuiEvents();
    }
    EXPECT_EQ(bench.extract->GetNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(bench.Labels(bench.create->m_inputs), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a->triggers.size(), 1u);
}
