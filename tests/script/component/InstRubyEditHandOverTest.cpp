// The hand-over of a script's outputs to its engine, with other threads at the interpreter: the
// audio thread retiring the script's own events, a GUI thread retiring script-valued events and
// a script thread waking the interpreter.

#include "ScriptComponentFixture.h"

#include "editor/schematic/InstHandle.h"
#include "engine/TimedEvent.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

// Records the values of the events that reach its one Value input, on the thread that
// delivers them.
class ValueRecorder : public CInst
{
public:
    explicit ValueRecorder(CInstCustom* parent) : CInst(0, parent, {0, 0})
    {
        m_inputs.push_back(new CConnectorIn(this, 0, -1, 1));
        m_inputs.back()->SetType(kCtValue);
    }
    void T_Event(CTimedEventBase* event, int) override
    {
        if (const auto* value = TimedEventCast<CTimedEventValue>(event))
        {
            values.push_back(value->m_value);
            count.store(values.size(), std::memory_order_release);
        }
    }

    std::vector<ScriptValue> values;
    std::atomic<size_t> count{0};
};

// The value word of a small Integer.
ScriptValue IntegerWord(int value)
{
    return (static_cast<ScriptValue>(value) << 1) | 1;
}

TEST_F(ScriptComponentTest, EveryValueAScriptSendsArrivesInOrderWhileOtherThreadsWakeIt)
{
    constexpr int kCalls = 2000;
    SetRunMode(2);
    // Every value is sent for time 0, so they all fall due at once and run in the order in
    // which they were made: the order of the calls.
    CInstRubyEdit* script =
        AddScript({}, {{kCtValue, "out"}}, "def send(v)\n output 0, v, 0.0\nend");
    auto* recorder = new ValueRecorder(root);
    root->m_content->AddComponent(recorder);
    Link(script, 0, recorder, 0);
    // A script thread that keeps waking the interpreter thread while it waits for work.
    ASSERT_EQ(RunAs(script, "$waker = Thread.new(Thread.main) { |main| "
                            "loop { main.wakeup; sleep 0.0002 } }; 1"),
              "1");

    std::atomic<bool> sending{true};
    // The audio thread: renders, so the script's value events run, call back into the script
    // (the output's value) and are retired to the interpreter thread.
    std::thread audio(
        [&]
        {
            NullRenderer renderer;
            // On until the calls are done and every event they handed over has run.
            while (sending.load() ||
                   (recorder->count.load() < kCalls && synth.m_scheduler->GetAudioQueueSize() > 0))
                synth.m_scheduler->RenderBlock(32, renderer);
        });
    // A GUI thread that retires script-valued events without a pause.
    std::thread gui(
        [&]
        {
            while (sending.load())
            {
                auto* event = new CTimedEventValue();
                event->m_deleteOnScriptThread = true;
                DeleteTimedEvent(event, false);
            }
        });

    for (int i = 0; i < kCalls; ++i)
    {
        CScriptArg value;
        value.SetInt(i);
        script->RunMethod("send", {value});
    }
    sending = false;
    gui.join();
    audio.join();
    EXPECT_EQ(RunAs(script, "$waker.kill.join; $waker = nil"), "nil");

    EXPECT_FALSE(script->IsInErrorState());
    ASSERT_EQ(recorder->values.size(), static_cast<size_t>(kCalls));
    for (int i = 0; i < kCalls; ++i)
        ASSERT_EQ(recorder->values[i], IntegerWord(i)) << "value " << i;
}

TEST_F(ScriptComponentTest, AScriptThreadFindsOutputsByNameWhileTheEditorInsertsAndRemovesThem)
{
    // The script's own thread looks its outputs up by name without pause while the editor, on
    // this thread, inserts and removes outputs before them, so that the list grows and moves.
    // Each look-up hands the interpreter on, so that the editor's mirrored edits, which run on
    // the interpreter, need not wait for the finder's time slice to end.
    CInstRubyEdit* script = AddScript({}, {{kCtFloat, "kept"}}, "def init\nend");
    ASSERT_EQ(
        RunAs(script, "$finder = Thread.new { loop { output 'missing', 1; Thread.pass } }; 1"),
        "1");
    const CInstHandle handle(script);
    constexpr int kRounds = 40;
    constexpr int kAdded = 24;
    for (int round = 0; round < kRounds; ++round)
    {
        for (int i = 0; i < kAdded; ++i)
            handle.InsertOutput(-2);
        for (int i = 0; i < kAdded; ++i)
            delete handle.RemoveOutput(-1);
    }
    EXPECT_EQ(RunAs(script, "$finder.kill.join; $finder = nil"), "nil");
    ASSERT_EQ(script->m_outputs.size(), 1u);
    EXPECT_EQ(script->m_outputs[0]->GetName(), "kept");
    EXPECT_FALSE(script->IsInErrorState());
}

} // namespace
