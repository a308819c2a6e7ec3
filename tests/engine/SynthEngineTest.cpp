/*
 * Drives a CSynth on a hand-run clock, with a fake graph that logs the engine's calls as strings
 * where a test needs to see them. Many component pointers are small numbers cast to the type; they
 * serve as identities to store and compare and must not be dereferenced. The engine tests cover
 * construction, teardown order, id allocation, registration and calls to the host. The later tests
 * write module files into temporary folders and check what ReadModuleFileInfo lists from them.
 */
#include "FakeGraphSeam.h"
#include "ManualEngine.h"
#include "ScopedUserFolders.h"

#include "engine/MidiMessage.h"
#include "engine/Paths.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "engine/VstPlugin.h"
#include "graph/EngineListeners.h"
#include "media/sequencer/Sequencer.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"
#include "platform/Zip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

TEST(SynthEngine, ConstructionValues)
{
    // Declared before the engine so that it is destroyed after it: taking the engine down still
    // calls into the graph.
    FakeGraphSeam graph;
    platform::ManualClock clock;
    auto synth = MakeEngine(clock);
    EXPECT_EQ(synth->GetSampleRate(), 44100.0f);
    EXPECT_EQ(synth->m_sequencer->GetSampleRate(), 44100.0f);
    EXPECT_TRUE(synth->m_editorOpen);
    EXPECT_EQ(synth->m_backgroundColour, 0xFFFFFFFFu);
    EXPECT_EQ(synth->m_nextModuleSyncId, 1);
    EXPECT_FALSE(synth->m_moduleSyncIdsWrapped);
    EXPECT_EQ(synth->m_audioPause.load(), 0);
    EXPECT_EQ(synth->m_beatsPerSample, 0.0);
    EXPECT_EQ(synth->GetTime(), 0.0);
    EXPECT_EQ(synth->m_plugin, nullptr);
    EXPECT_FALSE(synth->m_streamsBuilt);
    EXPECT_EQ(synth->m_midiInputs.size(), 101u);
    EXPECT_EQ(synth->m_midiOutputs.size(), 101u);
    // Checks capacity, not size: with this room reserved, adding up to 1024 entries to the empty
    // vector does not move its storage.
    EXPECT_GE(synth->m_wirelessOuts.capacity(), 1024u);
    EXPECT_GE(synth->m_midiOutputListeners.capacity(), 1024u);
    EXPECT_EQ(synth->m_rootContainer, AsGraph<CInstCustom>(&graph.root));
    EXPECT_EQ(synth->m_currentModule, synth->m_rootContainer);
    EXPECT_TRUE(synth->m_scheduler->IsTimerRunning());
    EXPECT_FALSE(synth->m_scheduler->IsStopped());
    // The comparison covers the whole log, so an extra graph call during construction would fail
    // it too.
    EXPECT_EQ(graph.log, (std::vector<std::string>{"create root"}));
}

// Logs the scheduler timer's stop into the graph log, to check the order of destruction.
class LoggedTimer : public platform::ManualTimer
{
public:
    // Keeps a reference to the log, so the log has to outlive the timer. The test below ensures
    // this by declaring the graph before the engine.
    explicit LoggedTimer(std::vector<std::string>& log) : m_log(log) {}
    void Stop() override
    {
        // Has to be asked before the base class stops the timer. A Stop on a timer that is not
        // running logs nothing, so repeated calls leave one entry.
        if (IsRunning())
            m_log.push_back("timer stopped");
        ManualTimer::Stop();
    }

private:
    std::vector<std::string>& m_log;
};

TEST(SynthEngine, DestructionStopsTheTimerFirstAndTakesTheSchematicDownUnderTheAudioMutex)
{
    FakeGraphSeam graph;
    platform::ManualClock clock;
    auto synth = std::make_unique<CSynth>(clock, std::make_unique<LoggedTimer>(graph.log));
    synth->AddWirelessOut(reinterpret_cast<CInstWirelessOut*>(16));
    synth->AddVoicesToPoly(reinterpret_cast<CInstVoicesToPoly*>(32));
    // Drops what construction and registration logged, so the comparison below sees the
    // destruction alone.
    graph.log.clear();
    synth.reset();
    // The timer must stop before the graph is touched, so that no tick meets a half-dismantled
    // engine. The root goes last, after the wireless links and voices have been dealt with.
    EXPECT_EQ(graph.log, (std::vector<std::string>{"timer stopped", "unlink wireless",
                                                   "free voices", "delete root"}));
}

TEST(SynthEngine, RetireFinishedVoicesAsksEveryVoicesToPoly)
{
    FakeGraphSeam graph;
    platform::ManualClock clock;
    auto synth = MakeEngine(clock);
    synth->AddVoicesToPoly(reinterpret_cast<CInstVoicesToPoly*>(16));
    synth->AddVoicesToPoly(reinterpret_cast<CInstVoicesToPoly*>(32));
    graph.log.clear();
    synth->RetireFinishedVoices();
    // One entry per registered component; the entries carry no identity, so this proves the number
    // of calls, not their order.
    EXPECT_EQ(graph.log, (std::vector<std::string>{"retire voices", "retire voices"}));
}

TEST(SynthEngine, ModuleSyncIdsAreHandedOutInOrder)
{
    FakeGraphSeam graph;
    platform::ManualClock clock;
    auto synth = MakeEngine(clock);
    EXPECT_EQ(synth->NewModuleSyncId(), 1);
    EXPECT_EQ(synth->NewModuleSyncId(), 2);
    // While new numbers remain, the engine hands them out without asking the graph whether they
    // are in use.
    EXPECT_EQ(graph.syncIdQuestions, 0);
}

TEST(SynthEngine, AfterTheLastIdTheFirstFreeOneFromTheCurrentPositionIsTaken)
{
    FakeGraphSeam graph;
    platform::ManualClock clock;
    auto synth = MakeEngine(clock);
    // Uses up the range 1 to 32766, so that the next request has to look for a free id.
    for (int i = 1; i <= 32766; ++i)
        ASSERT_EQ(synth->NewModuleSyncId(), i);
    graph.usedSyncIds = {1, 2, 4};
    // The search begins again at 1: ids 1 and 2 are in use, so 3 is the first free one.
    EXPECT_EQ(synth->NewModuleSyncId(), 3);
    EXPECT_TRUE(synth->m_moduleSyncIdsWrapped);
    // From the current position upwards first, then from 1.
    graph.usedSyncIds = {4, 5};
    for (int id = 6; id < 32767; ++id)
        graph.usedSyncIds.insert(static_cast<int16_t>(id));
    // Ids 4 to 32766 are in use, so the search upwards finds nothing and starts over at 1, which
    // is free again. Id 3 is free as well but lies behind the position, so 1 comes first.
    EXPECT_EQ(synth->NewModuleSyncId(), 1);
    // Every id in use.
    for (int id = 1; id < 32767; ++id)
        graph.usedSyncIds.insert(static_cast<int16_t>(id));
    // 0 is the answer when no id is free, so it must not be used as an id.
    EXPECT_EQ(synth->NewModuleSyncId(), 0);
}

TEST(SynthEngine, ModuleSyncCountsAndClearing)
{
    FakeGraphSeam graph;
    platform::ManualClock clock;
    auto synth = MakeEngine(clock);
    synth->AddModuleSyncRef(7);
    synth->AddModuleSyncRef(7);
    EXPECT_EQ(synth->GetModuleSyncCount(7), 2);
    // The result tells whether references remain: the first release goes from 2 to 1 and gives
    // true, the second from 1 to 0 and gives false.
    EXPECT_TRUE(synth->ReleaseModuleSyncRef(7));
    EXPECT_FALSE(synth->ReleaseModuleSyncRef(7));
    EXPECT_EQ(synth->GetModuleSyncCount(7), 0);
    graph.log.clear();
    synth->ClearModuleSyncIds();
    EXPECT_EQ(graph.log, (std::vector<std::string>{"clear shared ids"}));
}

TEST(SynthEngine, SampleRateReachesTheSequencerBeforeTheListeners)
{
    platform::ManualClock clock;
    auto synth = MakeEngine(clock);
    struct Listener : ISampleRateListener
    {
        Listener(CSynth* synth) : ISampleRateListener(synth), m_synth(synth) {}
        // Reads the sequencer's rate during the callback, the one moment that shows the order. Had
        // the listeners been told first, this would still see 44100.
        void OnSampleRateChanged() override { seen = m_synth->m_sequencer->GetSampleRate(); }
        CSynth* m_synth;
        // Starts at a value that is no valid rate, so a callback that never comes fails the test
        // as well.
        float seen = 0.0f;
    } listener(synth.get());
    listener.Register();
    synth->SetSampleRate(48000.0f, false);
    EXPECT_EQ(listener.seen, 48000.0f);
    synth->SyncSampleRateWithDevice(true);
    EXPECT_EQ(synth->GetSampleRate(), 48000.0f);
}

TEST(SynthEngine, PresetManagersRefuseNullOnly)
{
    platform::ManualClock clock;
    auto synth = MakeEngine(clock);
    auto* manager = reinterpret_cast<CInstPresetManager*>(16);
    EXPECT_FALSE(synth->AddPresetManager(nullptr));
    EXPECT_TRUE(synth->AddPresetManager(manager));
    // The same manager may be registered twice and is then held twice; the single removal below
    // takes out one of the two entries.
    EXPECT_TRUE(synth->AddPresetManager(manager));
    EXPECT_EQ(synth->m_presetManagers.size(), 2u);
    synth->RemovePresetManager(manager);
    EXPECT_EQ(synth->m_presetManagers.size(), 1u);
}

TEST(SynthEngine, HostComponentsClearOnlyWhenRegistered)
{
    platform::ManualClock clock;
    auto synth = MakeEngine(clock);
    auto* input = reinterpret_cast<CInstStreamVstInput*>(16);
    auto* output = reinterpret_cast<CInstStreamVstOutput*>(32);
    auto* midiIn = reinterpret_cast<CInstMidiVstInput*>(48);
    synth->SetVstAudioInput(input);
    synth->SetVstAudioOutput(output);
    synth->m_vstMidiInput = midiIn;
    // 64 was never registered, so these three calls must change nothing. Otherwise a component
    // that is not the current one could unhook the one in use.
    synth->ClearVstAudioInput(reinterpret_cast<CInstStreamVstInput*>(64));
    synth->ClearVstAudioOutput(reinterpret_cast<CInstStreamVstOutput*>(64));
    synth->DetachVstMidiInput(reinterpret_cast<CInstMidiVstInput*>(64));
    EXPECT_EQ(synth->m_vstAudioInput, input);
    EXPECT_EQ(synth->m_vstAudioOutput, output);
    EXPECT_EQ(synth->m_vstMidiInput, midiIn);
    synth->ClearVstAudioInput(input);
    synth->ClearVstAudioOutput(output);
    synth->DetachVstMidiInput(midiIn);
    EXPECT_EQ(synth->m_vstAudioInput, nullptr);
    EXPECT_EQ(synth->m_vstAudioOutput, nullptr);
    EXPECT_EQ(synth->m_vstMidiInput, nullptr);
}

TEST(SynthEngine, ExportSettingsPerModule)
{
    platform::ManualClock clock;
    auto synth = MakeEngine(clock);
    auto* module = reinterpret_cast<CInstCustom*>(16);
    EXPECT_EQ(synth->FindModuleExportSettings(module), nullptr);
    ModuleExeExportSettings exe;
    exe.first.m_name = "exe";
    synth->SetModuleExeExportSettings(module, exe);
    ModuleVstExportSettings vst;
    vst.vst[1].m_pluginName = "plug";
    synth->SetModuleVstExportSettings(module, vst);
    ASSERT_NE(synth->FindModuleExportSettings(module), nullptr);
    // Storing the VST settings afterwards must not disturb the exe settings of the same module.
    EXPECT_EQ(synth->FindModuleExportSettings(module)->first.m_name, "exe");
    EXPECT_EQ(synth->FindModuleVstExportSettings(module)->vst[1].m_pluginName, "plug");
    // One removal drops both kinds of settings for the module.
    synth->RemoveModuleExportSettings(module);
    EXPECT_EQ(synth->FindModuleExportSettings(module), nullptr);
    EXPECT_EQ(synth->FindModuleVstExportSettings(module), nullptr);
}

TEST(SynthEngine, BackgroundColourComesFromTheRootModule)
{
    FakeGraphSeam graph;
    platform::ManualClock clock;
    auto synth = MakeEngine(clock);
    graph.hasBackground = true;
    graph.background = 0xFF102030;
    synth->UpdateBackgroundColour();
    EXPECT_EQ(synth->m_backgroundColour, 0xFF102030u);
    graph.hasBackground = false;
    synth->UpdateBackgroundColour();
    // Without a colour in the root module the engine returns to its construction value instead of
    // keeping the last colour it was given.
    EXPECT_EQ(synth->m_backgroundColour, 0xFFFFFFFFu);
}

// Turns the calls it receives into strings in one vector, so a single comparison checks their
// order and arguments together.
class RecordingPlugin : public IVstPlugin
{
public:
    void SendMidiToHost(const CMidiMessage& message) override
    {
        calls.push_back("midi " + message.ToHexString());
    }
    void SetLatency(int32_t samples) override
    {
        calls.push_back("latency " + std::to_string(samples));
    }
    void EditParameter(int32_t index, bool begin) override
    {
        calls.push_back("edit " + std::to_string(index) + (begin ? " begin" : " end"));
    }
    void SetParameterAutomated(int32_t index, float value) override
    {
        // std::to_string writes six decimals, so 0.5 appears as 0.500000 in the expected text.
        calls.push_back("automate " + std::to_string(index) + " " + std::to_string(value));
    }
    std::vector<std::string> calls;
};

TEST(SynthEngine, HostCallsGoToThePluginWhenThereIsOne)
{
    platform::ManualClock clock;
    auto synth = MakeEngine(clock);
    CMidiMessage note = CMidiMessage::FromShortMessage(0x90, 60, 100);
    // No plug-in is set yet, so this call and the next must pass without effect. The latency of 5
    // is accordingly absent from the expected calls.
    synth->SendMidiToHost(note);
    synth->SetLatency(5);
    RecordingPlugin plugin;
    synth->m_plugin = &plugin;
    synth->SendMidiToHost(note);
    synth->SetLatency(64);
    synth->EditParameter(3, true);
    synth->SetParameterAutomated(3, 0.5f);
    // The message bytes appear in hexadecimal: 0x90, 60 as 3C and 100 as 64 make 903C64.
    EXPECT_EQ(plugin.calls, (std::vector<std::string>{"midi 903C64", "latency 64", "edit 3 begin",
                                                      "automate 3 0.500000"}));
}

TEST(SynthEngine, SchematicFolderByRunMode)
{
    ScopedUserFolders users;
    platform::ManualClock clock;
    auto synth = MakeEngine(clock);
    // The library path is shared by the whole process, so it is saved here and put back at the end
    // for later tests.
    std::string previousDll = GetDllPath();
    SetDllPath("/plugins/Velmorant.so");
    synth->m_schematicPath = "/schematics/song.vqs";
    SetRunMode(0);
    EXPECT_EQ(synth->GetSchematicFolder(), "/schematics");
    synth->m_schematicPath.clear();
    // In run mode 0 the schematic's own folder comes first, and the application folder serves when
    // there is no schematic path.
    EXPECT_EQ(synth->GetSchematicFolder(), GetAppFolder());
    SetRunMode(2);
    // In run mode 2, with the schematic path still empty, the folder comes from the library path
    // set above.
    EXPECT_EQ(synth->GetSchematicFolder(), "/plugins");
    SetDllPath(previousDll);
}

// A module file: 16-bit version, then the information list.
std::string WriteModuleFile(const std::string& folder, uint16_t version, bool withEntries)
{
    std::string path = folder + "/module.vqm";
    platform::DiskFile file(path, platform::DiskFile::kWrite);
    // Declared after the file, so it is destroyed first and can still write to the open file while
    // it ends.
    platform::Archive archive(file, platform::Archive::kStore);
    archive << version;
    if (withEntries)
    {
        // The count comes first, then a name and a number for each entry. An entry numbered 1 has
        // a further value: "Osc", 1, 42 is listed as "Osc,1,42", while "Filter", 3 gives
        // "Filter,3".
        archive << int32_t{2};
        archive.WriteString("Filter");
        archive << int32_t{3};
        archive.WriteString("Osc");
        archive << int32_t{1} << int32_t{42};
    }
    return path;
}

TEST(ReadModuleFileInfo, ListsTheEntriesOfANewEnoughFile)
{
    ScopedUserFolders users;
    // 136 is the lowest version here whose entries are listed, and 135 gives none. 5135 gives none
    // either although it is larger, which fits 5000 being taken off first: 5135 counts as 135 and
    // 5170 as 170.
    struct Case
    {
        uint16_t version;
        std::vector<std::string> expected;
    } cases[] = {
        {5170, {"Filter,3", "Osc,1,42"}},
        {170, {"Filter,3", "Osc,1,42"}},
        {136, {"Filter,3", "Osc,1,42"}},
        {135, {}},
        {5135, {}},
    };
    // The entries are written for each version, so an empty result comes from the version and not
    // from a file without a list.
    for (const Case& c : cases)
        EXPECT_EQ(ReadModuleFileInfo(WriteModuleFile(users.Root(), c.version, true)), c.expected)
            << c.version;
    EXPECT_TRUE(ReadModuleFileInfo(users.Root() + "/missing.vqm").empty());
}

TEST(ReadModuleFileInfo, AnAccentedPathIsReadUnderItsUtf8Name)
{
    ScopedUserFolders users;
    const std::string folder = users.Root() + "/d\xC3\xA9j\xC3\xA0";
    std::filesystem::create_directory(folder);
    WriteModuleFile(folder, 170, true);
    // The argument spells the folder with the single bytes E9 and E0, while the disk has the UTF-8
    // pairs C3 A9 and C3 A0. The file is found only if the path is converted before opening.
    EXPECT_EQ(ReadModuleFileInfo(users.Root() + "/d\xE9j\xE0/module.vqm"),
              (std::vector<std::string>{"Filter,3", "Osc,1,42"}));
}

TEST(ReadModuleFileInfo, AZippedFileIsReadThroughItsMember)
{
    ScopedUserFolders users;
    std::vector<uint8_t> plain;
    {
        platform::DiskFile file(WriteModuleFile(users.Root(), 170, true),
                                platform::DiskFile::kRead);
        plain.resize(size_t(file.GetLength()));
        file.Read(plain.data(), plain.size());
    }
    const std::vector<uint8_t> zipped =
        platform::ZipSingleMember("module", plain.data(), plain.size());
    ASSERT_FALSE(zipped.empty());
    const std::string path = users.Root() + "/zipped.vqm";
    {
        // The inner block closes the file before ReadModuleFileInfo opens it by its path.
        platform::DiskFile file(path, platform::DiskFile::kWrite);
        file.Write(zipped.data(), zipped.size());
    }
    EXPECT_EQ(ReadModuleFileInfo(path), (std::vector<std::string>{"Filter,3", "Osc,1,42"}));
    // A damaged archive gives nothing.
    {
        platform::DiskFile file(path, platform::DiskFile::kWrite);
        // A zip member's local header alone takes 30 bytes, so 10 bytes do not even hold that.
        file.Write(zipped.data(), 10);
    }
    EXPECT_TRUE(ReadModuleFileInfo(path).empty());
}

TEST(ReadModuleFileInfo, ACorruptCountGivesAnEmptyList)
{
    ScopedUserFolders users;
    std::string path = users.Root() + "/bad.vqm";
    {
        platform::DiskFile file(path, platform::DiskFile::kWrite);
        platform::Archive archive(file, platform::Archive::kStore);
        // The count is the largest int32_t and no entry follows it. The reader must end with an
        // empty list when the data runs out, and storage sized from the count would mean more than
        // two billion entries.
        archive << uint16_t{170} << int32_t{0x7FFFFFFF};
    }
    EXPECT_TRUE(ReadModuleFileInfo(path).empty());
}

} // namespace
