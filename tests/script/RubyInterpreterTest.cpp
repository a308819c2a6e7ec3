#include "script/RubyInterpreter.h"

#include "engine/AudioEngineLock.h"
#include "engine/MidiMessage.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "engine/TimedEventScheduler.h"
#include "graph/ExportTarget.h"
#include "platform/ProcessState.h"
#include "platform/sys/Timer.h"
#include "script/ScriptMidiValue.h"
#include "script/ScriptTestSupport.h"
#include "script/ScriptTexts.h"
#include "script/classes/ScriptFrame.h"
#include "script/component/InstRubyEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace
{

constexpr auto kBound = std::chrono::seconds(60);

// A script component with an engine of its own choosing that counts its error states.
class FakeScriptComponent : public CInstRubyEdit
{
public:
    explicit FakeScriptComponent(CSynth* engine = nullptr)
        : CInstRubyEdit(1110, nullptr, {0, 0}), m_engine(engine)
    {
    }
    CSynth* GetSynth() override { return m_engine; }
    void SetErrorState(bool set, bool notify) override
    {
        if (set)
            ++errorStates;
        CInstRubyEdit::SetErrorState(set, notify);
    }

    std::atomic<int> errorStates{0};

private:
    CSynth* m_engine;
};

// A gate that an event waits at until the test opens it (bounded, so a broken test ends).
class Gate
{
public:
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool WaitOpen(std::chrono::milliseconds bound = kBound)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [this] { return m_open; });
    }
    void Enter()
    {
        std::lock_guard lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
    }
    bool WaitEntered(std::chrono::milliseconds bound = kBound)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [this] { return m_entered; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_entered = false;
};

// Counts deleted events, and those deleted on an interpreter thread.
class Deletions
{
public:
    void Record()
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
        if (CRubyInterpreter::Instance().IsInterpreterThread())
            ++m_onInterpreter;
        m_changed.notify_all();
    }
    bool WaitFor(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [&] { return m_count >= count; });
    }
    int Count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    int OnInterpreter()
    {
        std::lock_guard lock(m_mutex);
        return m_onInterpreter;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
    int m_onInterpreter = 0;
};

class RecordedEvent : public CTimedEventBase
{
public:
    RecordedEvent(Deletions& deletions, CInst* target = nullptr, double time = 0.0)
        : CTimedEventBase(target, time), m_deletions(deletions)
    {
    }
    ~RecordedEvent() override { m_deletions.Record(); }

private:
    Deletions& m_deletions;
};

class RubyInterpreterTest : public testing::Test
{
protected:
    void SetUp() override { StartScriptInterpreter(); }
    void TearDown() override
    {
        ResetPreferences();
        SetRunMode(0);
    }

    // Runs events until one is taken, for up to kBound: the interpreter may still finish an
    // abandoned one, late on a loaded machine.
    static bool RunOnceIdle(std::function<void()> work)
    {
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < end)
            if (RunOnInterpreter(work))
                return true;
        return false;
    }
};

TEST_F(RubyInterpreterTest, EventsFromSeveralThreadsRunOneAtATimeOnTheInterpreterThread)
{
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> elsewhere{0};
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                int32_t lastSequence = -1;
                for (int i = 0; i < 25; ++i)
                {
                    auto* event = new CRubyThreadEventCustom(
                        "Count",
                        [&]
                        {
                            if (inside.fetch_add(1) != 0)
                                ++overlaps;
                            if (!CRubyInterpreter::Instance().IsInterpreterThread())
                                ++elsewhere;
                            ++ran;
                            inside.fetch_sub(1);
                        });
                    // Each thread's events are numbered in the order it makes them.
                    if (event->m_sequence <= lastSequence)
                        ++overlaps;
                    lastSequence = event->m_sequence;
                    CRubyInterpreter::Instance().RunEvent(event);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(elsewhere.load(), 0);
    // Callers wait for each other; none is dropped.
    EXPECT_EQ(ran.load(), 100);
    EXPECT_FALSE(CRubyInterpreter::Instance().IsInterpreterThread());
}

// The interpreter thread runs below normal priority; the threads that call it keep theirs.
TEST_F(RubyInterpreterTest, TheInterpreterThreadRunsBelowNormalPriority)
{
    const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    int interpreterNice = 0;
    ASSERT_TRUE(RunOnInterpreter(
        [&] { interpreterNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }));
    EXPECT_EQ(interpreterNice, std::min(callerNice + 2, 19));
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), callerNice);
}

TEST_F(RubyInterpreterTest, NestedCallRunsInline)
{
    bool innerRan = false;
    bool innerBeforeReturn = false;
    bool innerResult = false;
    ASSERT_TRUE(RunOnInterpreter(
        [&]
        {
            innerResult = CRubyInterpreter::Instance().RunEvent(
                new CRubyThreadEventCustom("Inner", [&] { innerRan = true; }));
            innerBeforeReturn = innerRan;
        }));
    EXPECT_TRUE(innerResult);
    EXPECT_TRUE(innerBeforeReturn);
}

TEST_F(RubyInterpreterTest, AScriptThreadCountsAsInterpreterThread)
{
    // A Ruby thread that a script starts may call back: its events run inline.
    EXPECT_EQ(EvaluateScript("Thread.new { $answer = 42 }.join; $answer"), "42");
    bool onRubyThread = false;
    ASSERT_TRUE(RunOnInterpreter(
        [&]
        {
            EvalScriptText("Thread.new { $inside = true }.join");
            onRubyThread = true;
        }));
    EXPECT_TRUE(onRubyThread);
}

TEST_F(RubyInterpreterTest, RunModeZeroWaitLimitAbandonsTheCallAndTheLastOneFreesTheEvent)
{
    // The interpreter first finishes what earlier tests left it, so the call below is taken
    // rather than dropped as one that finds it busy.
    ASSERT_TRUE(RunOnceIdle([] {}));
    GetPreferences().m_rubyTimeout = -1; // wait at most 1 ms
    // A call is abandoned after 1 ms, or dropped when another thread's abandoned event still
    // holds the interpreter; a dropped one never runs, so the call is made again until one is
    // taken. Every attempt fails its component once either way.
    struct Attempt
    {
        FakeScriptComponent component;
        Gate gate;
    };
    std::atomic<bool> finished{false};
    std::vector<std::unique_ptr<Attempt>> attempts;
    Attempt* taken = nullptr;
    for (int tries = 0; tries < 5 && !taken; ++tries)
    {
        Attempt& attempt = *attempts.emplace_back(std::make_unique<Attempt>());
        bool result = RunOnInterpreter(
            [&gate = attempt.gate, &finished]
            {
                gate.Enter();
                gate.WaitOpen();
                finished = true;
            },
            &attempt.component);
        EXPECT_FALSE(result);
        EXPECT_EQ(attempt.component.errorStates.load(), 1);
        EXPECT_TRUE(attempt.component.IsInErrorState());
        if (attempt.gate.WaitEntered())
            taken = &attempt;
    }
    ASSERT_NE(taken, nullptr);

    // The interpreter is still busy with it: the next call is dropped after 10 ms.
    FakeScriptComponent second;
    bool secondRan = false;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunOnInterpreter([&] { secondRan = true; }, &second));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(second.errorStates.load(), 1);
    EXPECT_TRUE(CRubyInterpreter::Instance().IsBusy());

    for (auto& attempt : attempts)
        attempt->gate.Open();
    GetPreferences().m_rubyTimeout = 8000;
    EXPECT_TRUE(RunOnceIdle([] {}));
    EXPECT_TRUE(finished.load());
}

TEST_F(RubyInterpreterTest, ZeroLimitDoesNotWaitAndOtherRunModesWaitWithoutLimit)
{
    GetPreferences().m_rubyTimeout = 0;
    FakeScriptComponent component;
    Gate gate;
    EXPECT_FALSE(RunOnInterpreter([&] { gate.WaitOpen(); }, &component));
    gate.Open();
    EXPECT_EQ(component.errorStates.load(), 1);

    // In the plug-in the caller waits however long the event runs.
    SetRunMode(2);
    FakeScriptComponent plugin;
    EXPECT_TRUE(RunOnceIdle([] {}));
    Gate second;
    std::thread opener(
        [&]
        {
            second.WaitEntered();
            second.Open();
        });
    EXPECT_TRUE(RunOnInterpreter(
        [&]
        {
            second.Enter();
            second.WaitOpen();
        },
        &plugin));
    opener.join();
    EXPECT_EQ(plugin.errorStates.load(), 0);
}

TEST_F(RubyInterpreterTest, OutputsGoToTheComponentsEngineAfterTheCall)
{
    platform::ManualClock clock;
    CSynth engine(clock, std::make_unique<platform::ManualTimer>());
    FakeScriptComponent component(&engine);
    size_t audioDuringCall = 99;
    // Made here, so that the leak checker sees them whatever becomes of them.
    CTimedEventBase* outputs[] = {new CTimedEventTrigger(), new CTimedEventValue(),
                                  new CTimedEventValue()};
    ASSERT_TRUE(RunOnInterpreter(
        [&]
        {
            CRubyInterpreter& host = CRubyInterpreter::Instance();
            host.QueueGuiEvent(outputs[0]);
            host.QueueTimedEvent(outputs[1]);
            host.QueueTimedEvent(outputs[2]);
            audioDuringCall = engine.m_scheduler->GetAudioQueueSize();
        },
        &component));
    EXPECT_EQ(audioDuringCall, 0u);
    EXPECT_EQ(engine.m_scheduler->GetAudioQueueSize(), 2u);
    EXPECT_EQ(engine.m_scheduler->GetGuiQueueSize(), 1u);
}

// An event that works for no component (a read of outputs) has no caller to hand outputs over:
// what a script's code sends meanwhile goes to its own component's engine at once, and an
// output of no component with an engine is freed, on the interpreter thread.
TEST_F(RubyInterpreterTest, OutputsOfAnEventWithoutComponentGoToTheirOwnEngineOrAreFreed)
{
    platform::ManualClock clock;
    CSynth engine(clock, std::make_unique<platform::ManualTimer>());
    FakeScriptComponent component(&engine);
    Deletions deletions;
    auto* sent = new CTimedEventValue(&component);
    auto* plain = new RecordedEvent(deletions);
    auto* holding = new RecordedEvent(deletions);
    holding->m_deleteOnScriptThread = true;
    size_t audioDuringCall = 99;
    ASSERT_TRUE(RunOnInterpreter(
        [&]
        {
            CRubyInterpreter::Instance().QueueTimedEvent(sent);
            audioDuringCall = engine.m_scheduler->GetAudioQueueSize();
            CRubyInterpreter::Instance().QueueTimedEvent(plain);
            CRubyInterpreter::Instance().QueueGuiEvent(holding);
        }));
    EXPECT_EQ(audioDuringCall, 1u);
    ASSERT_TRUE(deletions.WaitFor(2));
    EXPECT_EQ(deletions.OnInterpreter(), 2);
}

// An event that holds script values goes to the interpreter thread to be deleted, and the
// thread that hands it over (the audio thread among them) goes on, also while a script runs.
TEST_F(RubyInterpreterTest, EventWithScriptValuesIsDeletedOnTheInterpreterThreadWithoutAWait)
{
    ASSERT_TRUE(RunOnceIdle([] {}));
    Gate gate;
    Deletions deletions;
    std::thread busy(
        [&]
        {
            RunOnInterpreter(
                [&]
                {
                    gate.Enter();
                    gate.WaitOpen();
                });
        });
    ASSERT_TRUE(gate.WaitEntered());
    auto* event = new RecordedEvent(deletions);
    event->m_deleteOnScriptThread = true;
    DeleteTimedEvent(event, false);
    EXPECT_EQ(CRubyInterpreter::Instance().CountEventsToDelete(), 1u);
    EXPECT_EQ(deletions.Count(), 0);
    gate.Open();
    busy.join();
    ASSERT_TRUE(deletions.WaitFor(1));
    EXPECT_EQ(deletions.OnInterpreter(), 1);
}

// The interpreter thread cancels a component's audio events while a render pass holds the
// audio mutex: the pass carries the cancel out at its place and hands the cancelled events
// back to the interpreter thread, which deletes them.
TEST_F(RubyInterpreterTest, CancelCarriedOutByARenderPassLeavesTheDeletionsToTheInterpreter)
{
    ASSERT_TRUE(RunOnceIdle([] {}));
    platform::ManualClock clock;
    CSynth engine(clock, std::make_unique<platform::ManualTimer>());
    engine.SetSampleRate(1000.0f, false);
    FakeScriptComponent component(&engine);
    Deletions deletions;
    engine.ScheduleEvent(new RecordedEvent(deletions, &component, 1.0));
    engine.ScheduleEvent(new RecordedEvent(deletions, &component, 2.0));
    {
        AudioEngineGuard pass;
        ASSERT_TRUE(RunOnInterpreter([&] { engine.CancelTimedEvents(&component, false, {}); }));
        engine.m_scheduler->PassBlock(1);
        EXPECT_EQ(engine.m_scheduler->GetAudioQueueSize(), 0u);
    }
    ASSERT_TRUE(deletions.WaitFor(2));
    EXPECT_EQ(deletions.OnInterpreter(), 2);
}

TEST_F(RubyInterpreterTest, ParkedHostRefusesCallsAndServesAgainWhenStarted)
{
    CRubyInterpreter& host = CRubyInterpreter::Instance();
    host.StartThread(); // a second start does nothing
    EXPECT_TRUE(host.IsStarted());
    DestroyRubyInterpreter();
    EXPECT_FALSE(host.IsStarted());
    bool ran = false;
    EXPECT_FALSE(host.RunEvent(new CRubyThreadEventCustom("Parked", [&] { ran = true; })));
    EXPECT_FALSE(ran);
    host.StartThread();
    EXPECT_TRUE(host.RunEvent(new CRubyThreadEventCustom("Again", [&] { ran = true; })));
    EXPECT_TRUE(ran);
    EXPECT_EQ(EvaluateScript("1 + 1"), "2");
}

TEST_F(RubyInterpreterTest, SwitchedOffInterpreterRunsNothingAndSetsNoError)
{
    GetPreferences().m_rubyInterpreterOn = false;
    FakeScriptComponent component;
    bool ran = false;
    EXPECT_FALSE(RunOnInterpreter([&] { ran = true; }, &component));
    EXPECT_FALSE(ran);
    EXPECT_EQ(component.errorStates.load(), 0);
}

TEST_F(RubyInterpreterTest, EventThatThrowsOrRaisesLeavesTheInterpreterServing)
{
    EXPECT_TRUE(RunOnInterpreter([] { throw std::runtime_error("thrown"); }));
    EXPECT_TRUE(RunOnInterpreter([] { EvalScriptText("raise 'inside'"); }));
    EXPECT_TRUE(CRubyInterpreter::Instance().RunEvent(
        new CRubyThreadEventCustom("Empty", std::function<void()>())));
    EXPECT_EQ(EvaluateScript("'still here'"), "still here");
}

TEST_F(RubyInterpreterTest, CurrentComponentIsTheEventsComponent)
{
    FakeScriptComponent component;
    CInstRubyEdit* during = nullptr;
    CInstRubyEdit* ofValue = nullptr;
    ASSERT_TRUE(RunOnInterpreter(
        [&]
        {
            during = CRubyInterpreter::Instance().GetCurrentComponent();
            ofValue = GetScriptComponent(kScriptNil);
        },
        &component));
    EXPECT_EQ(during, &component);
    EXPECT_EQ(ofValue, &component);
    CInstRubyEdit* outside = &component;
    ASSERT_TRUE(RunOnInterpreter([&] { outside = GetScriptComponent(kScriptNil); }));
    EXPECT_EQ(outside, nullptr);
}

TEST_F(RubyInterpreterTest, GlobalValuesLiveUntilFreed)
{
    CRubyInterpreter& host = CRubyInterpreter::Instance();
    ScriptValue values[3] = {kScriptNil, kScriptNil, kScriptNil};
    ASSERT_TRUE(host.CreateGlobalValue(&values[0], GlobalValueKind::Float));
    ASSERT_TRUE(host.CreateGlobalValue(&values[1], GlobalValueKind::Array));
    ASSERT_TRUE(host.CreateGlobalValue(&values[2], GlobalValueKind::Frame));
    std::string classes;
    int32_t frameCount = -1;
    ASSERT_TRUE(RunOnInterpreter(
        [&]
        {
            EvalScriptText("GC.start");
            for (ScriptValue value : values)
                classes += std::string(ScriptHasClassName(value, "Float") ? "Float " : "") +
                           (ScriptHasClassName(value, "Array") ? "Array " : "") +
                           (ScriptHasClassName(value, "Frame") ? "Frame " : "");
            CScriptFrameData* frame = GetScriptFrame(values[2]);
            frameCount = frame ? frame->count : -1;
        }));
    EXPECT_EQ(classes, "Float Array Frame ");
    EXPECT_EQ(frameCount, 0);
    for (ScriptValue& value : values)
        ASSERT_TRUE(host.FreeGlobalValue(&value));
    EXPECT_EQ(values[0], kScriptNil);
}

TEST_F(RubyInterpreterTest, ClassHandlesOfDefinedClassesAreKept)
{
    CRubyInterpreter& host = CRubyInterpreter::Instance();
    EXPECT_NE(host.GetClassHandle(ScriptClass::Midi), kScriptNil);
    EXPECT_NE(host.GetClassHandle(ScriptClass::Frame), kScriptNil);
    EXPECT_EQ(EvaluateScript("[Midi, Frame, Registry, DropListItems].map(&:name).join(',')"),
              "Midi,Frame,Registry,DropListItems");
}

TEST_F(RubyInterpreterTest, EncodingsAreUtf8AndCp1252IsKnown)
{
    EXPECT_EQ(EvaluateScript("[Encoding.default_external, Encoding.default_internal, "
                             "Encoding.find('CP1252')].join(',')"),
              "UTF-8,UTF-8,Windows-1252");
    EXPECT_EQ(EvaluateScript("$0"), "embedded");
}

TEST_F(RubyInterpreterTest, LoadPathQueryReadsTheInterpretersLists)
{
    std::vector<std::string> features;
    std::vector<std::string> paths;
    StartScriptInterpreter();
    RunScriptLoadPathQuery(features, paths);
    EXPECT_FALSE(paths.empty());
    EXPECT_FALSE(features.empty());
    std::vector<std::string> texts = {"kept"};
    ASSERT_TRUE(RunOnInterpreter(
        [&]
        {
            AppendScriptTexts(texts, GetScriptGlobalVariable("$no_such_global"));
            AppendScriptTexts(texts, EvalScriptText("['a', :b, 3, nil]"));
        }));
    EXPECT_EQ(texts, (std::vector<std::string>{"kept", "a", "b", "3", ""}));
}

// An event whose deletion holds the interpreter thread until the gate opens.
class GatedDeletion : public CTimedEventBase
{
public:
    explicit GatedDeletion(Gate& gate) : m_gate(gate) {}
    ~GatedDeletion() override
    {
        m_gate.Enter();
        m_gate.WaitOpen();
    }

private:
    Gate& m_gate;
};

// In the editing environment with no wait, the caller of the query leaves before it runs: the
// query fills lists of its own, never the caller's, which are gone by then.
TEST_F(RubyInterpreterTest, ALoadPathQueryWhoseCallerLeftFillsNoListOfTheCaller)
{
    ASSERT_TRUE(RunOnceIdle([] {}));
    Gate gate;
    CRubyInterpreter::Instance().DeleteLater(new GatedDeletion(gate));
    ASSERT_TRUE(gate.WaitEntered());
    GetPreferences().m_rubyTimeout = 0;
    auto features = std::make_unique<std::vector<std::string>>();
    auto paths = std::make_unique<std::vector<std::string>>();
    RunScriptLoadPathQuery(*features, *paths);
    EXPECT_TRUE(features->empty());
    EXPECT_TRUE(paths->empty());
    features.reset();
    paths.reset();
    gate.Open();
    GetPreferences().m_rubyTimeout = 8000;
    // Taken once the query, abandoned, has run.
    EXPECT_TRUE(RunOnceIdle([] {}));
}

TEST_F(RubyInterpreterTest, ValueEventOfAMidiObjectCarriesItsMessage)
{
    CTimedEventValue event;
    CTimedEventValue plain;
    ASSERT_TRUE(RunOnInterpreter(
        [&]
        {
            event.m_value = EvalScriptText("$kept_midi = Midi.new('noteon', 60)");
            plain.m_value = EvalScriptText("$kept_text = 'noteon'");
        }));
    const CMidiMessage* message = GetScriptMidiMessage(&event);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->ToHexString().substr(0, 6), "903C7F");
    EXPECT_EQ(GetScriptMidiMessage(&plain), nullptr);
    CTimedEventTrigger trigger;
    EXPECT_EQ(GetScriptMidiMessage(&trigger), nullptr);
}

// A call that comes while the interpreter starts waits for the start to end, and runs. In a
// process of its own, where the interpreter has not started yet.
TEST(RubyInterpreterStartTest, ACallThatComesWhileTheInterpreterStartsRunsOnceItIsReady)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CRubyInterpreter& host = CRubyInterpreter::Instance();
            SetRunMode(2);
            // The thread's last step of the start waits until the call has come in.
            host.SetReadyHook(
                [&host]
                {
                    auto start = std::chrono::steady_clock::now();
                    while (host.CountQueuedCalls() == 0 &&
                           std::chrono::steady_clock::now() - start < kBound)
                        std::this_thread::yield();
                });
            FakeScriptComponent component;
            host.StartThread();
            bool ran = false;
            bool answer = host.RunEvent(new CRubyThreadEventCustom(
                "Early", [&] { ran = true; }, &component));
            std::_Exit(answer && ran && component.errorStates == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// What starts a pass of the interpreter thread that no caller's event started.
enum class PassWake
{
    DeleteLater, // an event handed over to be deleted on the interpreter thread
    Interrupt,   // a script's own thread interrupts the waiting thread (Thread#wakeup)
};

class WokenPassTest : public RubyInterpreterTest, public testing::WithParamInterface<PassWake>
{
protected:
    void SetUp() override
    {
        RubyInterpreterTest::SetUp();
        ASSERT_TRUE(RunOnceIdle([] {}));
        if (GetParam() == PassWake::Interrupt)
        {
            // The script's thread waits on a pipe, then wakes the interpreter thread.
            ASSERT_TRUE(RunOnInterpreter(
                [&]
                {
                    m_wakeWriter = ScriptToInt(
                        EvalScriptText("reader, $wake_writer = IO.pipe; host = Thread.current\n"
                                       "Thread.new { host.wakeup while reader.read(1) }\n"
                                       "$wake_writer.fileno"));
                }));
            ASSERT_GT(m_wakeWriter, 2);
        }
    }
    void TearDown() override
    {
        if (GetParam() == PassWake::DeleteLater)
            EXPECT_TRUE(m_deletions.WaitFor(1));
        else
            EvaluateScript("$wake_writer.close");
        RubyInterpreterTest::TearDown();
    }

    // Wakes the interpreter thread until the gate is entered, for up to a minute. A Ruby
    // thread's wakeup that comes while the interpreter thread still ends its last pass is lost
    // (it only wakes a thread that waits), so one wake may not bring a pass.
    bool WakeUntilEntered(Gate& gate)
    {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        do
            WakeForAPass();
        while (!gate.WaitEntered(std::chrono::milliseconds(100)) &&
               std::chrono::steady_clock::now() < deadline);
        return gate.WaitEntered(std::chrono::milliseconds(0));
    }

    // Wakes the interpreter thread for a pass of its own; any thread.
    void WakeForAPass()
    {
        if (GetParam() == PassWake::DeleteLater)
        {
            auto* event = new RecordedEvent(m_deletions);
            event->m_deleteOnScriptThread = true;
            DeleteTimedEvent(event, false);
        }
        else
            ASSERT_EQ(write(m_wakeWriter, "x", 1), 1);
    }

    // Takes the hook away once no pass runs it any more: the pass that runs the next call
    // starts after any run of it has returned.
    static void ClearPassEndHook()
    {
        CRubyInterpreter::Instance().SetPassEndHook(nullptr);
        EXPECT_TRUE(RunOnceIdle([] {}));
    }

    Deletions m_deletions;
    int m_wakeWriter = -1;
};

// A caller that comes in while such a pass ends, after the thread's last look at the queue, is
// neither dropped nor answered before its event ran: its event runs in the next pass.
TEST_P(WokenPassTest, CallerAtTheEndOfAPassWaitsForItsEventToRun)
{
    SetRunMode(2);
    CRubyInterpreter& host = CRubyInterpreter::Instance();
    FakeScriptComponent component;
    std::atomic<bool> ran{false};
    std::atomic<bool> armed{true};
    Gate held;
    Gate answered;
    bool answer = false;
    bool ranAtAnswer = false;
    std::thread caller;
    host.SetPassEndHook(
        [&]
        {
            if (!armed.exchange(false))
                return;
            held.Enter();
            caller = std::thread(
                [&]
                {
                    answer = host.RunEvent(new CRubyThreadEventCustom(
                        "Late", [&] { ran = true; }, &component));
                    ranAtAnswer = ran;
                    answered.Open();
                });
            // The thread stays in the window until the caller has posted its event.
            auto start = std::chrono::steady_clock::now();
            while (host.CountQueuedCalls() == 0 &&
                   std::chrono::steady_clock::now() - start < kBound)
                std::this_thread::yield();
        });
    ASSERT_TRUE(WakeUntilEntered(held));
    ASSERT_TRUE(answered.WaitOpen());
    caller.join();
    ClearPassEndHook();

    EXPECT_TRUE(answer);
    EXPECT_TRUE(ranAtAnswer) << "answered before the event ran";
    EXPECT_EQ(component.errorStates, 0);
}

// A pass that starts right after a call's event, before its caller has taken the outputs,
// leaves them to that caller.
TEST_P(WokenPassTest, OutputsOfACallSurviveAPassThatFollowsItsEvent)
{
    SetRunMode(2);
    CRubyInterpreter& host = CRubyInterpreter::Instance();
    platform::ManualClock clock;
    CSynth engine(clock, std::make_unique<platform::ManualTimer>());
    FakeScriptComponent component(&engine);
    std::atomic<bool> armed{false};
    Gate woken;
    host.SetPassEndHook(
        [&]
        {
            if (!armed.exchange(false))
                return;
            WakeForAPass();
            woken.Enter();
        });
    CTimedEventBase* outputs[] = {new CTimedEventValue(), new CTimedEventTrigger()};
    ASSERT_TRUE(RunOnInterpreter(
        [&]
        {
            host.QueueTimedEvent(outputs[0]);
            host.QueueGuiEvent(outputs[1]);
            armed = true;
        },
        &component));
    ASSERT_TRUE(woken.WaitEntered());
    ClearPassEndHook();
    EXPECT_EQ(engine.m_scheduler->GetAudioQueueSize(), 1u);
    EXPECT_EQ(engine.m_scheduler->GetGuiQueueSize(), 1u);
    EXPECT_EQ(component.errorStates, 0);
}

INSTANTIATE_TEST_SUITE_P(Wakes, WokenPassTest,
                         testing::Values(PassWake::DeleteLater, PassWake::Interrupt),
                         [](const testing::TestParamInfo<PassWake>& info) {
                             return info.param == PassWake::DeleteLater ? "DeleteLater"
                                                                        : "Interrupt";
                         });

} // namespace
