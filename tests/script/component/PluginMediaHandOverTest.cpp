// The media player's triggers from host MIDI on the host's audio thread, in a plug-in made from a
// stored schematic: a script component takes the host MIDI there, inside the block, and what it
// sends goes to the audio queue of its caller, which runs it in the block; a note on of note
// kFirstNote + k fires the script's output k, linked to the player's play or stop. The audio
// thread hands each trigger over before it asks for the player's library (which it only knows as
// an earlier search answered it), and the GUI thread carries them out in the order they came.

#include "SchematicBuilder.h"
#include "ScriptComponentFixture.h"
#include "dsp/InstStreamCode.h"
#include "engine/HostParameterTriggers.h"
#include "engine/PluginDispatch.h"
#include "engine/Preferences.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "engine/Vst2Plugin.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "media/player/InstVlcAudioStreamIn.h"
#include "media/player/PlayerTestSupport.h"
#include "platform/ProcessState.h"
#include "platform/sys/DriverLibraries.h"
#include "platform/sys/GuiThread.h"
#include "platform/vst/VstAbi.h"
#include "primitives/gui/InstAllEdit.h"
#include "registry/ConnectorTypes.h"
#include "script/component/InstRubyEdit.h"
#include "streams/InstMidiVst.h"
#include "support/EnvironmentVariable.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform::vst;

namespace
{

using host_parameter::AddEdit;
using host_parameter::RenderBlock;

constexpr int kFirstNote = 60;
constexpr int kTriggerOutputs = 3;
// Linked to nothing: fired until it shows, so that the script's code has been read (WarmUp).
constexpr int kWarmUpOutput = kTriggerOutputs - 1;
// Blocks a test renders at most for a note to reach the script and its sends to run.
constexpr int kMostBlocks = 2000;

// Host MIDI -> the script; the host audio output and its sound. Answers the script, whose Int
// output k fires with the value 1 for note kFirstNote + k, and whose console shows "k" then.
inline CInst* AddAudioThreadTriggers(SchematicBuilder& schematic, float y)
{
    CInst* midi = schematic.Add(CInstMidiVstInput::kTypeId, 2.0f, y);
    auto* script = static_cast<CInstRubyEdit*>(schematic.Add(CInstRubyEdit::kTypeId, 8.0f, y));
    std::vector<ConnectorSpec> outputs;
    for (int k = 0; k < kTriggerOutputs; ++k)
        outputs.push_back({kCtInt, "fire" + std::to_string(k)});
    ScriptConnectors::SetConnectors(script, {{kCtMidi, "notes"}}, outputs);
    script->SetCode("def event(i, v)\n"
                    "  k = v.data1 - " +
                    std::to_string(kFirstNote) +
                    "\n"
                    "  return unless v.status & 0xF0 == 0x90 && k >= 0 && k < " +
                    std::to_string(kTriggerOutputs) +
                    "\n"
                    "  output k, 1\n"
                    "  puts k\n"
                    "end\n");
    schematic.Link(midi->GetOutput(0), script->GetInput(0));
    constexpr int kMonoOutputPin = 9;
    CInst* out = schematic.Add(kMonoOutputPin, 60.0f, y, "Out");
    CInst* silence = schematic.AddCode(56.0f, y + 8.0f, "Silence", "streamout out;\nout = 0;\n");
    schematic.Link(silence->GetOutput(1), out->GetInput(0));
    // As an export from the editing environment writes it: the preference's default.
    schematic.header.m_scriptTimeout = 8000;
    return script;
}

// The host hands a note on of channel 1 to the plug-in for the start of the next block.
inline void SendNote(platform::vst::AEffect* effect, int note)
{
    SendHostMidi(effect, 0x90, uint8_t(note), 100);
}

// The host sends notes kFirstNote + k for each k in order, and renders blocks on the calling
// thread until the script has fired each (its console counts them), and two blocks more, in
// which its sends run. False when they did not within kMostBlocks.
inline bool FireOnAudioThread(platform::vst::AEffect* effect, CInstRubyEdit& script,
                              const std::vector<int>& outputs)
{
    const size_t before = script.GetConsoleText().size();
    for (int k : outputs)
        SendNote(effect, kFirstNote + k);
    const size_t expected = before + 2 * outputs.size();
    int blocks = 0;
    while (script.GetConsoleText().size() < expected)
    {
        if (++blocks > kMostBlocks)
            return false;
        RenderBlock(effect);
    }
    RenderBlock(effect);
    RenderBlock(effect);
    return true;
}

// The warm-up note, sent again with every block and pass of the GUI thread (tick) until the
// script shows it: the interpreter reads a script's code after the instance is made, on a
// thread of its own. False when it did not within a minute.
inline bool WarmUp(platform::vst::AEffect* effect, CInstRubyEdit& script,
                   const std::function<void()>& tick)
{
    return WaitFor(
        [&]
        {
            SendNote(effect, kFirstNote + kWarmUpOutput);
            RenderBlock(effect);
            tick();
            return !script.GetConsoleText().empty();
        });
}

constexpr int kPlay = 0;
constexpr int kStop = 1;

// The player plays on trigger kPlay and stops on kStop; its location is a file.
std::vector<uint8_t> BuildPlayerSchematic(const std::string& location)
{
    SchematicBuilder schematic("Player");
    CInst* triggers = AddAudioThreadTriggers(schematic, 2);
    auto* player = schematic.Add<CInstVlcAudioStreamIn>(30, 20);
    schematic.Link(AddEdit(schematic, CInstAllEdit::kStringTypeId, 24, 20, location)->GetOutput(0),
                   player->GetInput(0));
    schematic.Link(triggers->GetOutput(kPlay), player->GetInput(1));
    schematic.Link(triggers->GetOutput(kStop), player->GetInput(3));
    schematic.header.m_uniqueId = "VmHp";
    schematic.header.m_effectName = "Hand Over Player";
    return schematic.Save();
}

class PluginMediaHandOver : public ::testing::Test
{
protected:
    PluginMediaHandOver() { std::filesystem::create_directories(m_folders.Root() + "/temp"); }
    void TearDown() override
    {
        CloseInstanceAndApplication(m_effect);
        // A loaded schematic sets the script time-out for the process.
        ResetPreferences();
    }

    void OpenPlayer()
    {
        m_media = std::make_unique<TempFolder>();
        const std::string file = *m_media / "sine.wav";
        ASSERT_TRUE(player_test::MakeSineWav(file, 44100, 2.0, 440.0, 440.0, 0.5));
        CVst2App::Get().StartFromSchematic(BuildPlayerSchematic(file), "/plugins/Player.so");
        m_effect = CreateVst2Effect(&VersionOnlyHost);
        ASSERT_NE(m_effect, nullptr);
        Dispatch(m_effect, effOpen);
        Dispatch(m_effect, effMainsChanged, 0, 1);
        auto* plugin = static_cast<CVst2Plugin*>(m_effect->object);
        for (CInst* component : plugin->GetRootModule()->m_content->m_components)
        {
            if (component->GetTypeId() == CInstVlcAudioStreamIn::kTypeId)
                m_player = static_cast<CInstVlcAudioStreamIn*>(component);
            if (component->GetTypeId() == CInstRubyEdit::kTypeId)
                m_triggers = static_cast<CInstRubyEdit*>(component);
        }
        ASSERT_NE(m_player, nullptr);
        ASSERT_NE(m_triggers, nullptr);
        ASSERT_TRUE(WarmUp(m_effect, *m_triggers, [this] { NextTick(); }));
    }

    // The GUI thread's passes after the engine's GUI timer period.
    void NextTick()
    {
        m_clock.Advance(10);
        platform::GuiThread::Get().Pump();
    }

    // The GUI thread's passes until the player has begun to play: the first play makes the
    // library's instance after a pass, and plays in the pass after that.
    bool PlaysAfterPasses()
    {
        for (int pass = 0; pass < 4 && !m_player->IsActive(); ++pass)
            NextTick();
        return m_player->IsActive();
    }

    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_gui{m_clock};
    ScopedUserFolders m_folders;
    std::unique_ptr<TempFolder> m_media;
    AEffect* m_effect = nullptr;
    CInstVlcAudioStreamIn* m_player = nullptr;
    CInstRubyEdit* m_triggers = nullptr;
};

TEST_F(PluginMediaHandOver, TheFirstPlayFromTheAudioThreadInAProcessPlays)
{
    // A driver search the process has not made yet: the audio thread reads no answer for it.
    TempFolder drivers;
    ScopedEnvironmentVariable fresh(platform::kDriverLibraryPathVariable, drivers.Path());
    ASSERT_NO_FATAL_FAILURE(OpenPlayer());
    ASSERT_TRUE(FireOnAudioThread(m_effect, *m_triggers, {kPlay}));
    EXPECT_FALSE(m_player->IsActive()) << "the play ran on the audio thread";
    EXPECT_TRUE(PlaysAfterPasses());
    ASSERT_TRUE(FireOnAudioThread(m_effect, *m_triggers, {kStop}));
    NextTick();
    EXPECT_FALSE(m_player->IsActive());
}

TEST_F(PluginMediaHandOver, AStopThenAPlayBeforeTheGuiThreadsPassEndPlaying)
{
    ASSERT_NO_FATAL_FAILURE(OpenPlayer());
    ASSERT_TRUE(FireOnAudioThread(m_effect, *m_triggers, {kStop, kPlay}));
    EXPECT_TRUE(PlaysAfterPasses());
    // A play, then a stop: stopped.
    ASSERT_TRUE(FireOnAudioThread(m_effect, *m_triggers, {kPlay, kStop}));
    NextTick();
    EXPECT_FALSE(m_player->IsActive());
}

} // namespace
