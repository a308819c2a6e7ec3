/*
 * Checks that a module passes on what arrives at its connectors to the pin instances inside it,
 * and the other way round, and that it answers plain empty values where no pin exists. Two tests
 * send values and messages through three nested modules; the value test compares each result with
 * that of a direct link from the same source. The others build a single module with a few pins and
 * call it by pin index. Pins have to be created and added before the module's connectors can be
 * linked or called, and their order gives the index.
 */
#include "GraphFixture.h"

#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "engine/MidiMessage.h"

#include <gtest/gtest.h>

namespace
{

// Three modules, each inside the one before, under the root. Every module has one input pin
// and one output pin of the type; inside the innermost, a sink reads the input pin and a
// source feeds the output pin. In the root, an outer source feeds the first module's input
// and an outer sink reads its output.
struct NestedModules
{
    // Works from the outside in: parent moves one level deeper each round, so modules[0] lies in
    // the root and modules[2] is the innermost. The links follow once all pins are in place, since
    // each needs a connector at both ends.
    explicit NestedModules(int type)
    {
        CInstCustom* parent = schematic.root;
        for (int depth = 0; depth < 3; ++depth)
        {
            CInstCustom* module = schematic.AddModule(parent);
            auto* in = CreateModuleInputPin(138, module, {0, 2});
            module->m_content->AddComponent(in);
            // Seen from inside the module, its input pin is a source and its output pin a sink, so
            // the type is set on the output of the one and on the input of the other.
            in->SetOutputType(0, type);
            auto* out = CreateModuleOutputPin(139, module, {10, 2});
            module->m_content->AddComponent(out);
            out->SetInputType(0, type);
            modules.push_back(module);
            inputPins.push_back(in);
            outputPins.push_back(out);
            parent = module;
        }
        outerSource = schematic.Add(0, 1, type);
        outerSink = schematic.Add(1, 0, type);
        schematic.Link(outerSource, 0, modules[0], 0);
        schematic.Link(modules[0], 0, outerSink, 0);
        // Only depths 0 and 1 hold a further module to link to. At depth 2 the inner sink and the
        // inner source close the two routes.
        for (int depth = 0; depth < 2; ++depth)
        {
            schematic.Link(inputPins[depth], 0, modules[depth + 1], 0);
            schematic.Link(modules[depth + 1], 0, outputPins[depth], 0);
        }
        innerSink = schematic.Add(1, 0, type, modules[2]);
        innerSource = schematic.Add(0, 1, type, modules[2]);
        schematic.Link(inputPins[2], 0, innerSink, 0);
        schematic.Link(innerSource, 0, outputPins[2], 0);
        // The same pair linked directly, for comparison.
        directSink = schematic.Add(1, 0, type);
        schematic.Link(outerSource, 0, directSink, 0);
        // The outward route starts at the inner source, so it needs a reference of its own beside
        // that source, within the innermost module.
        directSink2 = schematic.Add(1, 0, type, modules[2]);
        schematic.Link(innerSource, 0, directSink2, 0);
    }

    TestSchematic schematic;
    std::vector<CInstCustom*> modules;
    std::vector<CInstAllIn*> inputPins;
    std::vector<CInstAllOut*> outputPins;
    RecordingInst* outerSource;
    RecordingInst* outerSink;
    RecordingInst* innerSource;
    RecordingInst* innerSink;
    // Reference for innerSink: the same source, with no module in between.
    RecordingInst* directSink;
    // Reference for outerSink: the same source, with no module in between.
    RecordingInst* directSink2;
};

// Each row gives both sources the same value, then reads it at the end of the inward and the
// outward route and beside each source. Turning every result into text lets one table cover
// getters with different return types.
TEST(ModuleBoundary, ValuesPassThroughThreeNestedModulesAsTheyDoDirectly)
{
    struct Case
    {
        int type;
        std::function<void(RecordingInst*)> set;
        std::function<std::string(CConnectorIn*, int32_t)> read;
    };
    const Case cases[] = {
        {kCtFloat, [](RecordingInst* s) { s->floatValue = 2.5f; },
         [](CConnectorIn* c, int32_t p) { return std::to_string(c->GetFloat(p)); }},
        {kCtInt, [](RecordingInst* s) { s->intValue = -7; },
         [](CConnectorIn* c, int32_t p) { return std::to_string(c->GetInt(p)); }},
        {kCtBoolean, [](RecordingInst* s) { s->boolValue = true; },
         [](CConnectorIn* c, int32_t p) { return std::to_string(c->GetBoolean(p)); }},
        {kCtString, [](RecordingInst* s) { s->stringValue = "text"; },
         [](CConnectorIn* c, int32_t p) { return c->GetString(p); }},
        {kCtPoint, [](RecordingInst* s) { s->pointValue = {1.5f, -2}; },
         [](CConnectorIn* c, int32_t p)
         {
             platform::PointF point = c->GetPoint(p);
             return std::to_string(point.X) + "," + std::to_string(point.Y);
         }},
        {kCtFloatArray, [](RecordingInst* s) { s->floatArray = {1, 2, 3}; },
         [](CConnectorIn* c, int32_t p)
         {
             CInst::FloatArray* values = c->GetFloatArray(p);
             // A missing array becomes the text "null" instead of being dereferenced; an existing
             // one is compared by its size, 3 in this row.
             return values == nullptr ? std::string("null") : std::to_string(values->size());
         }},
    };
    for (const Case& c : cases)
    {
        NestedModules nest(c.type);
        c.set(nest.outerSource);
        c.set(nest.innerSource);
        std::string direct = c.read(nest.directSink->m_inputs[0], 1);
        EXPECT_EQ(c.read(nest.innerSink->m_inputs[0], 2), direct) << c.type;
        std::string innerDirect = c.read(nest.directSink2->m_inputs[0], 3);
        EXPECT_EQ(c.read(nest.outerSink->m_inputs[0], 4), innerDirect) << c.type;
        // Both sources were set alike, so the two directions must agree with each other as well.
        EXPECT_EQ(innerDirect, direct) << c.type;
    }
}

// The pass id has to arrive unchanged through all three boundaries, 40 and 42 going in, 41 and 43
// coming out. The index recorded is that of the sink's own input.
TEST(ModuleBoundary, TriggersAndMessagesPassThroughThreeNestedModules)
{
    NestedModules nest(kCtTrigger);
    nest.outerSource->m_outputs[0]->L2R_TriggerId(40);
    ASSERT_EQ(nest.innerSink->triggers.size(), 1u);
    EXPECT_EQ(nest.innerSink->triggers[0].passId, 40);
    EXPECT_EQ(nest.innerSink->triggers[0].index, 0);
    // This sink hangs on the same output as the first module, so one trigger reaches both routes,
    // each once.
    ASSERT_EQ(nest.directSink->triggers.size(), 1u);

    nest.innerSource->m_outputs[0]->L2R_TriggerId(41);
    ASSERT_EQ(nest.outerSink->triggers.size(), 1u);
    EXPECT_EQ(nest.outerSink->triggers[0].passId, 41);

    // All connectors of a nest have the one type it was built with, so MIDI needs a second nest.
    NestedModules midi(kCtMidi);
    CMidiMessage message;
    midi.outerSource->m_outputs[0]->L2R_MidiEvent(42, message);
    ASSERT_EQ(midi.innerSink->midiEvents.size(), 1u);
    EXPECT_EQ(midi.innerSink->midiEvents[0].passId, 42);
    midi.innerSource->m_outputs[0]->L2R_MidiEvent(43, message);
    ASSERT_EQ(midi.outerSink->midiEvents.size(), 1u);
    EXPECT_EQ(midi.outerSink->midiEvents[0].passId, 43);
}

// The module has a single output pin, so only index 0 is valid. Of the indexes tried, 1 and 7 lie
// above it and -1 below; 0x8000 turns into -32768 as a signed 16-bit number, so it too has to be
// stopped by the lower bound.
TEST(ModuleBoundary, ModuleAnswersEmptyValuesOutsideItsPins)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    module->m_content->AddComponent(CreateModuleOutputPin(5, module, {0, 0}));
    // The index is read as a signed 16-bit number.
    for (int index : {-1, 1, 7, 0x8000})
    {
        EXPECT_EQ(module->R2L_GetFloat(1, index), 0.0f) << index;
        EXPECT_EQ(module->R2L_GetString(1, index), "") << index;
        platform::PointF point = module->R2L_GetPoint(1, index);
        EXPECT_EQ(point.X, 0.0f);
        EXPECT_EQ(point.Y, 0.0f);
        EXPECT_EQ(module->R2L_GetFloatArray(1, index), nullptr);
        EXPECT_EQ(module->R2L_GetView(1, index), nullptr);
        EXPECT_FALSE(module->L2R_StreamIsActive(1, index));
        // There is no result to compare: the call only has to return without reaching for a pin.
        module->L2R_TriggerId(1, index);
        EXPECT_FALSE(module->IsOutputStream(index));
        std::vector<int> types;
        module->GetOutputTypes(types, index);
        EXPECT_TRUE(types.empty());
    }
    // A null pin entry answers the same.
    module->m_outputPins.push_back(nullptr);
    EXPECT_EQ(module->R2L_GetString(1, 1), "");
    // Takes the null entry out again, so the module is destroyed with its real pin alone in the
    // list.
    module->m_outputPins.pop_back();
}

// The pin's connector counts the trigger although nothing is linked to it, which shows that the
// call crossed the boundary and ended there.
TEST(ModuleBoundary, TriggerOnAnInputWhosePinIsUnlinkedHasNoEffect)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    module->m_content->AddComponent(CreateModuleInputPin(112, module, {0, 0}));
    module->L2R_TriggerId(5, 0);
    EXPECT_EQ(module->m_inputPins[0]->GetPinConnector()->GetTriggerCount(), 1u);
}

// Records R2L_SetInOutType with its index.
class RecordingOutputPin : public CInstAllOut
{
public:
    using CInstAllOut::CInstAllOut;
    // Does not call the base, so the request stops here and the index is kept just as the module
    // passed it.
    void R2L_SetInOutType(int32_t passId, int32_t type, int index) override
    {
        requests.push_back({passId, type});
        indexes.push_back(index);
    }
    std::vector<std::pair<int32_t, int32_t>> requests;
    std::vector<int> indexes;
};

TEST(ModuleBoundary, TypeRequestOnOutputReachesTheOutputPinWithTheModuleIndex)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    module->m_content->AddComponent(CreateModuleOutputPin(139, module, {0, 0}));
    auto* pin = new RecordingOutputPin(139, module, {0, 4});
    module->m_content->AddComponent(pin);
    // This pin is constructed directly, so the test enters it in the list by hand, behind the
    // created pin at index 0. That makes it index 1, the number the request has to carry to it.
    module->m_outputPins.push_back(pin);
    module->R2L_SetInOutType(9, kCtPoly, 1);
    ASSERT_EQ(pin->indexes.size(), 1u);
    EXPECT_EQ(pin->indexes[0], 1);
    EXPECT_EQ(pin->requests[0].second, kCtPoly);
    // Removes the entry made by hand before the module is destroyed.
    module->m_outputPins.pop_back();
}

// Records type requests that reach it from downstream.
class TypeSource : public RecordingInst
{
public:
    using RecordingInst::RecordingInst;
    // Only notes the request; the source's own type stays kCtStream, so repeated changes start
    // from the same state.
    void R2L_SetInOutType(int32_t passId, int32_t type, int) override
    {
        requests.push_back({passId, type});
    }
    std::vector<std::pair<int32_t, int32_t>> requests;
};

// The change enters at the module's input and comes back to the source as a request for the type
// wanted inside, kCtMono from the inner sink. Repeating pass 300 adds no request; pass 301 brings
// the count to 2.
TEST(ModuleBoundary, TypeChangeAtAFixedStreamPinIsTurnedUpstreamOncePerPassId)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    auto* source = new TypeSource(schematic.root, 0, 1, kCtStream);
    schematic.root->m_content->AddComponent(source);
    module->m_content->AddComponent(CreateModuleInputPin(75, module, {0, 0}));
    schematic.Link(source, 0, module, 0);
    RecordingInst* inner = schematic.Add(1, 0, kCtMono, module);
    schematic.Link(module->m_inputPins[0], 0, inner, 0);
    // Requests that came while linking do not count: the numbers below must start from zero.
    source->requests.clear();

    module->L2R_TypeChanged(300, 0);
    module->L2R_TypeChanged(300, 0);
    ASSERT_EQ(source->requests.size(), 1u);
    EXPECT_EQ(source->requests[0].second, kCtMono);
    module->L2R_TypeChanged(301, 0);
    EXPECT_EQ(source->requests.size(), 2u);
}

TEST(ModuleBoundary, InitDataBindsTheOutputPin)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    module->m_content->AddComponent(CreateModuleOutputPin(24, module, {0, 0}));
    // Serves only as a pointer value to compare. No process lives at this address, so nothing on
    // this path may dereference it.
    auto* process = reinterpret_cast<CMonoSoundProcess*>(0x1000);
    EXPECT_FALSE(module->IsOutputBoundTo(process, 0));
    module->R2L_InitData(1, process, 0);
    EXPECT_TRUE(module->IsOutputBoundTo(process, 0));
    // Index 1 has no pin, so even the right process is not bound there.
    EXPECT_FALSE(module->IsOutputBoundTo(process, 1));
}

TEST(ModuleBoundary, ConnectorQueriesAreAnsweredByThePins)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    auto* in = CreateModuleInputPin(138, module, {0, 0});
    module->m_content->AddComponent(in);
    auto* out = CreateModuleOutputPin(24, module, {0, 0});
    module->m_content->AddComponent(out);
    // The pin ids decide these two answers: 138 makes a template input, 24 an output that is not
    // one.
    EXPECT_TRUE(module->IsInputTemplate(0));
    EXPECT_FALSE(module->IsOutputTemplate(0));
    // The call goes through the module to the pin, whose flags become 3, and the new type must
    // also show on the module's own outer connector.
    module->SetInputType(0, kCtStream);
    EXPECT_EQ(in->m_pinFlags, 3);
    EXPECT_TRUE(module->IsInputStream(0));
    EXPECT_EQ(module->m_inputs[0]->GetType(), kCtStream);
    module->SetOutputType(0, kCtStreamDouble);
    EXPECT_EQ(out->m_pinFlags, 9);
    std::vector<int> types;
    module->GetInputTypes(types, 0);
    EXPECT_EQ(types.size(), 40u);
    // Without a pin the base sets the connector's type.
    module->m_outputs.push_back(new CConnectorOut(module, 1, 5, 4));
    // Pin 24 holds index 0, so the connector added by hand is output 1 and has no pin behind it.
    module->SetOutputType(1, kCtFloat);
    EXPECT_EQ(module->m_outputs[1]->GetType(), kCtFloat);
}

// The rows vary around input 73 with outputs 9 and 9, the one row where both answers are true. A
// single output 9 loses only the second answer, as do inputs 75 and 73 with output 10. Input 3,
// output 5 or having no inputs at all loses both.
TEST(ModuleBoundary, AudioAndMidiPinQueries)
{
    struct Case
    {
        std::vector<int16_t> inputs;
        std::vector<int16_t> outputs;
        bool onlyAudioMidi;
        bool midiInStereoOut;
    };
    const Case cases[] = {
        {{73}, {9, 9}, true, true},      {{73}, {9}, true, false},
        {{75, 73}, {10}, true, false},   {{3}, {9, 9}, false, false},
        {{}, {9, 9}, false, false},      {{73}, {9, 5}, false, false},
    };
    for (const Case& c : cases)
    {
        // Each row gets a schematic of its own, so pins of earlier rows cannot affect the answer.
        TestSchematic schematic;
        CInstCustom* module = schematic.AddModule();
        for (int16_t id : c.inputs)
            module->m_content->AddComponent(CreateModuleInputPin(id, module, {0, 0}));
        for (int16_t id : c.outputs)
            module->m_content->AddComponent(CreateModuleOutputPin(id, module, {0, 0}));
        EXPECT_EQ(module->HasOnlyAudioMidiPins(), c.onlyAudioMidi);
        EXPECT_EQ(module->HasMidiInStereoOut(), c.midiInStereoOut);
    }
}

} // namespace
