// A plug-in made from a stored schematic whose front panel plots the sum of two arrays (a values
// input with two links), and whose host MIDI reaches a redraw component of the panel through a
// channel filter and a note reader. The audio thread plays notes while the GUI thread paints:
// the thread that holds the audio mutex never waits for the drawing mutex (its redraw goes to
// the component's next tick on the GUI thread), and a paint, which holds the drawing mutex,
// never waits for the audio mutex. Before, each waited for the other and the host hung.

#include "PluginDispatch.h"
#include "SchematicBuilder.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/AudioEngineLock.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Synth.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "engine/Vst2Plugin.h"
#include "graph/ConnectorIn.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiThread.h"
#include "platform/vst/VstAbi.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstDrawInvalidate.h"
#include "primitives/gui/InstViewPlots.h"
#include "streams/InstMidiVst.h"
#include "streams/midi/InstMidiFilters.h"
#include "streams/midi/InstMidiReaders.h"
#include "support/OtherThreadLock.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>

using namespace platform::vst;

namespace
{

constexpr int kChannel = 2;
constexpr int kPlotValuesInput = 3;
constexpr int kRedrawTriggerInput = 1;
constexpr int kNoteHeldOutput = 1;

CInst* AddEdit(SchematicBuilder& schematic, int16_t typeId, float y, const std::string& text)
{
    auto* edit = static_cast<CInstAllEdit*>(schematic.Add(typeId, 2.0f, y));
    edit->SetDisplayText(text);
    return edit;
}

// Host MIDI -> channel filter -> note reader -> redraw of the panel; the panel's view chain
// runs through a line graph whose values input has two links.
std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic("Plot redraw");
    auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 10, 2));
    panel->SetPanelArea(false, {0.0f, 0.0f, 20.0f, 10.0f});
    CInst* plot = schematic.Add(CInstViewDrawLineGraph::kTypeId, 16, 2, "Plot");
    CInst* redraw = schematic.Add(CInstDrawInvalidate::kTypeId, 22, 2, "Redraw");
    schematic.Link(panel->GetOutput(0), plot->GetInput(0));
    schematic.Link(plot->GetOutput(0), redraw->GetInput(0));
    schematic.Link(AddEdit(schematic, CInstAllEdit::kFloatTypeId, 10, "0.25")->GetOutput(0),
                   plot->GetInput(kPlotValuesInput));
    schematic.Link(AddEdit(schematic, CInstAllEdit::kFloatTypeId, 14, "0.5")->GetOutput(0),
                   plot->GetInput(kPlotValuesInput));

    auto* hostIn = schematic.Add<CInstMidiVstInput>(2, 20);
    auto* filter = schematic.Add<CInstMidiChannelFilter>(8, 20);
    auto* note = schematic.Add<CInstMidiNote>(14, 20);
    schematic.Link(hostIn->GetOutput(0), filter->GetInput(0));
    schematic.Link(
        AddEdit(schematic, CInstAllEdit::kIntTypeId, 24, std::to_string(kChannel))->GetOutput(0),
        filter->GetInput(1));
    schematic.Link(filter->GetOutput(0), note->GetInput(0));
    schematic.Link(note->GetOutput(kNoteHeldOutput), redraw->GetInput(kRedrawTriggerInput));

    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmPw";
    schematic.header.m_effectName = "Plot Redraw";
    return schematic.Save();
}

class PluginPaintWhilePlaying : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVst2App::Get().StartFromSchematic(BuildSchematic(), "/plugins/PlotRedraw.so");
        m_effect = CreateVst2Effect(&VersionOnlyHost);
        ASSERT_NE(m_effect, nullptr);
        Dispatch(m_effect, effOpen);
        ASSERT_EQ(Dispatch(m_effect, effEditOpen, 0, 0, reinterpret_cast<void*>(intptr_t(0x5151))),
                  1);
        m_plugin = static_cast<CVst2Plugin*>(m_effect->object);
        for (CInst* component : m_plugin->GetRootModule()->m_content->m_components)
        {
            if (component->GetTypeId() == CInstViewDrawLineGraph::kTypeId)
                m_plot = component;
            if (component->GetTypeId() == CInstDrawInvalidate::kTypeId)
                m_redraw = static_cast<CInstDrawInvalidate*>(component);
        }
        ASSERT_NE(m_plot, nullptr);
        ASSERT_NE(m_redraw, nullptr);
    }
    void TearDown() override
    {
        if (m_effect != nullptr)
        {
            Dispatch(m_effect, effEditClose);
            Dispatch(m_effect, effClose);
        }
        CVst2App::Get().Reset();
        ResetVst2EntryState();
        platform::ResetProcessState();
    }

    // The host hands a note on the filter's channel to the plug-in.
    void SendNote(int32_t note)
    {
        SendHostMidi(m_effect, uint8_t(0x90 | (kChannel - 1)), uint8_t(note), 100);
    }

    void RenderBlock()
    {
        float left[64] = {}, right[64] = {};
        float* outputs[] = {left, right};
        m_effect->processReplacing(m_effect, nullptr, outputs, 64);
    }

    // One pass of the GUI thread after the redraw components' tick period.
    void NextTick()
    {
        m_clock.Advance(10);
        platform::GuiThread::Get().Pump();
    }

    CSynth& Engine() { return *m_plugin->GetSynth(); }

    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_gui{m_clock};
    ScopedUserFolders m_folders;
    AEffect* m_effect = nullptr;
    CVst2Plugin* m_plugin = nullptr;
    CInst* m_plot = nullptr;
    CInstDrawInvalidate* m_redraw = nullptr;
};

} // namespace

// Who runs the host's note, which the plug-in queues for the audio queue: the audio thread in
// a block, or, while no block comes, the scheduler's timer thread. Either holds the audio mutex.
struct NoteCase
{
    const char* name;
    bool resumed;
};

class NoteWhilePainting : public PluginPaintWhilePlaying,
                          public ::testing::WithParamInterface<NoteCase>
{
};

TEST_P(NoteWhilePainting, TheNotesRedrawIsHandedToTheNextTickInsteadOfWaitingForThePaint)
{
    if (GetParam().resumed)
        Dispatch(m_effect, effMainsChanged, 0, 1);
    EXPECT_TRUE(FinishesWhileHeld(Engine().m_redrawMutex,
                                  [&]
                                  {
                                      {
                                          // Queued at once, not kept for a block that never
                                          // comes while the engine's timer holds the engine.
                                          AudioEngineGuard engine;
                                          SendNote(60);
                                      }
                                      // The redraw the note asks for waits for the next tick.
                                      WaitFor(
                                          [&]
                                          {
                                              if (GetParam().resumed)
                                                  RenderBlock();
                                              return m_redraw->m_redrawPending.load();
                                          });
                                  }))
        << "the thread that holds the audio mutex waited for the drawing mutex";
    EXPECT_TRUE(m_redraw->m_redrawPending.load());

    // The GUI thread's next tick carries the redraw out.
    NextTick();
    EXPECT_FALSE(m_redraw->m_redrawPending.load());
}

INSTANTIATE_TEST_SUITE_P(Notes, NoteWhilePainting,
                         ::testing::Values(NoteCase{"InABlock", true},
                                           NoteCase{"OnTheIdleTimer", false}),
                         [](const ::testing::TestParamInfo<NoteCase>& info)
                         { return std::string(info.param.name); });

TEST_F(PluginPaintWhilePlaying, APaintOfTheTwoLinkPlotFinishesWhileABlockHoldsTheAudioMutex)
{
    CSchematicWnd* window = m_plugin->GetSchematicWnd();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(FinishesWhileHeld(GetAudioEngineMutex(), [&] { window->RedrawAll(false); }))
        << "the paint waited for the audio mutex";
    // The paint combined the plot's two arrays, in a cache of the painting side.
    CConnectorIn* values = m_plot->GetInput(kPlotValuesInput);
    ASSERT_EQ(values->GetLinks().size(), 2u);
    ASSERT_NE(values->m_drawingCombination, nullptr);
    ASSERT_NE(values->m_drawingCombination->floatArray, nullptr);
    EXPECT_EQ(*values->m_drawingCombination->floatArray, std::vector<float>{0.75f});
}
