/*
 * Checks how closing the engine reaches an about-to-close component, fires its output, and then
 * holds the close, pumping messages, while the component reports itself busy. The fixture wires
 * one component to a busy source, a done source and a watcher. The pump it installs also moves the
 * manual clock, so a wait is measured in messages and takes no real time. A test sets the busy
 * value, installs the pump, calls NotifyAboutToClose, then reads the watcher's triggers, the
 * pumped count and IsBusy.
 */
#include "GraphFixture.h"

#include "engine/AudioEngineLock.h"
#include "graph/InstAboutToClose.h"
#include "platform/Log.h"
#include "platform/MessagePump.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Holds the replaced pump and puts it back on destruction, so a pump whose lambda captures the
// fixture is not left installed after the test.
class PumpScope
{
public:
    explicit PumpScope(platform::MessagePump pump)
        : m_previous(platform::SetMessagePump(std::move(pump)))
    {
    }
    ~PumpScope() { platform::SetMessagePump(std::move(m_previous)); }

private:
    platform::MessagePump m_previous;
};

class LogScope
{
public:
    // The sink keeps a reference to lines, so the vector must be declared before the scope and
    // outlive it.
    explicit LogScope(std::vector<std::string>& lines)
        : m_previous(
              platform::SetLogSink([&lines](const std::string& line) { lines.push_back(line); }))
    {
    }
    ~LogScope() { platform::SetLogSink(std::move(m_previous)); }

private:
    platform::LogSink m_previous;
};

// An engine on a clock that the message pump moves, with an about-to-close component whose
// Busy input, Done input and output are wired to test components.
class AboutToCloseTest : public ::testing::Test
{
protected:
    AboutToCloseTest()
        : synth(clock, nullptr), root(new CInstCustom(1, nullptr, {0, 0}, &synth)),
          component(new CInstAboutToClose(kTypeIdAboutToClose, root, {0, 0}))
    {
        root->m_content->AddComponent(component);
        busySource = AddRecorder(0, 1, kCtBoolean);
        doneSource = AddRecorder(0, 1, kCtTrigger);
        watcher = AddRecorder(1, 0, kCtTrigger);
        Link(busySource, 0, component, 0);
        Link(doneSource, 0, component, 1);
        Link(component, 0, watcher, 0);
    }
    // root goes in the destructor body, while synth still exists: a deleted component takes itself
    // off the engine's listener list.
    ~AboutToCloseTest() override { delete root; }

    RecordingInst* AddRecorder(int inputs, int outputs, int type)
    {
        auto* recorder = new RecordingInst(root, inputs, outputs, type);
        root->m_content->AddComponent(recorder);
        return recorder;
    }
    void Link(CInst* from, int o, CInst* to, int i)
    {
        auto* link = new CLink(root);
        link->SetOutConnector(from->m_outputs[o]);
        link->SetInConnector(to->m_inputs[i]);
        root->m_content->AddLink(link);
    }
    // Every pumped message moves the clock by 100 ms and hands the count to the action.
    PumpScope Pump(std::function<void(int)> action = nullptr)
    {
        // Returned as a prvalue and so built in place: a temporary's destructor would put the old
        // pump back at once.
        return PumpScope(
            [this, action](uint32_t)
            {
                // Counted before the action runs, so the first message is number 1 and the action
                // sees the clock already moved.
                ++pumped;
                clock.Advance(100);
                if (action)
                    action(pumped);
                return true;
            });
    }
    void Done() { doneSource->m_outputs[0]->L2R_TriggerId(component->NewPassId()); }

    // Declared before synth, because members are built in this order and synth's constructor takes
    // the clock.
    platform::ManualClock clock;
    CSynth synth;
    CInstCustom* root;
    CInstAboutToClose* component;
    RecordingInst* busySource;
    RecordingInst* doneSource;
    RecordingInst* watcher;
    int pumped = 0;
};

TEST_F(AboutToCloseTest, NotBusyFiresAndClosesAtOnce)
{
    PumpScope pump = Pump();
    synth.NotifyAboutToClose();
    EXPECT_EQ(watcher->triggers.size(), 1u);
    EXPECT_FALSE(component->IsBusy());
    // The output fires even with nothing busy; only the wait is skipped.
    EXPECT_EQ(pumped, 0);
}

// The host's close comes on its own thread, holding no lock, while our GUI thread's timers and
// the blocks go on: what the component's output triggers runs as their passes do, never beside
// one of them.
TEST_F(AboutToCloseTest, TheCloseFiresTheOutputInAPassOfTheGuiLockAndTheAudioMutex)
{
    busySource->boolValue = true;
    bool heldGui = false;
    bool heldAudio = false;
    watcher->onTrigger = [&](int32_t, int)
    {
        heldGui = platform::GuiThread::Get().GetGuiMutex().IsHeldByThisThread();
        heldAudio = GetAudioEngineMutex().IsHeldByThisThread();
        // Done arrives while the output is still firing, before any waiting. It must still count
        // for this close, hence no pumped message.
        Done();
    };
    PumpScope pump = Pump();
    synth.NotifyAboutToClose();
    ASSERT_EQ(watcher->triggers.size(), 1u);
    EXPECT_TRUE(heldGui);
    EXPECT_TRUE(heldAudio);
    // The pass ended with the trigger: the close's wait holds neither.
    EXPECT_FALSE(GetAudioEngineMutex().IsHeldByThisThread());
    EXPECT_FALSE(component->IsBusy());
    EXPECT_EQ(pumped, 0);
}

TEST_F(AboutToCloseTest, BusyWaitsPumpingMessagesUntilDone)
{
    busySource->boolValue = true;
    PumpScope pump = Pump(
        [this](int count)
        {
            // Fifteen lies inside the second pass of ten, so the final count tells asking after
            // each pass (20) from asking after each message (15).
            if (count == 15)
                Done();
        });
    synth.NotifyAboutToClose();
    EXPECT_EQ(watcher->triggers.size(), 1u);
    // Passes of ten messages: the listener is asked again after the second.
    EXPECT_EQ(pumped, 20);
    EXPECT_FALSE(component->IsBusy());
}

TEST_F(AboutToCloseTest, DoneBeforeTheCloseHasNoLastingEffect)
{
    busySource->boolValue = true;
    // If this early done were remembered, the close would not wait at all. The one at message 5
    // ends the wait at the end of the first pass.
    Done();
    PumpScope pump = Pump(
        [this](int count)
        {
            if (count == 5)
                Done();
        });
    synth.NotifyAboutToClose();
    EXPECT_EQ(pumped, 10);
}

TEST_F(AboutToCloseTest, TriggerAtTheBusyInputDoesNotEndTheWait)
{
    busySource->boolValue = true;
    // Called directly, without the engine, so there is no wait and no pump is needed; the second
    // trigger argument is the input index.
    component->OnAboutToClose();
    component->L2R_TriggerId(component->NewPassId(), 0);
    EXPECT_TRUE(component->IsBusy());
    component->L2R_TriggerId(component->NewPassId(), 1);
    EXPECT_FALSE(component->IsBusy());
}

TEST_F(AboutToCloseTest, ADetachedComponentDoesNotHoldTheClose)
{
    busySource->boolValue = true;
    // Detached, it is neither told nor waited for, although its busy source still says true.
    component->Detach();
    PumpScope pump = Pump();
    synth.NotifyAboutToClose();
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_EQ(pumped, 0);
}

TEST_F(AboutToCloseTest, ASchematicThatNeverFinishesIsGivenUpAfterTheLimit)
{
    busySource->boolValue = true;
    std::vector<std::string> log;
    LogScope logScope(log);
    PumpScope pump = Pump();
    synth.NotifyAboutToClose();
    EXPECT_TRUE(component->IsBusy());
    // At 100 ms a message, a limit of 3000 ms would mean 30 messages. Giving up leaves the
    // component busy and writes one log line.
    EXPECT_EQ(pumped, static_cast<int>(kCloseWaitLimitMs / 100));
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(AboutToCloseTest, DeletedComponentLeavesTheEngineList)
{
    ASSERT_EQ(synth.m_aboutToCloseListeners.size(), 1u);
    root->m_content->Clear();
    EXPECT_TRUE(synth.m_aboutToCloseListeners.empty());
}

} // namespace
