/*
 * Checks the engine's bookkeeping on a bare CSynth: its initial state, trigger limits, lists of
 * listeners and components, reference counts, teaching goals and the wait before closing, along
 * with the process-wide audio mutex and its hold statistics. Small doubles are attached to the
 * engine and record what it calls in counters or a shared log, which the tests then compare. The
 * engine works with plain pointers to them, so a double is unregistered, removed or destroyed with
 * the engine's lifetime in mind. The message pump, the hold times and the switch for measuring
 * render holds belong to the process, not to an engine, so PumpScope and the AudioEngineHolds
 * fixture put them back after use.
 */
#include "engine/Synth.h"
#include "engine/AudioEngineLock.h"
#include "graph/EngineListeners.h"
#include "graph/TeachingGoal.h"
#include "platform/AudioThread.h"
#include "platform/MessagePump.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The values 1, 2 and 3 give the addresses 16, 32 and 48: distinct, not null and aligned to 16
// bytes. They serve for comparison only and must not be dereferenced.
template <typename T> T* FakePointer(uintptr_t value)
{
    // Stands in for a component the engine only lists and never touches.
    return reinterpret_cast<T*>(value * 16);
}

TEST(Synth, NewEngineState)
{
    CSynth synth;
    EXPECT_EQ(synth.GetSampleRate(), 44100.0f);
    EXPECT_TRUE(synth.m_ready);
    EXPECT_FALSE(synth.m_loading);
    EXPECT_FALSE(synth.m_closing);
    EXPECT_FALSE(synth.m_deleting);
    EXPECT_FALSE(synth.m_readingSchematic);
    EXPECT_FALSE(synth.m_polyAllocation);
    EXPECT_EQ(synth.m_passId, 0);
    EXPECT_EQ(synth.m_triggerNesting, 0);
    EXPECT_EQ(synth.m_updateNesting, 0);
    EXPECT_EQ(synth.m_serializeProgress, nullptr);
    EXPECT_EQ(synth.m_schematicWnd, nullptr);
    EXPECT_EQ(synth.m_rememberedModule, nullptr);
    ASSERT_NE(synth.m_settings, nullptr);
    EXPECT_FALSE(synth.m_settings->m_loading);
    EXPECT_FALSE(synth.m_settings->m_refreshingProperties);
    EXPECT_EQ(synth.m_settings->GetTriggerMode(), kDefaultTriggerLimitMode);
    EXPECT_GE(synth.m_keyboardListeners.capacity(), 1024u);
}

TEST(TriggerLimits, ModeSelectsLimitAndGrace)
{
    struct Case
    {
        int32_t mode;
        int32_t limit;
        // Mode 1 alone selects the high limits, 1000 and 10. The other values, negative and
        // unknown ones included, fall back to 20 and 1, yet the mode is stored as given and not
        // corrected.
        int32_t grace;
    } cases[] = {{1, 1000, 10}, {0, 20, 1}, {2, 20, 1}, {1000, 20, 1}, {-1, 20, 1}};
    for (const Case& c : cases)
    {
        CSynth synth;
        synth.m_settings->SetTriggerMode(c.mode);
        TriggerLimits limits = synth.GetTriggerLimits();
        EXPECT_EQ(synth.m_settings->GetTriggerMode(), c.mode);
        EXPECT_EQ(limits.limit, c.limit) << c.mode;
        EXPECT_EQ(limits.grace, c.grace) << c.mode;
    }
}

TEST(TriggerLimits, EachEngineKeepsItsOwn)
{
    CSynth first;
    CSynth second;
    first.m_settings->SetTriggerMode(kHighTriggerLimitMode);
    // Built after the first engine was switched, so it also shows that a new engine starts from
    // the default and not from the last mode set.
    CSynth third;
    EXPECT_EQ(first.GetTriggerLimits().limit, 1000);
    EXPECT_EQ(second.GetTriggerLimits().limit, 20);
    EXPECT_EQ(second.GetTriggerLimits().grace, 1);
    EXPECT_EQ(third.GetTriggerLimits().limit, 20);
    second.m_settings->SetTriggerMode(0);
    EXPECT_EQ(first.GetTriggerLimits().grace, 10);
}

// The inherited constructor does not put it on the list; a test has to call Register itself.
struct RateListener : ISampleRateListener
{
    using ISampleRateListener::ISampleRateListener;
    void OnSampleRateChanged() override { ++calls; }
    int calls = 0;
};

TEST(Synth, SampleRateChangeTellsListeners)
{
    // A new engine already runs at 44100, so setting that rate again is no change and stays silent
    // unless forced. A different rate is announced without force.
    struct Case
    {
        float rate;
        bool force;
        int calls;
        float stored;
    } cases[] = {{44100.0f, false, 0, 44100.0f},
                 {44100.0f, true, 1, 44100.0f},
                 {96000.0f, false, 1, 96000.0f}};
    for (const Case& c : cases)
    {
        CSynth synth;
        RateListener listener(&synth);
        listener.Register();
        synth.SetSampleRate(c.rate, c.force);
        EXPECT_EQ(listener.calls, c.calls);
        EXPECT_EQ(synth.GetSampleRate(), c.stored);
    }
}

TEST(AudioEngineLock, IsRecursiveAndProcessWide)
{
    LockAudioEngine();
    LockAudioEngine();
    EXPECT_FALSE(OtherThreadTakes(GetAudioEngineMutex()));
    // The mutex counts its takes, so two locks need two unlocks before another thread can get in.
    UnlockAudioEngine();
    UnlockAudioEngine();
    EXPECT_TRUE(OtherThreadTakesSoon(GetAudioEngineMutex()));
}

TEST(AudioEngineLock, RegistrationWorksWhileTheThreadHoldsIt)
{
    CSynth synth;
    IBufferedInput input(&synth);
    IStreamEndPoint endPoint(&synth);
    // Registering and filling run while this thread already owns the mutex. The guard is declared
    // last and so is released before the end point and the input are destroyed.
    AudioEngineGuard lock;
    input.Register();
    endPoint.Register();
    synth.FillBufferedInputs(32);
    EXPECT_EQ(synth.m_bufferedInputs.size(), 1u);
    EXPECT_EQ(synth.m_streamEndPoints.size(), 1u);
}

// Hold times are compared in nanoseconds, so the 3 ms of sleep below are 3,000,000.
constexpr int64_t kMillisecond = 1000000;

// Hold statistics are shared by the whole process, so they are cleared on both sides of a test.
// TearDown also switches the render measurement off, which covers a test that leaves early on a
// failed ASSERT.
class AudioEngineHolds : public ::testing::Test
{
protected:
    void SetUp() override { ResetAudioEngineHoldTimes(); }
    void TearDown() override
    {
        MeasureRenderHolds(false);
        ResetAudioEngineHoldTimes();
    }
};

// A hold lasts from a thread's first take to its last release; takes inside it are not holds
// of their own. Its CPU time is what the holder ran meanwhile.
TEST_F(AudioEngineHolds, NestedTakesMakeOneHoldMeasuredOnTheClockAndInCpuTime)
{
    // The hold gets a thread of its own, and the join makes sure it has ended before the times are
    // read.
    std::thread(
        []
        {
            AudioEngineGuard outer;
            {
                AudioEngineGuard inner;
            }
            // Waiting, not running: clock time without CPU time.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        })
        .join();
    const AudioEngineHoldTimes times = GetAudioEngineHoldTimes();
    EXPECT_EQ(times.otherHolds, 1u);
    EXPECT_GE(times.longestOtherHold, 3 * kMillisecond);
    // The sleep lies inside the outer hold and adds at least 3 ms of clock time but hardly any CPU
    // time, so the two figures must differ.
    EXPECT_LT(times.mostOtherHoldCpu, times.longestOtherHold);
    EXPECT_EQ(times.renderHolds, 0u);
}

// Holds taken in a host's processing call count apart from those of other threads, whichever
// way the mutex is taken, and only once a tool asked for them: until then a block pays for no
// clock reading.
TEST_F(AudioEngineHolds, HoldsOfProcessingCallsCountApart)
{
    MeasureRenderHolds(false);
    {
        // The scope marks this thread as being in a processing call. It is declared before the
        // guard, so the mutex is released while the mark still stands.
        platform::AudioThreadScope processing;
        AudioEngineGuard unasked;
    }
    EXPECT_EQ(GetAudioEngineHoldTimes().renderHolds, 0u);
    MeasureRenderHolds(true);
    {
        platform::AudioThreadScope processing;
        // This block and the next take the mutex by try_lock and by a timed wait, so that a count
        // tied to the plain lock alone would show up as a wrong total.
        std::unique_lock<AudioEngineMutex> tried(GetAudioEngineMutex(), std::try_to_lock);
        ASSERT_TRUE(tried.owns_lock());
    }
    {
        platform::AudioThreadScope processing;
        std::unique_lock<AudioEngineMutex> waited(GetAudioEngineMutex(), std::defer_lock);
        ASSERT_TRUE(waited.try_lock_for(std::chrono::microseconds(100)));
    }
    {
        AudioEngineGuard other;
    }
    AudioEngineHoldTimes times = GetAudioEngineHoldTimes();
    EXPECT_EQ(times.renderHolds, 2u);
    // The one hold is the guard taken outside a processing scope. The hold taken before measuring
    // was switched on appears in neither count.
    EXPECT_EQ(times.otherHolds, 1u);
    ResetAudioEngineHoldTimes();
    times = GetAudioEngineHoldTimes();
    EXPECT_EQ(times.renderHolds + times.otherHolds, 0u);
    EXPECT_EQ(times.longestRenderHold + times.longestOtherHold, 0);
}

// A timed take gives up when another thread keeps the mutex, and takes it once it is free.
TEST_F(AudioEngineHolds, TimedTakeWaitsAtMostItsTime)
{
    // The first promise tells this thread that the holder really owns the mutex; the second keeps
    // it there until the failed attempt is over. Without them the outcome would depend on which
    // thread ran first.
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder(
        [&]
        {
            AudioEngineGuard lock;
            held.set_value();
            release.get_future().wait();
        });
    held.get_future().wait();
    EXPECT_FALSE(GetAudioEngineMutex().try_lock_for(std::chrono::microseconds(200)));
    release.set_value();
    holder.join();
    ASSERT_TRUE(GetAudioEngineMutex().try_lock_for(std::chrono::microseconds(200)));
    // No guard owns this take, so it is released by hand; otherwise the mutex would stay locked
    // for the tests that follow.
    GetAudioEngineMutex().unlock();
}

TEST(Synth, EngineMutexesAreRecursive)
{
    CSynth synth;
    for (RankedMutex* mutex :
         {&synth.m_deviceMutex, &synth.m_redrawMutex, &synth.m_valueMutex, &synth.m_guiJobMutex})
    {
        std::lock_guard<RankedMutex> outer(*mutex);
        // A second take by the same thread succeeds only on a recursive mutex. It needs its own
        // unlock, as the guard gives back just the outer one.
        EXPECT_TRUE(mutex->try_lock());
        mutex->unlock();
    }
}

TEST(WirelessOuts, DuplicatesOnlyWhileSettingsLoad)
{
    CSynth synth;
    CInstWirelessOut* out = FakePointer<CInstWirelessOut>(1);
    CInstWirelessOut* other = FakePointer<CInstWirelessOut>(2);
    synth.AddWirelessOut(out);
    synth.AddWirelessOut(out);
    EXPECT_EQ(synth.m_wirelessOuts.size(), 1u);
    // While settings load, the check for duplicates is off, so the out already listed is added a
    // second time, behind the other one.
    synth.m_settings->m_loading = true;
    synth.AddWirelessOut(other);
    synth.AddWirelessOut(out);
    EXPECT_EQ(synth.m_wirelessOuts, (std::vector<CInstWirelessOut*>{out, other, out}));
    // Removal takes the first match only: from out, other, out it leaves other, out. Removing a
    // pointer that is not listed changes nothing.
    synth.RemoveWirelessOut(out);
    EXPECT_EQ(synth.m_wirelessOuts, (std::vector<CInstWirelessOut*>{other, out}));
    synth.RemoveWirelessOut(FakePointer<CInstWirelessOut>(3));
    EXPECT_EQ(synth.m_wirelessOuts.size(), 2u);
    // The engine unlinks its registered outs when it goes: the fake ones must not be reached.
    synth.m_wirelessOuts.clear();
}

TEST(VoicesToPoly, RegisteredWhileAdded)
{
    CSynth synth;
    CInstVoicesToPoly* voices = FakePointer<CInstVoicesToPoly>(1);
    EXPECT_FALSE(synth.HasVoicesToPoly(voices));
    synth.AddVoicesToPoly(voices);
    // Adding twice is the same as adding once: a single removal below ends the registration. This
    // is a set, not a count as for the module sync ids.
    synth.AddVoicesToPoly(voices);
    EXPECT_TRUE(synth.HasVoicesToPoly(voices));
    synth.RemoveVoicesToPoly(voices);
    EXPECT_FALSE(synth.HasVoicesToPoly(voices));
}

TEST(ModuleSyncIds, CountsModulesPerId)
{
    CSynth synth;
    EXPECT_EQ(synth.GetModuleSyncCount(5), 0);
    synth.AddModuleSyncRef(5);
    synth.AddModuleSyncRef(5);
    EXPECT_EQ(synth.GetModuleSyncCount(5), 2);
    // The result tells whether the id is still in use. The count goes from 2 to 1 and returns
    // true, then from 1 to 0 and returns false, and the entry is erased at zero.
    EXPECT_TRUE(synth.ReleaseModuleSyncRef(5));
    EXPECT_FALSE(synth.ReleaseModuleSyncRef(5));
    EXPECT_EQ(synth.GetModuleSyncCount(5), 0);
    EXPECT_TRUE(synth.m_moduleSyncCounts.empty());
    // Releasing an id nobody counted leaves no entry behind.
    EXPECT_FALSE(synth.ReleaseModuleSyncRef(9));
    // Asking for an unknown id gives 0 and must not insert an entry, which the check of the empty
    // map confirms.
    EXPECT_EQ(synth.GetModuleSyncCount(9), 0);
    EXPECT_TRUE(synth.m_moduleSyncCounts.empty());
}

struct FakeGoal : ITeachingGoal
{
    FakeGoal(std::string label, bool achieved, int32_t seconds)
        : label(std::move(label)), achieved(achieved), seconds(seconds)
    {
    }
    std::string GetGoalLabel() const override { return label; }
    bool IsGoalAchieved() const override { return achieved; }
    int32_t GetGoalSeconds() const override { return seconds; }
    // Clears the achieved mark and leaves the seconds, so a test can tell whether the engine
    // changes them itself.
    void ResetGoalAchieved() override { achieved = false; }
    std::string label;
    bool achieved;
    int32_t seconds;
};

struct FakeGoalProgress : IGoalProgress
{
    void Update() override { ++updates; }
    int updates = 0;
};

TEST(TeachingGoals, ProgressTextPerGoal)
{
    CSynth synth;
    FakeGoal named("Find the filter", false, 0);
    FakeGoal unnamedAchieved("", true, 3725);
    FakeGoal namedAchieved("Play", true, 59);
    FakeGoal unnamed("", false, 100);
    // 363599 seconds are 100 hours, 59 minutes and 59 seconds: the hours grow past two digits
    // instead of wrapping. For comparison, 3725 is 3600 + 2 * 60 + 5, shown as 01:02:05.
    FakeGoal long_("Long", true, 360000 + 3599);
    for (FakeGoal* goal : {&named, &unnamedAchieved, &namedAchieved, &unnamed, &long_})
        synth.AddTeachingGoal(goal);
    // The old content must be replaced, not added to. Goals without a label are named by their
    // place in the whole list, counted from 1, so the second and fourth become "Goal2" and
    // "Goal4".
    std::vector<std::string> text{"left over"};
    synth.GetGoalProgressText(text);
    EXPECT_EQ(text, (std::vector<std::string>{"Find the filter", "Goal2, Completed in 01:02:05",
                                              "Play, Completed in 00:00:59", "Goal4",
                                              "Long, Completed in 100:59:59"}));
}

TEST(TeachingGoals, CountAndResetKeepSeconds)
{
    CSynth synth;
    FakeGoal first("", true, 10), second("", false, 0), third("", true, 20);
    synth.AddTeachingGoal(&first);
    synth.AddTeachingGoal(&second);
    synth.AddTeachingGoal(&third);
    EXPECT_EQ(synth.CountAchievedTeachingGoals(), 2);
    synth.ResetTeachingGoals();
    EXPECT_EQ(synth.CountAchievedTeachingGoals(), 0);
    EXPECT_EQ(third.seconds, 20);
}

TEST(TeachingGoals, ListChangesUpdateTheProgress)
{
    CSynth synth;
    FakeGoalProgress progress;
    // Storing the progress does not update it: the count is still 1 after the first goal is added.
    synth.SetGoalProgress(&progress);
    FakeGoal goal("", false, 0), unlisted("", false, 0);
    synth.AddTeachingGoal(&goal);
    EXPECT_EQ(progress.updates, 1);
    synth.AddTeachingGoal(&goal); // already listed: nothing
    EXPECT_EQ(progress.updates, 1);
    EXPECT_EQ(synth.m_teachingGoals.size(), 1u);
    synth.RemoveTeachingGoal(&unlisted); // not listed: nothing
    EXPECT_EQ(progress.updates, 1);
    synth.RemoveTeachingGoal(&goal);
    EXPECT_EQ(progress.updates, 2);
    EXPECT_TRUE(synth.m_teachingGoals.empty());
}

TEST(TeachingGoals, NoUpdatesWhileSettingsLoad)
{
    CSynth synth;
    FakeGoalProgress progress;
    synth.SetGoalProgress(&progress);
    synth.m_settings->m_loading = true;
    FakeGoal goal("", false, 0);
    synth.AddTeachingGoal(&goal);
    // Even the direct call is ignored while settings load. The suppressed updates are not made up
    // for later, so the count reaches 1 only through the call after the flag is cleared.
    synth.UpdateGoalProgress();
    synth.RemoveTeachingGoal(&goal);
    EXPECT_EQ(progress.updates, 0);
    synth.m_settings->m_loading = false;
    synth.UpdateGoalProgress();
    EXPECT_EQ(progress.updates, 1);
}

TEST(TeachingGoals, DetachClearsOnlyTheStoredProgress)
{
    CSynth synth;
    FakeGoalProgress stored, other;
    synth.UpdateGoalProgress(); // none stored: nothing
    synth.SetGoalProgress(&stored);
    // The result is the progress that was stored before the call, whether or not it was detached.
    // Passing another object therefore returns the stored one and leaves it in place.
    EXPECT_EQ(synth.DetachGoalProgress(&other), &stored);
    EXPECT_EQ(synth.m_goalProgress, &stored);
    EXPECT_EQ(synth.DetachGoalProgress(&stored), &stored);
    EXPECT_EQ(synth.m_goalProgress, nullptr);
    EXPECT_EQ(synth.DetachGoalProgress(&stored), nullptr);
}

// Plays a listener that needs some time to finish. It answers busy a set number of times and
// writes to a log shared by reference, so the log has to outlive it.
struct ClosingListener : IAboutToCloseListener
{
    ClosingListener(CSynth* synth, int busyAnswers, std::vector<std::string>& log, std::string name)
        : IAboutToCloseListener(synth), busyAnswers(busyAnswers), log(log), name(std::move(name))
    {
    }
    void OnAboutToClose() override { log.push_back(name + " closing"); }
    bool IsBusy() override
    {
        ++asked;
        // The value is compared before it is lowered: starting at 2 the answers are true, true,
        // false, and they stay false from then on.
        return busyAnswers-- > 0;
    }
    int busyAnswers;
    int asked = 0;
    std::vector<std::string>& log;
    std::string name;
};

// Installs a message pump for the life of the object and then restores the one before. The tests
// create it ahead of the engine, so the pump is still in place while the engine is destroyed.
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

TEST(AboutToClose, WaitsWhileAListenerIsBusyPumpingMessages)
{
    int waiting = 25;
    std::vector<uint32_t> pumpedIds;
    PumpScope pump(
        [&](uint32_t maxId)
        {
            // False means that no message is left, as with an empty queue.
            if (waiting == 0)
                return false;
            --waiting;
            pumpedIds.push_back(maxId);
            return true;
        });
    CSynth synth;
    std::vector<std::string> log;
    ClosingListener idle(&synth, 0, log, "idle"), busy(&synth, 2, log, "busy");
    idle.Register();
    busy.Register();
    synth.NotifyAboutToClose();
    // Each listener hears of the closing once, in order of registration, although the engine asks
    // the busy one several times.
    EXPECT_EQ(log, (std::vector<std::string>{"idle closing", "busy closing"}));
    EXPECT_EQ(busy.asked, 3);
    // Two busy passes of at most ten messages each.
    EXPECT_EQ(pumpedIds.size(), 20u);
    EXPECT_EQ(pumpedIds.front(), platform::kWmTimer);
    EXPECT_EQ(waiting, 5);
}

TEST(AboutToClose, ReturnsAtOnceWithoutBusyListeners)
{
    int pumped = 0;
    // Counts the call and then reports a message each time, so any pumping at all would show in
    // the total.
    PumpScope pump([&](uint32_t) { return ++pumped, true; });
    CSynth synth;
    synth.NotifyAboutToClose(); // empty list
    std::vector<std::string> log;
    ClosingListener idle(&synth, 0, log, "idle");
    idle.Register();
    synth.NotifyAboutToClose();
    EXPECT_EQ(log, std::vector<std::string>{"idle closing"});
    EXPECT_EQ(pumped, 0);
}

TEST(AboutToClose, BusyListenerWithoutDisplayStillEndsWhenDone)
{
    // With no pump installed there is nothing to process between the questions, but the engine
    // must go on asking: three busy answers and the final one make four.
    PumpScope pump(nullptr);
    CSynth synth;
    std::vector<std::string> log;
    ClosingListener busy(&synth, 3, log, "busy");
    busy.Register();
    synth.NotifyAboutToClose();
    EXPECT_EQ(busy.asked, 4);
}

} // namespace
