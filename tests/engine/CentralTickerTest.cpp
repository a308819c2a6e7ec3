/*
 * Drives the central tickers, one for each period of 10, 25 and 40 ms, with a clock that is moved
 * by hand so that ticks fall at exact times. A test registers a ticker, lets time pass and pumps
 * the GUI thread, which runs the due timer and through it the registered Tick methods. The tickers
 * are reached through a shared Get(), so a test takes its own objects off again, by Remove or by a
 * component's destructor, before they go out of scope. The later tests build on this with
 * components that join and leave by themselves and with redraws put off until a tick.
 */
#include "ManualEngine.h"

#include "engine/AudioEngineLock.h"
#include "engine/CentralTicker.h"
#include "engine/InstDrawRedraw.h"
#include "engine/InstTickerBase.h"
#include "engine/Synth.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiThread.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

using platform::GuiThread;

// True when another thread cannot take the mutex now.
template <typename Mutex> bool IsHeldElsewhere(Mutex& mutex)
{
    // The try is made on another thread because the holder of a recursive mutex can take it again,
    // so a try of its own would not show that it is held.
    return !OtherThreadTakes(mutex);
}

template <int N> class FakeTicker : public IWindowsTicker<N>
{
public:
    void Tick() override
    {
        // Counted before the callback runs, so that onTick already sees the current tick: it reads
        // 1 during the first one.
        ++ticks;
        if (onTick)
            onTick();
    }

    int ticks = 0;
    std::function<void()> onTick;
};

class CentralTickers : public ::testing::Test
{
protected:
    // Tests change process-wide flags such as loading and hostEvent. Resetting them here, even
    // after a failed check, keeps them from reaching the next test.
    ~CentralTickers() override { platform::ResetProcessState(); }

    // One period of the ticker passes on the GUI thread's clock.
    void Pass(uint32_t milliseconds)
    {
        // The clock moves first, so that the pump finds the timers that have come due by then.
        m_clock.Advance(milliseconds);
        GuiThread::Get().Pump();
    }

    // Declared before the scope that is built on it: members are destroyed in reverse order, so
    // the clock outlives the scope.
    platform::ManualClock m_clock{5000};
    platform::ManualGuiThreadScope m_scope{m_clock};
};

// Takes the list through 0, 1, 2, 1, 0 and 1 tickers. Only the steps between 0 and 1 may start or
// stop the timer; the second ticker shares the one already running.
template <int N> void CheckTimerFollowsTheList()
{
    auto& ticker = CentralTicker<IWindowsTicker<N>>::Get();
    FakeTicker<N> first;
    FakeTicker<N> second;
    // Later counts are compared with this one, so the check doesn't depend on the GUI thread
    // having no other timers.
    size_t timersBefore = GuiThread::Get().GetTimerCount();
    EXPECT_FALSE(ticker.IsTimerRunning());
    ticker.Add(&first);
    EXPECT_TRUE(ticker.IsTimerRunning());
    EXPECT_EQ(GuiThread::Get().GetTimerCount(), timersBefore + 1);
    ticker.Add(&second);
    EXPECT_EQ(GuiThread::Get().GetTimerCount(), timersBefore + 1);
    ticker.Remove(&first);
    EXPECT_TRUE(ticker.IsTimerRunning());
    ticker.Remove(&second);
    EXPECT_FALSE(ticker.IsTimerRunning());
    EXPECT_EQ(GuiThread::Get().GetTimerCount(), timersBefore);
    // A list that was emptied must be able to start its timer again.
    ticker.Add(&first);
    EXPECT_TRUE(ticker.IsTimerRunning());
    ticker.Remove(&first);
}

TEST_F(CentralTickers, FirstTickerStartsThePeriodsTimerAndTheLastStopsIt)
{
    CheckTimerFollowsTheList<10>();
    CheckTimerFollowsTheList<25>();
    CheckTimerFollowsTheList<40>();
}

// The period counts from the moment of adding, not from round clock times. In the test below the
// clock starts at 5000: the 10 ms ticker ticks at 5010, the 25 ms one is then added and ticks at
// 5035, not at 5025, and the 40 ms one ticks at 5075.
template <int N> void CheckTicksOncePerPeriod(platform::ManualClock& clock)
{
    FakeTicker<N> ticker;
    CentralTicker<IWindowsTicker<N>>::Get().Add(&ticker);
    clock.Advance(N - 1);
    GuiThread::Get().Pump();
    EXPECT_EQ(ticker.ticks, 0) << N;
    clock.Advance(1);
    GuiThread::Get().Pump();
    EXPECT_EQ(ticker.ticks, 1) << N;
    CentralTicker<IWindowsTicker<N>>::Get().Remove(&ticker);
}

TEST_F(CentralTickers, EachTickerTicksOncePerItsPeriod)
{
    CheckTicksOncePerPeriod<10>(m_clock);
    CheckTicksOncePerPeriod<25>(m_clock);
    CheckTicksOncePerPeriod<40>(m_clock);
}

TEST_F(CentralTickers, NothingTicksWhileLoadingButTheTimerKeepsRunning)
{
    auto& central = CentralTicker<IWindowsTicker<10>>::Get();
    FakeTicker<10> ticker;
    central.Add(&ticker);
    // Set only after the ticker was added, so the timer is already running when loading begins.
    platform::GetProcessState().loading = true;
    Pass(10);
    Pass(10);
    EXPECT_EQ(ticker.ticks, 0);
    EXPECT_TRUE(central.IsTimerRunning());
    platform::GetProcessState().loading = false;
    // Two periods went by while loading, yet the count is 1 after this one: missed ticks are not
    // made up for.
    Pass(10);
    EXPECT_EQ(ticker.ticks, 1);
    central.Remove(&ticker);
}

// The list keeps duplicates, so two registrations give two ticks in one period. Remove takes off
// every registration of the object, which here empties the list and stops the timer.
TEST_F(CentralTickers, TickerAddedTwiceTicksTwiceAndOneRemoveTakesBoth)
{
    auto& central = CentralTicker<IWindowsTicker<25>>::Get();
    FakeTicker<25> ticker;
    central.Add(&ticker);
    central.Add(&ticker);
    Pass(25);
    EXPECT_EQ(ticker.ticks, 2);
    central.Remove(&ticker);
    EXPECT_EQ(central.CountRegistrations(&ticker), 0u);
    EXPECT_FALSE(central.IsTimerRunning());
}

TEST_F(CentralTickers, TickThatRemovesAndDeletesALaterTickerSkipsIt)
{
    auto& central = CentralTicker<IWindowsTicker<10>>::Get();
    FakeTicker<10> first;
    auto doomed = std::make_unique<FakeTicker<10>>();
    FakeTicker<10> last;
    central.Add(&first);
    central.Add(doomed.get());
    central.Add(&last);
    first.onTick = [&]()
    {
        // Runs in the middle of the walk over the list. The walk must notice the removal, or it
        // would call Tick on the object deleted on the next line; it must still go on to reach the
        // last ticker.
        central.Remove(doomed.get());
        doomed.reset();
    };
    Pass(10);
    EXPECT_EQ(first.ticks, 1);
    EXPECT_EQ(last.ticks, 1);
    EXPECT_EQ(central.GetTickerCount(), 2u);
    central.Remove(&first);
    central.Remove(&last);
}

TEST_F(CentralTickers, TickThatEmptiesTheListStopsTheTimerSafely)
{
    auto& central = CentralTicker<IWindowsTicker<40>>::Get();
    FakeTicker<40> first;
    FakeTicker<40> second;
    central.Add(&first);
    central.Add(&second);
    first.onTick = [&]()
    {
        // The running ticker takes itself off first and then the one still to come, so the list is
        // empty and the timer stopped before the walk has returned.
        central.Remove(&first);
        central.Remove(&second);
    };
    Pass(40);
    EXPECT_EQ(first.ticks, 1);
    EXPECT_EQ(second.ticks, 0);
    EXPECT_FALSE(central.IsTimerRunning());
    // A further period shows that no leftover timer still reaches the removed tickers.
    Pass(40);
    EXPECT_EQ(first.ticks, 1);
}

TEST_F(CentralTickers, TickAddedDuringAWalkWaitsForTheNextTick)
{
    auto& central = CentralTicker<IWindowsTicker<10>>::Get();
    FakeTicker<10> first;
    FakeTicker<10> added;
    central.Add(&first);
    first.onTick = [&]()
    {
        // Only the first tick adds. Without this condition the second tick would register the
        // object once more.
        if (first.ticks == 1)
            central.Add(&added);
    };
    Pass(10);
    EXPECT_EQ(added.ticks, 0);
    Pass(10);
    EXPECT_EQ(added.ticks, 1);
    central.Remove(&first);
    central.Remove(&added);
}

// What a tick triggers may take the audio mutex, which comes before the drawing mutex: ticks
// hold the GUI lock and no engine's drawing mutex.
TEST_F(CentralTickers, TicksRunUnderTheGuiLockWithoutADrawingMutex)
{
    auto engine = MakeEngine(m_clock);
    auto& central = CentralTicker<IWindowsTicker<10>>::Get();
    FakeTicker<10> ticker;
    // Both flags start at the opposite of what is expected, so a tick that never ran can't pass
    // the checks.
    bool guiLockHeld = false;
    bool drawingHeld = true;
    ticker.onTick = [&]
    {
        guiLockHeld = IsHeldElsewhere(GuiThread::Get().GetGuiMutex());
        drawingHeld = IsHeldElsewhere(engine->m_redrawMutex);
        // A tick's trigger that reaches the audio mutex takes it in order.
        AudioEngineGuard audio;
    };
    central.Add(&ticker);
    Pass(10);
    EXPECT_EQ(ticker.ticks, 1);
    EXPECT_TRUE(guiLockHeld);
    EXPECT_FALSE(drawingHeld);
    central.Remove(&ticker);
}

// The timer is set directly on the GUI thread, with no ticker behind it. TimerProc finds no owner
// for its id and kills it, so it can't go on firing.
TEST_F(CentralTickers, TimerThatNoObjectOwnsIsKilledOnItsTick)
{
    uint32_t stray = GuiThread::Get().SetTimer(10, &CWindowsTimer::TimerProc);
    Pass(10);
    EXPECT_FALSE(GuiThread::Get().HasTimer(stray));
}

// A ticker component that counts its ticks.
template <int N> class CountingTickerComponent : public CInstTickerBase<N>
{
public:
    using CInstTickerBase<N>::CInstTickerBase;
    void Tick() override { ++ticks; }
    int ticks = 0;
};

TEST_F(CentralTickers, ComponentWithEngineJoinsAtConstructionAndLeavesAtDestruction)
{
    auto engine = MakeEngine(m_clock);
    auto& central = CentralTicker<IWindowsTicker<25>>::Get();
    {
        // The constructor registers the component twice over: with the ticker of its period and
        // with the engine's close listeners. The end of this block has to undo both.
        CountingTickerComponent<25> component(engine.get());
        EXPECT_EQ(central.CountRegistrations(&component), 1u);
        EXPECT_EQ(engine->m_aboutToCloseListeners.size(), 1u);
        Pass(25);
        EXPECT_EQ(component.ticks, 1);
    }
    EXPECT_EQ(central.GetTickerCount(), 0u);
    EXPECT_FALSE(central.IsTimerRunning());
    EXPECT_TRUE(engine->m_aboutToCloseListeners.empty());
}

// Joining is put off while a join scope is open on the thread. With nested scopes the end of the
// inner one changes nothing; the component is registered when the outer one ends.
TEST_F(CentralTickers, ComponentMadeInAJoinScopeJoinsWhenTheOutermostScopeEnds)
{
    auto engine = MakeEngine(m_clock);
    auto& central = CentralTicker<IWindowsTicker<10>>::Get();
    std::unique_ptr<CountingTickerComponent<10>> component;
    {
        CTickerJoinScope outer;
        {
            CTickerJoinScope inner;
            component = std::make_unique<CountingTickerComponent<10>>(engine.get());
        }
        // Until then no tick reaches it, however much time passes.
        EXPECT_EQ(central.CountRegistrations(component.get()), 0u);
        EXPECT_FALSE(central.IsTimerRunning());
        Pass(10);
        EXPECT_EQ(component->ticks, 0);
    }
    EXPECT_EQ(central.CountRegistrations(component.get()), 1u);
    Pass(10);
    EXPECT_EQ(component->ticks, 1);
    component.reset();
    EXPECT_EQ(central.GetTickerCount(), 0u);
}

TEST_F(CentralTickers, ComponentGoneBeforeItsJoinScopeEndsNeverJoins)
{
    auto engine = MakeEngine(m_clock);
    auto& central = CentralTicker<IWindowsTicker<10>>::Get();
    {
        CTickerJoinScope scope;
        // Declared after the scope and so destroyed before it. The destructor must also withdraw
        // the waiting join, or the end of the scope would register a dead object.
        CountingTickerComponent<10> component(engine.get());
    }
    EXPECT_EQ(central.GetTickerCount(), 0u);
    EXPECT_FALSE(central.IsTimerRunning());
}

TEST_F(CentralTickers, JoinsOfOtherThreadsWaitForNoScope)
{
    auto engine = MakeEngine(m_clock);
    auto& central = CentralTicker<IWindowsTicker<10>>::Get();
    CTickerJoinScope scope;
    // The open scope belongs to the test's thread, so a component made on this one is registered
    // at once. It also leaves here, before the join returns.
    std::thread(
        [&]
        {
            CountingTickerComponent<10> component(engine.get());
            EXPECT_EQ(central.CountRegistrations(&component), 1u);
        })
        .join();
    EXPECT_EQ(central.GetTickerCount(), 0u);
}

TEST_F(CentralTickers, ComponentWithoutEngineIsNeverRegistered)
{
    auto& central = CentralTicker<IWindowsTicker<10>>::Get();
    CountingTickerComponent<10> component(nullptr);
    // Even an explicit Attach does nothing without an engine.
    component.Attach();
    EXPECT_EQ(central.GetTickerCount(), 0u);
}

// The constructor makes the first registration and Attach the second, hence two ticks in one
// period. One Detach clears both, along with the entry among the engine's listeners.
TEST_F(CentralTickers, AttachTwiceTicksTwiceAndOneDetachRemovesBoth)
{
    auto engine = MakeEngine(m_clock);
    auto& central = CentralTicker<IWindowsTicker<40>>::Get();
    CountingTickerComponent<40> component(engine.get());
    component.Attach();
    Pass(40);
    EXPECT_EQ(component.ticks, 2);
    component.Detach();
    EXPECT_EQ(central.CountRegistrations(&component), 0u);
    EXPECT_TRUE(engine->m_aboutToCloseListeners.empty());
    Pass(40);
    EXPECT_EQ(component.ticks, 2);
}

TEST_F(CentralTickers, EngineAboutToCloseTakesTheComponentOffItsTicker)
{
    auto engine = MakeEngine(m_clock);
    auto& central = CentralTicker<IWindowsTicker<10>>::Get();
    CountingTickerComponent<10> component(engine.get());
    // The component is still alive here and only loses its registration; its destructor runs
    // later, before the engine's, and finds nothing left to take off.
    engine->NotifyAboutToClose();
    EXPECT_EQ(central.CountRegistrations(&component), 0u);
    EXPECT_FALSE(central.IsTimerRunning());
}

// Counts redraws instead of drawing, so that a test can tell a redraw from a request that was put
// off or dropped.
class RecordingDrawRedraw : public CInstDrawRedraw
{
public:
    using CInstDrawRedraw::CInstDrawRedraw;
    void Redraw() override { ++redraws; }
    int redraws = 0;
};

TEST_F(CentralTickers, RedrawDuringAHostEventWaitsForTheNextTick)
{
    auto engine = MakeEngine(m_clock);
    RecordingDrawRedraw component(engine.get());
    platform::GetProcessState().hostEvent = true;
    component.RequestRedraw();
    platform::GetProcessState().hostEvent = false;
    EXPECT_EQ(component.redraws, 0);
    EXPECT_TRUE(component.m_redrawPending);
    Pass(10);
    EXPECT_EQ(component.redraws, 1);
    EXPECT_FALSE(component.m_redrawPending);
    // Outside a host event the request redraws at once: the count goes from 1 to 2 without any
    // time passing.
    component.RequestRedraw();
    EXPECT_EQ(component.redraws, 2);
}

TEST_F(CentralTickers, DeferredRedrawInThePluginNeedsTheEditorOpen)
{
    struct Case
    {
        int runMode;
        bool editorOpen;
        int redraws;
    };
    // Run modes 0 and 1 redraw with the editor closed. Mode 2 redraws only with it open, and mode
    // 3 is tried only with it closed, where it does not redraw.
    const Case cases[] = {{0, false, 1}, {1, false, 1}, {2, false, 0}, {2, true, 1}, {3, false, 0}};
    for (const Case& c : cases)
    {
        SetRunMode(c.runMode);
        auto engine = MakeEngine(m_clock);
        engine->m_editorOpen = c.editorOpen;
        RecordingDrawRedraw component(engine.get());
        // The flag is set and Tick called directly, so the case depends on neither the clock nor a
        // host event.
        component.m_redrawPending = true;
        component.Tick();
        EXPECT_EQ(component.redraws, c.redraws) << c.runMode << " " << c.editorOpen;
        // The request is used up even when nothing was redrawn; it does not wait for the editor to
        // open.
        EXPECT_FALSE(component.m_redrawPending);
    }
}

TEST_F(CentralTickers, ATickWhileAnotherThreadHoldsTheAudioMutexRedrawsWithoutTakingIt)
{
    // A host's program switch holds the audio mutex on its own thread while it changes the
    // batch nesting; the tick neither waits for the mutex nor needs it (a holder preempted on
    // the GUI thread would keep the audio thread waiting): it reads the nesting as it is.
    auto engine = MakeEngine(m_clock);
    RecordingDrawRedraw component(engine.get());
    component.m_redrawPending = true;
    // The first promise reports that the mutex is taken, the second lets the holder go. Without
    // the first, the tick could run before the mutex is held and prove nothing.
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder(
        [&]
        {
            std::lock_guard<AudioEngineMutex> lock(GetAudioEngineMutex());
            held.set_value();
            release.get_future().wait();
        });
    held.get_future().wait();
    // Were this call to wait for the mutex, the test would hang, because the holder is released
    // only further down on this same thread.
    component.Tick();
    EXPECT_EQ(component.redraws, 1);
    EXPECT_FALSE(component.m_redrawPending);
    // A batch under way on the holder's thread: the redraw is dropped, as in any batch.
    engine->m_batchNesting = 1;
    component.m_redrawPending = true;
    component.Tick();
    EXPECT_EQ(component.redraws, 1);
    EXPECT_FALSE(component.m_redrawPending);
    engine->m_batchNesting = 0;
    // Must come before the join, since the holder waits for it.
    release.set_value();
    holder.join();
}

TEST_F(CentralTickers, RedrawDuringABatchChangeIsDropped)
{
    auto engine = MakeEngine(m_clock);
    RecordingDrawRedraw component(engine.get());
    component.m_redrawPending = true;
    engine->m_batchNesting = 1;
    // A request during a batch also clears a redraw that was already pending.
    component.RequestRedraw();
    EXPECT_FALSE(component.m_redrawPending);
    // Set again to try the second way in, the tick, which drops the redraw in the same way.
    component.m_redrawPending = true;
    component.Tick();
    EXPECT_EQ(component.redraws, 0);
    EXPECT_FALSE(component.m_redrawPending);
    engine->m_batchNesting = 0;
}

} // namespace
