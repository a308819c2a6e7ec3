// The GUI thread's passes and an instance's construction and close: a timer that the load
// starts ticks only once the instance is whole, and a pass that runs while the host closes the
// instance sees it whole to its end.

#include "PluginDispatch.h"
#include "SchematicBuilder.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Synth.h"
#include "engine/Vst2Plugin.h"
#include "graph/InstAfterLoad.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/LockWaiters.h"
#include "platform/vst/VstAbi.h"
#include "primitives/flow/InstCounter.h"
#include "primitives/flow/InstCustomTimer.h"
#include "primitives/gui/InstAllEdit.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace platform::vst;

namespace
{

// Once loaded, a timer of 1 ms counts its ticks.
std::vector<uint8_t> BuildTickingSchematic()
{
    SchematicBuilder schematic("Root");
    CInst* loaded = schematic.Add(kTypeIdAfterLoad, 2, 2);
    auto* period = static_cast<CInstAllEdit*>(schematic.Add(CInstAllEdit::kFloatTypeId, 2, 6));
    period->SetDisplayText("1");
    auto* timer = schematic.Add<CInstCustomTimer>(10, 2);
    schematic.Link(period->GetOutput(0), timer->GetInput(CInstCustomTimer::kPeriod));
    schematic.Link(loaded->GetOutput(0), timer->GetInput(CInstCustomTimer::kStart));
    auto* counter = schematic.Add<CInstCounter>(20, 2, "Ticks");
    schematic.Link(timer->GetOutput(0), counter->GetInput(0));
    schematic.header.m_uniqueId = "VmGl";
    schematic.header.m_effectName = "GUI Pass Lifetime";
    return schematic.Save();
}

// Called by the host callback whenever the plug-in asks for the host's vendor, which it does
// in its construction, after the load.
std::function<void()>& OnVendorAsked()
{
    static std::function<void()> call;
    return call;
}

intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    if (opcode == audioMasterGetVendorString && OnVendorAsked())
        OnVendorAsked()();
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

class PluginGuiPassLifetime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVst2App::Get().StartFromSchematic(BuildTickingSchematic(), "/plugins/GuiPass.so");
    }
    void TearDown() override
    {
        OnVendorAsked() = nullptr;
        if (m_pump.joinable())
            m_pump.join();
        CloseInstanceAndApplication(m_effect);
    }

    // A pass of the GUI thread on a thread of its own, with the instance's timer due.
    void StartPass()
    {
        m_passDone = false;
        m_clock.Advance(100);
        m_pump = std::thread(
            [this]
            {
                platform::GuiThread::Get().Pump();
                m_passDone = true;
            });
    }

    int32_t Ticks() const
    {
        auto* plugin = static_cast<CVst2Plugin*>(m_effect->object);
        for (CInst* component : plugin->GetRootModule()->m_content->m_components)
            if (component->GetTypeId() == CInstCounter::kTypeId)
                return static_cast<CInstCounter*>(component)->m_count;
        return -1;
    }

    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_gui{m_clock};
    ScopedUserFolders m_folders;
    AEffect* m_effect = nullptr;
    std::thread m_pump;
    std::atomic<bool> m_passDone{false};
};

} // namespace

TEST_F(PluginGuiPassLifetime, APassAskedForDuringTheConstructionRunsOnceTheInstanceIsWhole)
{
    bool ranDuringConstruction = false;
    OnVendorAsked() = [&]
    {
        if (m_pump.joinable())
            return;
        // The after-load trigger has started the timer: the pass runs it, or waits.
        StartPass();
        ASSERT_TRUE(WaitFor(
            [&] { return m_passDone.load() || lockorder::CountWaiting(lockorder::kGuiRank) > 0; }));
        ranDuringConstruction = m_passDone.load();
    };
    m_effect = CreateVst2Effect(&Host);
    ASSERT_NE(m_effect, nullptr);
    OnVendorAsked() = nullptr;
    ASSERT_TRUE(m_pump.joinable());
    m_pump.join();
    EXPECT_FALSE(ranDuringConstruction) << "a tick reached the instance while it was made";
    // The pass ran after the construction, with the timer's tick.
    EXPECT_GE(Ticks(), 1);
}

TEST_F(PluginGuiPassLifetime, APassRunningWhenTheHostClosesSeesTheInstanceWholeToItsEnd)
{
    m_effect = CreateVst2Effect(&Host);
    ASSERT_NE(m_effect, nullptr);
    auto* plugin = static_cast<CVst2Plugin*>(m_effect->object);
    std::atomic<bool> inPass{false};
    bool wholeAtTheEnd = false;
    platform::GuiThread::Get().Post(
        [&]
        {
            inPass = true;
            // The close has started: it waits for the pass, or goes on without it.
            WaitFor(
                [&] {
                    return lockorder::CountWaiting(lockorder::kGuiRank) > 0 ||
                           plugin->GetSynth() == nullptr;
                });
            wholeAtTheEnd = plugin->GetSynth() != nullptr;
        });
    StartPass();
    ASSERT_TRUE(WaitFor([&] { return inPass.load(); }));
    Dispatch(m_effect, effClose);
    m_effect = nullptr;
    m_pump.join();
    EXPECT_TRUE(wholeAtTheEnd) << "the close took the engine from under a pass";
}
