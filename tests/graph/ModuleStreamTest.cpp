/*
 * Checks the binary form of a module, a component that holds further components and the links
 * between them. Fixture tests build module trees under a root holder, save them to memory, load
 * the bytes and compare both the bytes and the resulting objects. The other route spells out raw
 * content for a chosen format version and feeds it straight to a module's content, which reaches
 * old layouts and malformed input that saving does not produce. Tests share process-wide state
 * (the factory table, preferences, run mode, held keys), so a change made for one test has to be
 * undone before the next.
 */
#include "engine/EngineSettings.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "graph/ModuleResources.h"
#include "graph/SerializeProgress.h"
#include "graph/StoredGeometry.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"
#include "support/WorkGrowth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// Type ids handed to CreateInstById and expected back from GetTypeId after a load, so they have to
// agree with the registered ids.
constexpr int kPresetFloat = 189;
constexpr int kPresetBool = 462;
constexpr int kPresetFloatArray = 409;
constexpr int kPresetString = 536;
// An id with a descriptor but, in these tests, the small component below as its class.
constexpr int kTestTypeId = 170;

// A component with two inputs, two outputs and one float of its own data.
class StreamTestInst : public CInst
{
public:
    // The base constructor may already have made connectors, so this one starts by replacing them.
    // Raw streams and link tests then rely on exactly two inputs and two outputs: index 2 is the
    // first one out of range.
    StreamTestInst(int16_t typeCode, CInstCustom* parent, platform::PointF position)
        : CInst(typeCode, parent, position)
    {
        // Its own connectors in place of those the test id's descriptor gives.
        for (CConnectorIn* input : m_inputs)
            delete input;
        for (CConnectorOut* output : m_outputs)
            delete output;
        // The lists still hold the deleted pointers at this point. They must be emptied before the
        // loop, so that connector i also sits at position i, the number by which a stored link
        // names it.
        m_inputs.clear();
        m_outputs.clear();
        for (int i = 0; i < 2; ++i)
        {
            m_inputs.push_back(new CConnectorIn(this, i, -1, static_cast<int16_t>(2 * i + 1)));
            m_outputs.push_back(new CConnectorOut(this, i, 5, static_cast<int16_t>(2 * i + 1)));
        }
    }
    // The component's own data is one float, written after the common fields. Save and Load must
    // stay mirror images, and the raw records below put a float at the same place, after the
    // label; otherwise everything behind it is read from the wrong offset.
    void Save(platform::Archive& archive) override { archive << m_value; }
    void Load(platform::Archive& archive, int) override { archive >> m_value; }

    // Raw records store 0.5 here, so a test can tell from this value that the fields before it
    // were read with the right widths.
    float m_value = 0;
};

// Has the signature the factory table expects. The caller gets a raw pointer to a new object and
// must either own it or add it to a module's content.
CInst* MakeStreamTestInst(int typeId, CInstCustom* parent, platform::PointF position)
{
    return new StreamTestInst(static_cast<int16_t>(typeId), parent, position);
}

// Puts the test component in place of the test id's factory for the life of the object.
class ScopedTestFactory
{
public:
    // ReplaceFactoryForTests hands back the factory it displaced, which the destructor installs
    // again. The object therefore has to live until the last load or CreateInstById that uses the
    // test id.
    ScopedTestFactory() : m_old(ReplaceFactoryForTests(kTestTypeId, &MakeStreamTestInst)) {}
    ~ScopedTestFactory() { ReplaceFactoryForTests(kTestTypeId, m_old); }

private:
    // The factory found at construction, not a fixed default, so a scope inside another puts the
    // outer one's factory back.
    InstFactory m_old;
};

// Sets the run mode until the end of the scope. The former mode is not remembered: the destructor
// resets the process state as a whole, so anything else a test sets up there should not be
// expected to outlast this object.
class ScopedRunMode
{
public:
    explicit ScopedRunMode(int mode) { SetRunMode(mode); }
    ~ScopedRunMode() { platform::ResetProcessState(); }
};

// SaveCommon writes a complete record starting with the two-byte type code, which is what
// CreateInstFromArchive reads first. The result can thus go straight into Load below. The bytes
// are returned by value and outlive the memory file.
Bytes Save(CInst* component)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    component->SaveCommon(archive);
    return file.GetBytes();
}

// Loads a component record (type code first); checks that the whole stream was read.
std::unique_ptr<CInst> Load(const Bytes& bytes, int version, CInstCustom* parent)
{
    platform::MemFile file(bytes.data(), bytes.size());
    platform::Archive archive(file, platform::Archive::kLoad);
    // The returned pointer is the owner. The parent gives the component its surroundings while
    // loading, but nothing here adds it to the parent's content, so it is destroyed once, by the
    // caller.
    std::unique_ptr<CInst> component(CreateInstFromArchive(archive, version, parent));
    // A field read with the wrong width or skipped for this version shows up as leftover bytes.
    // EXPECT is used because ASSERT cannot return from a function with a result; callers check for
    // null themselves.
    EXPECT_EQ(file.Remaining(), 0u);
    return component;
}

// Equal streams; otherwise reports the first offset at which they differ.
void ExpectSameBytes(const Bytes& actual, const Bytes& expected)
{
    // Finds the length of the common prefix. If one stream is a prefix of the other, the loop
    // stops at the shorter size: with 10 and 12 bytes, offset ends at 10, which equals one size
    // but not the other, and the check fails as it should.
    size_t offset = 0;
    while (offset < actual.size() && offset < expected.size() && actual[offset] == expected[offset])
        ++offset;
    EXPECT_TRUE(offset == actual.size() && offset == expected.size())
        << "streams differ at offset " << offset << " (sizes " << actual.size() << ", "
        << expected.size() << ")"
        << [&]
    {
        // Built only when the check fails, as gtest evaluates the streamed message just then. It
        // lists actual/expected pairs around the difference, with -1 for a position past the end
        // of a stream.
        std::string dump;
        // Starts 24 bytes before the difference and ends 15 after it: offset 100 shows 76 to 115.
        // The condition keeps the unsigned subtraction from wrapping near the start, so offset 10
        // shows 0 to 25.
        for (size_t i = (offset > 24 ? offset - 24 : 0); i < offset + 16; ++i)
            dump += " " + std::to_string(i < actual.size() ? actual[i] : -1) + "/" +
                    std::to_string(i < expected.size() ? expected[i] : -1);
        return dump;
    }();
}

// An unchecked cast: the record loaded must have been a module's, type code 1. Ownership stays
// with the unique_ptr, and null stays null.
CInstCustom* AsModule(const std::unique_ptr<CInst>& component)
{
    return static_cast<CInstCustom*>(component.get());
}

// Bytes spelled out with the archive's own operators.
class ByteWriter
{
public:
    // The archive writes into m_file for as long as the writer exists, so both live together in
    // one object.
    ByteWriter() : m_archive(m_file, platform::Archive::kStore) {}
    template <typename T> ByteWriter& operator<<(T value)
    {
        // The argument's type decides how many bytes are written, hence the explicit types at the
        // call sites: uint8_t{1} gives 01 and uint16_t{1} gives 01 00. A label must be passed as
        // std::string, since a literal would arrive here as a pointer.
        m_archive << value;
        return *this;
    }
    Bytes Get() const { return m_file.GetBytes(); }

private:
    // Must be declared before m_archive. Members are constructed in this order, and the archive's
    // constructor takes the file.
    platform::MemFile m_file;
    platform::Archive m_archive;
};

// Reads bare content, which starts at the slot count, without the type code, zoom, label and
// position of a module record. Callers set remaining to 1 beforehand so that a value never written
// cannot pass for 0. Pins are not put in their final state here; tests that look at them call
// FinishLoadingPins afterwards.
void LoadContent(CInstCustom& module, const Bytes& bytes, int version, uint64_t* remaining)
{
    platform::MemFile file(bytes.data(), bytes.size());
    platform::Archive archive(file, platform::Archive::kLoad);
    module.m_content->Load(archive, version);
    *remaining = file.Remaining();
}

// CreateInstById gives the component its parent but does not list it there, so AddComponent must
// follow. From then on the content owns it and callers keep the pointer just for reference. Adding
// a pin (138 or 139) also gives the module a matching input or output that AddLink can use.
CInst* AddComponent(CInstCustom* module, int typeId, uint16_t x, uint16_t y,
                    const std::string& label)
{
    CInst* component =
        CreateInstById(typeId, module, {static_cast<float>(x), static_cast<float>(y)});
    component->SetLabel(label);
    module->m_content->AddComponent(component);
    return component;
}

// The indexes count connectors within their own component. The order of calls matters: a second
// link at the same output gets order number 1 there, and the module's link list follows the calls.
CLink* AddLink(CInstCustom* module, CInst* from, int output, CInst* to, int input)
{
    return module->AddLink(from->GetOutput(output), to->GetInput(input));
}

// Holds one engine and a root module attached to it. Tests create their modules with a null engine
// and m_holder as parent, and effects such as progress steps and shared id counts still arrive at
// m_synth.
class ModuleStream : public ::testing::Test
{
protected:
    ModuleStream() : m_holder(new CInstCustom(1, nullptr, {0, 0}, &m_synth)) {}
    // Deletes the whole tree in the destructor's body, before the members go, so the engine still
    // exists while the modules are destroyed.
    ~ModuleStream() override { delete m_holder; }

    // A module holding a nested module, four kinds of components and links with bend
    // points, the straight flag, two links at one output and loop marks.
    CInstCustom* BuildSample()
    {
        // Tests address the result by position. The components are gain 0, on 1, inner 2 and name
        // 3; the links are gain to on 0, gain to name 1 and on to gain 2. Adding something in
        // between shifts these numbers in several tests.
        auto* module = new CInstCustom(1, m_holder, {12, 34}, nullptr);
        m_holder->m_content->AddComponent(module);
        module->SetLabel("sample");
        module->m_zoom = 10.0f;
        module->m_viewOriginX = 1.5f;
        module->m_viewOriginY = -2.0f;
        module->m_propertyViewPinned = true;
        CInst* gain = AddComponent(module, kPresetFloat, 10, 20, "gain");
        CInst* on = AddComponent(module, kPresetBool, 30, 20, "on");
        auto* inner = static_cast<CInstCustom*>(AddComponent(module, 1, 50, 5, "inner"));
        // SharedIdIsCountedByTheEngineOnLoad asks the engine for this same number.
        inner->SetSharedId(5);
        CInst* text = AddComponent(inner, kPresetString, 4, 4, "text");
        CInst* table = AddComponent(inner, kPresetFloatArray, 14, 4, "table");
        AddLink(inner, text, 0, table, 1);
        // The pin components give inner its one input and one output. Inside, the path runs from
        // the input pin through text and table to the output pin, three links in all.
        CInst* in = AddComponent(inner, 138, 1, 10, "in");
        CInst* out = AddComponent(inner, 139, 30, 10, "out");
        AddLink(inner, in, 0, text, 1);
        AddLink(inner, table, 0, out, 0);
        // Called once the inner pins and their links are in place, as after a load, so that the
        // sample is saved with its pins settled.
        inner->FinishLoadingPins();
        CInst* name = AddComponent(module, kPresetString, 70, 40, "name");

        // Two points and the straight flag on one link cover the variable-length part of a link
        // record. The flag is stored along with the point list, so it needs m_points to be set.
        CLink* bent = AddLink(module, gain, 0, on, 1);
        bent->m_points = new CLinkPoints();
        bent->m_points->Add(3, 4);
        bent->m_points->Add(5, 6);
        bent->m_straight = true;
        AddLink(module, gain, 0, name, 1);
        // Runs back from on to gain and closes a loop with the first link, the situation in which
        // a loop mark has a meaning.
        CLink* marked = AddLink(module, on, 0, gain, 1);
        marked->m_pushLoopMark = true;
        return module;
    }

    // Declared before m_holder because the constructor passes its address to the holder.
    CSynth m_synth;
    CInstCustom* m_holder;
};

// Fixes the layout itself. A round trip alone would still pass if Save and Load changed in the
// same way, whereas these literal bytes would not match.
TEST_F(ModuleStream, EmptyModuleRecordIsByteExact)
{
    auto* module = new CInstCustom(1, m_holder, {0, 0}, nullptr);
    m_holder->m_content->AddComponent(module);
    // Set explicitly since a new module takes its zoom from the preferences, which would make the
    // expected bytes depend on them.
    module->m_zoom = 8.0f;
    // Multi-byte values are little-endian: 8.0 has the bit pattern 0x41000000 and is stored as 00
    // 00 00 41. The fields add up to 36 bytes.
    const Bytes expected = {
        0x01, 0x00,                                     // type code 1
        0x00, 0x00, 0x00, 0x41,                         // zoom 8.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // view origin
        0x00,                                           // label ""
        0x00, 0x00, 0x00, 0x00,                         // position
        0x00,                                           // no slots
        0x00, 0x00,                                     // no links
        0x06, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, // grid width and height
        0x00,                                           // flags
        0x00,                                           // GUI kind
        0x00, 0x00,                                     // no hook-ups
        0x00,                                           // flags 2
        0x00,                                           // update after load
    };
    EXPECT_EQ(Save(module), expected);
    // Loads the literal bytes rather than the saved ones, so reading is checked against the layout
    // even when the comparison above has failed.
    std::unique_ptr<CInst> loaded = Load(expected, 170, m_holder);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Save(loaded.get()), expected);
}

// The origin counts pixels at the module's zoom: far beyond the grid extent at zoom 18 and up.
TEST_F(ModuleStream, AModuleSavedScrolledFarAtAHighZoomReopensWhereItWas)
{
    auto* module = new CInstCustom(1, m_holder, {0, 0}, nullptr);
    m_holder->m_content->AddComponent(module);
    module->m_zoom = 40.0f;
    module->m_viewOriginX = 300000.0f;
    module->m_viewOriginY = 20000.0f;
    std::unique_ptr<CInst> loaded = Load(Save(module), 170, m_holder);
    ASSERT_NE(loaded, nullptr);
    // Exact comparison is right here: whole numbers up to 16777216 are represented exactly in a
    // float, so any difference means the origin was altered on the way.
    EXPECT_EQ(AsModule(loaded)->m_viewOriginX, 300000.0f);
    EXPECT_EQ(AsModule(loaded)->m_viewOriginY, 20000.0f);
}

TEST_F(ModuleStream, ANewModuleTakesTheDefaultZoomOnlyWithinTheZoomLimits)
{
    // The preference is shared by the whole process. The loop uses EXPECT, which does not leave
    // the test, so the line that puts it back is reached even after a mismatch.
    const float saved = GetPreferences().m_defaultZoom;
    // Pairs of preference and resulting zoom. Zero, negative and not-a-number all end at 1, and a
    // huge value ends at kMaxStoredZoom. Not-a-number needs its own case because it compares false
    // with any limit.
    const std::pair<float, float> cases[] = {{12.0f, 12.0f},
                                             {0.0f, 1.0f},
                                             {-5.0f, 1.0f},
                                             {1e30f, kMaxStoredZoom},
                                             {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const auto& [preference, zoom] : cases)
    {
        GetPreferences().m_defaultZoom = preference;
        // Constructed inside the loop because the preference is taken up by the constructor;
        // changing it later would not show in an existing module.
        CInstCustom module(1, nullptr, {0, 0}, &m_synth);
        EXPECT_EQ(module.m_zoom, zoom) << preference;
    }
    GetPreferences().m_defaultZoom = saved;
}

TEST_F(ModuleStream, NestedModuleRoundTripsByteForByte)
{
    CInstCustom* sample = BuildSample();
    const Bytes saved = Save(sample);
    std::unique_ptr<CInst> loaded = Load(saved, 170, m_holder);
    ASSERT_NE(loaded, nullptr);
    // Equal bytes show that Load and Save agree. The checks that follow look at the objects, since
    // a value that both sides mishandled alike would leave the bytes equal.
    EXPECT_EQ(Save(loaded.get()), saved);

    CInstCustom* module = AsModule(loaded);
    EXPECT_EQ(module->GetLabel(), "sample");
    EXPECT_EQ(module->m_x, 12);
    EXPECT_EQ(module->m_y, 34);
    EXPECT_FLOAT_EQ(module->m_zoom, 10.0f);
    EXPECT_TRUE(module->m_propertyViewPinned);
    std::vector<CInst*>& components = module->m_content->m_components;
    ASSERT_EQ(components.size(), 4u);
    const int types[] = {kPresetFloat, kPresetBool, 1, kPresetString};
    for (size_t i = 0; i < components.size(); ++i)
    {
        EXPECT_EQ(components[i]->GetTypeId(), types[i]);
        // A component's index is its place in the list, and this must hold again after loading,
        // whatever the stream contained.
        EXPECT_EQ(components[i]->GetIndex(), static_cast<int16_t>(i));
        EXPECT_EQ(components[i]->GetParent(), module);
    }
    auto* inner = static_cast<CInstCustom*>(components[2]);
    EXPECT_EQ(inner->m_sharedId, 5);
    EXPECT_EQ(inner->m_content->m_components.size(), 4u);
    EXPECT_EQ(inner->m_content->m_links.size(), 3u);
    EXPECT_EQ(inner->m_inputs.size(), 1u);
    EXPECT_EQ(inner->m_outputs.size(), 1u);

    ASSERT_EQ(module->m_content->m_links.size(), 3u);
    CLink* bent = module->m_content->m_links[0];
    ASSERT_NE(bent->m_points, nullptr);
    EXPECT_EQ(bent->m_points->GetPointCount(), 2);
    // Point 1 is the second one added, (5, 6).
    EXPECT_EQ(bent->m_points->GetX(1), 5);
    EXPECT_TRUE(bent->m_straight);
    // The ends must be connectors of the loaded components, found through the slot and connector
    // numbers in the stream, and not those of the sample, which still exists beside the copy.
    EXPECT_EQ(bent->GetOutput(), components[0]->GetOutput(0));
    EXPECT_EQ(bent->GetInput(), components[1]->GetInput(1));
    // This is the second link at gain's output 0, so its number there is 1.
    EXPECT_EQ(module->m_content->m_links[1]->m_outOrder, 1);
    EXPECT_TRUE(module->m_content->m_links[2]->m_pushLoopMark);
    EXPECT_EQ(components[0]->GetOutput(0)->m_links.size(), 2u);
}

TEST_F(ModuleStream, ModuleWithPinsRoundTripsByteForByte)
{
    auto* outer = new CInstCustom(1, m_holder, {0, 0}, nullptr);
    m_holder->m_content->AddComponent(outer);
    CInst* source = AddComponent(outer, kPresetFloat, 2, 2, "source");
    auto* inner = static_cast<CInstCustom*>(AddComponent(outer, 1, 30, 10, "inner"));
    CInst* in = AddComponent(inner, 138, 2, 4, "in");
    AddComponent(inner, 2, 2, 8, "typed"); // an input pin with a preset type
    CInst* out = AddComponent(inner, 139, 40, 4, "out");
    CInst* preset = AddComponent(inner, kPresetFloat, 20, 4, "p");
    AddLink(inner, in, 0, preset, 1);
    AddLink(inner, preset, 0, out, 0);
    // A link from outside to a pin of the nested module. On loading, inner's input must exist
    // before this link is read.
    AddLink(outer, source, 0, inner, 0);
    ASSERT_EQ(inner->m_inputs.size(), 2u);
    ASSERT_EQ(inner->m_outputs.size(), 1u);
    // A Template pin takes its type from its inner links while the module loads, before the
    // links outside are read: one load settles the types the stream holds from then on.
    std::unique_ptr<CInst> settled = Load(Save(outer), 170, m_holder);
    ASSERT_NE(settled, nullptr);
    const Bytes saved = Save(settled.get());
    std::unique_ptr<CInst> loaded = Load(saved, 170, m_holder);
    ASSERT_NE(loaded, nullptr);
    ExpectSameBytes(Save(loaded.get()), saved);

    // Position 0 is source and position 1 is inner, in the order they were added.
    std::vector<CInst*>& components = AsModule(loaded)->m_content->m_components;
    ASSERT_EQ(components.size(), 2u);
    auto* copy = static_cast<CInstCustom*>(components[1]);
    ASSERT_EQ(copy->m_inputs.size(), 2u);
    ASSERT_EQ(copy->m_outputs.size(), 1u);
    // Both input pins are at x 2; "in" at y 4 comes before "typed" at y 8. Pin 0 is therefore
    // component 0, and the output pin is component 2.
    EXPECT_EQ(static_cast<CInst*>(copy->GetInputPin(0)), copy->m_content->m_components[0]);
    EXPECT_EQ(static_cast<CInst*>(copy->GetOutputPin(0)), copy->m_content->m_components[2]);
    EXPECT_EQ(copy->GetInputPin(0)->GetTypeId(), 138);
    // The pin created with type id 2 comes back as 138: input pins share one id in the stream, and
    // the preset type survives as the connector's type.
    EXPECT_EQ(copy->GetInputPin(1)->GetTypeId(), 138);
    ASSERT_EQ(copy->m_inputs[0]->m_links.size(), 1u);
    // Shows that the outside link was attached to the new source component and to the input that
    // the loaded pin created.
    EXPECT_EQ(copy->m_inputs[0]->m_links[0]->GetOutput(), components[0]->GetOutput(0));
    EXPECT_EQ(copy->m_content->m_links.size(), 2u);
}

TEST_F(ModuleStream, FixedStreamInputPinAsksForTheAfterLoadUpdate)
{
    auto* module = new CInstCustom(1, m_holder, {0, 0}, nullptr);
    m_holder->m_content->AddComponent(module);
    CInst* pin = AddComponent(module, 138, 1, 1, "in");
    // The last byte of a module record is the update-after-load flag. It is 0 while the pin has no
    // fixed type, which gives the later 1 something to be compared with.
    EXPECT_EQ(Save(module).back(), 0);
    pin->SetOutputType(0, kCtMono);
    // The precondition for the flag, asserted so that a failure here is not mistaken for a failure
    // of Save.
    ASSERT_TRUE(module->GetInputPin(0)->IsFixedFloatStream());
    const Bytes saved = Save(module);
    EXPECT_EQ(saved.back(), 1);

    // With m_loading set, a module that needs the update is put in the engine's list. The flag is
    // cleared straight after so that later steps run as usual.
    m_synth.m_loading = true;
    std::unique_ptr<CInst> loaded = Load(saved, 170, m_holder);
    m_synth.m_loading = false;
    const std::vector<CInst*>& updates = m_synth.m_afterLoadUpdates;
    EXPECT_NE(std::find(updates.begin(), updates.end(), loaded.get()), updates.end());
    // The list holds plain pointers and loaded is destroyed at the end of this test, so the entry
    // has to go before that.
    m_synth.m_afterLoadUpdates.clear();
}

// A component shown in its module's property panel that counts the controls it makes.
class PanelTestInst : public CInst
{
public:
    PanelTestInst(int16_t typeCode, CInstCustom* parent, platform::PointF position)
        : CInst(typeCode, parent, position)
    {
    }
    bool IsInPropertyPanel() override { return true; }
    // Counts calls instead of building a control, which lets the test tell a missing call from a
    // repeated one.
    void CreatePropertyControl() override { ++controlsMade; }
    int controlsMade = 0;
};

// The counterpart of MakeStreamTestInst for the panel component; it goes into the factory table
// under the same test id.
CInst* MakePanelTestInst(int typeId, CInstCustom* parent, platform::PointF position)
{
    return new PanelTestInst(static_cast<int16_t>(typeId), parent, position);
}

TEST_F(ModuleStream, AModuleSavedShowingItsPropertyPanelMakesItsControlsOnLoad)
{
    // Kept to be installed again after the loop. Each load in between must find the panel
    // component behind the test id.
    const InstFactory old = ReplaceFactoryForTests(kTestTypeId, &MakePanelTestInst);
    for (const bool withPanel : {false, true})
    {
        SCOPED_TRACE(withPanel);
        auto* module = new CInstCustom(1, m_holder, {0, 0}, nullptr);
        m_holder->m_content->AddComponent(module);
        // Added first, so the loaded copy has it at position 0, where the check below looks for
        // it.
        AddComponent(module, kTestTypeId, 2, 2, "edit");
        auto* properties = static_cast<CInstModuleGui*>(
            AddComponent(module, kTypeIdModuleGuiProperties, 0, 0, ""));
        CInstModuleGui* panel = withPanel ? static_cast<CInstModuleGui*>(AddComponent(
                                                module, kTypeIdModuleGuiPanel, 0, 0, ""))
                                          : nullptr;
        // Set directly rather than through the user interface, so that the record is saved as one
        // of a module whose property panel is showing.
        module->m_currentGui = properties;
        module->m_panelGui = panel;
        const Bytes saved = Save(module);

        std::unique_ptr<CInst> loaded = Load(saved, 170, m_holder);
        CInstCustom* copy = AsModule(loaded);
        ASSERT_TRUE(copy->IsGuiPropertiesKind());
        EXPECT_EQ(copy->m_panelGui != nullptr, withPanel);
        auto* edit = static_cast<PanelTestInst*>(copy->m_content->m_components[0]);
        // Exactly one: zero would mean an empty panel after loading, and two that both GUI
        // components had asked for the controls.
        EXPECT_EQ(edit->controlsMade, 1);
    }
    ReplaceFactoryForTests(kTestTypeId, old);
}

TEST_F(ModuleStream, PluginRunModeReadsAndDropsBendPoints)
{
    // The plug-in loads what the export wrote.
    m_synth.m_readingSchematic = true;
    // m_readingSchematic switches Save to its export form. It is set around this one call, so
    // loading happens without it.
    const Bytes saved = Save(BuildSample());
    m_synth.m_readingSchematic = false;
    // Comes after building and saving, so just the load below runs in mode 2.
    ScopedRunMode runMode(2);
    std::unique_ptr<CInst> loaded = Load(saved, 170, m_holder);
    ASSERT_NE(loaded, nullptr);
    CLink* bent = AsModule(loaded)->m_content->m_links[0];
    // The points must still be read, or the Load helper would report leftover bytes and the fields
    // after them would shift. They are not kept, while the straight flag stored with them is.
    EXPECT_EQ(bent->m_points, nullptr);
    EXPECT_TRUE(bent->m_straight);
}

TEST_F(ModuleStream, CloneOfAModuleCarriesItsContent)
{
    CInstCustom* sample = BuildSample();
    // The copy is made without a parent and owned by the pointer here. Comparing the saved bytes
    // covers nested content, links and points at once, without listing the fields.
    std::unique_ptr<CInst> copy(CloneInst(sample, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Save(copy.get()), Save(sample));
}

TEST_F(ModuleStream, ManySlotsUseTheWideCount)
{
    auto* module = new CInstCustom(1, m_holder, {0, 0}, nullptr);
    m_holder->m_content->AddComponent(module);
    // 255 is the smallest count that needs the wide form, because the byte 0xFF is taken as its
    // marker.
    for (int i = 0; i < 255; ++i)
        AddComponent(module, 1, 0, 0, "");
    const Bytes saved = Save(module);
    // Offset 19: type code 2, zoom and origin 12, empty label 1, position 4. From there the marker
    // FF is followed by the count 255 as a 16-bit value, FF 00.
    const size_t contentStart = 2 + 12 + 1 + 4;
    EXPECT_EQ(saved[contentStart], 0xFF);
    EXPECT_EQ(saved[contentStart + 1], 0xFF);
    EXPECT_EQ(saved[contentStart + 2], 0x00);
    std::unique_ptr<CInst> loaded = Load(saved, 170, m_holder);
    EXPECT_EQ(AsModule(loaded)->m_content->m_components.size(), 255u);
}

TEST_F(ModuleStream, SlotCountByteOf255BeforeVersion107IsTheCount)
{
    for (int version : {106, 107})
    {
        ByteWriter writer;
        // At version 106 this byte is the count itself. At 107 it is the marker and the real count
        // follows. If the old form were read as the new one, the first empty slot, FF FF, would be
        // taken for a count of -1.
        writer << uint8_t{255};
        if (version >= 107)
            writer << int16_t{255};
        for (int i = 0; i < 255; ++i)
            writer << uint16_t{0xFFFF};
        writer << uint16_t{0};
        CInstCustom module(1, nullptr, {0, 0}, nullptr);
        uint64_t remaining = 1;
        LoadContent(module, writer.Get(), version, &remaining);
        EXPECT_EQ(remaining, 0u) << version;
        // Empty slots hold a place while the links are read and are removed afterwards, so no
        // components are left.
        EXPECT_TRUE(module.m_content->m_components.empty());
    }
}

// A content record of count slots: each a pin's record (an input pin's unless another pin id
// is given) stored under the type code given (138 as the system writes input pins, 3 for the
// Float pin's own type), one grid unit below the last; or an empty slot before each pin when
// emptyFirst is set.
Bytes PinSlots(size_t count, uint16_t typeCode, bool emptyFirst, int pinTypeId = 138)
{
    ByteWriter writer;
    // Writes the wide count even for small numbers, so the result needs version 107 or later. The
    // total must fit a signed 16-bit value: with emptyFirst, count may go up to 16383.
    writer << uint8_t{255} << static_cast<int16_t>(emptyFirst ? 2 * count : count);
    if (emptyFirst)
        for (size_t k = 0; k < count; ++k)
            writer << uint16_t{0xFFFF};
    // A parent for the pins while their records are made. They are not added to its content, hence
    // the delete below.
    CInstCustom scratch(1, nullptr, {0, 0}, nullptr);
    for (size_t k = 0; k < count; ++k)
    {
        // The modulo keeps y under 1020, above which positions wrap on loading. From 1000 pins on,
        // rows repeat, so some pins share a position.
        CInst* pin = CreateInstById(pinTypeId, &scratch, {2, static_cast<float>(k % 1000)});
        Bytes record = Save(pin);
        delete pin;
        // Overwrites the type code, the first two bytes of the record, low byte first: 138 becomes
        // 8A 00 and 3 becomes 03 00.
        record[0] = static_cast<uint8_t>(typeCode);
        record[1] = static_cast<uint8_t>(typeCode >> 8);
        for (uint8_t byte : record)
            writer << byte;
    }
    // A link count of zero ends the content.
    writer << uint16_t{0};
    return writer.Get();
}

struct PinLoadCase
{
    // Names the case in the failure message.
    const char* name;
    uint16_t typeCode;
    bool emptyFirst;
};

// A module of many input pins loads in time proportional to them, however they are stored:
// each pin of a preset type once resolved the types of every pin before it, the pins' order
// was an insertion sort, and the empty slots of a record were erased one by one. Each record
// is built once per size, and the least of five runs of each size counts: a while of fresh
// pages or of a busy machine slows a run of either size alike. Larger modules would pass the
// processor's caches and grow the time of each pin by that alone.
TEST_F(ModuleStream, ManyPinsAndEmptySlotsLoadInTimeProportionalToThem)
{
    const PinLoadCase cases[] = {{"pins as written", 138, false},
                                 {"Float pins", 3, false},
                                 {"empty slots first", 138, true}};
    for (const PinLoadCase& c : cases)
    {
        std::map<size_t, std::shared_ptr<const Bytes>> records;
        // The function passed in prepares a run, and the function it returns is the work whose
        // growth counts. Building records and modules belongs to the first part, loading to the
        // second.
        const double growth = WorkGrowth(
            [&](size_t count) -> std::function<void()>
            {
                // A reference into the map, so the record built below is kept and later runs of
                // the same size reuse it.
                std::shared_ptr<const Bytes>& bytes = records[count];
                if (bytes == nullptr)
                    bytes =
                        std::make_shared<const Bytes>(PinSlots(count, c.typeCode, c.emptyFirst));
                // Nested, as a module inside a schematic is: its pins resolve against its parent.
                auto module =
                    std::make_shared<CInstCustom>(1, m_holder, platform::PointF{0, 0}, nullptr);
                // Captured by value: the shared pointers keep the record and the module alive
                // after the preparing function has returned.
                return [bytes, module, count]
                {
                    uint64_t remaining = 1;
                    LoadContent(*module, *bytes, 170, &remaining);
                    // Part of the work, since settling the types and the order of the pins is
                    // among the steps whose time must stay proportional.
                    module->FinishLoadingPins();
                    EXPECT_EQ(remaining, 0u);
                    EXPECT_EQ(module->m_inputs.size(), count);
                    EXPECT_EQ(module->m_content->m_components.size(), count);
                };
            },
            2000, 5);
        EXPECT_LT(growth, kMostLinearGrowth) << c.name;
    }
}

// A module of many input or output pins goes in time proportional to them: each pin once
// searched its module's whole list of pins for itself as it went.
TEST_F(ModuleStream, AModuleOfManyPinsGoesInTimeProportionalToThem)
{
    for (const uint16_t pinTypeId : {uint16_t{138}, uint16_t{139}})
    {
        const double growth = WorkGrowth(
            [&](size_t count) -> std::function<void()>
            {
                auto module =
                    std::make_shared<CInstCustom>(1, m_holder, platform::PointF{0, 0}, nullptr);
                uint64_t remaining = 1;
                // Loading is done during preparation, so that the work returned below is the
                // destruction alone.
                LoadContent(*module, PinSlots(count, pinTypeId, false, pinTypeId), 170, &remaining);
                module->FinishLoadingPins();
                // Either the inputs or the outputs are filled, depending on the pin type, so the
                // sum serves both cases.
                EXPECT_EQ(module->m_inputs.size() + module->m_outputs.size(), count);
                // mutable, because reset changes the captured pointer. The preparing function's
                // own pointer has gone by then, so this destroys the module and all its pins.
                return [module]() mutable { module.reset(); };
            },
            4000);
        EXPECT_LT(growth, kMostLinearGrowth) << pinTypeId;
    }
}

// Two test components, then the links from the first's output 0 to the second's input 0 with
// the given order numbers at both ends; at a version without order numbers none are written.
Bytes LinksIntoOneInput(int version, const std::vector<uint8_t>& orders)
{
    // Writes the field widths of the version asked for, and must be loaded with that same version
    // and with the test factory in place. Both components get the position (1, 2), the label "c"
    // and the value 0.5.
    ByteWriter writer;
    writer << uint8_t{2};
    for (int i = 0; i < 2; ++i)
    {
        writer << static_cast<uint16_t>(kTestTypeId);
        // Positions are single bytes up to version 120 and 16-bit values from 121.
        if (version <= 120)
            writer << uint8_t{1} << uint8_t{2};
        else
            writer << uint16_t{1} << uint16_t{2};
        writer << std::string("c") << 0.5f;
    }
    // Before version 78 the link count is one byte, so at most 255 order numbers can be passed for
    // those versions.
    if (version >= 78)
        writer << static_cast<uint16_t>(orders.size());
    else
        writer << static_cast<uint8_t>(orders.size());
    for (uint8_t order : orders)
    {
        // No bend points, then slot 0 with output 0 and slot 1 with input 0. Slot numbers take two
        // bytes and connector numbers one.
        writer << uint8_t{0} << uint16_t{0} << uint8_t{0} << uint16_t{1} << uint8_t{0};
        if (version >= 62)
            writer << order << order;
        if (version >= 165)
            writer << false << false;
    }
    return writer.Get();
}

struct LinkGrowthCase
{
    const char* name;
    // Gives the order number for a link from its place in the stream and the total, so that one
    // case can serve several sizes.
    std::function<uint8_t(size_t index, size_t count)> order;
    size_t count;
};

// A stored module of many links into one input loads in time proportional to them, whatever
// their order numbers: the input's list was sorted again for every link added, then a link
// was inserted at its place, moving every later one.
TEST_F(ModuleStream, ManyLinksIntoOneInputLoadInTimeProportionalToThem)
{
    // The records carry the test type id, so the factory has to stay in place through all the
    // loads below.
    const ScopedTestFactory factory;
    // In the second case the first half is numbered 255 and the rest 0, so the later links all
    // belong in front of the earlier ones. In the first case the numbers reach 255 and then stay
    // equal, and the stream order has to decide.
    const LinkGrowthCase cases[] = {
        {"numbers as written", [](size_t k, size_t) { return uint8_t(std::min<size_t>(k, 255)); },
         8000},
        {"the later half numbered first",
         [](size_t k, size_t count) { return uint8_t(k < count / 2 ? 255 : 0); }, 8000},
    };
    for (const LinkGrowthCase& c : cases)
    {
        const double growth = WorkGrowth(
            [&](size_t count) -> std::function<void()>
            {
                std::vector<uint8_t> orders;
                for (size_t k = 0; k < count; ++k)
                    orders.push_back(c.order(k, count));
                auto bytes = std::make_shared<Bytes>(LinksIntoOneInput(170, orders));
                auto module =
                    std::make_shared<CInstCustom>(1, nullptr, platform::PointF{0, 0}, nullptr);
                return [bytes, module, count]
                {
                    uint64_t remaining = 1;
                    LoadContent(*module, *bytes, 170, &remaining);
                    EXPECT_EQ(remaining, 0u);
                    // ASSERT is allowed because this lambda returns nothing. It guards the access
                    // to component 1 in the next check.
                    ASSERT_EQ(module->m_content->m_components.size(), 2u);
                    EXPECT_EQ(module->m_content->m_components[1]->GetInput(0)->m_links.size(),
                              count);
                };
            },
            c.count);
        EXPECT_LT(growth, kMostLinearGrowth) << c.name;
    }
}

struct StoredOrderCase
{
    int version;
    std::vector<uint8_t> orders;
    // The links in the lists of the output and the input, by their place in the stream, and
    // the order numbers they have there.
    std::vector<size_t> listed;
    // Numbers follow the order of listed, not the order of the stream.
    std::vector<int> numbers;
};

// Stored links take their places at both ends by their order numbers, equal numbers in the
// order of the stream; a stream without order numbers lists them in its order, numbered by
// position (at most 255).
TEST_F(ModuleStream, StoredLinksTakeTheirPlacesAtBothEnds)
{
    const ScopedTestFactory factory;
    // 300 links exceed what a one-byte number can tell apart, so they test equal numbers on a
    // longer list.
    std::vector<uint8_t> many(300, 0);
    std::vector<size_t> inStreamOrder(300);
    std::vector<int> byPosition(300);
    for (size_t k = 0; k < 300; ++k)
    {
        inStreamOrder[k] = k;
        // Position 254 gives 254, and 255 as well as 299 give 255, the largest value the byte can
        // hold.
        byPosition[k] = int(std::min<size_t>(k, 255));
    }
    // Stored numbers 2, 0, 2, 1 put link 1 first, then 3, then 0 and 2 as equals in stream order.
    // Version 61 has no numbers, so the same input stays 0, 1, 2, 3. Its second case uses 255
    // links, the most a byte count can announce. In the last case the stored zeros stay zeros
    // instead of becoming positions.
    const StoredOrderCase cases[] = {
        {170, {2, 0, 2, 1}, {1, 3, 0, 2}, {0, 1, 2, 2}},
        {62, {255, 0, 255, 0}, {1, 3, 0, 2}, {0, 0, 255, 255}},
        {61, {2, 0, 2, 1}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {61, std::vector<uint8_t>(255, 7),
         std::vector<size_t>(inStreamOrder.begin(), inStreamOrder.begin() + 255),
         std::vector<int>(byPosition.begin(), byPosition.begin() + 255)},
        {170, many, inStreamOrder, std::vector<int>(300, 0)},
    };
    for (const StoredOrderCase& c : cases)
    {
        CInstCustom module(1, nullptr, {0, 0}, nullptr);
        uint64_t remaining = 1;
        LoadContent(module, LinksIntoOneInput(c.version, c.orders), c.version, &remaining);
        EXPECT_EQ(remaining, 0u);
        ASSERT_EQ(module.m_content->m_links.size(), c.orders.size());
        std::vector<CLink*> expected;
        // The module's own link list keeps the stream order, so a place in the stream can be
        // turned into a link pointer there.
        for (size_t place : c.listed)
            expected.push_back(module.m_content->m_links[place]);
        CConnectorOut* output = module.m_content->m_components[0]->GetOutput(0);
        CConnectorIn* input = module.m_content->m_components[1]->GetInput(0);
        EXPECT_EQ(output->m_links, expected) << c.version;
        EXPECT_EQ(input->m_links, expected) << c.version;
        std::vector<int> outNumbers;
        std::vector<int> inNumbers;
        for (CLink* link : expected)
        {
            outNumbers.push_back(link->m_outOrder);
            inNumbers.push_back(link->m_inOrder);
        }
        EXPECT_EQ(outNumbers, c.numbers) << c.version;
        EXPECT_EQ(inNumbers, c.numbers) << c.version;
    }
}

TEST_F(ModuleStream, PinsTakeTheOrderOfTheirPlacesAfterTheLoad)
{
    auto* module = new CInstCustom(1, m_holder, {0, 0}, nullptr);
    m_holder->m_content->AddComponent(module);
    // Added in an order different from the expected one. Sorting goes by y, then x, then the order
    // of adding: (2, 4) left, (2, 4) same, (9, 4) right, (2, 20) low.
    CInst* low = AddComponent(module, 138, 2, 20, "low");
    CInst* right = AddComponent(module, 3, 9, 4, "right");
    CInst* left = AddComponent(module, 138, 2, 4, "left");
    CInst* same = AddComponent(module, 138, 2, 4, "same");
    module->FinishLoadingPins();
    std::unique_ptr<CInst> loaded = Load(Save(module), 170, m_holder);
    ASSERT_NE(loaded, nullptr);
    std::vector<std::string> labels;
    for (CInstAllIn* pin : AsModule(loaded)->m_inputPins)
        labels.push_back(pin->GetLabel());
    EXPECT_EQ(labels, (std::vector<std::string>{"left", "same", "right", "low"}));
    // Index 2 is "right", the one created as a Float pin. Its connector must have moved together
    // with the pin when the inputs were put in order.
    EXPECT_EQ(AsModule(loaded)->m_inputs[2]->GetType(), kCtFloat);
    (void)low;
    (void)right;
    (void)left;
    (void)same;
}

// Two test components, then two links into input 0 of the second from outputs 0 and 1 of
// the first, with the order numbers at the input given (when the version has them).
Bytes TwoLinksIntoOneInput(int version, uint8_t firstOrder, uint8_t secondOrder)
{
    // Uses the same version limits as LinksIntoOneInput. Here the links leave from different
    // outputs, so the order can differ at the input alone.
    ByteWriter writer;
    writer << uint8_t{2};
    for (int i = 0; i < 2; ++i)
    {
        writer << static_cast<uint16_t>(kTestTypeId);
        if (version <= 120)
            writer << uint8_t{1} << uint8_t{2};
        else
            writer << uint16_t{1} << uint16_t{2};
        writer << std::string("c") << 0.5f;
    }
    if (version >= 78)
        writer << uint16_t{2};
    else
        writer << uint8_t{2};
    const uint8_t orders[] = {firstOrder, secondOrder};
    for (uint8_t output = 0; output < 2; ++output)
    {
        writer << uint8_t{0} << uint16_t{0} << output << uint16_t{1} << uint8_t{0};
        // The number at the output is 0 for both, as each link is the sole one at its output. The
        // number at the input is the one under test.
        if (version >= 62)
            writer << uint8_t{0} << orders[output];
        if (version >= 165)
            writer << false << false;
    }
    return writer.Get();
}

// One version with the order numbers stored for the two links, and the link expected in front.
struct LinkOrderCase
{
    int version;
    uint8_t firstOrder;
    uint8_t secondOrder;
    int firstInList; // which loaded link comes first at the input
};

TEST(ModuleStreamLimits, ContentBeyondTheSignedSlotCountIsRefused)
{
    CInstCustom module(1, nullptr, {0, 0}, nullptr);
    // 32767 is the largest signed 16-bit value, and the wide slot count is read as signed. The
    // pair tests the limit from both sides.
    for (size_t count : {32767u, 32768u})
    {
        // Null entries are saved as empty slots, which gives a huge count without creating
        // components.
        module.m_content->m_components.assign(count, nullptr);
        platform::MemFile file;
        platform::Archive archive(file, platform::Archive::kStore);
        if (count > 32767)
        {
            EXPECT_THROW(module.m_content->Save(archive), std::runtime_error);
            // The refusal must come before the first byte is written, so that no partial record is
            // left in the file.
            EXPECT_EQ(file.GetLength(), 0u);
            continue;
        }
        module.m_content->Save(archive);
        // The largest content that fits loads back (its empty slots go).
        CInstCustom copy(1, nullptr, {0, 0}, nullptr);
        uint64_t remaining = 1;
        LoadContent(copy, file.GetBytes(), 170, &remaining);
        EXPECT_EQ(remaining, 0u);
        EXPECT_TRUE(copy.m_content->m_components.empty());
    }
    // Takes the null entries out before the module is destroyed.
    module.m_content->m_components.clear();
}

TEST(ModuleStreamVersions, LinkOrderNumbersFromVersion62)
{
    ScopedTestFactory factory;
    // Stored numbers 1 and 0 reverse the stream order, so loaded link 1 comes first. Version 61
    // stores none and keeps link 0 in front. Versions 77 and 164 lie just below the changes at 78
    // and 165.
    const LinkOrderCase cases[] = {
        {61, 1, 0, 0},  // no order numbers: load order
        {77, 1, 0, 1},  // byte link count
        {164, 1, 0, 1}, // no loop marks
        {170, 1, 0, 1}, {170, 0, 1, 0},
    };
    for (const LinkOrderCase& c : cases)
    {
        CInstCustom module(1, nullptr, {0, 0}, nullptr);
        uint64_t remaining = 1;
        LoadContent(module, TwoLinksIntoOneInput(c.version, c.firstOrder, c.secondOrder), c.version,
                    &remaining);
        EXPECT_EQ(remaining, 0u) << c.version;
        std::vector<CLink*>& links = module.m_content->m_links;
        ASSERT_EQ(links.size(), 2u) << c.version;
        CConnectorIn* input = module.m_content->m_components[1]->GetInput(0);
        ASSERT_EQ(input->m_links.size(), 2u);
        EXPECT_EQ(input->m_links[0], links[c.firstInList]) << c.version;
        // After loading, the numbers match the positions at the input, whether they were read or
        // assigned.
        EXPECT_EQ(input->m_links[0]->m_inOrder, 0) << c.version;
        EXPECT_EQ(input->m_links[1]->m_inOrder, 1) << c.version;
    }
}

TEST(ModuleStreamVersions, ComponentPositionsAreBytesUpToVersion120)
{
    ScopedTestFactory factory;
    CInstCustom module(1, nullptr, {0, 0}, nullptr);
    uint64_t remaining = 1;
    // 120 is the last version with byte positions, the upper edge of the old form.
    LoadContent(module, TwoLinksIntoOneInput(120, 0, 0), 120, &remaining);
    EXPECT_EQ(remaining, 0u);
    CInst* component = module.m_content->m_components[0];
    EXPECT_EQ(component->m_x, 1);
    EXPECT_EQ(component->m_y, 2);
    // This value follows the position and the label, so it is right only if the position took two
    // bytes and not four.
    EXPECT_FLOAT_EQ(static_cast<StreamTestInst*>(component)->m_value, 0.5f);
}

TEST(ModuleStreamVersions, BendPointsAreBytesBeforeVersion126)
{
    ScopedTestFactory factory;
    ByteWriter writer;
    writer << uint8_t{2};
    for (int i = 0; i < 2; ++i)
        writer << static_cast<uint16_t>(kTestTypeId) << uint16_t{0} << uint16_t{0} << std::string()
               << 0.0f;
    // One link with two points, (200, 7) and (9, 250), one byte for each coordinate. Values above
    // 127 would come out negative if the bytes were read as signed.
    writer << uint16_t{1} << uint8_t{2} << uint8_t{200} << uint8_t{7} << uint8_t{9} << uint8_t{250};
    // The rest of the link record: slot 0, output 0, slot 1, input 0 and the two order numbers.
    // There are no loop marks, as they start at version 165.
    writer << uint16_t{0} << uint8_t{0} << uint16_t{1} << uint8_t{0} << uint8_t{0} << uint8_t{0};
    CInstCustom module(1, nullptr, {0, 0}, nullptr);
    uint64_t remaining = 1;
    LoadContent(module, writer.Get(), 125, &remaining);
    EXPECT_EQ(remaining, 0u);
    CLink* link = module.m_content->m_links.at(0);
    ASSERT_NE(link->m_points, nullptr);
    EXPECT_EQ(link->m_points->GetPointCount(), 2);
    EXPECT_EQ(link->m_points->GetX(0), 200);
    EXPECT_EQ(link->m_points->GetY(1), 250);
}

// Composes a whole record of an empty module, type code included, for use with Load. For versions
// below 121 the position is cut to its low byte, so x and y should stay under 256 there.
Bytes ModuleRecordAt(int version, uint16_t x, uint16_t y)
{
    ByteWriter writer;
    writer << uint16_t{1} << 8.0f << 0.0f << 0.0f << std::string("m");
    if (version < 121)
        writer << static_cast<uint8_t>(x) << static_cast<uint8_t>(y);
    else
        writer << x << y;
    // No slots, no links, a grid of 6 by 3, flags, GUI kind, two absent hook-ups and the second
    // flags.
    writer << uint8_t{0} << uint16_t{0} << int32_t{6} << int32_t{3} << uint8_t{0} << uint8_t{0}
           << false << false << uint8_t{0};
    // The update-after-load byte exists from version 101. Load checks that nothing remains, so a
    // wrong limit in either direction would be noticed.
    if (version >= 101)
        writer << false;
    return writer.Get();
}

TEST(ModuleStreamVersions, ModuleRecordByVersion)
{
    struct Case
    {
        int version;
        uint16_t x, y;
        uint16_t expectedX, expectedY;
    };
    // Wrapping takes off multiples of 1020 but leaves 1020 itself alone: 1500 becomes 480, 2041
    // becomes 2041 - 2040 = 1, and 1021 becomes 1.
    const Case cases[] = {
        {100, 3, 4, 3, 4},         // no update-after-load byte
        {120, 200, 7, 200, 7},     // positions as bytes
        {170, 1500, 2041, 480, 1}, // positions above 1020 wrap
        {170, 1020, 1021, 1020, 1},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CInst> loaded =
            Load(ModuleRecordAt(c.version, c.x, c.y), c.version, nullptr);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->m_x, c.expectedX) << c.version;
        EXPECT_EQ(loaded->m_y, c.expectedY) << c.version;
        EXPECT_EQ(loaded->GetLabel(), "m");
    }
}

// Loads bare content into a fresh module and turns the outcome into text, so a test can compare
// the exact message. "no error" stands for a load that went through.
std::string LoadError(const Bytes& bytes, int version = 170)
{
    ScopedTestFactory factory;
    CInstCustom module(1, nullptr, {0, 0}, nullptr);
    platform::MemFile file(bytes.data(), bytes.size());
    platform::Archive archive(file, platform::Archive::kLoad);
    try
    {
        module.m_content->Load(archive, version);
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return "no error";
}

TEST(ModuleStreamErrors, UnknownTypeIsReportedAsSigned)
{
    // The first byte announces one slot, and its type code follows low byte first: FE FF is -2 as
    // a signed value and B0 04 is 0x04B0, or 1200.
    EXPECT_EQ(LoadError({1, 0xFE, 0xFF}), "Schematic Load: Type (-2) not found");
    EXPECT_EQ(LoadError({1, 14, 0}), "Schematic Load: Type (14) not found");
    EXPECT_EQ(LoadError({1, 0xB0, 0x04}), "Schematic Load: Type (1200) not found");
}

// One test component, then one link record.
Bytes OneLink(uint16_t outputOwner, uint8_t output, uint16_t inputOwner, uint8_t input)
{
    // Two slots: the test component in slot 0 and an empty slot 1, so that a link can name either
    // kind. The layout is that of version 170, with order numbers and loop marks.
    ByteWriter writer;
    writer << uint8_t{2} << static_cast<uint16_t>(kTestTypeId) << uint16_t{0} << uint16_t{0}
           << std::string() << 0.0f << uint16_t{0xFFFF};
    writer << uint16_t{1} << uint8_t{0} << outputOwner << output << inputOwner << input
           << uint8_t{0} << uint8_t{0} << false << false;
    return writer.Get();
}

TEST(ModuleStreamErrors, AbsurdCountsAreCorrupted)
{
    // In the first two cases FF marks a wide count: FF 7F is 32767, while 00 80 is 0x8000, which
    // reads as -32768. The others announce zero slots first, so the faulty count is met at the
    // links.
    const Bytes cases[] = {
        {0xFF, 0xFF, 0x7F},                         // 32767 slots announced, none there
        {0xFF, 0x00, 0x80},                         // a negative wide count
        {0x00, 0xFF, 0xFF},                         // 65535 links announced
        {0x00, 0x01, 0x00, 0xFF, 0, 0, 0, 0, 0, 0}, // 255 bend points announced
    };
    for (const Bytes& bytes : cases)
        EXPECT_EQ(LoadError(bytes), "File corrupted!");
}

TEST(ModuleStreamErrors, LinksNamingMissingComponentsFail)
{
    // Just the fact of an error is checked, not its text. In all three cases the other end, slot
    // 0, is valid.
    EXPECT_NE(LoadError(OneLink(0, 0, 5, 0)), "no error");      // outside the slots
    EXPECT_NE(LoadError(OneLink(1, 0, 0, 0)), "no error");      // an empty slot
    EXPECT_NE(LoadError(OneLink(0, 0, 0xFFFF, 0)), "no error"); // outside, as a signed -1
}

TEST(ModuleStreamErrors, LinkWithConnectorIndexOutOfRangeIsDropped)
{
    ScopedTestFactory factory;
    // The test component has connectors 0 and 1 on both sides, so output 7 and input 2 do not
    // exist. Unlike a missing component, this loses the link but not the load.
    for (const Bytes& bytes : {OneLink(0, 7, 0, 0), OneLink(0, 0, 0, 2)})
    {
        CInstCustom module(1, nullptr, {0, 0}, nullptr);
        uint64_t remaining = 1;
        LoadContent(module, bytes, 170, &remaining);
        // The dropped link's record must still be read to its end.
        EXPECT_EQ(remaining, 0u);
        EXPECT_TRUE(module.m_content->m_links.empty());
        ASSERT_EQ(module.m_content->m_components.size(), 1u);
        // Neither end may keep a pointer to the dropped link.
        EXPECT_TRUE(module.m_content->m_components[0]->GetOutput(0)->m_links.empty());
        EXPECT_TRUE(module.m_content->m_components[0]->GetInput(0)->m_links.empty());
    }
}

TEST_F(ModuleStream, StreamCutAtAnyPositionFailsCleanly)
{
    const Bytes saved = Save(BuildSample());
    // Covers the proper prefixes, from no bytes at all to one byte short; the complete stream is
    // left out because it loads.
    for (size_t length = 0; length < saved.size(); ++length)
    {
        Bytes cut(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(length));
        platform::MemFile file(cut.data(), cut.size());
        platform::Archive archive(file, platform::Archive::kLoad);
        // The unique_ptr takes over the component in case a cut stream loads after all, so the
        // reported failure does not leak it as well.
        EXPECT_ANY_THROW(std::unique_ptr<CInst>(CreateInstFromArchive(archive, 170, m_holder)))
            << length;
    }
}

TEST_F(ModuleStream, StraightFlagAndPointLists)
{
    ScopedTestFactory factory;
    auto* module = new CInstCustom(1, m_holder, {0, 0}, nullptr);
    m_holder->m_content->AddComponent(module);
    CInst* a = AddComponent(module, kTestTypeId, 0, 0, "");
    CInst* b = AddComponent(module, kTestTypeId, 0, 0, "");
    // A list with no points still counts as a list, and that is what carries the straight flag
    // into the stream. The second link has the flag but no list.
    CLink* emptyStraight = AddLink(module, a, 0, b, 0);
    emptyStraight->m_points = new CLinkPoints();
    emptyStraight->m_straight = true;
    CLink* noList = AddLink(module, a, 1, b, 1);
    noList->m_straight = true;

    std::unique_ptr<CInst> loaded = Load(Save(module), 170, m_holder);
    std::vector<CLink*>& links = AsModule(loaded)->m_content->m_links;
    ASSERT_EQ(links.size(), 2u);
    EXPECT_TRUE(links[0]->m_straight);
    ASSERT_NE(links[0]->m_points, nullptr);
    EXPECT_EQ(links[0]->m_points->GetPointCount(), 0);
    // Without a point list the flag is not saved.
    EXPECT_FALSE(links[1]->m_straight);
    EXPECT_EQ(links[1]->m_points, nullptr);
}

TEST_F(ModuleStream, PointsBeyondThePairCountAreCapped)
{
    ScopedTestFactory factory;
    // Run with and without the flag because it takes up one entry of the stored point count.
    for (bool straight : {false, true})
    {
        auto* module = new CInstCustom(1, m_holder, {0, 0}, nullptr);
        m_holder->m_content->AddComponent(module);
        CInst* a = AddComponent(module, kTestTypeId, 0, 0, "");
        // A link from the component to itself is enough here, since just the points matter.
        CLink* link = AddLink(module, a, 0, a, 0);
        link->m_points = new CLinkPoints();
        for (int i = 0; i < 300; ++i)
            link->m_points->Add(i % 1000, 1);
        link->m_straight = straight;
        std::unique_ptr<CInst> loaded = Load(Save(module), 170, m_holder);
        CLink* copy = AsModule(loaded)->m_content->m_links.at(0);
        // The count is a single byte, so 300 points are cut to 255. With the straight flag set,
        // one entry goes to the flag and 254 points remain.
        EXPECT_EQ(copy->m_points->GetPointCount(), straight ? 254 : 255);
        EXPECT_EQ(copy->m_straight, straight);
        // The first points are the ones kept: point 200 was added with x 200.
        EXPECT_EQ(copy->m_points->GetX(200), 200);
    }
}

TEST_F(ModuleStream, ComponentsWithoutTypeCodeAreSavedAsEmptySlots)
{
    auto* module = new CInstCustom(1, m_holder, {0, 0}, nullptr);
    m_holder->m_content->AddComponent(module);
    CInst* preset = AddComponent(module, kPresetFloat, 0, 0, "");
    // Type code 0 cannot be found again on loading, so this component is written as an empty slot
    // and keeps its place between the other two.
    auto* anonymous = new StreamTestInst(0, module, {0, 0});
    module->m_content->AddComponent(anonymous);
    CInst* other = AddComponent(module, kPresetFloat, 0, 0, "");
    AddLink(module, preset, 0, anonymous, 0);
    // On loading, other first has slot 2 and moves to index 1 when the empty slot is removed. The
    // link must follow the component and not the number.
    AddLink(module, preset, 0, other, 1);
    std::unique_ptr<CInst> loaded = Load(Save(module), 170, m_holder);
    std::vector<CInst*>& components = AsModule(loaded)->m_content->m_components;
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[1]->GetIndex(), 1);
    // The link into the component without a type code goes with it, and the other one stays.
    ASSERT_EQ(AsModule(loaded)->m_content->m_links.size(), 1u);
    EXPECT_EQ(AsModule(loaded)->m_content->m_links[0]->GetInput(), components[1]->GetInput(1));
}

TEST_F(ModuleStream, ExportLeavesOutPurgeableModulesAndTheirLinks)
{
    ScopedTestFactory factory;
    auto* module = new CInstCustom(1, m_holder, {0, 0}, nullptr);
    m_holder->m_content->AddComponent(module);
    CInst* first = AddComponent(module, kTestTypeId, 0, 0, "first");
    auto* purgeable = static_cast<CInstCustom*>(AddComponent(module, 1, 0, 0, "purge"));
    purgeable->m_purgeable = true;
    CInst* last = AddComponent(module, kTestTypeId, 0, 0, "last");
    AddLink(module, first, 0, last, 1);

    const Bytes normal = Save(module);
    // The flag makes Save leave out the purgeable module. It is cleared before loading, so the
    // difference comes from the stream alone.
    m_synth.m_readingSchematic = true;
    const Bytes exported = Save(module);
    m_synth.m_readingSchematic = false;
    EXPECT_LT(exported.size(), normal.size());

    std::unique_ptr<CInst> loaded = Load(exported, 170, m_holder);
    std::vector<CInst*>& components = AsModule(loaded)->m_content->m_components;
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0]->GetLabel(), "first");
    EXPECT_EQ(components[1]->GetLabel(), "last");
    // "last" was at index 2 before the purgeable module in front of it went.
    EXPECT_EQ(components[1]->GetIndex(), 1);
    ASSERT_EQ(AsModule(loaded)->m_content->m_links.size(), 1u);
    EXPECT_EQ(AsModule(loaded)->m_content->m_links[0]->GetInput(), components[1]->GetInput(1));
}

TEST_F(ModuleStream, SharedIdIsCountedByTheEngineOnLoad)
{
    CInstCustom* sample = BuildSample();
    const Bytes saved = Save(sample);
    // Taken as a baseline because the sample's own inner module, still alive, may already be
    // counted under this id.
    const int32_t before = m_synth.GetModuleSyncCount(5);
    std::unique_ptr<CInst> loaded = Load(saved, 170, m_holder);
    EXPECT_EQ(m_synth.GetModuleSyncCount(5), before + 1);
}

TEST_F(ModuleStream, SaveStepsTheProgressOncePerModule)
{
    CInstCustom* sample = BuildSample();
    CSerializeProgress progress;
    // Attached after the sample is built, so the steps counted are those of Save.
    progress.Attach(&m_synth, 1000);
    Save(sample);
    // Two modules are saved, the sample and inner; the plain components add no steps.
    EXPECT_EQ(progress.GetPosition(), 2);
    // While the properties are being refreshed, saving must leave the progress alone, so the
    // position is still 2 afterwards.
    m_synth.m_settings->m_refreshingProperties = true;
    Save(sample);
    m_synth.m_settings->m_refreshingProperties = false;
    EXPECT_EQ(progress.GetPosition(), 2);
    // The engine outlives this local object, so the tie between them is undone first.
    progress.Detach();
}

TEST_F(ModuleStream, LoadStepsTheProgressByVersion)
{
    CInstCustom* sample = BuildSample();
    const Bytes saved = Save(sample);
    CSerializeProgress progress;
    progress.Attach(&m_synth, 1000);
    // The returned component is not kept and is destroyed at the end of the statement; the
    // progress position is all that is looked at.
    Load(saved, 170, m_holder);
    EXPECT_EQ(progress.GetPosition(), 2);
    progress.Detach();
}

TEST_F(ModuleStream, ShiftOrCtrlHeldWhileLoadingLeavesTheProgressAlone)
{
    CInstCustom* sample = BuildSample();
    const Bytes saved = Save(sample);
    for (uint32_t key : {platform::kVkShift, platform::kVkControl})
    {
        // Clears the key of the previous round, so that each key is tested on its own.
        platform::WindowSystem::Get().Reset();
        platform::WindowSystem::Get().InjectKey(key, true);
        CSerializeProgress progress;
        progress.Attach(&m_synth, 1000);
        Load(saved, 170, m_holder);
        EXPECT_EQ(progress.GetPosition(), 0) << key;
        progress.Detach();
    }
    // The window system is shared by all tests, and a key left down would change the progress of
    // later loads.
    platform::WindowSystem::Get().Reset();
}

TEST_F(ModuleStream, CancelledLoadStopsAfterTheSlotAtHand)
{
    CInstCustom* sample = BuildSample();
    const Bytes saved = Save(sample);
    CSerializeProgress progress;
    progress.Attach(&m_synth, 1000);
    // Cancelled before the load starts, so the reader meets the cancellation at its first
    // opportunity.
    progress.Cancel();
    platform::MemFile file(saved.data(), saved.size());
    platform::Archive archive(file, platform::Archive::kLoad);
    // Calls CreateInstFromArchive directly because the Load helper expects the whole stream to be
    // read, which does not happen here.
    std::unique_ptr<CInst> loaded(CreateInstFromArchive(archive, 170, m_holder));
    ASSERT_NE(loaded, nullptr);
    // Components are not read once cancelled; the first slot's type code was.
    EXPECT_EQ(AsModule(loaded)->m_content->m_components.size(), 1u);
    EXPECT_GT(file.Remaining(), 0u);
    progress.Detach();
}

TEST_F(ModuleStream, ControlModuleResourceLoadsWithoutSharedId)
{
    const std::vector<uint8_t>* resource = FindModuleResource(4000);
    ASSERT_NE(resource, nullptr);
    uint32_t size = 0;
    // Copied with memcpy because the bytes carry no alignment for a uint32_t. The value counts
    // what follows the first six bytes of the resource.
    std::memcpy(&size, resource->data(), sizeof size);
    EXPECT_EQ(size, resource->size() - 6);

    auto* module = new CInstCustom(1, m_holder, {0, 0}, nullptr);
    m_holder->m_content->AddComponent(module);
    // Set beforehand to show that LoadFromResource leaves the flag as it found it and does not
    // clear it at the end.
    m_synth.m_loading = true;
    module->LoadFromResource(4000);
    EXPECT_TRUE(m_synth.m_loading);
    m_synth.m_loading = false;
    EXPECT_EQ(module->GetLabel(), "editcontrol");
    // A module loaded from a resource does not join a group of shared modules, so its id is 0 and
    // the engine's count does not rise.
    EXPECT_EQ(module->m_sharedId, 0);
    EXPECT_EQ(m_synth.GetModuleSyncCount(10), 0);
    // Walks the whole range of ids, both ends included, so a gap in the table of resources is
    // reported with its number.
    for (int id = kFirstControlModuleResource; id <= kLastControlModuleResource; ++id)
        EXPECT_NE(FindModuleResource(id), nullptr) << id;
}

TEST_F(ModuleStream, MissingResourceThrows)
{
    CInstCustom module(1, nullptr, {0, 0}, nullptr);
    // 3999 has no resource, and the call must throw instead of leaving an empty module behind.
    EXPECT_THROW(module.LoadFromResource(3999), std::runtime_error);
}

TEST_F(ModuleStream, RegisteredResourceReplacesTheBuiltIn)
{
    ByteWriter writer;
    // A module record in the form of version 100: positions 5 and 6 as bytes and no
    // update-after-load byte at the end.
    writer << uint16_t{1} << 8.0f << 0.0f << 0.0f << std::string("custom") << uint8_t{5}
           << uint8_t{6} << uint8_t{0} << uint16_t{0} << int32_t{6} << int32_t{3} << uint8_t{0}
           << uint8_t{0} << false << false << uint8_t{0};
    // The version is stored with the resource and decides how it is read, so 100 must match the
    // form of the bytes above.
    RegisterModuleResource(4999, MakeModuleResource(100, writer.Get()));
    CInstCustom module(1, nullptr, {0, 0}, nullptr);
    module.LoadFromResource(4999);
    EXPECT_EQ(module.GetLabel(), "custom");
    EXPECT_EQ(module.m_x, 5);
}

TEST_F(ModuleStream, SavedPositionsAsBytesOnRequest)
{
    auto* module = new CInstCustom(1, m_holder, {300, 7}, nullptr);
    m_holder->m_content->AddComponent(module);
    // A process-wide preference, switched on for this one Save and off again before anything is
    // checked.
    GetPreferences().m_savePositionsAsBytes = true;
    const Bytes saved = Save(module);
    GetPreferences().m_savePositionsAsBytes = false;
    // Read as version 120, the last one with byte positions, since the record now has that form.
    std::unique_ptr<CInst> loaded = Load(saved, 120, m_holder);
    // Just the low byte is stored, so 300 comes back as 300 - 256 = 44, while 7 fits unchanged.
    EXPECT_EQ(loaded->m_x, 300 & 0xFF);
    EXPECT_EQ(loaded->m_y, 7);
}

} // namespace
