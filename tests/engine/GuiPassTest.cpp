#include "ManualEngine.h"

#include "engine/AudioEngineLock.h"
#include "engine/CentralTicker.h"
#include "engine/GuiTimedEvent.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "engine/WindowsTimer.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/LockWaiters.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "support/OtherThreadLock.h"
#include "support/ShownMessageBoxes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace gui_pass_test
{

using platform::GuiThread;

bool AudioMutexHeldHere()
{
    return GetAudioEngineMutex().IsHeldByThisThread();
}

class ProbeTicker : public IWindowsTicker<10>
{
public:
    void Tick() override { probe(); }
    std::function<void()> probe;
};

class ProbeTimer : public IWindowsTimer
{
public:
    void OnTimer(CWindowsTimer*) override { probe(); }
    std::function<void()> probe;
};

class ProbeWindow : public platform::Window
{
public:
    std::function<void()> probe;

protected:
    void OnLButtonDown(uint32_t, platform::WindowPoint) override { probe(); }
};

class GuiPasses : public ::testing::Test
{
public:
    GuiPasses() { platform::WindowSystem::Get().Reset(); }
    ~GuiPasses() override
    {
        platform::WindowSystem::Get().Reset();
        platform::ResetProcessState();
    }

    // One period of the 10 ms timers passes on the GUI thread's clock.
    void Pass()
    {
        m_clock.Advance(10);
        GuiThread::Get().Pump();
    }

    platform::ManualClock m_clock{5000};
    platform::ManualGuiThreadScope m_scope{m_clock};
    std::unique_ptr<CSynth> m_engine = MakeEngine(m_clock);
};

// Each way the GUI thread starts a pass: the pass holds the audio mutex, so that it never runs
// beside a block or another holder of it.
struct PassStart
{
    const char* name;
    // Arranges for the probe to run in a pass of the GUI thread; answers the end of the
    // arrangement.
    std::function<std::function<void()>(GuiPasses&, CSynth&, std::function<void()>)> arrange;
    // Starts the pass (on the calling thread).
    std::function<void(GuiPasses&)> start;
};

class GuiPassStarts : public GuiPasses, public ::testing::WithParamInterface<int>
{
public:
    static std::vector<PassStart> Starts();
};

std::vector<PassStart> GuiPassStarts::Starts()
{
    auto pump = [](GuiPasses& test) { test.Pass(); };
    return {
        {"ATickerComponentsTick",
         [](GuiPasses&, CSynth&, std::function<void()> probe)
         {
             auto ticker = std::make_shared<ProbeTicker>();
             ticker->probe = std::move(probe);
             CentralTicker<IWindowsTicker<10>>::Get().Add(ticker.get());
             return std::function<void()>(
                 [ticker] { CentralTicker<IWindowsTicker<10>>::Get().Remove(ticker.get()); });
         },
         pump},
        {"ATimerComponentsCall",
         [](GuiPasses&, CSynth&, std::function<void()> probe)
         {
             auto target = std::make_shared<ProbeTimer>();
             target->probe = std::move(probe);
             auto timer = std::make_shared<CWindowsTimer>(10, target.get());
             return std::function<void()>([target, timer]() mutable { timer.reset(); });
         },
         pump},
        {"AnEventOfTheGuiQueue",
         [](GuiPasses&, CSynth& engine, std::function<void()> probe)
         {
             auto* event = new CTimedEventCustom(
                 nullptr, std::move(probe), [] {}, "probe");
             // Due at once.
             event->m_time = -1.0;
             engine.ScheduleGuiEvent(event);
             return std::function<void()>([] {});
         },
         [](GuiPasses& test) { test.m_engine->m_scheduler->RunDueGuiEvents(); }},
        {"AClickOnAWindow",
         [](GuiPasses&, CSynth&, std::function<void()> probe)
         {
             auto window = std::make_shared<ProbeWindow>();
             window->probe = std::move(probe);
             EXPECT_TRUE(window->Create("probe", platform::kWsVisible, {0, 0, 100, 100}, 0));
             return std::function<void()>([window] { window->Destroy(); });
         },
         [](GuiPasses&)
         {
             platform::WindowSystem& system = platform::WindowSystem::Get();
             system.InjectMouseButton(platform::MouseButton::Left, true, {50, 50});
             system.InjectMouseButton(platform::MouseButton::Left, false, {50, 50});
         }},
    };
}

TEST_P(GuiPassStarts, HoldsTheAudioMutexForThePassAndWaitsForAnotherHolder)
{
    const PassStart start = Starts()[size_t(GetParam())];
    SCOPED_TRACE(start.name);
    std::atomic<int> runs{0};
    std::atomic<bool> heldInPass{false};
    std::atomic<bool> ranWhileHeldElsewhere{false};
    std::atomic<bool> holding{false};
    std::function<void()> done = start.arrange(*this, *m_engine,
                                               [&]
                                               {
                                                   heldInPass = AudioMutexHeldHere();
                                                   ranWhileHeldElsewhere = holding.load();
                                                   ++runs;
                                               });
    // A block holds the audio mutex on its own thread while the pass starts.
    std::promise<void> held;
    std::promise<void> release;
    std::thread block(
        [&]
        {
            std::lock_guard<AudioEngineMutex> lock(GetAudioEngineMutex());
            holding = true;
            held.set_value();
            release.get_future().wait();
            holding = false;
        });
    held.get_future().wait();
    std::thread gui([&] { start.start(*this); });
    // The pass waits for the mutex in its take.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (lockorder::CountWaiting(lockorder::kAudioRank) == 0 && runs.load() == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(runs.load(), 0) << "the pass ran beside the block";
    release.set_value();
    block.join();
    gui.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(heldInPass.load());
    EXPECT_FALSE(ranWhileHeldElsewhere.load());
    EXPECT_FALSE(AudioMutexHeldHere());
    done();
}

INSTANTIATE_TEST_SUITE_P(Each, GuiPassStarts, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return std::string(GuiPassStarts::Starts()[size_t(info.param)].name); });

// A message box waits for the user: the pass lets the audio mutex go for it, so that blocks go
// on, and holds it again as often as before after it.
TEST_F(GuiPasses, AMessageBoxInAPassLetsTheAudioMutexGoUntilItCloses)
{
    bool freeDuringBox = false;
    bool heldAfterBox = false;
    int32_t depthAfterBox = 0;
    platform::MessageBoxHandler previous = platform::SetMessageBoxHandler(
        [&](const std::string&, const std::string&, unsigned)
        {
            freeDuringBox = !AudioMutexHeldHere() && OtherThreadTakes(GetAudioEngineMutex());
            return platform::kIdOk;
        });
    ProbeTicker ticker;
    ticker.probe = [&]
    {
        AudioEngineGuard nested;
        platform::MessageBox("asked", "", platform::kMbOk);
        heldAfterBox = AudioMutexHeldHere();
        depthAfterBox = GetAudioEngineMutex().GetDepth();
    };
    CentralTicker<IWindowsTicker<10>>::Get().Add(&ticker);
    Pass();
    CentralTicker<IWindowsTicker<10>>::Get().Remove(&ticker);
    platform::SetMessageBoxHandler(previous);
    platform::TakeRecordedMessageBoxes();
    EXPECT_TRUE(freeDuringBox);
    EXPECT_TRUE(heldAfterBox);
    EXPECT_EQ(depthAfterBox, 2);
    EXPECT_FALSE(AudioMutexHeldHere());
}

// A thread that holds the audio mutex outside a pass (here the engine's timer, which runs the
// audio queue while no audio runs) cannot let it go for a box: the box goes to the GUI thread,
// which shows it after its pass holding no lock, and the caller gets the default button at once.
TEST_F(GuiPasses, AMessageBoxOfTheEnginesTimerIsShownByTheGuiThreadAfterItsPass)
{
    std::atomic<bool> heldDuringBox{false};
    std::atomic<std::thread::id> shownOn{};
    platform::MessageBoxHandler previous = platform::SetMessageBoxHandler(
        [&](const std::string&, const std::string&, unsigned)
        {
            heldDuringBox = AudioMutexHeldHere() || !OtherThreadTakes(GetAudioEngineMutex());
            shownOn = std::this_thread::get_id();
            return platform::kIdYes;
        });
    platform::TakeRecordedMessageBoxes();
    std::atomic<int> answer{0};
    auto* event = new CTimedEventCustom(
        nullptr,
        [&] {
            answer = platform::MessageBox("asked", "timer",
                                          platform::kMbYesNo | platform::kMbDefButton2);
        },
        [] {}, "probe");
    event->m_time = -1.0;
    m_engine->ScheduleEvent(event);
    std::thread timer([&] { m_engine->m_scheduler->OnTimerTick(); });
    timer.join();
    EXPECT_EQ(answer.load(), platform::kIdNo);
    EXPECT_EQ(shownOn.load(), std::thread::id()) << "the timer waited for the user";
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());

    const std::vector<platform::RecordedMessageBox> shown = TakeShownMessageBoxes(1);
    platform::SetMessageBoxHandler(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "asked");
    EXPECT_EQ(shown[0].caption, "timer");
    EXPECT_EQ(shown[0].answer, platform::kIdYes);
    EXPECT_EQ(shownOn.load(), std::this_thread::get_id()) << "not shown by the pump";
    EXPECT_FALSE(heldDuringBox.load());
}

// The holds of passes are counted on their own, among the other threads' holds.
TEST_F(GuiPasses, TheHoldsOfPassesAreMeasured)
{
    ResetAudioEngineHoldTimes();
    ProbeTicker ticker;
    ticker.probe = [] {};
    CentralTicker<IWindowsTicker<10>>::Get().Add(&ticker);
    Pass();
    Pass();
    CentralTicker<IWindowsTicker<10>>::Get().Remove(&ticker);
    const AudioEngineHoldTimes times = GetAudioEngineHoldTimes();
    EXPECT_GE(times.guiPassHolds, 2u);
    EXPECT_GE(times.otherHolds, times.guiPassHolds);
    EXPECT_GT(times.longestGuiPassHold, 0);
    EXPECT_LE(times.longestGuiPassHold, times.longestOtherHold);
}

} // namespace gui_pass_test
