// What the host's threads read and change of an instance while our GUI thread works in it: a
// host parameter that moves and resizes the front panel changes the panel on the GUI thread,
// whose paints read it without the audio mutex; the parameter's text is read under the audio
// mutex; its value is read without waiting for anything.

#include "PluginDispatch.h"
#include "SchematicBuilder.h"
#include "ScopedUserFolders.h"
#include "engine/AudioEngineLock.h"
#include "engine/InstPresetFloat.h"
#include "engine/InstPresetManager.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "engine/Vst2Plugin.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/LockWaiters.h"
#include "platform/vst/VstAbi.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstModuleGuiSupersed.h"
#include "primitives/gui/InstViewMeasures.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace host_thread_reads
{

using namespace platform::vst;

// Host parameter 0 places the root's front panel (a panel of the older kind, whose input 1 is
// its x) and, after each change, resizes it to 30 by 20 units; an edit gives the parameter's
// display text.
std::vector<uint8_t> BuildPanelSchematic()
{
    std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
    SchematicBuilder schematic("Root");
    schematic.Synth().m_scheduler->StopTimer();
    schematic.header.m_uniqueId = "VmHr";
    schematic.header.m_effectName = "Host Thread Reads";
    schematic.header.m_programCount = 1;
    schematic.header.m_parameterCount = 1;
    CInst* manager = schematic.Add(CInstPresetManager::kTypeId, 2, 2, "Presets");
    auto* preset = schematic.Add<CInstPresetFloat>(10, 2, "Place");
    schematic.Link(manager->GetOutput(0), preset->GetInput(0));
    auto* display =
        static_cast<CInstAllEdit*>(schematic.Add(CInstAllEdit::kStringTypeId, 2, 8, "Display"));
    display->SetDisplayText("before");
    schematic.Link(display->GetOutput(0), preset->GetInput(3));

    auto* panel = static_cast<CInstModuleGui*>(
        schematic.Add(CInstModuleGuiSupersed::kPanelTypeId, 2, 30, "Panel"));
    panel->SetPanelArea(false, {0, 0, 40, 30});
    schematic.Link(preset->GetOutput(0), panel->GetInput(1));
    CInst* resize = schematic.Add(CInstViewResize::kTypeId, 20, 30);
    schematic.Link(panel->GetOutput(0), resize->GetInput(0));
    auto* width = static_cast<CInstAllEdit*>(schematic.Add(CInstAllEdit::kFloatTypeId, 20, 20));
    width->SetDisplayText("30");
    auto* height = static_cast<CInstAllEdit*>(schematic.Add(CInstAllEdit::kFloatTypeId, 20, 24));
    height->SetDisplayText("20");
    schematic.Link(width->GetOutput(0), resize->GetInput(1));
    schematic.Link(height->GetOutput(0), resize->GetInput(2));
    schematic.Link(preset->GetOutput(2), resize->GetInput(3));
    return schematic.Save({0});
}

class PluginHostThreadReads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVst2App::Get().StartFromSchematic(BuildPanelSchematic(), "/plugins/HostReads.so");
        m_effect = CreateVst2Effect(&VersionOnlyHost);
        ASSERT_NE(m_effect, nullptr);
    }
    void TearDown() override { CloseInstanceAndApplication(m_effect); }

    CVst2Plugin& Plugin() const { return *static_cast<CVst2Plugin*>(m_effect->object); }

    template <typename T> T* Find(int typeId) const
    {
        for (CInst* component : Plugin().GetRootModule()->m_content->m_components)
            if (component->GetTypeId() == typeId)
                return static_cast<T*>(component);
        return nullptr;
    }

    // The GUI thread's next pass: its window timer runs the GUI queue.
    void TickGuiThread()
    {
        m_clock.Advance(100);
        platform::GuiThread::Get().Pump();
    }

    // The host's user-interface thread sets parameter 0.
    void SetParameterFromHostThread(float value)
    {
        std::thread host([&] { m_effect->setParameter(m_effect, 0, value); });
        host.join();
    }

    int32_t EditorWidth()
    {
        ERect* rect = nullptr;
        Dispatch(m_effect, effEditGetRect, 0, 0, &rect);
        return rect != nullptr ? rect->right - rect->left : -1;
    }

    std::string ParameterDisplay()
    {
        char text[64] = {};
        Dispatch(m_effect, effGetParamDisplay, 0, 0, text);
        return text;
    }

    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_gui{m_clock};
    ScopedUserFolders m_folders;
    AEffect* m_effect = nullptr;
};

TEST_F(PluginHostThreadReads, AParameterChangeMovesAndResizesThePanelAtTheGuiThreadsNextPass)
{
    auto* panel = Find<CInstModuleGuiSupersed>(CInstModuleGuiSupersed::kPanelTypeId);
    ASSERT_NE(panel, nullptr);
    const platform::RectF before = panel->GetPanelArea();
    const int32_t editorWidth = EditorWidth();

    SetParameterFromHostThread(0.5f);
    EXPECT_EQ(panel->GetPanelArea(), before)
        << "the host's thread changed what the GUI thread's paints read";

    TickGuiThread();
    const platform::RectF after = panel->GetPanelArea();
    EXPECT_FLOAT_EQ(after.X, 0.5f);
    EXPECT_FLOAT_EQ(after.Y, before.Y);
    EXPECT_FLOAT_EQ(after.Width, 30.0f);
    EXPECT_FLOAT_EQ(after.Height, 20.0f);
    EXPECT_EQ(EditorWidth(), editorWidth * 30 / 40) << "the editor follows the panel";
}

TEST_F(PluginHostThreadReads, TheParameterTextIsReadUnderTheAudioMutex)
{
    auto* display = Find<CInstAllEdit>(CInstAllEdit::kStringTypeId);
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(ParameterDisplay(), "before");

    // A pass of another thread changes the text; the host's read meanwhile waits for it and
    // answers what it left.
    std::atomic<bool> inPass{false};
    std::atomic<bool> readDone{false};
    std::string read;
    std::thread pass(
        [&]
        {
            platform::GuiPassScope scope;
            inPass = true;
            WaitFor(
                [&]
                { return lockorder::CountWaiting(lockorder::kAudioRank) > 0 || readDone.load(); });
            display->SetDisplayText("after");
        });
    ASSERT_TRUE(WaitFor([&] { return inPass.load(); }));
    std::thread host(
        [&]
        {
            read = ParameterDisplay();
            readDone = true;
        });
    host.join();
    pass.join();
    EXPECT_EQ(read, "after") << "the text was read beside the pass that changed it";
}

TEST_F(PluginHostThreadReads, TheParameterValueIsReadWithoutWaitingAndIsNeverOlderThanTheLastRead)
{
    // The host's user-interface thread sets rising values while another of its threads reads
    // them.
    constexpr int kValues = 2000;
    std::atomic<bool> setting{true};
    std::thread host(
        [&]
        {
            for (int i = 1; i <= kValues; ++i)
                m_effect->setParameter(m_effect, 0, float(i) / kValues);
            setting = false;
        });
    float last = 0.0f;
    bool risingOnly = true;
    while (setting.load())
    {
        const float value = m_effect->getParameter(m_effect, 0);
        risingOnly = risingOnly && value >= last;
        last = value;
    }
    host.join();
    EXPECT_TRUE(risingOnly);
    EXPECT_FLOAT_EQ(m_effect->getParameter(m_effect, 0), 1.0f);

    // While another thread holds the audio mutex, the read answers at once.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder(
        [&]
        {
            AudioEngineGuard lock;
            held = true;
            WaitFor([&] { return release.load(); });
        });
    ASSERT_TRUE(WaitFor([&] { return held.load(); }));
    EXPECT_FLOAT_EQ(m_effect->getParameter(m_effect, 0), 1.0f);
    release = true;
    holder.join();
}

// A VST 2 host reads the chunk after the call: an autosave's chunk lives on while a save on
// another thread asks for its own, until the autosave's thread asks again.
TEST_F(PluginHostThreadReads, EachHostThreadKeepsTheChunkItWasAnsweredUntilItAsksAgain)
{
    struct Answer
    {
        const uint8_t* data = nullptr;
        int32_t size = 0;
        std::vector<uint8_t> copy;
        bool Intact() const
        {
            return data != nullptr && std::equal(copy.begin(), copy.end(), data);
        }
    };
    auto ask = [this](Answer& answer)
    {
        void* data = nullptr;
        answer.size = int32_t(Dispatch(m_effect, effGetChunk, 0, 0, &data));
        answer.data = static_cast<const uint8_t*>(data);
        answer.copy.assign(answer.data, answer.data + std::max(answer.size, 0));
    };

    // Both threads live while the other asks: a thread that has ended may pass its id on.
    Answer autosave, save;
    std::promise<void> autosaveAsked, saveAsked;
    std::thread autosaver(
        [&]
        {
            ask(autosave);
            autosaveAsked.set_value();
            saveAsked.get_future().wait();
        });
    autosaveAsked.get_future().wait();
    std::thread saver(
        [&]
        {
            ask(save);
            saveAsked.set_value();
        });
    saver.join();
    ASSERT_GT(autosave.size, 0);
    EXPECT_TRUE(autosave.Intact()) << "the save's call let the autosave's chunk go";
    EXPECT_TRUE(save.Intact());
    autosaver.join();

    // Two threads asking without pause, each reading its answer while the other asks.
    std::atomic<int> torn{0};
    auto keepAsking = [&]
    {
        for (int round = 0; round < 300; ++round)
        {
            Answer answer;
            ask(answer);
            std::this_thread::yield();
            if (!answer.Intact())
                torn.fetch_add(1);
        }
    };
    std::thread first(keepAsking), second(keepAsking);
    first.join();
    second.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace host_thread_reads
