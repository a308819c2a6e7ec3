// Every component type under the threads that meet in a host. For each type id the factory
// makes, a plug-in whose schematic links the component's inputs to drivers on every thread
// at once: host MIDI read on the audio thread (through a channel filter, into a splitter, and
// into a note reader that also fires every trigger input), a timer of our GUI thread, a host
// parameter that the host's user-interface thread sets, and a script whose own Ruby thread and
// whose calls from all of these send values of every plain type; view inputs hang on the front
// panel. Every output of the component is read: each one a view can draw, or turn into the text
// it draws, by a view on the front panel, which the host's user-interface thread paints at each
// editor open and our GUI thread at each redraw that the note reader asks for; every one that
// turns into a text also by the host's reads of a parameter's name. The root module's audio
// output makes every block render, so the host's MIDI runs on the audio thread. The host's audio
// thread renders blocks with MIDI while its user-interface thread sets the parameter, reads its
// texts, opens the editor, hands it keys and closes it, and a second host thread asks for the
// chunk and hands MIDI over.
// The instrumented tree runs it briefly (crashes and memory faults); scripts/stress-types.sh
// runs it longer in the ThreadSanitizer tree, where every report is a finding.

#include "SchematicBuilder.h"
#include "SlowInputs.h"
#include "StressExclusions.h"
#include "engine/InstPresetFloat.h"
#include "engine/InstPresetManager.h"
#include "engine/TimedEventScheduler.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "engine/Vst2Plugin.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAfterLoad.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "platform/sys/GuiThread.h"
#include "platform/vst/VstAbi.h"
#include "primitives/flow/InstCustomTimer.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstArea.h"
#include "primitives/gui/InstBrush.h"
#include "primitives/gui/InstColor.h"
#include "primitives/gui/InstDrawBitmap.h"
#include "primitives/gui/InstDrawInvalidate.h"
#include "primitives/gui/InstDrawText.h"
#include "primitives/gui/InstViewPlots.h"
#include "primitives/gui/InstViewShapes.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"
#include "script/component/InstRubyEdit.h"
#include "streams/InstMidiVst.h"
#include "streams/midi/InstMidiFilters.h"
#include "streams/midi/InstMidiReaders.h"
#include "support/EnvironmentVariable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace platform::vst;

constexpr int kBlock = 64;

// How long each type is stressed: blocks rendered, and editor cycles of the host's
// user-interface thread that the audio thread waits for (the environment may ask for more).
int Setting(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// The plain types the driving script sends, one output each, in this order.
const int kScriptTypes[] = {kCtFloat,      kCtInt,      kCtString,     kCtBoolean,
                            kCtFloatArray, kCtIntArray, kCtStringArray};

// Sends one value of each type on every call and, from init on, from a thread of its own, which
// goes on until the close stops it.
const char* const kDriverScript = R"(
def init
  @n = 0
  @own = Thread.new { loop do send_all; sleep 0.001 end }
end
def send_all
  @n += 1
  n = @n
  output 0, n * 0.25
  output 1, n
  output 2, "v" + n.to_s
  output 3, n.odd?
  output 4, [n * 0.25, -1.0, n]
  output 5, [n, -1]
  output 6, ["a", n.to_s]
end
def event(i, v)
  send_all
end
)";

void AddConnectors(CInstRubyEdit* script, const std::vector<int>& inputs,
                   const std::vector<int>& outputs)
{
    while (!script->m_inputs.empty())
    {
        const int last = int(script->m_inputs.size()) - 1;
        script->OnRemoveInput(last);
        delete script->m_inputs[size_t(last)];
        script->m_inputs.pop_back();
    }
    while (!script->m_outputs.empty())
    {
        const int last = int(script->m_outputs.size()) - 1;
        script->OnRemoveOutput(last);
        delete script->m_outputs[size_t(last)];
        script->m_outputs.pop_back();
    }
    for (int type : inputs)
    {
        const int i = int(script->m_inputs.size());
        auto* input = new CConnectorIn(script, i, -1, int16_t(2 * i + 1));
        input->SetType(type);
        script->m_inputs.push_back(input);
        script->OnInsertInput(i);
    }
    for (int type : outputs)
    {
        const int i = int(script->m_outputs.size());
        auto* output = new CConnectorOut(script, i, 22, int16_t(2 * i + 1));
        output->SetType(type);
        script->m_outputs.push_back(output);
        script->OnInsertOutput(i);
    }
}

// Type id of the root module's Mono output pin: the host's audio output.
constexpr int kMonoOutputPin = 9;
// The float preset's input that names its host parameter.
constexpr int kPresetNameInput = 2;

// Outputs that answer a request for a text (their value, or their elements a line each).
bool GivesText(int type)
{
    switch (type)
    {
    case kCtString:
    case kCtFloat:
    case kCtInt:
    case kCtBoolean:
    case kCtPoint:
    case kCtArea:
    case kCtFloatArray:
    case kCtIntArray:
    case kCtStringArray:
    case kCtPointArray:
    case kCtTemplate:
    case kCtValue:
        return true;
    default:
        return false;
    }
}

// The front panel's readers of the component's outputs: a view for each output that a view
// draws, in the view chain, with the area and paint that it needs before it reads.
class PanelReaders
{
public:
    PanelReaders(SchematicBuilder& schematic, CConnectorOut* view)
        : m_schematic(schematic), m_view(view)
    {
        // An area of no size: the views read their values all the same.
        m_area = schematic.Add(CInstAreaFromFloat::kTypeId, 64.0f, 2.0f)->GetOutput(0);
        m_colour = schematic.Add(CInstColor::kTypeId, 64.0f, 6.0f)->GetOutput(0);
        // Stored with the schematic, so it paints before any trigger.
        auto* brush = schematic.Add<CInstBrushSolid>(64.0f, 10.0f);
        auto tool = std::make_shared<CPaintTool>();
        tool->FromColor(0xFF808080u);
        brush->m_paintTool.Put(std::move(tool));
        m_brush = brush->GetOutput(0);
    }

    // The views that read the output when the panel paints.
    void Read(CConnectorOut* output)
    {
        const int type = output->GetType();
        if (GivesText(type))
            AddView(CInstDrawText::kTypeId, {{1, m_area}, {2, m_colour}, {3, output}});
        if (type == kCtFloatArray)
            AddView(CInstViewDrawLineGraph::kTypeId, {{1, m_area}, {2, m_brush}, {3, output}});
        if (type == kCtPointArray)
            AddView(CInstViewDrawDots::kTypeId, {{1, m_area}, {2, m_brush}, {3, output}});
        if (type == kCtColour)
            AddView(CInstDrawText::kTypeId, {{1, m_area}, {2, output}});
        if (type == kCtFont)
            AddView(CInstDrawText::kTypeId, {{1, m_area}, {2, m_colour}, {4, output}});
        if (type == kCtStringFormat)
            AddView(CInstDrawText::kTypeId, {{1, m_area}, {2, m_colour}, {5, output}});
        if (type == kCtPaintTool)
            AddView(CInstViewDrawRect::kTypeId, {{1, m_area}, {2, output}});
        if (type == kCtBitmap)
            AddView(CInstDrawBitmap::kTypeId, {{1, m_area}, {2, output}});
        if (type == kCtColourMatrix)
            AddView(CInstDrawBitmapRC::kTypeId, {{1, m_area}, {3, output}});
    }

private:
    void AddView(int typeId, std::initializer_list<std::pair<int, CConnectorOut*>> links)
    {
        CInst* view = m_schematic.Add(typeId, 70.0f, m_y);
        m_y += 2.0f;
        m_schematic.Link(m_view, view->GetInput(0));
        for (const auto& [input, output] : links)
            m_schematic.Link(output, view->GetInput(input));
    }

    SchematicBuilder& m_schematic;
    CConnectorOut* m_view;
    CConnectorOut* m_area = nullptr;
    CConnectorOut* m_colour = nullptr;
    CConnectorOut* m_brush = nullptr;
    float m_y = 2.0f;
};

bool TakesPlainValue(int type)
{
    return type == kCtFloat || type == kCtInt || type == kCtBoolean || type == kCtString ||
           type == kCtTemplate || type == kCtValue;
}

// The schematic: the component at the centre, each of its inputs linked to every driver whose
// output it takes.
std::vector<uint8_t> BuildStressSchematic(int typeId)
{
    // Built as the editor builds: under the GUI lock, which the GUI thread's deliveries to the
    // components hold; the builder's engine only holds the schematic, so its idle timer, whose
    // passes read what a link's notices change, does not run.
    std::lock_guard guiLock(platform::GuiThread::Get().GetGuiMutex());
    SchematicBuilder schematic("Stress");
    schematic.Synth().m_scheduler->StopTimer();
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmSt";
    schematic.header.m_effectName = "Stress";
    schematic.header.m_programCount = 1;
    schematic.header.m_parameterCount = 2;

    // The script first; the close deletes every queued event before the schematic goes.
    auto* script = schematic.Add<CInstRubyEdit>(20.0f, 20.0f, "Driver");
    AddConnectors(script, {kCtMidi, kCtTrigger, kCtFloat},
                  {std::begin(kScriptTypes), std::end(kScriptTypes)});
    script->SetCode(kDriverScript);
    // The preset manager: its path is its index.
    CInst* manager = schematic.Add(CInstPresetManager::kTypeId, 2.0f, 2.0f, "Presets");
    auto* preset = schematic.Add<CInstPresetFloat>(10.0f, 2.0f, "Drive");
    schematic.Link(manager->GetOutput(0), preset->GetInput(0));
    // The second parameter: its name is the text of the component's outputs, which the host
    // reads on its user-interface thread.
    auto* named = schematic.Add<CInstPresetFloat>(10.0f, 6.0f, "Named");
    schematic.Link(manager->GetOutput(0), named->GetInput(0));
    // The host's audio output: with it every block renders.
    CInst* audioOut = schematic.Add(kMonoOutputPin, 80.0f, 2.0f, "Out");

    auto* gui = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 2.0f, 30.0f));
    gui->SetPanelArea(false, {0.0f, 0.0f, 40.0f, 30.0f});

    // Host MIDI: straight from the input (its readers take it on the GUI thread) and through a
    // channel filter, whose messages the splitter reads on the audio thread.
    CInst* midiIn = schematic.Add(CInstMidiVstInput::kTypeId, 2.0f, 10.0f);
    auto* channel =
        static_cast<CInstAllEdit*>(schematic.Add(CInstAllEdit::kIntTypeId, 2.0f, 14.0f));
    channel->SetDisplayText("1");
    CInst* filter = schematic.Add(CInstMidiChannelFilter::kTypeId, 8.0f, 10.0f);
    schematic.Link(midiIn->GetOutput(0), filter->GetInput(0));
    schematic.Link(channel->GetOutput(0), filter->GetInput(1));
    CInst* split = schematic.Add(CInstMidiSplit::kTypeId, 14.0f, 10.0f);
    schematic.Link(filter->GetOutput(0), split->GetInput(0));
    // A note reader, also on the audio thread: it fires every trigger input, and asks for the
    // panel's redraw.
    CInst* note = schematic.Add(CInstMidiNote::kTypeId, 14.0f, 14.0f);
    schematic.Link(filter->GetOutput(0), note->GetInput(0));
    CInst* redraw = schematic.Add(CInstDrawInvalidate::kTypeId, 20.0f, 34.0f);
    schematic.Link(gui->GetOutput(0), redraw->GetInput(0));
    schematic.Link(note->GetOutput(0), redraw->GetInput(1));

    // A timer of the GUI thread, started once the schematic is loaded, every millisecond.
    CInst* loaded = schematic.Add(kTypeIdAfterLoad, 2.0f, 20.0f);
    auto* period =
        static_cast<CInstAllEdit*>(schematic.Add(CInstAllEdit::kFloatTypeId, 2.0f, 24.0f));
    period->SetDisplayText("1");
    CInst* timer = schematic.Add(CInstCustomTimer::kTypeId, 8.0f, 20.0f);
    schematic.Link(period->GetOutput(0), timer->GetInput(CInstCustomTimer::kPeriod));
    schematic.Link(loaded->GetOutput(0), timer->GetInput(CInstCustomTimer::kStart));

    schematic.Link(filter->GetOutput(0), script->GetInput(0));
    schematic.Link(timer->GetOutput(0), script->GetInput(1));
    schematic.Link(preset->GetOutput(0), script->GetInput(2));

    CInst* component = schematic.Add(typeId, 40.0f, 10.0f, "Under stress");
    if (component == nullptr)
        return {};
    // The inputs the component has as made: linking may add more (a spare input for the next
    // link), which stay free.
    const size_t inputs = component->m_inputs.size();
    for (size_t index = 0; index < inputs && index < component->m_inputs.size(); ++index)
    {
        if (LinkSlowInput(schematic, typeId, component, index))
            continue;
        CConnectorIn* input = component->m_inputs[index];
        const int type = input->GetType();
        if (type == kCtMidi)
        {
            schematic.Link(midiIn->GetOutput(0), input);
            schematic.Link(filter->GetOutput(0), input);
        }
        else if (type == kCtTrigger)
        {
            schematic.Link(timer->GetOutput(0), input);
            schematic.Link(note->GetOutput(0), input);
        }
        else if (type == kCtView)
            schematic.Link(gui->GetOutput(0), input);
        if (TakesPlainValue(type))
        {
            schematic.Link(preset->GetOutput(0), input);
            schematic.Link(split->GetOutput(2), input);
        }
        for (size_t output = 0; output < std::size(kScriptTypes); ++output)
            if (type == kScriptTypes[output] ||
                ((type == kCtTemplate || type == kCtValue) && output < 3))
                schematic.Link(script->GetOutput(int(output)), input);
    }
    PanelReaders readers(schematic, gui->GetOutput(0));
    const size_t outputs = component->m_outputs.size();
    for (size_t index = 0; index < outputs && index < component->m_outputs.size(); ++index)
    {
        CConnectorOut* output = component->m_outputs[index];
        readers.Read(output);
        if (GivesText(output->GetType()))
            schematic.Link(output, named->GetInput(kPresetNameInput));
        // A mono stream plays in every block.
        if (output->GetType() == kCtMono)
            schematic.Link(output, audioOut->GetInput(0));
    }
    return schematic.Save({1});
}

intptr_t HostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return 44100;
    case audioMasterGetBlockSize:
        return kBlock;
    default:
        return 0;
    }
}

intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                  void* pointer = nullptr, float option = 0.0f)
{
    return effect->dispatcher(effect, opcode, index, value, pointer, option);
}

// Two MIDI events a block on channel 1: a note on or off, and a controller.
void SendMidi(AEffect* effect, int block)
{
    VstMidiEvent events[2] = {};
    for (VstMidiEvent& event : events)
    {
        event.type = kVstMidiType;
        event.byteSize = int32_t(sizeof event);
    }
    const bool on = block % 2 == 0;
    events[0].midiData[0] = char(on ? 0x90 : 0x80);
    events[0].midiData[1] = char(60 + block % 12);
    events[0].midiData[2] = char(on ? 100 : 0);
    events[1].deltaFrames = kBlock / 2;
    events[1].midiData[0] = char(0xB0);
    events[1].midiData[1] = 7;
    events[1].midiData[2] = char(block % 128);
    VstEvents list{};
    list.numEvents = 2;
    list.events[0] = reinterpret_cast<VstEvent*>(&events[0]);
    list.events[1] = reinterpret_cast<VstEvent*>(&events[1]);
    Dispatch(effect, effProcessEvents, 0, 0, &list);
}

// Every type id the factory makes with VELMORANT_STRESS_ALL=1; else, for CI's time, every
// kSampleStride-th of them.
constexpr int kSampleStride = 16;

std::vector<int> StressedTypeIds()
{
    const bool all = Setting("VELMORANT_STRESS_ALL", 0) != 0;
    std::vector<int> ids;
    const CFactoryTable& table = GetFactoryTable();
    int registered = 0;
    for (int typeId = 1; typeId < kFactorySlots; ++typeId)
        if (table.Get(typeId) != nullptr && (all || registered++ % kSampleStride == 0))
            ids.push_back(typeId);
    return ids;
}

class EveryTypeStress : public ::testing::TestWithParam<int>
{
};

TEST_P(EveryTypeStress, RunsWhileEveryThreadDrivesItsInputs)
{
    const int typeId = GetParam();
    if (const char* fault = StressExclusion(typeId))
        GTEST_SKIP() << fault;
    // A marker that attributes the reports of a long run to their type.
    std::fprintf(stderr, "stress: type id %d\n", typeId);
    // The editor opens in the plug-in's own window system, in the parent the host names, as in
    // the plug-in's unit tests: not on a display.
    ChangeEnvironment({{"DISPLAY", std::nullopt}});
    std::vector<uint8_t> bytes = BuildStressSchematic(typeId);
    ASSERT_FALSE(bytes.empty());
    CVst2App::Get().StartFromSchematic(std::move(bytes), "/stress/Velmorant.so");
    AEffect* effect = CreateVst2Effect(&HostCallback);
    ASSERT_NE(effect, nullptr);
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Dispatch(effect, effSetBlockSize, 0, kBlock);
    Dispatch(effect, effMainsChanged, 0, 1);
    CSynth* engine = static_cast<CVst2Plugin*>(effect->object)->GetSynth();
    ASSERT_NE(engine, nullptr);
    const uint64_t skippedBefore = engine->GetBusyBlockCount();
    StartHoldReport();

    const int blocks = Setting("VELMORANT_STRESS_BLOCKS", 32);
    const int cycles = Setting("VELMORANT_STRESS_EDITOR_CYCLES", 2);
    std::atomic<bool> rendering{true};
    std::atomic<int> editorCycles{0};
    std::thread ui(
        [&]
        {
            int key = 0;
            while (rendering.load())
            {
                effect->setParameter(effect, 0, float(key % 100) / 100.0f);
                char text[64] = {};
                Dispatch(effect, effGetParamDisplay, 0, 0, text);
                Dispatch(effect, effGetParamName, 1, 0, text);
                Dispatch(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(intptr_t(0x5151)));
                Dispatch(effect, effEditIdle);
                Dispatch(effect, effEditKeyDown, 'a' + key % 26, 0, nullptr, 0.0f);
                Dispatch(effect, effEditKeyUp, 'a' + key % 26, 0, nullptr, 0.0f);
                Dispatch(effect, effEditIdle);
                Dispatch(effect, effEditClose);
                ++key;
                editorCycles.fetch_add(1);
            }
        });
    // A second host thread: an autosave asking for the chunk, and an on-screen keyboard.
    std::thread other;
    if (kSecondHostThreadFault == nullptr)
        other = std::thread(
            [&]
            {
                for (int round = 0; rendering.load(); ++round)
                {
                    void* chunk = nullptr;
                    Dispatch(effect, effGetChunk, round % 2, 0, &chunk);
                    SendMidi(effect, round);
                }
            });
    std::vector<float> left(kBlock), right(kBlock), inLeft(kBlock), inRight(kBlock);
    float* inputs[] = {inLeft.data(), inRight.data()};
    float* outputs[] = {left.data(), right.data()};
    // The audio thread renders its blocks, and goes on until the other thread has done its
    // cycles (within a minute).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int block = 0;
    for (; block < blocks ||
           (editorCycles.load() < cycles && std::chrono::steady_clock::now() < deadline);
         ++block)
    {
        SendMidi(effect, block);
        if (block % 8 == 0)
            effect->setParameter(effect, 0, float(block % 64) / 64.0f);
        effect->processReplacing(effect, inputs, outputs, kBlock);
    }
    rendering.store(false);
    ui.join();
    if (other.joinable())
        other.join();
    EXPECT_GE(editorCycles.load(), cycles);
    // Each block that rendered ran the host's two events of each block up to it, on the audio
    // thread.
    const auto rendered = uint64_t(block) - (engine->GetBusyBlockCount() - skippedBefore);
    EXPECT_GT(rendered, 0u);
    EXPECT_GE(engine->m_scheduler->GetRenderedEventCount(), 2 * rendered);
    if (kDrainBeforeClose)
        for (int block = 0; block < 8; ++block)
            effect->processReplacing(effect, inputs, outputs, kBlock);
    Dispatch(effect, effMainsChanged, 0, 0);
    Dispatch(effect, effClose);
    ReportLongestHolds(typeId);
}

INSTANTIATE_TEST_SUITE_P(Types, EveryTypeStress, ::testing::ValuesIn(StressedTypeIds()),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return "type" + std::to_string(info.param); });

} // namespace
