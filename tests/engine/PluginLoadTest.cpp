// Stored schematics loaded by plug-in instances in the test process, with the real component
// graph: what the steps after the load finish, the host MIDI pins, and the engine's state once
// the instance is made.

#include "DemoSchematics.h"
#include "PluginDispatch.h"
#include "SchematicBuilder.h"
#include "ScopedUserFolders.h"
#include "dsp/InstStreamCode.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "engine/Vst2Plugin.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/GraphEngineSeam.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"
#include "platform/vst/VstAbi.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"
#include "streams/InstMidiVst.h"
#include "streams/InstStreamVstInput.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/midi/InstMidiBuilders.h"
#include "streams/midi/InstMidiReaders.h"
#include "support/RebuildCounter.h"
#include "tools/TextConstant.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace platform::vst;

namespace
{

constexpr int kModuleTypeId = 1;
constexpr int kPolyInputPin = 23;
constexpr int kMonoInputPin = 75;
constexpr int kMidiInputPin = 73;
constexpr int kMidiOutputPin = 74;
constexpr int kMonoOutputPin = 9;

CInst* AddInside(CInstCustom* module, int typeId, float x, float y)
{
    CInst* component = CreateInstById(typeId, module, {x, y});
    module->m_content->AddComponent(component);
    return component;
}

// The components of the type in the module and in every module below it.
std::vector<CInst*> FindAll(CInstCustom* module, int typeId)
{
    std::vector<CInst*> found;
    module->CollectComponentsOfType(found, int16_t(typeId), 0);
    return found;
}

class PluginLoad : public testing::Test
{
protected:
    void TearDown() override
    {
        for (AEffect* effect : m_effects)
            Dispatch(effect, effClose);
        CVst2App::Get().Reset();
        ResetVst2EntryState();
        platform::ResetProcessState();
    }

    AEffect* Load(std::vector<uint8_t> schematic)
    {
        CVst2App::Get().StartFromSchematic(std::move(schematic), "/plugins/Loaded.so");
        AEffect* effect = CreateVst2Effect(&VersionOnlyHost);
        if (effect)
            m_effects.push_back(effect);
        return effect;
    }

    // A schematic whose root module holds components of the types, labelled, one under the
    // other, loaded by an instance.
    AEffect* LoadComponents(const std::vector<std::pair<int, std::string>>& components)
    {
        std::vector<uint8_t> stored;
        {
            SchematicBuilder schematic("Root");
            float y = 2.0f;
            for (const auto& [typeId, label] : components)
            {
                schematic.Add(typeId, 2.0f, y, label);
                y += 10.0f;
            }
            stored = schematic.Save();
        }
        return Load(std::move(stored));
    }

    static CVst2Plugin* Plugin(AEffect* effect)
    {
        return static_cast<CVst2Plugin*>(effect->object);
    }

    ScopedUserFolders m_folders;
    std::vector<AEffect*> m_effects;
};

struct FixedPinCase
{
    int pinTypeId;
    int type;
};

class FixedStreamPinAfterLoad : public PluginLoad, public testing::WithParamInterface<FixedPinCase>
{
};

// A generic stream part whose only link goes to a module's fixed Mono or Poly input pin takes
// that pin's type once the plug-in has loaded: the module's after-load round pushes it.
TEST_P(FixedStreamPinAfterLoad, GenericStreamPartTakesThePinsType)
{
    std::vector<uint8_t> stored;
    {
        SchematicBuilder schematic("Root");
        auto* module = static_cast<CInstCustom*>(schematic.Add(kModuleTypeId, 20.0f, 10.0f));
        AddInside(module, GetParam().pinTypeId, 2.0f, 2.0f);
        ASSERT_EQ(module->GetInputs().size(), 1u);
        ASSERT_EQ(module->GetInput(0)->GetType(), GetParam().type);
        CInstStreamCode* part = schematic.AddCode(2.0f, 10.0f, "Part", "streamout out;\n");
        schematic.Link(part->GetOutput(1), module->GetInput(0));
        stored = schematic.Save();
    }
    AEffect* effect = Load(std::move(stored));
    ASSERT_NE(effect, nullptr);
    std::vector<CInst*> parts = FindAll(Plugin(effect)->GetRootModule(), kTypeIdDspCode);
    CInst* part = nullptr;
    for (CInst* code : parts)
        if (code->GetLabel() == "Part")
            part = code;
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetOutput(1)->GetType(), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(MonoAndPoly, FixedStreamPinAfterLoad,
                         testing::Values(FixedPinCase{kMonoInputPin, kCtMono},
                                         FixedPinCase{kPolyInputPin, kCtPoly}));

// The component graph's seam, recording which host MIDI input each host message reaches.
class HostMidiTargets : public GraphEngineSeam
{
public:
    HostMidiTargets() : m_previous(SetEngineGraphSeam(this)) {}
    ~HostMidiTargets() override { SetEngineGraphSeam(m_previous); }
    void DeliverHostMidi(CInstMidiVstInput* input, const CMidiMessage& message) override
    {
        inputs.push_back(input);
        GraphEngineSeam::DeliverHostMidi(input, message);
    }
    std::vector<CInst*> inputs;

private:
    IEngineGraphSeam* m_previous;
};

// A schematic holding a host MIDI input of its own and a MIDI pin on its root module: the pin
// shares that component, the engine's one, to which the host's notes go.
TEST_F(PluginLoad, MidiPinSharesTheHostMidiInputTheSchematicHolds)
{
    AEffect* effect =
        LoadComponents({{kMidiInputPin, "Notes"}, {CInstMidiVstInput::kTypeId, "Own notes"}});
    ASSERT_NE(effect, nullptr);
    CVst2Plugin* plugin = Plugin(effect);
    CSynth* synth = plugin->GetSynth();
    CInstCustom* root = plugin->GetRootModule();

    // One host MIDI input in the whole schematic, the engine's, linked to the root's pin.
    std::vector<CInst*> inputs = FindAll(synth->m_rootContainer, CInstMidiVstInput::kTypeId);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0], static_cast<CInst*>(synth->m_vstMidiInput));
    EXPECT_EQ(inputs[0]->GetLabel(), "Own notes");
    ASSERT_EQ(root->GetInput(0)->GetType(), kCtMidi);
    ASSERT_EQ(root->GetInput(0)->GetLinks().size(), 1u);
    EXPECT_EQ(root->GetInput(0)->GetLinks()[0]->GetOutput(), inputs[0]->GetOutput(0));
    EXPECT_EQ(Dispatch(effect, effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);

    // The host's notes go to that component.
    HostMidiTargets targets;
    Dispatch(effect, effOpen);
    Dispatch(effect, effMainsChanged, 0, 1);
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = int32_t(sizeof(note));
    note.midiData[0] = char(0x91);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    intptr_t storage[3] = {};
    auto* events = reinterpret_cast<VstEvents*>(storage);
    events->numEvents = 1;
    events->events[0] = reinterpret_cast<VstEvent*>(&note);
    {
        // Handed over while no other thread holds the engine (the engine's timer, a GUI pass):
        // else the note would wait for the next block.
        AudioEngineGuard engine;
        Dispatch(effect, effProcessEvents, 0, 0, events);
    }
    EXPECT_EQ(targets.inputs, std::vector<CInst*>{inputs[0]});
    Dispatch(effect, effMainsChanged, 0, 0);
}

// Likewise a MIDI output pin sends through the host MIDI output the schematic holds.
TEST_F(PluginLoad, MidiOutputPinSharesTheHostMidiOutputTheSchematicHolds)
{
    AEffect* effect =
        LoadComponents({{kMidiOutputPin, "Echo"}, {CInstMidiVstOutput::kTypeId, "Own echo"}});
    ASSERT_NE(effect, nullptr);
    CSynth* synth = Plugin(effect)->GetSynth();
    CInstCustom* root = Plugin(effect)->GetRootModule();
    std::vector<CInst*> outputs = FindAll(synth->m_rootContainer, CInstMidiVstOutput::kTypeId);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0], static_cast<CInst*>(synth->m_vstMidiOutput));
    ASSERT_EQ(root->GetOutput(0)->GetLinks().size(), 1u);
    EXPECT_EQ(root->GetOutput(0)->GetLinks()[0]->GetInput(), outputs[0]->GetInput(0));
}

// A host audio input or output placed in the schematic beside the engine's takes the engine's
// registration over; a Mono pin joined after that goes to it, the component that renders,
// not to the one the engine made before.
struct OwnHostAudioCase
{
    const char* name;
    int pinTypeId;
    int componentTypeId;
    bool input;
};

class OwnHostAudio : public PluginLoad, public testing::WithParamInterface<OwnHostAudioCase>
{
};

TEST_P(OwnHostAudio, AMonoPinJoinsTheHostAudioComponentTheEngineHolds)
{
    const OwnHostAudioCase& test = GetParam();
    AEffect* effect = LoadComponents({{test.pinTypeId, "Pin"}});
    ASSERT_NE(effect, nullptr);
    CSynth* synth = Plugin(effect)->GetSynth();
    CInstCustom* root = Plugin(effect)->GetRootModule();
    auto registered = [&]()
    {
        return test.input ? static_cast<CInst*>(synth->m_vstAudioInput)
                          : static_cast<CInst*>(synth->m_vstAudioOutput);
    };
    CInst* made = registered();
    ASSERT_NE(made, nullptr);
    CInst* own = AddInside(root, test.componentTypeId, 2.0f, 30.0f);
    ASSERT_EQ(registered(), own);
    // The host component's connectors on the pin's side, and the root module's pin.
    auto hostConnectors = [&](CInst* component)
    {
        std::vector<CConnectorBase*> connectors;
        if (test.input)
            connectors.assign(component->GetOutputs().begin(), component->GetOutputs().end());
        else
            connectors.assign(component->GetInputs().begin(), component->GetInputs().end());
        return connectors;
    };
    CConnectorBase* pin = test.input ? static_cast<CConnectorBase*>(root->GetInput(0))
                                     : static_cast<CConnectorBase*>(root->GetOutput(0));
    const size_t madeConnectors = hostConnectors(made).size();

    if (test.input)
        synth->AddVstAudioInputPin(root->GetInput(0), "Again");
    else
        synth->AddVstAudioOutputPin(root->GetOutput(0), "Again");
    const std::vector<CConnectorBase*> added = hostConnectors(own);
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(added.back()->GetName(), "Again");
    ASSERT_EQ(pin->GetLinks().size(), 2u);
    CLink* link = pin->GetLinks()[1];
    EXPECT_EQ(test.input ? static_cast<CConnectorBase*>(link->GetOutput())
                         : static_cast<CConnectorBase*>(link->GetInput()),
              added.back());
    EXPECT_EQ(hostConnectors(made).size(), madeConnectors);
    EXPECT_EQ(registered(), own);
}

INSTANTIATE_TEST_SUITE_P(
    InputAndOutput, OwnHostAudio,
    testing::Values(OwnHostAudioCase{"Input", kMonoInputPin, CInstStreamVstInput::kTypeId, true},
                    OwnHostAudioCase{"Output", kMonoOutputPin, CInstStreamVstOutput::kTypeId,
                                     false}),
    [](const testing::TestParamInfo<OwnHostAudioCase>& info) { return info.param.name; });

// A schematic's own host MIDI components answer the host's questions without any MIDI pin.
TEST_F(PluginLoad, HostAsksForMidiOfTheSchematicsOwnComponents)
{
    AEffect* effect =
        LoadComponents({{CInstMidiVstInput::kTypeId, {}}, {CInstMidiVstOutput::kTypeId, {}}});
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Dispatch(effect, effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);
    EXPECT_EQ(Dispatch(effect, effCanDo, 0, 0, const_cast<char*>("sendVstMidiEvent")), 1);
}

// MIDI components whose settings come from their inputs and are not saved read them once the
// plug-in has loaded.
TEST_F(PluginLoad, MidiComponentsReadTheirSettingsAfterTheLoad)
{
    std::vector<uint8_t> stored;
    {
        SchematicBuilder schematic("Root");
        CInst* reader = schematic.Add(CInstMidiCC::kTypeId, 20.0f, 2.0f, "Controller");
        schematic.Link(AddTextConstant(schematic, "7", 2.0f, 2.0f)->GetOutput(0),
                       reader->GetInput(1));
        CInst* note = schematic.Add(CInstMidiNoteEvent::kTypeId, 20.0f, 10.0f, "Note");
        schematic.Link(AddTextConstant(schematic, "72", 2.0f, 10.0f)->GetOutput(0),
                       note->GetInput(1));
        schematic.Link(AddTextConstant(schematic, "250", 2.0f, 14.0f)->GetOutput(0),
                       note->GetInput(3));
        stored = schematic.Save();
    }
    AEffect* effect = Load(std::move(stored));
    ASSERT_NE(effect, nullptr);
    CInstCustom* root = Plugin(effect)->GetRootModule();
    auto* reader = dynamic_cast<CInstMidiCC*>(root->FindComponentByType(CInstMidiCC::kTypeId));
    auto* note =
        dynamic_cast<CInstMidiNoteEvent*>(root->FindComponentByType(CInstMidiNoteEvent::kTypeId));
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(reader->m_controller, 7);
    EXPECT_EQ(note->m_note, 72);
    EXPECT_EQ(note->m_length, 250);
}

// The first program switch runs inside the load's raised batch count; once the instance is
// made, the engine refreshes after an edit again.
TEST_F(PluginLoad, SchematicRefreshesAfterTheFirstProgramSwitch)
{
    const DemoDescription* tone = nullptr;
    for (const DemoDescription& demo : GetDemoDescriptions())
        if (demo.kind == DemoKind::Tone)
            tone = &demo;
    ASSERT_NE(tone, nullptr);
    AEffect* effect = Load(BuildDemoSchematic(*tone));
    ASSERT_NE(effect, nullptr);
    ASSERT_GT(effect->numPrograms, 0);
    CSynth* synth = Plugin(effect)->GetSynth();
    EXPECT_EQ(synth->m_batchNesting, 0);
    EXPECT_FALSE(synth->m_compileSuspended);
    EXPECT_FALSE(synth->m_refreshSuspended);

    RebuildCounter rebuilds(synth);
    synth->RefreshSchematic(true, false, false);
    EXPECT_EQ(rebuilds.count, 1);
    // A host's program switch afterwards leaves refreshing on as well.
    Dispatch(effect, effSetProgram, 0, effect->numPrograms - 1);
    const int afterSwitch = rebuilds.count;
    synth->RefreshSchematic(true, false, false);
    EXPECT_EQ(rebuilds.count, afterSwitch + 1);
}

} // namespace
