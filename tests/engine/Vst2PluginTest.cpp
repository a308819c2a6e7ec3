#include "PluginDispatch.h"
#include "PluginFixture.h"

#include "asm/WaveTables.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/AudioEngineLock.h"
#include "engine/ContainerWriter.h"
#include "engine/HostBlockRenderer.h"
#include "engine/MidiMessage.h"
#include "engine/Paths.h"
#include "engine/SchematicArchive.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "engine/VendorQueries.h"
#include "engine/Vst2Entry.h"
#include "engine/Vst2Plugin.h"
#include "graph/EngineListeners.h"
#include "graph/GraphEngineSeam.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/LockWaiters.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/WindowSystem.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbolTable.h"
#include "support/CapturedLog.h"
#include "support/LoopbackMidi.h"
#include "support/OtherThreadLock.h"
#include "support/ThreadCount.h"
#include "support/ThreadCpuTime.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

using namespace platform::vst;
using namespace plugin_test;

namespace
{

SchematicSpec StereoEffect();

class Vst2PluginTest : public PluginFixture
{
protected:
    CVst2Plugin* Plugin(AEffect* effect) { return static_cast<CVst2Plugin*>(effect->object); }

    // The stereo effect, resumed, whose engine passes host MIDI on to its host MIDI input: a
    // stand-in that the graph seam receives in its place (HostMidiRecorder).
    AEffect* MakeWithHostMidiInput()
    {
        static int stand = 0;
        AEffect* effect = Make(StereoEffect());
        if (effect == nullptr)
            return nullptr;
        Resume(effect);
        Plugin(effect)->GetSynth()->m_vstMidiInput = reinterpret_cast<CInstMidiVstInput*>(&stand);
        return effect;
    }

    intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                      void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    std::string Text(AEffect* effect, int32_t opcode, int32_t index = 0)
    {
        char buffer[128];
        std::memset(buffer, 'x', sizeof(buffer));
        buffer[sizeof(buffer) - 1] = 0;
        Dispatch(effect, opcode, index, 0, buffer);
        return buffer;
    }

    void Close(AEffect* effect)
    {
        m_effects.erase(std::find(m_effects.begin(), m_effects.end(), effect));
        Dispatch(effect, effClose);
    }
};

SchematicSpec StereoEffect()
{
    SchematicSpec spec;
    spec.inputs = {{kTypeMono, "In L"}, {kTypeStream, "In R"}, {kTypeFloat, "Gain"}};
    spec.outputs = {{kTypeMono, "Out L"}, {kTypeMono, "Out R"}};
    return spec;
}

SchematicSpec WithPresetManager()
{
    SchematicSpec spec = StereoEffect();
    spec.header.m_programCount = 4;
    spec.header.m_parameterCount = 2;
    spec.children = {kTypeIdPresetManager};
    spec.presetPath = {0};
    return spec;
}

} // namespace

TEST_F(Vst2PluginTest, EffectRecordFollowsTheHeaderAndTheRootModulePins)
{
    SchematicSpec spec = StereoEffect();
    spec.inputs.push_back({kTypeMidi, "Midi In"});
    spec.header.m_isSynth = 1;
    AEffect* effect = Make(spec);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    // A header without programs or parameters still gives the host one of each.
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->numParams, 1);
    // The Stream pin counts as a Mono channel; the Float and the Midi pins do not.
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_TRUE(effect->flags & effFlagsIsSynth);
    EXPECT_TRUE(effect->flags & effFlagsCanReplacing);
    EXPECT_TRUE(effect->flags & effFlagsProgramChunks);
    EXPECT_FALSE(effect->flags & effFlagsHasEditor);
    EXPECT_EQ(effect->uniqueID, FourCharCode('V', 'm', 'T', 's'));
    EXPECT_EQ(Dispatch(effect, effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(Dispatch(effect, effGetVstVersion), 2400);
    EXPECT_EQ(Plugin(effect)->GetRootModule()->GetInput(1)->GetType(), kTypeMono);
    EXPECT_TRUE(Plugin(effect)->IsSuspended());
    // The host components were asked for: audio input, audio output, MIDI input.
    EXPECT_EQ(m_seam.created, (std::vector<int32_t>{kTypeIdStreamVstInput, kTypeIdMidiVstInput,
                                                    kTypeIdStreamVstOutput}));
}

TEST_F(Vst2PluginTest, CountsAndFlagsFromTheHeader)
{
    struct Case
    {
        uint16_t programs, parameters;
        uint8_t isSynth;
        std::string uniqueId;
        int32_t expectedPrograms, expectedParameters, expectedId, expectedCategory;
    };
    const Case cases[] = {
        {0, 0, 0, "Abcd", 1, 1, FourCharCode('A', 'b', 'c', 'd'), kPlugCategEffect},
        {8, 3, 0, "Abcdef", 8, 3, FourCharCode('A', 'b', 'c', 'd'), kPlugCategEffect},
        {2, 0, 5, "Ab", 2, 1, AudioEffect::kDefaultUniqueId, kPlugCategSynth},
    };
    for (const Case& c : cases)
    {
        SchematicSpec spec;
        spec.header.m_programCount = c.programs;
        spec.header.m_parameterCount = c.parameters;
        spec.header.m_isSynth = c.isSynth;
        spec.header.m_uniqueId = c.uniqueId;
        AEffect* effect = Make(spec);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->numPrograms, c.expectedPrograms);
        EXPECT_EQ(effect->numParams, c.expectedParameters);
        EXPECT_EQ(effect->uniqueID, c.expectedId) << c.uniqueId;
        EXPECT_EQ(Dispatch(effect, effGetPlugCategory), c.expectedCategory);
        EXPECT_EQ(effect->numInputs, 0);
        Close(effect);
        CVst2App::Get().Reset();
    }
}

TEST_F(Vst2PluginTest, HostVersionZeroGetsNoEffectAndMakesNoInstance)
{
    m_host.version = 0;
    EXPECT_EQ(Make(StereoEffect()), nullptr);
    EXPECT_EQ(CVst2App::Get().GetInstanceCount(), 0);
    EXPECT_EQ(CreateVst2Effect(nullptr), nullptr);
}

TEST_F(Vst2PluginTest, StartWithoutContainerLogsFileCorruptedAndGivesNoEffect)
{
    std::vector<std::string> lines;
    platform::LogSink previous =
        platform::SetLogSink([&](const std::string& line) { lines.push_back(line); });
    // The test program's own file carries no container.
    EXPECT_EQ(CreateVst2Effect(&TestHost::Callback), nullptr);
    EXPECT_EQ(CreateVst2Effect(&TestHost::Callback), nullptr);
    platform::SetLogSink(previous);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("File corrupted!"), std::string::npos);
}

TEST_F(Vst2PluginTest, ContainersThatCannotServeAreCorrupted)
{
    std::string folder = m_folders.Root();
    std::filesystem::create_directories(folder + "/scratch1");
    std::filesystem::create_directories(folder + "/scratch2");
    std::string library = folder + "/plain.so";
    std::ofstream(library, std::ios::binary) << std::string(64, 'x');
    std::string other = folder + "/other.txt";
    std::ofstream(other) << "text";
    std::string schematic = folder + "/bad.vqx";
    std::ofstream(schematic, std::ios::binary) << "NoPgAAAAAAAAAAAA";

    // A container with an entry that is no schematic.
    CContainerWriter withoutSchematic(library, folder + "/scratch1");
    withoutSchematic.AddFile("other.txt", kContainerTypeFile, kContainerKindFile, other);
    ASSERT_EQ(withoutSchematic.Write(folder + "/noschematic.so"), kContainerWriteDone);
    // A truncated container.
    std::string truncated = folder + "/truncated.so";
    std::ofstream(truncated, std::ios::binary) << std::string(64, 'x') << "VQTR";
    // A schematic with a wrong magic.
    CContainerWriter badMagic(library, folder + "/scratch2");
    badMagic.AddFile("mod.vqx", kContainerTypeSchematic, kContainerKindMemory, schematic);
    ASSERT_EQ(badMagic.Write(folder + "/badmagic.so"), kContainerWriteDone);

    for (const std::string& path : {library, folder + "/noschematic.so", truncated})
    {
        try
        {
            CVst2App::Get().StartFromLibrary(path);
            ADD_FAILURE() << path;
        }
        catch (const platform::ArchiveException& error)
        {
            EXPECT_STREQ(error.what(), "File corrupted!") << path;
        }
        EXPECT_FALSE(CVst2App::Get().IsStarted());
    }
    EXPECT_THROW(CVst2App::Get().StartFromLibrary(folder + "/badmagic.so"), BadMagicException);
    EXPECT_FALSE(CVst2App::Get().IsStarted());
}

TEST_F(Vst2PluginTest, OpcodesWithoutPresetManager)
{
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Text(effect, effGetProgramName), kNoProgramsText);
    EXPECT_EQ(Text(effect, effGetParamName, 0), kNoParametersText);
    EXPECT_EQ(Text(effect, effGetParamLabel, 0), kNoParametersText);
    EXPECT_EQ(Text(effect, effGetParamDisplay, 0), "0.0");
    EXPECT_EQ(effect->getParameter(effect, 0), 0.0f);
    EXPECT_EQ(Dispatch(effect, effGetProgram), 0);
    EXPECT_EQ(Dispatch(effect, effCanBeAutomated, 0), 0);
    void* chunk = nullptr;
    EXPECT_EQ(Dispatch(effect, effGetChunk, 0, 0, &chunk), 0);
    uint8_t bytes[4] = {};
    EXPECT_EQ(Dispatch(effect, effSetChunk, 0, 4, bytes), 0);
    EXPECT_EQ(Dispatch(effect, effSetBypass, 0, 1), 0);
    char name[64];
    EXPECT_EQ(Dispatch(effect, effGetProgramNameIndexed, 0, 0, name), 0);
    EXPECT_STREQ(name, kNoProgramsText);
    EXPECT_EQ(Dispatch(effect, effGetProgramNameIndexed, 0, 0, nullptr), 0);
    VstParameterProperties properties;
    EXPECT_EQ(Dispatch(effect, effGetParameterProperties, 0, 0, &properties), 1);
    EXPECT_STREQ(properties.label, kNoParametersText);
    EXPECT_STREQ(properties.shortLabel, "<no par");
    EXPECT_EQ(properties.flags, kVstParameterUsesFloatStep);
    EXPECT_FLOAT_EQ(properties.stepFloat, 0.01f);
    EXPECT_FLOAT_EQ(properties.smallStepFloat, 0.001f);
    EXPECT_FLOAT_EQ(properties.largeStepFloat, 0.01f);
    EXPECT_EQ(Dispatch(effect, effGetParameterProperties, 0, 0, nullptr), 0);
    EXPECT_EQ(Dispatch(effect, effString2Parameter, 0, 0, nullptr), 1);
    // Names of the header.
    EXPECT_EQ(Text(effect, effGetEffectName), "Test Effect");
    EXPECT_EQ(Text(effect, effGetProductString), "Test Effect");
    EXPECT_EQ(Text(effect, effGetVendorString), "Test Vendor");
    EXPECT_EQ(Dispatch(effect, effGetVendorVersion), 1234);
}

TEST_F(Vst2PluginTest, OpcodesWithPresetManager)
{
    AEffect* effect = Make(WithPresetManager());
    ASSERT_NE(effect, nullptr);
    FakePresetManager* presets = m_seam.presetManager;
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(Plugin(effect)->GetPresetManager(), presets);
    EXPECT_EQ(presets->built, 1);
    // Program 0 is selected after the load, with triggers and without redraw.
    ASSERT_EQ(presets->selections.size(), 1u);
    EXPECT_EQ(presets->selections[0].index, 0);
    EXPECT_TRUE(presets->selections[0].trigger);
    EXPECT_FALSE(presets->selections[0].redraw);

    EXPECT_EQ(Text(effect, effGetParamName, 0), "Gain");
    EXPECT_EQ(Text(effect, effGetParamLabel, 0), "dB");
    EXPECT_EQ(Text(effect, effGetParamDisplay, 0), "0.25");
    EXPECT_EQ(effect->getParameter(effect, 1), 0.75f);
    effect->setParameter(effect, 0, 0.5f);
    EXPECT_EQ(presets->values[0], 0.5f);
    char half[] = "0.125";
    EXPECT_EQ(Dispatch(effect, effString2Parameter, 1, 0, half), 1);
    EXPECT_EQ(presets->values[1], 0.125f);

    EXPECT_EQ(Dispatch(effect, effCanBeAutomated, 0), 1);
    EXPECT_EQ(Dispatch(effect, effCanBeAutomated, 2), 0);
    EXPECT_EQ(Dispatch(effect, effCanBeAutomated, -1), 0);

    Dispatch(effect, effSetProgram, 0, 2);
    EXPECT_EQ(Dispatch(effect, effGetProgram), 2);
    ASSERT_EQ(presets->selections.size(), 2u);
    EXPECT_TRUE(presets->selections[1].trigger);
    // Beyond the programs the base refuses; below 0 there is no program either.
    Dispatch(effect, effSetProgram, 0, 4);
    Dispatch(effect, effSetProgram, 0, -1);
    EXPECT_EQ(presets->selections.size(), 2u);

    char rename[] = "Bright Lead";
    Dispatch(effect, effSetProgramName, 0, 0, rename);
    EXPECT_EQ(Text(effect, effGetProgramName), "Bright Lead");
    char name[64];
    EXPECT_EQ(Dispatch(effect, effGetProgramNameIndexed, 3, 0, name), 1);
    EXPECT_STREQ(name, "Program 4");
    EXPECT_EQ(Dispatch(effect, effGetProgramNameIndexed, 4, 0, name), 0);

    void* chunk = nullptr;
    EXPECT_EQ(Dispatch(effect, effGetChunk, 1, 0, &chunk), 3);
    EXPECT_EQ(chunk, presets->chunk.data());
    EXPECT_TRUE(presets->chunkOneProgram);
    uint8_t bytes[5] = {9, 8, 7, 6, 5};
    EXPECT_EQ(Dispatch(effect, effSetChunk, 0, 5, bytes), 1);
    EXPECT_EQ(presets->chunk.size(), 5u);
    EXPECT_FALSE(presets->chunkOneProgram);

    VstParameterProperties properties;
    ASSERT_EQ(Dispatch(effect, effGetParameterProperties, 1, 0, &properties), 1);
    EXPECT_EQ(properties.flags, kVstParameterIsSwitch);
    EXPECT_STREQ(properties.label, "Switch");

    EXPECT_EQ(Dispatch(effect, effSetBypass, 0, 1), 0);
    presets->hasBypass = true;
    EXPECT_EQ(Dispatch(effect, effSetBypass, 0, 1), 1);
    EXPECT_EQ(Dispatch(effect, effSetBypass, 0, 0), 1);
    EXPECT_EQ(presets->bypass, (std::vector<bool>{true, false}));
}

TEST_F(Vst2PluginTest, HostTextsAreCutAndEmptyTextsOverwriteTheBuffer)
{
    SchematicSpec spec = WithPresetManager();
    m_seam.configurePresets = [](FakePresetManager& presets)
    {
        presets.names[0] = "A parameter name longer than twenty-four";
        presets.programNames = {"A program name longer than twenty-four"};
    };
    spec.header.m_effectName = std::string(40, 'e');
    AEffect* effect = Make(spec);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Text(effect, effGetParamName, 0), "A parameter name longer ");
    EXPECT_EQ(Text(effect, effGetProgramName), "A program name longer th");
    EXPECT_EQ(Text(effect, effGetEffectName), std::string(32, 'e'));
    EXPECT_EQ(Text(effect, effGetProductString), std::string(40, 'e'));
    // The second parameter has an empty label: the host reads an empty text.
    EXPECT_EQ(Text(effect, effGetParamLabel, 1), "");
}

TEST_F(Vst2PluginTest, CanDoAnswers)
{
    SchematicSpec spec = WithPresetManager();
    spec.inputs.push_back({kTypeMidi, "Midi In"});
    AEffect* effect = Make(spec);
    ASSERT_NE(effect, nullptr);
    const std::pair<const char*, intptr_t> cases[] = {
        {"receiveVstEvents", 1},   {"receiveVstMidiEvent", 1},
        {"sendVstMidiEvent", -1},  {"sendVstEvents", 1},
        {"receiveVstTimeInfo", 1}, {"bypass", -1},
        {"ReceiveVstEvents", -1},  {"offline", -1},
    };
    for (const auto& [question, answer] : cases)
        EXPECT_EQ(Dispatch(effect, effCanDo, 0, 0, const_cast<char*>(question)), answer)
            << question;
    EXPECT_EQ(Dispatch(effect, effCanDo, 0, 0, nullptr), -1);
    m_seam.presetManager->hasBypass = true;
    EXPECT_EQ(Dispatch(effect, effCanDo, 0, 0, const_cast<char*>("bypass")), 1);
}

TEST_F(Vst2PluginTest, PinPropertiesAndSpeakerArrangements)
{
    SchematicSpec mono;
    mono.inputs = {{kTypeMono, "Mono In"}};
    mono.outputs = {{kTypeMono, "Out 1"}, {kTypeMono, "Out 2"}, {kTypeMono, "Out 3"}};
    AEffect* effect = Make(mono);
    ASSERT_NE(effect, nullptr);
    VstPinProperties pin;
    ASSERT_EQ(Dispatch(effect, effGetInputProperties, 0, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Mono In");
    EXPECT_EQ(pin.flags, kVstPinIsActive);
    ASSERT_EQ(Dispatch(effect, effGetOutputProperties, 2, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Out 3");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_EQ(Dispatch(effect, effGetInputProperties, 1, 0, &pin), 0);
    EXPECT_EQ(Dispatch(effect, effGetOutputProperties, 0, 0, nullptr), 0);

    VstSpeakerArrangement in{}, out{};
    in.numChannels = 2;
    out.numChannels = 2;
    EXPECT_EQ(Dispatch(effect, effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out),
              0);
    VstSpeakerArrangement* gotIn = &in;
    VstSpeakerArrangement* gotOut = &out;
    EXPECT_EQ(
        Dispatch(effect, effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&gotIn), &gotOut),
        0);
    EXPECT_EQ(gotIn, nullptr);

    m_host.product = "WaveLab 11";
    EXPECT_EQ(Dispatch(effect, effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out),
              1);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(m_seam.hostInputChannels, 2);
    EXPECT_EQ(m_host.ioChanges, 1);
    EXPECT_EQ(
        Dispatch(effect, effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&gotIn), &gotOut),
        1);
    EXPECT_EQ(gotIn->numChannels, 2);
}

TEST_F(Vst2PluginTest, WrongComponentsOnThePathsGiveTheirMessages)
{
    SchematicSpec spec = StereoEffect();
    spec.children = {1000, 1001};
    spec.presetPath = {0};
    spec.delayPath = {1};
    AEffect* effect = Make(spec);
    ASSERT_NE(effect, nullptr);
    auto boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Could not find preset manager");
    EXPECT_EQ(boxes[1].text, "Could not find delay compensation");
    EXPECT_EQ(Plugin(effect)->GetPresetManager(), nullptr);
    EXPECT_EQ(effect->initialDelay, 0);
}

TEST_F(Vst2PluginTest, PathsThatLeadNowhereAreSilent)
{
    SchematicSpec spec = StereoEffect();
    spec.children = {kTypeIdDelayCompensation};
    spec.presetPath = {5};
    spec.delayPath = {0, 3};
    AEffect* effect = Make(spec);
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
}

TEST_F(Vst2PluginTest, DelayCompensationGivesTheInitialDelay)
{
    SchematicSpec spec = StereoEffect();
    spec.children = {kTypeIdDelayCompensation};
    spec.latency = 64;
    spec.delayPath = {0};
    AEffect* effect = Make(spec);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->initialDelay, 64);
    Plugin(effect)->SetLatency(128);
    EXPECT_EQ(effect->initialDelay, 128);
}

TEST_F(Vst2PluginTest, FrontPanelGivesAnEditorThatReportsItsRectangle)
{
    m_seam.hasFrontPanel = true;
    SchematicSpec spec = StereoEffect();
    spec.header.m_zoom = 1.5f;
    AEffect* effect = Make(spec);
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    ASSERT_EQ(Dispatch(effect, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->bottom, 300);
    EXPECT_EQ(rect->right, 450);
    Plugin(effect)->ResizeEditor();
    EXPECT_EQ(m_host.sizedWindows, (std::vector<int32_t>{450, 300}));
}

TEST_F(Vst2PluginTest, EditorOpensInTheHostWindowAndLeavesNoWindowBehind)
{
    m_seam.hasFrontPanel = true;
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    CSchematicWnd* window = Plugin(effect)->GetSchematicWnd();
    ASSERT_TRUE(window->Exists());
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(window->GetRect(), (platform::WindowRect{0, 0, 300, 200}));
    const intptr_t host = 0x5151;
    EXPECT_EQ(Dispatch(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(host)), 1);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->GetParent(), platform::WindowHandle(host));
    EXPECT_TRUE(window->HasTimer(CSchematicWnd::kGuiTimerId));
    EXPECT_EQ(window->GetTimerCount(), 2u);
    Dispatch(effect, effEditClose);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(window->GetParent(), platform::WindowSystem::GetDesktopWindow());
    Close(effect);
    EXPECT_EQ(platform::WindowSystem::Get().GetWindowCount(), 0u);
}

TEST_F(Vst2PluginTest, TwoInstancesShareTheHeaderAndLeaveNoThreadRunning)
{
    int threadsBefore = CountThreads();
    int starts = 0, stops = 0;
    CVst2App::Get().StartFromSchematic(WithPresetManager().Build(), "/plugins/Test.so");
    CVst2App::Get().SetProcessServices([&] { ++starts; }, [&] { ++stops; });
    AEffect* first = Make(WithPresetManager());
    AEffect* second = Make(WithPresetManager());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(Plugin(first)->GetSynth(), Plugin(second)->GetSynth());
    EXPECT_EQ(Plugin(first)->GetHeader().m_programCount,
              Plugin(second)->GetHeader().m_programCount);
    EXPECT_EQ(&CVst2App::Get().GetHeader(), &CVst2App::Get().GetHeader());
    EXPECT_EQ(CVst2App::Get().GetInstanceCount(), 2);
    EXPECT_EQ(starts, 1);
    Close(first);
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(platform::GuiThread::Get().IsThreadRunning());
    Close(second);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(CVst2App::Get().GetInstanceCount(), 0);
    EXPECT_EQ(platform::GuiThread::GetRunningThreadCount(), 0);
    CVst2App::Get().ExitInstance();
    // At most as many as before: a thread an earlier test joined may still have been on its
    // way out when they were counted.
    EXPECT_LE(ThreadCountOnce([&](int count) { return count <= threadsBefore; }), threadsBefore);
}

TEST_F(Vst2PluginTest, APointerHiddenByAnInstanceShowsAgainWhenTheLastOneCloses)
{
    platform::ResetCursorDisplayCount();
    CVst2App::Get().StartFromSchematic(WithPresetManager().Build(), "/plugins/Test.so");
    AEffect* first = Make(WithPresetManager());
    AEffect* second = Make(WithPresetManager());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    platform::ShowCursor(false);
    platform::ShowCursor(false);
    Close(first);
    EXPECT_EQ(platform::GetCursorDisplayCount(), -2);
    Close(second);
    EXPECT_EQ(platform::GetCursorDisplayCount(), 0);
    CVst2App::Get().ExitInstance();
}

// The oscillator tables outlive the last instance, whose close joins their workers: code made
// while they existed addresses them, so the next instance finds them as they were and does not
// read its cache file again, here changed in between.
TEST_F(Vst2PluginTest, TheWaveTablesOutliveTheLastInstanceForTheCodeThatAddressesThem)
{
    FreeWaveTables();
    SchematicSpec spec = StereoEffect();
    spec.header.m_waveTableCache = true;
    CVst2App::Get().StartFromSchematic(spec.Build(), "/plugins/Test.so");
    AEffect* first = Make(spec);
    AEffect* second = Make(spec);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const int marked = 5 * kWaveTableLength + 7;
    const float made = static_cast<const float*>(GetWaveTable("sawtooth"))[marked];
    const float mark = 123.5f;
    {
        std::fstream file(GetWaveTableCachePath(false, false),
                          std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(marked * sizeof(float));
        file.write(reinterpret_cast<const char*>(&mark), sizeof mark);
        ASSERT_TRUE(file.good());
    }
    Close(first);
    EXPECT_EQ(static_cast<const float*>(GetWaveTable("sawtooth"))[marked], made);
    Close(second);
    ASSERT_NE(Make(spec), nullptr);
    EXPECT_EQ(static_cast<const float*>(GetWaveTable("sawtooth"))[marked], made);
}

// A MIDI input device records (on a thread of its own) until the last instance closes: then
// it closes, and its thread has ended.
TEST_F(Vst2PluginTest, TheLastInstanceToCloseClosesTheMidiInputs)
{
    ScopedLoopbackMidi midi(1);
    CVst2App::Get().StartFromSchematic(StereoEffect().Build(), "/plugins/Test.so");
    AEffect* first = Make(StereoEffect());
    AEffect* second = Make(StereoEffect());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    RecordingMidiReceiver receiver;
    ASSERT_TRUE(OpenMidiInDevice(&receiver, 0));
    DetachMidiInReceiver(&receiver);
    Close(first);
    EXPECT_EQ(FindMidiInDevice(0)->GetState(), CMIDIInDevice::kRecording);
    Close(second);
    EXPECT_EQ(FindMidiInDevice(0)->GetState(), CMIDIInDevice::kClosed);
}

TEST_F(Vst2PluginTest, TheExitFreesTheDescriptorsAndConnectorRecords)
{
    CVst2App::Get().StartFromSchematic(StereoEffect().Build(), "/plugins/Test.so");
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    Close(effect);
    ASSERT_NE(GetPrimitiveSymbol(1), nullptr);
    ASSERT_NE(GetConnectorSymbol(kCtFloat), nullptr);
    CVst2App::Get().ExitInstance();
    for (const auto& slot : GetPrimitiveSymbolTable())
        EXPECT_EQ(slot, nullptr);
    for (CGOConnectorSymbol* slot : GetConnectorSymbolTable())
        EXPECT_EQ(slot, nullptr);
    // A second exit finds nothing left to free.
    CVst2App::Get().ExitInstance();
    EXPECT_EQ(GetConnectorSymbol(kCtFloat), nullptr);
}

TEST_F(Vst2PluginTest, FirstAndLastInstanceStepsAreSerialisedAcrossThreads)
{
    CVst2App::Get().StartFromSchematic(StereoEffect().Build(), "/plugins/Test.so");
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> starts{0};
    CVst2App::Get().SetProcessServices(
        [&]
        {
            ++starts;
            if (running.exchange(1) != 0)
                ++overlaps;
        },
        [&]
        {
            if (running.exchange(0) != 1)
                ++overlaps;
        });
    std::vector<std::thread> threads;
    std::atomic<int> made{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 3; ++i)
                {
                    AEffect* effect = CreateVst2Effect(&TestHost::Callback);
                    if (!effect)
                        continue;
                    ++made;
                    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(made, 12);
    EXPECT_EQ(overlaps, 0);
    EXPECT_GE(starts, 1);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(CVst2App::Get().GetInstanceCount(), 0);
}

// A parameter's texts may come of a huge array (a preset's name input): the plug-in asks for
// no more of them than the host's fields take, as they are made under the audio mutex.
TEST_F(Vst2PluginTest, ParameterTextsAreAskedForNoLongerThanTheHostTakes)
{
    AEffect* effect = Make(WithPresetManager());
    ASSERT_NE(effect, nullptr);
    FakePresetManager* presets = m_seam.presetManager;
    presets->textBounds.clear();
    EXPECT_EQ(Text(effect, effGetParamName, 0), "Gain");
    Text(effect, effGetParamLabel, 0);
    Text(effect, effGetParamDisplay, 0);
    VstParameterProperties properties{};
    Dispatch(effect, effGetParameterProperties, 0, 0, &properties);
    ASSERT_EQ(presets->textBounds.size(), 4u);
    for (const size_t bound : presets->textBounds)
        EXPECT_LE(bound, sizeof(properties.label));
    EXPECT_STREQ(properties.label, "Gain");
}

TEST_F(Vst2PluginTest, SetParameterIsGuardedAgainstReentry)
{
    AEffect* effect = Make(WithPresetManager());
    ASSERT_NE(effect, nullptr);
    CVst2Plugin* plugin = Plugin(effect);
    FakePresetManager* presets = m_seam.presetManager;
    // The preset reports an automated change while it takes a host value: the echo is dropped.
    presets->onSet = [&](int32_t index, float value)
    { plugin->SetParameterAutomated(index, value + 0.1f); };
    effect->setParameter(effect, 0, 0.5f);
    EXPECT_EQ(presets->setCalls, 1);
    EXPECT_TRUE(m_host.automated.empty());
    // A component's automation: the host hears of it, the own setParameter is dropped.
    presets->onSet = nullptr;
    plugin->SetParameterAutomated(1, 0.3f);
    EXPECT_EQ(presets->setCalls, 1);
    ASSERT_EQ(m_host.automated.size(), 1u);
    EXPECT_EQ(m_host.automated[0].first, 1);
    EXPECT_FLOAT_EQ(m_host.automated[0].second, 0.3f);
    plugin->EditParameter(1, true);
    plugin->EditParameter(1, false);
    EXPECT_EQ(m_host.beginEdits, std::vector<int32_t>{1});
    EXPECT_EQ(m_host.endEdits, std::vector<int32_t>{1});
}

// The re-entry guard is the calling thread's: a value the audio thread sets while another
// thread is inside setParameter is kept and delivered before the next block, not dropped.
TEST_F(Vst2PluginTest, SetParameterOfAnotherThreadIsNotTakenForAReentry)
{
    AEffect* effect = Make(WithPresetManager());
    ASSERT_NE(effect, nullptr);
    // Resumed, as a host does before rendering: the scheduler's idle timer then leaves the
    // audio mutex to the blocks, so the second block surely delivers the kept value.
    Dispatch(effect, effMainsChanged, 0, 1);
    FakePresetManager* presets = m_seam.presetManager;
    float left[16] = {}, right[16] = {};
    float* buffers[] = {left, right};
    // This thread becomes the audio thread.
    effect->processReplacing(effect, buffers, buffers, 16);
    std::promise<void> inside, release;
    presets->onSet = [&](int32_t index, float)
    {
        if (index != 0)
            return;
        inside.set_value();
        release.get_future().wait();
    };
    std::thread other([&] { effect->setParameter(effect, 0, 0.5f); });
    inside.get_future().wait();
    effect->setParameter(effect, 1, 0.7f);
    release.set_value();
    other.join();
    EXPECT_EQ(presets->setCalls, 1);
    effect->processReplacing(effect, buffers, buffers, 16);
    EXPECT_EQ(presets->setCalls, 2);
    EXPECT_FLOAT_EQ(presets->values[1], 0.7f);
}

TEST_F(Vst2PluginTest, MidiForTheHostIsSentAtTheEndOfTheBlock)
{
    SchematicSpec spec = StereoEffect();
    AEffect* effect = Make(spec);
    ASSERT_NE(effect, nullptr);
    Resume(effect);
    CVst2Plugin* plugin = Plugin(effect);
    plugin->SendMidiToHost(CMidiMessage::FromShortMessage(0x90, 60, 100));
    plugin->SendMidiToHost(CMidiMessage::FromShortMessage(0xF8, 0, 0)); // system: not sent
    plugin->SendMidiToHost(CMidiMessage::FromShortMessage(0xC1, 5, 0));
    EXPECT_EQ(plugin->GetQueuedHostMidiCount(), 2u);
    float left[16] = {}, right[16] = {};
    float* buffers[] = {left, right};
    effect->processReplacing(effect, buffers, buffers, 16);
    ASSERT_EQ(m_host.sentBlocks.size(), 1u);
    const auto& block = m_host.sentBlocks[0];
    ASSERT_EQ(block.size(), 2u);
    EXPECT_EQ(block[0].type, kVstMidiType);
    EXPECT_EQ(block[0].byteSize, 24);
    EXPECT_EQ(uint8_t(block[0].midiData[0]), 0x90);
    EXPECT_EQ(block[0].midiData[1], 60);
    EXPECT_EQ(block[0].midiData[2], 100);
    EXPECT_EQ(uint8_t(block[1].midiData[0]), 0xC1);
    EXPECT_EQ(block[1].midiData[2], 0);
    // Nothing queued: nothing sent.
    effect->processReplacing(effect, buffers, buffers, 16);
    EXPECT_EQ(m_host.sentBlocks.size(), 1u);
}

TEST_F(Vst2PluginTest, MidiForTheHostFromOtherThreadsIsQueuedUnderALock)
{
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    Resume(effect);
    CVst2Plugin* plugin = Plugin(effect);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [plugin]
            {
                for (int i = 0; i < 500; ++i)
                    plugin->SendMidiToHost(CMidiMessage::FromShortMessage(0x90, i & 0x7F, 1));
            });
    float left[8] = {}, right[8] = {};
    float* buffers[] = {left, right};
    size_t sent = 0;
    for (int block = 0; block < 50; ++block)
        effect->processReplacing(effect, buffers, buffers, 8);
    for (std::thread& thread : threads)
        thread.join();
    effect->processReplacing(effect, buffers, buffers, 8);
    for (const auto& events : m_host.sentBlocks)
        sent += events.size();
    EXPECT_EQ(sent, 2000u);
}

TEST_F(Vst2PluginTest, MidiOfTheAudioThreadIsNeitherLostNorReorderedWhileOthersQueue)
{
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    Resume(effect);
    CVst2Plugin* plugin = Plugin(effect);
    float left[8] = {}, right[8] = {};
    float* buffers[] = {left, right};
    // This thread renders, so it is the audio thread from here on.
    effect->processReplacing(effect, buffers, buffers, 8);
    constexpr int kOwn = 3000;
    constexpr int kOthers = 3;
    constexpr int kPerOther = 3000;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kOthers; ++t)
        threads.emplace_back(
            [plugin, &go]
            {
                while (!go.load(std::memory_order_acquire))
                    std::this_thread::yield();
                for (int i = 0; i < kPerOther; ++i)
                    plugin->SendMidiToHost(CMidiMessage::FromShortMessage(0x90, i & 0x7F, 1));
            });
    go.store(true, std::memory_order_release);
    for (int i = 0; i < kOwn; ++i)
    {
        // The number in the two data bytes of a controller change.
        plugin->SendMidiToHost(CMidiMessage::FromShortMessage(0xB0, i >> 7, i & 0x7F));
        if (i % 16 == 15)
            effect->processReplacing(effect, buffers, buffers, 8);
    }
    for (std::thread& thread : threads)
        thread.join();
    effect->processReplacing(effect, buffers, buffers, 8);
    size_t notes = 0;
    std::vector<int> own;
    for (const auto& events : m_host.sentBlocks)
        for (const auto& event : events)
        {
            if (uint8_t(event.midiData[0]) == 0x90)
                ++notes;
            else
                own.push_back(event.midiData[1] * 128 + event.midiData[2]);
        }
    EXPECT_EQ(notes, size_t(kOthers * kPerOther));
    ASSERT_EQ(own.size(), size_t(kOwn));
    for (int i = 0; i < kOwn; ++i)
        ASSERT_EQ(own[i], i);
}

TEST_F(Vst2PluginTest, MidiForAHostThatIsNotProcessingKeepsTheNewestAndLogsOnce)
{
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    CVst2Plugin* plugin = Plugin(effect);
    const auto controller = [](int i)
    { return CMidiMessage::FromShortMessage(0xB0, (i >> 7) & 0x7F, i & 0x7F); };
    constexpr int kSent = 5000;
    float left[8] = {}, right[8] = {};
    float* buffers[] = {left, right};
    // Before the first resume, and again after a suspend.
    for (int round = 0; round < 2; ++round)
    {
        m_host.sentBlocks.clear();
        CapturedLog log;
        for (int i = 0; i < kSent; ++i)
            plugin->SendMidiToHost(controller(i));
        EXPECT_LE(plugin->GetQueuedHostMidiCount(), 1024u);
        EXPECT_EQ(log.Count("MIDI for the host"), 1u);
        Resume(effect);
        effect->processReplacing(effect, buffers, buffers, 8);
        ASSERT_EQ(m_host.sentBlocks.size(), 1u);
        const auto& block = m_host.sentBlocks[0];
        ASSERT_FALSE(block.empty());
        EXPECT_LE(block.size(), 1024u);
        // The newest messages, in order, up to the last one sent.
        const int first = kSent - int(block.size());
        for (size_t k = 0; k < block.size(); ++k)
            ASSERT_EQ(block[k].midiData[1] * 128 + block[k].midiData[2], first + int(k));
        effect->dispatcher(effect, platform::vst::effMainsChanged, 0, 0, nullptr, 0.0f);
    }
}

TEST_F(Vst2PluginTest, HostThatTakesNoMidiGetsNone)
{
    m_host.canReceiveMidi = -1;
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    Plugin(effect)->SendMidiToHost(CMidiMessage::FromShortMessage(0x90, 60, 100));
    EXPECT_EQ(Plugin(effect)->GetQueuedHostMidiCount(), 0u);
}

TEST_F(Vst2PluginTest, TimeInformationReachesTheEngine)
{
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    Resume(effect);
    CSynth* synth = Plugin(effect)->GetSynth();
    m_host.timeInfo.sampleRate = 48000.0;
    m_host.timeInfo.tempo = 120.0;
    m_host.timeInfo.samplePos = 4096.0;
    m_host.timeInfo.flags = kVstTransportChanged | kVstTransportPlaying | kVstTempoValid;
    float left[8] = {}, right[8] = {};
    float* buffers[] = {left, right};
    effect->processReplacing(effect, buffers, buffers, 8);
    EXPECT_EQ(synth->GetSampleRate(), 48000.0f);
    EXPECT_EQ(synth->m_hostSamplePosition, 4096);
    EXPECT_DOUBLE_EQ(synth->m_beatsPerSample, 120.0 / (48000.0 * 60.0));
    EXPECT_TRUE(synth->m_settings->IsPlaying());
    m_host.timeInfo.flags = kVstTransportChanged;
    effect->processReplacing(effect, buffers, buffers, 8);
    EXPECT_FALSE(synth->m_settings->IsPlaying());
}

TEST_F(Vst2PluginTest, SuspendAndResumeSwitchTheSchedulersAudioState)
{
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    CSynth* synth = Plugin(effect)->GetSynth();
    EXPECT_FALSE(synth->m_scheduler->IsPlaying());
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    Dispatch(effect, effMainsChanged, 0, 1);
    EXPECT_FALSE(Plugin(effect)->IsSuspended());
    EXPECT_TRUE(synth->m_scheduler->IsPlaying());
    EXPECT_EQ(synth->GetSampleRate(), 96000.0f);
    Dispatch(effect, effMainsChanged, 0, 0);
    EXPECT_TRUE(Plugin(effect)->IsSuspended());
    EXPECT_FALSE(synth->m_scheduler->IsPlaying());
}

TEST_F(Vst2PluginTest, ALoadThatFailsMakesNoInstanceAndUndoesTheCount)
{
    SchematicSpec spec = StereoEffect();
    std::vector<uint8_t> bytes = spec.Build();
    bytes.resize(bytes.size() - 6); // the paths are cut off
    CVst2App::Get().StartFromSchematic(bytes, "/plugins/Test.so");
    std::vector<std::string> lines;
    platform::LogSink previous =
        platform::SetLogSink([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(CreateVst2Effect(&TestHost::Callback), nullptr);
    platform::SetLogSink(previous);
    EXPECT_EQ(CVst2App::Get().GetInstanceCount(), 0);
    EXPECT_FALSE(lines.empty());
}

TEST_F(Vst2PluginTest, ExceptionsNeverLeaveACallFromTheHost)
{
    AEffect* effect = Make(WithPresetManager());
    ASSERT_NE(effect, nullptr);
    m_seam.presetManager->onSet = [](int32_t, float) { throw std::runtime_error("preset failed"); };
    EXPECT_NO_THROW(effect->setParameter(effect, 0, 0.5f));
    // The guard was left cleared: the next value arrives.
    m_seam.presetManager->onSet = nullptr;
    effect->setParameter(effect, 0, 0.75f);
    EXPECT_EQ(m_seam.presetManager->values[0], 0.75f);
}

TEST_F(Vst2PluginTest, ZippedSchematicLoadsLikeAPlainOne)
{
    SchematicSpec spec = StereoEffect();
    spec.header.m_vendor = std::string(3000, 'v'); // compresses well, so the ZIP form is kept
    std::vector<uint8_t> plain = spec.Build();
    platform::MemFile zipped;
    {
        CSchematicArchive archive(&zipped, false, false);
        archive.GetArchive().Write(plain.data(), plain.size());
        archive.Close();
    }
    ASSERT_TRUE(IsZipStream(&zipped));
    CVst2App::Get().StartFromSchematic(zipped.Detach(), "/plugins/Test.so");
    EXPECT_EQ(CVst2App::Get().GetHeader().m_vendor.size(), 3000u);
    AEffect* effect = Make(spec);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
}

TEST_F(Vst2PluginTest, MidiPinsOnlyGiveNoAudioChannels)
{
    SchematicSpec spec;
    spec.inputs = {{kTypeMidi, "Notes"}, {kTypeMidi, "More notes"}};
    spec.outputs = {{kTypeMidi, "Echo"}};
    AEffect* effect = Make(spec);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 0);
    // One MIDI component per direction, however many pins.
    EXPECT_EQ(m_seam.created, (std::vector<int32_t>{kTypeIdMidiVstInput, kTypeIdMidiVstOutput}));
    EXPECT_EQ(Dispatch(effect, effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);
    EXPECT_EQ(Dispatch(effect, effCanDo, 0, 0, const_cast<char*>("sendVstMidiEvent")), 1);
    EXPECT_EQ(Plugin(effect)->GetSynth()->m_hostMidiInputComponent->GetLabel(), "Notes");
    EXPECT_EQ(Plugin(effect)->GetSynth()->m_rootContainer->m_content->m_links.size(), 3u);
}

TEST_F(Vst2PluginTest, TimeInformationWithoutSampleRateKeepsTheEnginesRate)
{
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    Resume(effect);
    CSynth* synth = Plugin(effect)->GetSynth();
    float rate = synth->GetSampleRate();
    m_host.timeInfo = VstTimeInfo{};
    m_host.timeInfo.tempo = 100.0;
    m_host.timeInfo.flags = kVstTempoValid;
    float left[8] = {}, right[8] = {};
    float* buffers[] = {left, right};
    effect->processReplacing(effect, buffers, buffers, 8);
    EXPECT_EQ(synth->GetSampleRate(), rate);
    EXPECT_DOUBLE_EQ(synth->m_beatsPerSample, 100.0 / (double(rate) * 60.0));
}

// Rates the engine cannot run at (none, beyond 1,536,000 Hz or below 1,000 Hz), from the time
// information or from the host's calls, are not handed to it; sample positions past 32 bits
// count on, and one that is no number is 0.
TEST_F(Vst2PluginTest, UnusableRatesAndPositionsFromTheHostAreNotTakenAsTheyAre)
{
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    Resume(effect);
    CSynth* synth = Plugin(effect)->GetSynth();
    const float rate = synth->GetSampleRate();
    const struct
    {
        double rate;
        double position;
        int32_t kept;
    } cases[] = {
        {std::nan(""), 1e300, 0},
        {1e30, std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), 4294967296.0 + 5, 5},
        {-48000.0, -1.0, -1},
        {1536001.0, 2147483648.0, INT32_MIN},
        // Rates no host means: damaged values that would silence the engine.
        {1e-30, 8.0, 8},
        {std::numeric_limits<double>::denorm_min(), 9.0, 9},
        {1e-40, 10.0, 10},
        {0.001, 11.0, 11},
        {999.0, 12.0, 12},
    };
    float left[8] = {}, right[8] = {};
    float* buffers[] = {left, right};
    for (const auto& c : cases)
    {
        m_host.timeInfo = VstTimeInfo{};
        m_host.timeInfo.sampleRate = c.rate;
        m_host.timeInfo.samplePos = c.position;
        effect->processReplacing(effect, buffers, buffers, 8);
        EXPECT_EQ(synth->GetSampleRate(), rate) << c.rate;
        if (std::isfinite(c.position) && std::abs(c.position) < 1e20)
        {
            EXPECT_EQ(synth->m_hostSamplePosition, c.kept) << c.position;
        }
        else if (std::isnan(c.position))
        {
            EXPECT_EQ(synth->m_hostSamplePosition, 0);
        }
        Dispatch(effect, effSetSampleRate, 0, 0, nullptr, float(c.rate));
        Dispatch(effect, effMainsChanged, 0, 0);
        Dispatch(effect, effMainsChanged, 0, 1);
        EXPECT_EQ(synth->GetSampleRate(), rate) << c.rate;
    }
}

namespace
{

// The component graph's seam, recording the host MIDI that reaches the host MIDI input.
class HostMidiRecorder : public GraphEngineSeam
{
public:
    HostMidiRecorder() : m_previous(SetEngineGraphSeam(this)) {}
    ~HostMidiRecorder() override { SetEngineGraphSeam(m_previous); }
    void DeliverHostMidi(CInstMidiVstInput*, const CMidiMessage& message) override
    {
        messages.push_back({message.GetByte(0), message.GetByte(1), message.GetByte(2)});
    }
    std::vector<std::vector<int>> messages;

private:
    IEngineGraphSeam* m_previous;
};

} // namespace

TEST_F(Vst2PluginTest, AllSoundOffOnceWhenTheTransportIsFoundStopped)
{
    HostMidiRecorder recorder;
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    CSynth* synth = Plugin(effect)->GetSynth();
    int marker = 0;
    synth->m_vstMidiInput = reinterpret_cast<CInstMidiVstInput*>(&marker);
    const std::vector<int> allSoundOff{0xB0, 0x78, 0x00};
    float left[8] = {}, right[8] = {};
    float* buffers[] = {left, right};
    m_host.timeInfo.sampleRate = 44100.0;
    effect->processReplacing(effect, buffers, buffers, 8);
    effect->processReplacing(effect, buffers, buffers, 8);
    EXPECT_EQ(recorder.messages, std::vector<std::vector<int>>{allSoundOff});
    // While the transport plays, a suspend brings none.
    m_host.timeInfo.flags = kVstTransportChanged | kVstTransportPlaying;
    Dispatch(effect, effMainsChanged, 0, 0);
    effect->processReplacing(effect, buffers, buffers, 8);
    EXPECT_EQ(recorder.messages.size(), 1u);
    // The transport stops: a change of state, no all sound off.
    m_host.timeInfo.flags = kVstTransportChanged;
    effect->processReplacing(effect, buffers, buffers, 8);
    EXPECT_EQ(recorder.messages.size(), 1u);
    // Stopped after a suspend: one more.
    Dispatch(effect, effMainsChanged, 0, 1);
    Dispatch(effect, effMainsChanged, 0, 0);
    m_host.timeInfo.flags = 0;
    effect->processReplacing(effect, buffers, buffers, 8);
    effect->processReplacing(effect, buffers, buffers, 8);
    EXPECT_EQ(recorder.messages.size(), 2u);
    synth->m_vstMidiInput = nullptr;
}

TEST_F(Vst2PluginTest, HostMidiEventsReachTheEngineAtTheirOffset)
{
    HostMidiRecorder recorder;
    AEffect* effect = MakeWithHostMidiInput();
    ASSERT_NE(effect, nullptr);
    CSynth* synth = Plugin(effect)->GetSynth();
    m_host.timeInfo.sampleRate = 44100.0;
    m_host.timeInfo.flags = kVstTransportChanged | kVstTransportPlaying;
    float left[16] = {}, right[16] = {};
    float* buffers[] = {left, right};
    effect->processReplacing(effect, buffers, buffers, 16);
    VstMidiEvent now{}, later{};
    now.type = later.type = kVstMidiType;
    now.midiData[0] = char(0x90);
    now.midiData[1] = char(0xBC); // data bytes are masked to 7 bits
    now.midiData[2] = 100;
    later.deltaFrames = 10;
    later.midiData[0] = char(0x80);
    later.midiData[1] = 60;
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    std::vector<intptr_t> storage(8, 0);
    auto* events = reinterpret_cast<VstEvents*>(storage.data());
    events->numEvents = 3;
    VstEvent** slots = &events->events[0];
    slots[0] = reinterpret_cast<VstEvent*>(&now);
    slots[1] = reinterpret_cast<VstEvent*>(&sysex);
    slots[2] = reinterpret_cast<VstEvent*>(&later);
    {
        // Handed over while no other thread holds the engine, else all wait for the block.
        AudioEngineGuard engine;
        EXPECT_EQ(Dispatch(effect, effProcessEvents, 0, 0, events), 1);
    }
    // The event at offset 0 arrives at once; the other one waits for its sample.
    EXPECT_EQ(recorder.messages, (std::vector<std::vector<int>>{{0x90, 0x3C, 100}}));
    effect->processReplacing(effect, buffers, buffers, 16);
    EXPECT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[1], (std::vector<int>{0x80, 60, 0}));
    synth->m_vstMidiInput = nullptr;
}

// A host's on-screen keyboard hands its notes over on the user-interface thread while the audio
// thread renders blocks and hands over its own: every note reaches the engine, each thread's in
// its order, and the events that wait for a block are never touched by two threads.
TEST_F(Vst2PluginTest, HostMidiFromTheUserInterfaceThreadWhileBlocksRenderAllArrivesInOrder)
{
    HostMidiRecorder recorder;
    AEffect* effect = MakeWithHostMidiInput();
    ASSERT_NE(effect, nullptr);
    CSynth* synth = Plugin(effect)->GetSynth();
    m_host.giveTimeInfo = false;
    constexpr int kNotes = 1000;
    auto send = [effect](int status, int data1, int32_t offset)
    { SendHostMidi(effect, uint8_t(status), uint8_t(data1), 100, offset); };
    float left[16] = {}, right[16] = {};
    float* buffers[] = {left, right};
    effect->processReplacing(effect, buffers, buffers, 16);
    std::atomic<bool> keyboardDone{false};
    std::thread keyboard(
        [&]
        {
            for (int note = 0; note < kNotes; ++note)
                send(0x91, note % 128, 0);
            keyboardDone = true;
        });
    int blocks = 0;
    for (; blocks < kNotes || !keyboardDone.load(); ++blocks)
    {
        send(0x90, blocks % 128, 3);
        effect->processReplacing(effect, buffers, buffers, 16);
    }
    keyboard.join();
    for (int drain = 0; drain < 2; ++drain)
        effect->processReplacing(effect, buffers, buffers, 16);
    std::vector<int> audioNotes, keyboardNotes;
    for (const std::vector<int>& message : recorder.messages)
        (message[0] == 0x90 ? audioNotes : keyboardNotes).push_back(message[1]);
    ASSERT_EQ(int(audioNotes.size()), blocks);
    ASSERT_EQ(int(keyboardNotes.size()), kNotes);
    for (int note = 0; note < kNotes; ++note)
        ASSERT_EQ(keyboardNotes[size_t(note)], note % 128) << note;
    synth->m_vstMidiInput = nullptr;
}

// A call of another thread whose events find the hand-over queue full: the refused ones are told
// in one log line, not one line each.
TEST_F(Vst2PluginTest, HostMidiThatAFullQueueRefusesIsLoggedOncePerCall)
{
    HostMidiRecorder recorder;
    AEffect* effect = MakeWithHostMidiInput();
    ASSERT_NE(effect, nullptr);
    CSynth* synth = Plugin(effect)->GetSynth();
    m_host.giveTimeInfo = false;
    float left[16] = {}, right[16] = {};
    float* buffers[] = {left, right};
    effect->processReplacing(effect, buffers, buffers, 16);
    constexpr size_t kRefused = 10;
    const size_t count = CHostBlockRenderer::kHandedOverRoom + kRefused;
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = int32_t(sizeof(note));
    note.deltaFrames = 5;
    note.midiData[0] = char(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    // The record and one pointer per event.
    std::vector<intptr_t> storage(2 + count, 0);
    auto* events = reinterpret_cast<VstEvents*>(storage.data());
    events->numEvents = int32_t(count);
    VstEvent** slots = &events->events[0];
    for (size_t i = 0; i < count; ++i)
        slots[i] = reinterpret_cast<VstEvent*>(&note);
    CapturedLog log;
    std::thread keyboard([&] { Dispatch(effect, effProcessEvents, 0, 0, events); });
    keyboard.join();
    EXPECT_EQ(log.Count("Host MIDI refused"), 1u);
    EXPECT_EQ(log.Count("Host MIDI refused: 10 events"), 1u);
    synth->m_vstMidiInput = nullptr;
}

// A host that sets the rate without a suspend and sends no time information: the engine runs at
// the new rate from the next block on, not only from the next resume.
TEST_F(Vst2PluginTest, ARateSetWithoutASuspendTakesEffectAtTheNextBlock)
{
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    m_host.giveTimeInfo = false;
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Resume(effect);
    CSynth* synth = Plugin(effect)->GetSynth();
    float left[16] = {}, right[16] = {};
    float* buffers[] = {left, right};
    effect->processReplacing(effect, buffers, buffers, 16);
    ASSERT_EQ(synth->GetSampleRate(), 44100.0f);
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    effect->processReplacing(effect, buffers, buffers, 16);
    EXPECT_EQ(synth->GetSampleRate(), 96000.0f);
    // A rate the engine cannot run at is not taken.
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, -1.0f);
    effect->processReplacing(effect, buffers, buffers, 16);
    EXPECT_EQ(synth->GetSampleRate(), 96000.0f);
    // The time information's rate, when the host gives one, is the block's own.
    m_host.giveTimeInfo = true;
    m_host.timeInfo = VstTimeInfo{};
    m_host.timeInfo.sampleRate = 48000.0;
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 88200.0f);
    effect->processReplacing(effect, buffers, buffers, 16);
    EXPECT_EQ(synth->GetSampleRate(), 48000.0f);
}

namespace
{

class CloseListener : public IAboutToCloseListener
{
public:
    CloseListener(CSynth* synth, std::vector<std::string>& log)
        : IAboutToCloseListener(synth), m_log(log)
    {
    }
    void OnAboutToClose() override { m_log.push_back("told"); }
    bool IsBusy() override { return false; }

private:
    std::vector<std::string>& m_log;
};

} // namespace

TEST_F(Vst2PluginTest, CloseTellsTheAboutToCloseListenersBeforeTheInstanceGoes)
{
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    std::vector<std::string> log;
    CloseListener listener(Plugin(effect)->GetSynth(), log);
    listener.Register();
    Plugin(effect)->close();
    EXPECT_EQ(log, std::vector<std::string>{"told"});
    listener.Unregister();
    Close(effect);
    EXPECT_EQ(CVst2App::Get().GetInstanceCount(), 0);
}

namespace
{

// Notes whether the thread that tells it of a new rate holds the GUI lock and the audio mutex.
class PassRateListener : public ISampleRateListener
{
public:
    explicit PassRateListener(CSynth* synth) : ISampleRateListener(synth) {}
    void OnSampleRateChanged() override
    {
        ++told;
        heldGui = platform::GuiThread::Get().GetGuiMutex().IsHeldByThisThread();
        heldAudio = GetAudioEngineMutex().IsHeldByThisThread();
    }

    int told = 0;
    bool heldGui = false;
    bool heldAudio = false;
};

} // namespace

// A host changes the rate while the plug-in is off and turns it on again from its
// user-interface thread; the engine's timer and our GUI thread's timers run meanwhile. The rate
// and what its listeners trigger change as a pass of the GUI lock and the audio mutex does.
TEST_F(Vst2PluginTest, ARateTakenAtResumeReachesItsListenersInAPass)
{
    AEffect* effect = Make(StereoEffect());
    ASSERT_NE(effect, nullptr);
    CSynth* synth = Plugin(effect)->GetSynth();
    PassRateListener listener(synth);
    listener.Register();
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    Dispatch(effect, effMainsChanged, 0, 1);
    listener.Unregister();
    EXPECT_EQ(synth->GetSampleRate(), 96000.0f);
    ASSERT_EQ(listener.told, 1);
    EXPECT_TRUE(listener.heldGui);
    EXPECT_TRUE(listener.heldAudio);
    EXPECT_FALSE(GetAudioEngineMutex().IsHeldByThisThread());
}

// The host's bypass switch goes into the bypass preset, whose triggers any thread's passes
// meet, under the audio mutex, as a parameter's value does. The audio thread does not wait for
// it: a switch it could not make while another thread held it is made before the next block.
TEST_F(Vst2PluginTest, TheBypassSwitchIsMadeUnderTheAudioMutex)
{
    AEffect* effect = Make(WithPresetManager());
    ASSERT_NE(effect, nullptr);
    Dispatch(effect, effMainsChanged, 0, 1);
    FakePresetManager* presets = m_seam.presetManager;
    presets->hasBypass = true;
    std::vector<bool> held;
    presets->onBypass = [&](bool) { held.push_back(GetAudioEngineMutex().IsHeldByThisThread()); };
    // The host's user-interface thread.
    std::thread ui([&] { EXPECT_EQ(Dispatch(effect, effSetBypass, 0, 1), 1); });
    ui.join();
    EXPECT_EQ(presets->bypass, std::vector<bool>{true});
    EXPECT_EQ(held, std::vector<bool>{true});

    // This thread becomes the audio thread; another holds the mutex while it switches.
    float left[16] = {}, right[16] = {};
    float* buffers[] = {left, right};
    effect->processReplacing(effect, buffers, buffers, 16);
    {
        OtherThreadLock<AudioEngineMutex> busy(GetAudioEngineMutex());
        EXPECT_EQ(Dispatch(effect, effSetBypass, 0, 0), 1);
        EXPECT_EQ(Dispatch(effect, effSetBypass, 0, 1), 1);
        EXPECT_EQ(Dispatch(effect, effSetBypass, 0, 0), 1);
        EXPECT_EQ(presets->bypass.size(), 1u);
    }
    effect->processReplacing(effect, buffers, buffers, 16);
    // The last switch, once.
    EXPECT_EQ(presets->bypass, (std::vector<bool>{true, false}));
    EXPECT_EQ(held, (std::vector<bool>{true, true}));
    presets->onBypass = nullptr;
}

TEST_F(Vst2PluginTest, ChunksAreReadAlsoWithoutPrograms)
{
    SchematicSpec spec = WithPresetManager();
    spec.header.m_programCount = 0;
    AEffect* effect = Make(spec);
    ASSERT_NE(effect, nullptr);
    // Without programs nothing is selected and no chunk is handed out, but one is taken.
    EXPECT_TRUE(m_seam.presetManager->selections.empty());
    void* chunk = nullptr;
    EXPECT_EQ(Dispatch(effect, effGetChunk, 0, 0, &chunk), 0);
    uint8_t bytes[2] = {4, 5};
    EXPECT_EQ(Dispatch(effect, effSetChunk, 0, 2, bytes), 1);
    EXPECT_EQ(Dispatch(effect, effGetProgram), 0);
    EXPECT_EQ(Text(effect, effGetProgramName), kNoProgramsText);
}

// A block waits for the audio mutex that another thread holds as long as the host can afford:
// a host rendering offline wants every sample and has no deadline, so the block waits there;
// any other (it plays live, or does not say: 0, or the user and prefetch levels) waits for a
// quarter of the block at most, so that a hold that ends meanwhile costs no block, and one
// that goes on does. The host hears the question for the process level only after the block
// found the mutex busy.
struct ProcessLevelCase
{
    int32_t level;
    bool holdEndsWhenAsked;
    bool skipped;
};

constexpr ProcessLevelCase kProcessLevelCases[] = {
    {kVstProcessLevelOffline, true, false},  {kVstProcessLevelUnknown, true, false},
    {kVstProcessLevelUser, true, false},     {kVstProcessLevelPrefetch, true, false},
    {kVstProcessLevelRealtime, true, false}, {kVstProcessLevelUnknown, false, true},
    {kVstProcessLevelRealtime, false, true},
};

TEST_F(Vst2PluginTest, BlockWaitsForTheAudioMutexAsTheProcessLevelAllows)
{
    AEffect* effect = Make(WithPresetManager());
    ASSERT_NE(effect, nullptr);
    // Resumed, as a host does before rendering: the scheduler's idle timer then leaves the
    // audio mutex to the blocks, and only the test's own hold can make one wait.
    Dispatch(effect, effMainsChanged, 0, 1);
    CSynth* synth = Plugin(effect)->GetSynth();
    float left[16], right[16];
    float* buffers[] = {left, right};
    effect->processReplacing(effect, buffers, buffers, 16);
    for (const ProcessLevelCase& c : kProcessLevelCases)
    {
        SCOPED_TRACE("level " + std::to_string(c.level) +
                     (c.holdEndsWhenAsked ? ", hold ends" : ", hold stays"));
        const uint64_t busyBefore = synth->GetBusyBlockCount();
        m_host.processLevel = c.level;
        std::optional<OtherThreadLock<AudioEngineMutex>> busy(std::in_place, GetAudioEngineMutex());
        if (c.holdEndsWhenAsked)
            m_host.onProcessLevelAsked = [&busy] { busy.reset(); };
        effect->processReplacing(effect, buffers, buffers, 16);
        m_host.onProcessLevelAsked = nullptr;
        EXPECT_NE(busy.has_value(), c.holdEndsWhenAsked) << "the block never found the mutex busy";
        busy.reset();
        EXPECT_EQ(synth->GetBusyBlockCount() - busyBefore, c.skipped ? 1u : 0u);
        // A skipped block is caught up by the next.
        effect->processReplacing(effect, buffers, buffers, 16);
        EXPECT_EQ(synth->GetBusyBlockCount() - busyBefore, c.skipped ? 1u : 0u);
    }
}

namespace
{

// A host's question for the process level (a block found the audio mutex busy) that ends the
// hold a given time later, on a thread of its own. The time-information step asks the question
// too: only the first asking counts.
std::function<void()> EndHoldAfter(std::optional<OtherThreadLock<AudioEngineMutex>>& busy,
                                   std::thread& releaser, std::chrono::milliseconds hold)
{
    return [&busy, &releaser, hold]
    {
        if (releaser.joinable())
            return;
        releaser = std::thread(
            [&busy, hold]
            {
                std::this_thread::sleep_for(hold);
                busy.reset();
            });
    };
}

} // namespace

// A host that does not say it renders offline but calls its blocks faster than real time (an
// export) is ahead of the clock by the audio it asked for minus the time that passed: its
// block waits out a hold far longer than a quarter block. After a suspend and resume the host
// has no lead, and the same hold costs the block.
TEST_F(Vst2PluginTest, ABlockOfAHostAheadOfTheClockWaitsAsLongAsItsLead)
{
    AEffect* effect = Make(WithPresetManager());
    ASSERT_NE(effect, nullptr);
    CSynth* synth = Plugin(effect)->GetSynth();
    m_host.processLevel = kVstProcessLevelUnknown;
    // Blocks of 10 ms at 44.1 kHz: a quarter block is 2.5 ms, the hold lasts 50 ms.
    constexpr int32_t kBlock = 441;
    std::vector<float> left(kBlock), right(kBlock);
    float* buffers[] = {left.data(), right.data()};
    auto heldBlockSkipped = [&]
    {
        const uint64_t busyBefore = synth->GetBusyBlockCount();
        std::optional<OtherThreadLock<AudioEngineMutex>> busy(std::in_place, GetAudioEngineMutex());
        std::thread releaser;
        m_host.onProcessLevelAsked = EndHoldAfter(busy, releaser, std::chrono::milliseconds(50));
        effect->processReplacing(effect, buffers, buffers, kBlock);
        m_host.onProcessLevelAsked = nullptr;
        releaser.join();
        return synth->GetBusyBlockCount() != busyBefore;
    };
    // Ten seconds of audio in far less time, even on a loaded machine.
    for (int i = 0; i < 1000; ++i)
        effect->processReplacing(effect, buffers, buffers, kBlock);
    AudioMutexReport report{};
    Dispatch(effect, effVendorSpecific, kVendorQueryAudioMutex, 1, &report);
    EXPECT_FALSE(heldBlockSkipped());
    Dispatch(effect, effVendorSpecific, kVendorQueryAudioMutex, 1, &report);
    EXPECT_GE(report.longestBlockWait, 50'000'000);
    EXPECT_GT(report.longestBlockWaitAllowed, 500'000'000);

    Dispatch(effect, effMainsChanged, 0, 0);
    Dispatch(effect, effMainsChanged, 0, 1);
    EXPECT_TRUE(heldBlockSkipped());
    Dispatch(effect, effVendorSpecific, kVendorQueryAudioMutex, 1, &report);
    EXPECT_NEAR(double(report.longestBlockWaitAllowed), 2.5e6, 1.0);
    m_host.processLevel = kVstProcessLevelRealtime;
}

// A block that finds a thread waiting for the audio mutex lets it in first, and sleeps while it
// waits for it: a hold of another thread that lasts half a second costs the block's thread
// next to no processor time, however long the block may wait.
TEST_F(Vst2PluginTest, ABlockLettingAWaiterInFirstSleepsUntilTheWaiterHasTheMutex)
{
    AEffect* effect = Make(WithPresetManager());
    ASSERT_NE(effect, nullptr);
    Resume(effect);
    CSynth* synth = Plugin(effect)->GetSynth();
    m_host.processLevel = kVstProcessLevelUnknown;
    constexpr int32_t kBlock = 441;
    std::vector<float> left(kBlock), right(kBlock);
    float* buffers[] = {left.data(), right.data()};
    // Ahead of the clock by seconds: the block may wait far longer than the hold.
    for (int i = 0; i < 1000; ++i)
        effect->processReplacing(effect, buffers, buffers, kBlock);
    const uint64_t busyBefore = synth->GetBusyBlockCount();
    std::optional<OtherThreadLock<AudioEngineMutex>> busy(std::in_place, GetAudioEngineMutex());
    std::atomic<bool> waiterHadIt{false};
    std::thread waiter(
        [&]
        {
            AudioEngineGuard lock;
            waiterHadIt.store(true);
        });
    ASSERT_TRUE(WaitFor([] { return lockorder::CountWaiting(lockorder::kAudioRank) > 0; }));
    std::thread releaser;
    m_host.onProcessLevelAsked = EndHoldAfter(busy, releaser, std::chrono::milliseconds(500));
    const double cpuBefore = ThreadCpuSeconds();
    effect->processReplacing(effect, buffers, buffers, kBlock);
    const double cpuUsed = ThreadCpuSeconds() - cpuBefore;
    m_host.onProcessLevelAsked = nullptr;
    waiter.join();
    ASSERT_TRUE(releaser.joinable()) << "the block never found the mutex busy";
    releaser.join();
    EXPECT_TRUE(waiterHadIt.load());
    EXPECT_EQ(synth->GetBusyBlockCount(), busyBefore);
    AudioMutexReport report{};
    Dispatch(effect, effVendorSpecific, kVendorQueryAudioMutex, 1, &report);
    EXPECT_GE(report.longestBlockWait, 500'000'000);
    EXPECT_LT(cpuUsed, 0.1);
    m_host.processLevel = kVstProcessLevelRealtime;
}

// A host's tool asks the plug-in how long its audio mutex was held; the counts start again
// when it says so.
TEST_F(Vst2PluginTest, VendorQueryReportsTheHoldsOfTheAudioMutex)
{
    AEffect* effect = Make(WithPresetManager());
    ASSERT_NE(effect, nullptr);
    Resume(effect);
    float left[16], right[16];
    float* buffers[] = {left, right};
    AudioMutexReport report{};
    EXPECT_EQ(Dispatch(effect, effVendorSpecific, kVendorQueryAudioMutex, 1, &report), 1);
    std::thread([] { AudioEngineGuard lock; }).join();
    effect->processReplacing(effect, buffers, buffers, 16);
    EXPECT_EQ(Dispatch(effect, effVendorSpecific, kVendorQueryAudioMutex, 0, &report), 1);
    EXPECT_GE(report.otherHolds, 1u);
    EXPECT_GE(report.renderHolds, 1u);
    EXPECT_EQ(report.skippedBlocks, Plugin(effect)->GetSynth()->GetBusyBlockCount());
    // Other questions, and the question without a record, are not answered.
    EXPECT_EQ(Dispatch(effect, effVendorSpecific, kVendorQueryAudioMutex + 1, 0, &report), 0);
    EXPECT_EQ(Dispatch(effect, effVendorSpecific, kVendorQueryAudioMutex, 0, nullptr), 0);
}

// While another thread holds the audio mutex longer than the audio thread may wait, a block
// is silence and counted, a host value is kept for the next block, and the block's MIDI waits
// for the next block too. Other threads wait for the mutex as before.
TEST_F(Vst2PluginTest, AudioThreadKeepsValuesAndMidiWhileTheAudioMutexIsBusy)
{
    HostMidiRecorder recorder;
    AEffect* effect = Make(WithPresetManager());
    ASSERT_NE(effect, nullptr);
    // Resumed, as a host does before rendering: the scheduler's idle timer then leaves the
    // audio mutex to the blocks, and only the test's own hold makes one wait.
    Dispatch(effect, effMainsChanged, 0, 1);
    FakePresetManager* presets = m_seam.presetManager;
    ASSERT_NE(presets, nullptr);
    CSynth* synth = Plugin(effect)->GetSynth();
    int marker = 0;
    synth->m_vstMidiInput = reinterpret_cast<CInstMidiVstInput*>(&marker);
    float left[16], right[16];
    float* buffers[] = {left, right};
    // This thread renders: it is the audio thread. (The first block sends all sound off.)
    effect->processReplacing(effect, buffers, buffers, 16);
    recorder.messages.clear();
    const float before = presets->values[0];
    const uint64_t busyBefore = synth->GetBusyBlockCount();
    VstMidiEvent now{}, later{};
    now.type = later.type = kVstMidiType;
    now.midiData[0] = char(0x90);
    now.midiData[1] = 60;
    now.midiData[2] = 100;
    later.deltaFrames = 20;
    later.midiData[0] = char(0x80);
    later.midiData[1] = 60;
    std::vector<intptr_t> storage(8, 0);
    auto* events = reinterpret_cast<VstEvents*>(storage.data());
    events->numEvents = 2;
    events->events[0] = reinterpret_cast<VstEvent*>(&now);
    events->events[1] = reinterpret_cast<VstEvent*>(&later);
    {
        OtherThreadLock busy(GetAudioEngineMutex());
        effect->setParameter(effect, 0, 0.5f);
        EXPECT_EQ(presets->values[0], before);
        EXPECT_EQ(Dispatch(effect, effProcessEvents, 0, 0, events), 1);
        EXPECT_TRUE(recorder.messages.empty());
        std::fill(std::begin(left), std::end(left), 1.0f);
        std::fill(std::begin(right), std::end(right), 1.0f);
        effect->processReplacing(effect, buffers, buffers, 16);
        for (float sample : left)
            ASSERT_EQ(sample, 0.0f);
        for (float sample : right)
            ASSERT_EQ(sample, 0.0f);
        EXPECT_EQ(presets->values[0], before);
        EXPECT_TRUE(recorder.messages.empty());
        EXPECT_EQ(synth->GetBusyBlockCount(), busyBefore + 1);
    }
    // The next block delivers the value, the note at its start, and the note's end (due at
    // sample 20, four samples into this block).
    effect->processReplacing(effect, buffers, buffers, 16);
    EXPECT_EQ(presets->values[0], 0.5f);
    EXPECT_EQ(recorder.messages, (std::vector<std::vector<int>>{{0x90, 60, 100}, {0x80, 60, 0}}));
    EXPECT_EQ(synth->GetBusyBlockCount(), busyBefore + 1);
    // Another thread is not the audio thread: it waits for the mutex and delivers at once.
    std::thread([&] { effect->setParameter(effect, 1, 0.125f); }).join();
    EXPECT_EQ(presets->values[1], 0.125f);
    synth->m_vstMidiInput = nullptr;
}

namespace
{

// Runs at process exit after the application object is gone (registered before it is made).
void ExitWithTearingDown()
{
    std::_Exit(platform::GetProcessState().tearingDown.load() ? 3 : 4);
}

} // namespace

TEST(Vst2AppTeardown, ProcessExitSetsTheTeardownFlagBeforeTheApplicationGoes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::GetProcessState().tearingDown.store(false);
            std::atexit(ExitWithTearingDown);
            CVst2App::Get();
            std::exit(0);
        },
        testing::ExitedWithCode(3), "");
}

// A host that asks for blocks one after another, with no pause between them (it renders ahead,
// or its blocks take longer than they last), leaves the audio mutex free only for a moment
// between two: a thread that waits for the mutex (a timer's trigger, an editor call) still takes
// it between two blocks, not only once the host stops.
TEST_F(Vst2PluginTest, AThreadWaitingForTheAudioMutexTakesItBetweenTwoBlocks)
{
    AEffect* effect = Make(WithPresetManager());
    ASSERT_NE(effect, nullptr);
    // Long blocks: the audio thread may wait a quarter of one for another thread.
    constexpr int kFrames = 4096;
    constexpr float kRate = 44100.0f;
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, kRate);
    Resume(effect);
    std::atomic<bool> rendering{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            std::vector<float> left(kFrames), right(kFrames);
            float* buffers[] = {left.data(), right.data()};
            while (rendering.load())
            {
                effect->processReplacing(effect, buffers, buffers, kFrames);
                blocks.fetch_add(1);
            }
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (blocks.load() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_GE(blocks.load(), 3);
    // A watcher notes when this thread is seen waiting, and how many blocks had ended then: the
    // blocks counted begin after that, so a scheduler that keeps this thread off a processor
    // before it waits, or after it let go, adds none.
    std::atomic<int> asking{-1};
    std::atomic<int> seenBlocks{0};
    std::atomic<int64_t> seenAt{0};
    std::thread watcher(
        [&]
        {
            int noted = -1;
            while (rendering.load())
            {
                const int take = asking.load();
                if (take != noted && take >= 0 &&
                    lockorder::CountWaiting(lockorder::kAudioRank) > 0)
                {
                    seenBlocks.store(blocks.load());
                    seenAt.store(std::chrono::steady_clock::now().time_since_epoch().count());
                    noted = take;
                }
                std::this_thread::yield();
            }
        });
    for (int take = 0; take < 20; ++take)
    {
        seenAt.store(0);
        asking.store(take);
        int ended = 0;
        std::chrono::steady_clock::time_point taken;
        {
            AudioEngineGuard lock;
            ended = blocks.load();
            taken = std::chrono::steady_clock::now();
        }
        asking.store(-1);
        const int64_t seen = seenAt.load();
        if (seen == 0)
            continue; // In at once, or before the watcher looked: nothing to count.
        const auto waited = taken - std::chrono::steady_clock::time_point(
                                        std::chrono::steady_clock::duration(seen));
        // The block under way when this thread was seen waiting, and one that may have ended
        // without the count showing it yet; each block past those waited its whole share for
        // this thread, which the scheduler may keep off a processor meanwhile, as in a host.
        const int past = ended - seenBlocks.load() - 2;
        const auto share = std::chrono::duration<double>(kFrames / kRate / 4.0);
        EXPECT_TRUE(past <= 0 || waited >= past * share * 0.9)
            << "take " << take << ": " << past + 2 << " blocks in "
            << std::chrono::duration<double, std::milli>(waited).count() << " ms";
    }
    rendering.store(false);
    watcher.join();
    audio.join();
}
