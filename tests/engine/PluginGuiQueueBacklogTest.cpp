// A plug-in whose host MIDI reaches a note reader, which hands every note to the GUI queue: a
// host that sends notes faster than the GUI thread runs them leaves a backlog there. The GUI
// thread holds the GUI lock for a pass; a pass runs the backlog a few milliseconds at a time,
// so the host's editor calls, which take the GUI lock on the host's user-interface thread, wait
// for one pass, not for the backlog. Before, one pass ran the whole backlog.

#include "PluginDispatch.h"
#include "SchematicBuilder.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "engine/Vst2Plugin.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/LockWaiters.h"
#include "platform/vst/VstAbi.h"
#include "primitives/flow/InstCounter.h"
#include "streams/InstMidiVst.h"
#include "streams/midi/InstMidiReaders.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace platform::vst;

namespace gui_queue_backlog_test
{

constexpr int kNoteHeldOutput = 1;
// Enough notes that running them all takes far longer than a few passes, on any machine.
constexpr int32_t kBacklog = 20000;
constexpr int32_t kNotesPerCall = 500;

// Host MIDI -> note reader -> counter of the reader's changes.
std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic("Note backlog");
    // A front panel, so that the plug-in has an editor.
    auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 20, 2));
    panel->SetPanelArea(false, {0.0f, 0.0f, 20.0f, 10.0f});
    auto* hostIn = schematic.Add<CInstMidiVstInput>(2, 2);
    auto* note = schematic.Add<CInstMidiNote>(8, 2);
    auto* counter = schematic.Add<CInstCounter>(14, 2, "Notes");
    schematic.Link(hostIn->GetOutput(0), note->GetInput(0));
    schematic.Link(note->GetOutput(kNoteHeldOutput), counter->GetInput(0));
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmQb";
    schematic.header.m_effectName = "Note Backlog";
    return schematic.Save();
}

struct EditorCall
{
    const char* name;
    int32_t opcode;
    // Whether the editor is open before the backlog runs.
    bool openFirst;
};

class PluginGuiQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVst2App::Get().StartFromSchematic(BuildSchematic(), "/plugins/NoteBacklog.so");
        m_effect = CreateVst2Effect(&VersionOnlyHost);
        ASSERT_NE(m_effect, nullptr);
        Dispatch(m_effect, effOpen);
        Dispatch(m_effect, effMainsChanged, 0, 1);
        m_plugin = static_cast<CVst2Plugin*>(m_effect->object);
        for (CInst* component : m_plugin->GetRootModule()->m_content->m_components)
            if (component->GetTypeId() == CInstCounter::kTypeId)
                m_counter = static_cast<CInstCounter*>(component);
        ASSERT_NE(m_counter, nullptr);
    }
    void TearDown() override
    {
        if (m_effect != nullptr)
        {
            Dispatch(m_effect, effEditClose);
            Dispatch(m_effect, effMainsChanged, 0, 0);
        }
        CloseInstanceAndApplication(m_effect);
    }

    // Notes on and off in turn, each a change of the held notes.
    void SendNotes(int32_t first, int32_t count)
    {
        std::vector<VstMidiEvent> midi(static_cast<size_t>(count));
        std::vector<intptr_t> storage(2 + size_t(count));
        auto* events = reinterpret_cast<VstEvents*>(storage.data());
        events->numEvents = count;
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t index = first + i;
            VstMidiEvent& event = midi[size_t(i)];
            event.type = kVstMidiType;
            event.byteSize = int32_t(sizeof(event));
            event.midiData[0] = char(index % 2 == 0 ? 0x90 : 0x80);
            event.midiData[1] = char(60 + (index / 2) % 12);
            event.midiData[2] = 100;
            events->events[i] = reinterpret_cast<VstEvent*>(&event);
        }
        Dispatch(m_effect, effProcessEvents, 0, 0, events);
    }

    void RenderBlock()
    {
        float left[64] = {}, right[64] = {};
        float* outputs[] = {left, right};
        m_effect->processReplacing(m_effect, nullptr, outputs, 64);
    }

    // One pass of the GUI thread: its 10 ms timers are due.
    void Pass()
    {
        m_clock.Advance(10);
        platform::GuiThread::Get().Pump();
    }

    size_t GuiQueueSize() { return m_plugin->GetSynth()->m_scheduler->GetGuiQueueSize(); }

    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_gui{m_clock};
    ScopedUserFolders m_folders;
    AEffect* m_effect = nullptr;
    CVst2Plugin* m_plugin = nullptr;
    CInstCounter* m_counter = nullptr;
};

class PluginGuiQueueBacklog : public PluginGuiQueue,
                              public ::testing::WithParamInterface<EditorCall>
{
};

TEST_P(PluginGuiQueueBacklog, AnEditorCallWaitsForOnePassNotForTheBacklog)
{
    const EditorCall call = GetParam();
    if (call.openFirst)
    {
        ASSERT_EQ(Dispatch(m_effect, effEditOpen, 0, 0, reinterpret_cast<void*>(intptr_t(0x5151))),
                  1);
    }
    for (int32_t sent = 0; sent < kBacklog; sent += kNotesPerCall)
    {
        SendNotes(sent, kNotesPerCall);
        RenderBlock();
    }
    // The notes wait in the GUI queue, due once the engine's clock has passed them.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            RenderBlock();
            return GuiQueueSize() == size_t(kBacklog);
        }));
    RenderBlock();

    // The host's user-interface thread makes its editor call while the GUI thread's pass holds
    // the GUI lock, before the pass starts on the backlog.
    std::atomic<bool> callReturned{false};
    std::atomic<int32_t> ranBeforeTheCall{-1};
    std::atomic<intptr_t> answer{-1};
    std::thread host;
    platform::GuiThread::Get().Post(
        [&]
        {
            host = std::thread(
                [&]
                {
                    answer = Dispatch(m_effect, call.opcode, 0, 0,
                                      reinterpret_cast<void*>(intptr_t(0x5151)));
                    ranBeforeTheCall = m_counter->m_count;
                    callReturned = true;
                });
            EXPECT_TRUE(WaitFor([] { return lockorder::CountWaiting(lockorder::kGuiRank) > 0; }));
        });
    std::thread gui(
        [&]
        {
            Pass();
            WaitFor([&] { return callReturned.load(); });
        });
    gui.join();
    host.join();
    EXPECT_EQ(answer.load(), call.opcode == effEditOpen ? 1 : 0);
    EXPECT_GT(ranBeforeTheCall.load(), 0);
    EXPECT_LT(ranBeforeTheCall.load(), kBacklog / 2)
        << "the editor call waited for the GUI thread to run the backlog";

    // The next passes run the rest: no note is lost.
    EXPECT_TRUE(WaitFor(
        [&]
        {
            Pass();
            return GuiQueueSize() == 0;
        }));
    EXPECT_EQ(m_counter->m_count, kBacklog);
}

// Past its bound the GUI queue refuses further notes for the reader, which is that far
// behind; the queued ones all run, and once it has room the notes reach the reader again.
TEST_F(PluginGuiQueue, NotesPastTheGuiQueueBoundAreRefusedAndTheQueuedOnesRun)
{
    constexpr int32_t kBound = 1000;
    m_plugin->GetSynth()->m_scheduler->m_guiQueueBound = kBound;
    for (int32_t sent = 0; sent < 3 * kBound; sent += kNotesPerCall)
    {
        SendNotes(sent, kNotesPerCall);
        RenderBlock();
    }
    // The notes the queue took wait there; the rest were refused.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            RenderBlock();
            return GuiQueueSize() >= size_t(kBound);
        }));
    RenderBlock();
    EXPECT_EQ(GuiQueueSize(), size_t(kBound));
    EXPECT_TRUE(WaitFor(
        [&]
        {
            Pass();
            return GuiQueueSize() == 0;
        }));
    EXPECT_EQ(m_counter->m_count, kBound);

    SendNotes(0, 2);
    EXPECT_TRUE(WaitFor(
        [&]
        {
            RenderBlock();
            Pass();
            return m_counter->m_count == kBound + 2;
        }));
}

INSTANTIATE_TEST_SUITE_P(Calls, PluginGuiQueueBacklog,
                         ::testing::Values(EditorCall{"Open", effEditOpen, false},
                                           EditorCall{"Close", effEditClose, true}),
                         [](const ::testing::TestParamInfo<EditorCall>& info)
                         { return std::string(info.param.name); });

} // namespace gui_queue_backlog_test
