// Script components in a plug-in made from a stored schematic, driven as a host drives it: host
// MIDI that reaches the graph on the audio thread, and an instance closed at any point.

#include "SchematicBuilder.h"
#include "ScriptComponentFixture.h"
#include "dsp/InstStreamCode.h"
#include "engine/AudioEngineLock.h"
#include "engine/PluginDispatch.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "engine/Vst2Plugin.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiThread.h"
#include "platform/vst/VstAbi.h"
#include "primitives/flow/InstAllTSwitch.h"
#include "primitives/gui/InstAllEdit.h"
#include "script/RubyInterpreter.h"
#include "streams/InstMidiVst.h"
#include "streams/midi/InstMidiFilters.h"
#include "streams/midi/InstMidiReaders.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace platform::vst;

namespace
{

CInstRubyEdit* AddScript(SchematicBuilder& schematic, float x,
                         const std::vector<ConnectorSpec>& ins,
                         const std::vector<ConnectorSpec>& outs, const std::string& code)
{
    auto* script = static_cast<CInstRubyEdit*>(schematic.Add(CInstRubyEdit::kTypeId, x, 2.0f));
    ScriptConnectors::SetConnectors(script, ins, outs);
    script->SetCode(code);
    return script;
}

void Name(SchematicBuilder& schematic)
{
    schematic.header.m_uniqueId = "VmSc";
    schematic.header.m_effectName = "Script";
    // As an export from the editing environment writes it: the preference's default.
    schematic.header.m_scriptTimeout = 8000;
}

class ScriptPlugin : public testing::Test
{
protected:
    void TearDown() override
    {
        CloseInstanceAndApplication(m_effect);
        // A loaded schematic sets the script time-out for the process.
        ResetPreferences();
    }

    // An opened and resumed instance of the schematic.
    void Open(std::vector<uint8_t> schematic)
    {
        CVst2App::Get().StartFromSchematic(std::move(schematic), "/plugins/Script.so");
        m_effect = CreateVst2Effect(&VersionOnlyHost);
        ASSERT_NE(m_effect, nullptr);
        Dispatch(m_effect, effOpen);
        Dispatch(m_effect, effMainsChanged, 0, 1);
    }

    // An instance of one script whose init starts a thread that prints, once it has printed.
    void OpenWithPrintingThread(const std::vector<ConnectorSpec>& outs, const std::string& code)
    {
        SchematicBuilder schematic("Threads");
        AddScript(schematic, 2.0f, {}, outs, code);
        Name(schematic);
        Open(schematic.Save());
        auto* script = Find<CInstRubyEdit>();
        ASSERT_NE(script, nullptr);
        ASSERT_TRUE(WaitFor([script] { return !script->GetConsoleText().empty(); }));
    }

    CSynth& Engine() { return *static_cast<CVst2Plugin*>(m_effect->object)->GetSynth(); }

    template <typename T> T* Find(int nth = 0)
    {
        auto* plugin = static_cast<CVst2Plugin*>(m_effect->object);
        for (CInst* component : plugin->GetRootModule()->m_content->m_components)
            if (auto* found = dynamic_cast<T*>(component); found && nth-- == 0)
                return found;
        return nullptr;
    }

    // A note-on on channel 1 for the start of the next block.
    void SendNote()
    {
        VstMidiEvent note{};
        note.type = kVstMidiType;
        note.byteSize = sizeof(VstMidiEvent);
        note.midiData[0] = char(0x90);
        note.midiData[1] = 60;
        note.midiData[2] = 100;
        VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<VstEvent*>(&note);
        Dispatch(m_effect, effProcessEvents, 0, 0, &events);
    }

    ScopedUserFolders m_folders;
    AEffect* m_effect = nullptr;
};

} // namespace

// The host MIDI input queues what the host hands over for its sample; a host that closes before
// the next block leaves it queued while the schematic goes, the host MIDI input before the
// script component.
TEST_F(ScriptPlugin, ClosesWithHostMidiQueuedAndNeverRendered)
{
    SchematicBuilder schematic("Close");
    CInst* midi = schematic.Add(CInstMidiVstInput::kTypeId, 2.0f, 2.0f);
    CInstRubyEdit* script = AddScript(schematic, 10.0f, {{kCtMidi, "notes"}}, {}, "");
    schematic.Link(midi->GetOutput(0), script->GetInput(0));
    Name(schematic);
    Open(schematic.Save());
    // The engine's idle pass would run the MIDI once no block came for a second.
    Engine().m_scheduler->StopTimer();
    // A note handed over while another thread holds the audio mutex (a GUI pass) waits for the
    // next block instead of the queue: the host sends until one is queued.
    ASSERT_TRUE(WaitFor(
        [this]
        {
            SendNote();
            return Engine().m_scheduler->GetAudioQueueSize() > 0;
        }));
    Dispatch(m_effect, effClose);
    m_effect = nullptr;
}

// A script's own thread that sends and prints without a pause ends with its instance's close,
// before the connectors it sends over go. (The schematic's builder holds a copy of the script,
// whose thread runs on while its engine does.)
TEST_F(ScriptPlugin, ClosingEndsTheThreadsItsScriptsStarted)
{
    ASSERT_NO_FATAL_FAILURE(
        OpenWithPrintingThread({{kCtFloat, "out"}, {kCtString, "text"}},
                               "def init\n ($senders ||= []) << [self, Thread.new { loop { "
                               "output 0, rand; output 1, 'x'; puts 'sent' } }]\nend"));
    float left[64] = {}, right[64] = {};
    float* outputs[] = {left, right};
    for (int block = 0; block < 8; ++block)
        m_effect->processReplacing(m_effect, nullptr, outputs, 64);
    Dispatch(m_effect, effClose);
    m_effect = nullptr;
    // The closed instance's script has no engine any more.
    EXPECT_EQ(EvaluateScript("$senders.reject { |owner, thread| owner.time }"
                             ".map { |owner, thread| thread.alive? }.inspect"),
              "[false]");
    EvaluateScript("$senders = nil");
}

// The close stops the threads a script started, which waits for the interpreter while it
// finishes the calls before the stop. Meanwhile the host's other threads go on: the close holds
// neither the GUI lock nor the audio mutex while it waits.
TEST_F(ScriptPlugin, CloseWaitsForTheInterpreterWithoutTheGuiLockOrTheAudioMutex)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPrintingThread(
        {{kCtFloat, "out"}},
        "def init\n @own = Thread.new { puts 'up'; loop { sleep 0.01 } }\nend"));

    // A call of another thread keeps the interpreter busy until the test lets it end.
    CRubyInterpreter& interpreter = CRubyInterpreter::Instance();
    std::atomic<bool> busy{false};
    std::atomic<bool> release{false};
    ASSERT_TRUE(interpreter.PostEvent(new CRubyThreadEventCustom("Busy",
                                                                 [&]
                                                                 {
                                                                     busy.store(true);
                                                                     while (!release.load())
                                                                         std::this_thread::yield();
                                                                 })));
    ASSERT_TRUE(WaitFor([&] { return busy.load(); }));

    std::atomic<bool> closing{false};
    bool guiLockTaken = false;
    bool audioMutexTaken = false;
    std::thread other(
        [&]
        {
            // The close's stop waits behind the busy call.
            if (WaitFor([&] { return closing.load() && interpreter.CountQueuedCalls() > 0; }))
            {
                RankedMutex& gui = platform::GuiThread::Get().GetGuiMutex();
                guiLockTaken = gui.try_lock_for(std::chrono::seconds(2));
                if (guiLockTaken)
                    gui.unlock();
                AudioEngineMutex& audio = GetAudioEngineMutex();
                audioMutexTaken = audio.try_lock_for(std::chrono::seconds(2));
                if (audioMutexTaken)
                    audio.unlock();
            }
            release.store(true);
        });
    closing.store(true);
    Dispatch(m_effect, effClose);
    m_effect = nullptr;
    other.join();
    EXPECT_TRUE(guiLockTaken);
    EXPECT_TRUE(audioMutexTaken);
}

namespace
{

// Host MIDI through a channel filter into a note reader, whose note triggers two
// sample-and-hold switches of the script's two outputs; the script's init sets them.
std::vector<uint8_t> BuildInitOutputsSchematic()
{
    SchematicBuilder schematic("Init outputs");
    CInst* midi = schematic.Add(CInstMidiVstInput::kTypeId, 2.0f, 2.0f);
    CInst* filter = schematic.Add(CInstMidiChannelFilter::kTypeId, 10.0f, 2.0f);
    auto* channel = static_cast<CInstAllEdit*>(schematic.Add(CInstAllEdit::kIntTypeId, 2.0f, 8.0f));
    channel->SetDisplayText("1");
    CInst* notes = schematic.Add(CInstMidiNote::kTypeId, 20.0f, 2.0f);
    CInstRubyEdit* script = AddScript(schematic, 2.0f, {}, {{kCtFloat, "a"}, {kCtFloat, "b"}},
                                      "def init\n output 0, 0.25\n output 1, 0.5\nend");
    CInst* holdA = schematic.Add(CInstAllTSwitch::kTypeId, 30.0f, 2.0f);
    CInst* holdB = schematic.Add(CInstAllTSwitch::kTypeId, 30.0f, 8.0f);
    schematic.Link(midi->GetOutput(0), filter->GetInput(0));
    schematic.Link(channel->GetOutput(0), filter->GetInput(1));
    schematic.Link(filter->GetOutput(0), notes->GetInput(0));
    schematic.Link(script->GetOutput(0), holdA->GetInput(0));
    schematic.Link(script->GetOutput(1), holdB->GetInput(0));
    schematic.Link(notes->GetOutput(0), holdA->GetInput(1));
    schematic.Link(notes->GetOutput(0), holdB->GetInput(1));
    // A host output with a sound, so that the host's blocks render and run the queued events.
    constexpr int kMonoOutputPin = 9;
    CInst* out = schematic.Add(kMonoOutputPin, 40.0f, 2.0f, "Out");
    CInst* silence = schematic.AddCode(36.0f, 10.0f, "Silence", "streamout out;\nout = 0;\n");
    schematic.Link(silence->GetOutput(1), out->GetInput(0));
    Name(schematic);
    return schematic.Save();
}

} // namespace

// Two sample-and-hold switches take the script's outputs, which its init set, when host MIDI
// (through a channel filter and a note reader) triggers them inside a block.
TEST_F(ScriptPlugin, InitOutputsReachSwitchesTriggeredByHostMidiOnTheAudioThread)
{
    Open(BuildInitOutputsSchematic());

    // The script's init has run once a read of another thread answers its value.
    auto* script = Find<CInstRubyEdit>();
    ASSERT_NE(script, nullptr);
    ASSERT_TRUE(WaitFor([script] { return script->R2L_GetFloat(0, 0) == 0.25f; }));

    // Only the host's blocks run the note: not the engine's idle pass, which takes over once no
    // block came for a second.
    Engine().m_scheduler->StopTimer();
    SendNote();
    // A block that finds the engine busy (the instance still settling) keeps the note for the
    // next one.
    auto* notes = Find<CInstMidiNote>();
    ASSERT_NE(notes, nullptr);
    float left[64] = {}, right[64] = {};
    float* outputs[] = {left, right};
    ASSERT_TRUE(WaitFor(
        [&]
        {
            m_effect->processReplacing(m_effect, nullptr, outputs, 64);
            return notes->m_note == 60;
        }));

    auto* heldA = Find<CInstAllTSwitch>(0);
    auto* heldB = Find<CInstAllTSwitch>(1);
    ASSERT_NE(heldA, nullptr);
    ASSERT_NE(heldB, nullptr);
    EXPECT_EQ(heldA->R2L_GetFloat(0, 0), 0.25f);
    EXPECT_EQ(heldB->R2L_GetFloat(0, 0), 0.5f);
}
