/*
 * Follows a progress counter from Attach to its end and checks what it tells the engine, the
 * progress bar and the message pump. FakeProgressBar logs bar calls as text in order, and
 * CountingPump replaces the global message pump to count how often messages would be handled.
 * Attach has to come first: it sets the total, from which the counter derives a step of a
 * hundredth, rounded down, and bar and pump are used just when the position reaches a multiple of
 * that step. Tests empty the log before the action they check.
 */
#include "graph/SerializeProgress.h"
#include "engine/Synth.h"
#include "platform/MessagePump.h"
#include "platform/ProgressBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct FakeProgressBar : platform::IProgressBar
{
    void SetRange32(int32_t lower, int32_t upper) override
    {
        calls.push_back("range " + std::to_string(lower) + " " + std::to_string(upper));
    }
    void SetPos(int32_t position) override { calls.push_back("pos " + std::to_string(position)); }
    // Returns the log and empties it, so the next check sees just the calls made since.
    std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// Counts the passes that would handle messages; nothing is ever waiting.
class CountingPump
{
public:
    // The callback returns false at once, which ends a pumping run, so one count stands for one
    // run. It captures this, so the destructor must put the earlier pump back before the object
    // goes.
    CountingPump()
        : m_previous(platform::SetMessagePump(
              [this](uint32_t maxId)
              {
                  ++m_passes;
                  m_maxId = maxId;
                  return false;
              }))
    {
    }
    ~CountingPump() { platform::SetMessagePump(std::move(m_previous)); }
    int TakePasses() { return std::exchange(m_passes, 0); }
    uint32_t MaxId() const { return m_maxId; }

private:
    int m_passes = 0;
    uint32_t m_maxId = 0;
    // Declared last so that the counters are initialised before the callback that writes to them
    // is installed.
    platform::MessagePump m_previous;
};

TEST(SerializeProgress, AttachMakesItTheEnginesActiveProgress)
{
    CSynth synth;
    {
        CSerializeProgress progress;
        progress.Attach(&synth, 10);
        EXPECT_EQ(synth.m_serializeProgress, &progress);
        progress.Detach();
        EXPECT_EQ(synth.m_serializeProgress, nullptr);

        // Attached again and left to the destructor, which has to clear the engine's pointer
        // itself. This needs the engine to outlive the progress.
        progress.Attach(&synth, 10);
    }
    // Left without Detach (say by an exception): the engine does not keep a dangling pointer.
    EXPECT_EQ(synth.m_serializeProgress, nullptr);
}

TEST(SerializeProgress, LaterProgressReplacesAndSurvivesTheEarlierDetach)
{
    CSynth synth;
    CSerializeProgress first, second;
    first.Attach(&synth, 10);
    second.Attach(&synth, 10);
    EXPECT_EQ(synth.m_serializeProgress, &second);
    // Detach clears the engine's pointer only if it still points to the caller; otherwise the
    // second progress would be lost here.
    first.Detach();
    EXPECT_EQ(synth.m_serializeProgress, &second);
    second.Detach();
    EXPECT_EQ(synth.m_serializeProgress, nullptr);
}

TEST(SerializeProgress, AttachStartsAfresh)
{
    CSynth synth;
    CSerializeProgress progress;
    FakeProgressBar bar;
    progress.Attach(&synth, 5);
    progress.SetProgressBar(&bar);
    progress.Step(3);
    progress.Cancel();
    // Attaching again without Detach resets position, total and cancel state and drops the bar.
    // With a total of 8 the step is 0, so a bar still attached would have moved on the next Step.
    progress.Attach(&synth, 8);
    EXPECT_EQ(progress.GetPosition(), 0);
    EXPECT_EQ(progress.GetTotal(), 8);
    EXPECT_FALSE(progress.IsCancelled());
    bar.TakeCalls();
    progress.Step(1);
    EXPECT_TRUE(bar.calls.empty()); // the bar was let go
}

TEST(SerializeProgress, SettingTheBarShowsTheStart)
{
    CSerializeProgress progress;
    FakeProgressBar bar;
    progress.Attach(nullptr, 250);
    progress.SetProgressBar(&bar);
    // A position p is shown by widening the range by one, going to p + 1, then back to p and
    // restoring the range. Windows' themed bar glides forward but jumps backward at once, so this
    // shows p without delay.
    EXPECT_EQ(bar.TakeCalls(), (Calls{"range 0 251", "pos 1", "pos 0", "range 0 250"}));
}

TEST(SerializeProgress, BarMovesOncePerPercent)
{
    CountingPump pump;
    CSynth synth;
    CSerializeProgress progress;
    FakeProgressBar bar;
    progress.Attach(&synth, 250); // step 2
    progress.SetProgressBar(&bar);
    bar.TakeCalls();
    progress.Step(1);
    EXPECT_TRUE(bar.TakeCalls().empty());
    EXPECT_EQ(pump.TakePasses(), 0);
    progress.Step(1);
    EXPECT_EQ(bar.TakeCalls(), Calls{"pos 2"});
    EXPECT_EQ(pump.TakePasses(), 1);
    EXPECT_EQ(pump.MaxId(), platform::kWmSysCommand);
    progress.Step(1);
    EXPECT_TRUE(bar.TakeCalls().empty());
    progress.Step(1);
    EXPECT_EQ(bar.TakeCalls(), Calls{"pos 4"});

    // Four steps are done, and these 245 bring the position to 249, leaving the last one for the
    // check below.
    for (int i = 4; i < 249; ++i)
        progress.Step(1);
    bar.TakeCalls();
    progress.Step(1);
    EXPECT_EQ(progress.GetPosition(), 250);
    EXPECT_EQ(bar.TakeCalls(), (Calls{"range 0 251", "pos 251", "pos 250", "range 0 250"}));
}

TEST(SerializeProgress, SmallTotalsMoveTheBarEveryStep)
{
    CSerializeProgress progress;
    FakeProgressBar bar;
    // 5 / 100 rounds down to 0, which must mean a move on each step and must not be used as a
    // divisor.
    progress.Attach(nullptr, 5); // step 0
    progress.SetProgressBar(&bar);
    bar.TakeCalls();
    for (int i = 1; i < 5; ++i)
    {
        progress.Step(1);
        EXPECT_EQ(bar.TakeCalls(), Calls{"pos " + std::to_string(i)});
    }
    progress.Step(1);
    EXPECT_EQ(bar.TakeCalls(), (Calls{"range 0 6", "pos 6", "pos 5", "range 0 5"}));
}

TEST(SerializeProgress, StepsStopAtTheTotal)
{
    CSerializeProgress progress;
    FakeProgressBar bar;
    progress.Attach(nullptr, 300);
    progress.SetProgressBar(&bar);
    progress.Step(298);
    bar.TakeCalls();
    // 298 + 50 would pass the total, so the position stops at 300 and the end is shown once.
    progress.Step(50);
    EXPECT_EQ(progress.GetPosition(), 300);
    EXPECT_EQ(bar.TakeCalls(), (Calls{"range 0 301", "pos 301", "pos 300", "range 0 300"}));
    progress.Step(1);
    // 300 + 2147483647 does not fit in an int32_t, so the limit has to hold without relying on
    // that sum.
    progress.Step(2147483647);
    EXPECT_EQ(progress.GetPosition(), 300);
    EXPECT_TRUE(bar.calls.empty());
}

TEST(SerializeProgress, CountsBelowOneDoNothing)
{
    CSerializeProgress progress;
    progress.Attach(nullptr, 10);
    for (int32_t count : {0, -1, -100})
        progress.Step(count);
    EXPECT_EQ(progress.GetPosition(), 0);
}

TEST(SerializeProgress, WithoutBarStepsCountAndPump)
{
    CountingPump pump;
    CSerializeProgress progress;
    progress.Attach(nullptr, 400); // step 4
    for (int i = 0; i < 8; ++i)
        progress.Step(1);
    EXPECT_EQ(progress.GetPosition(), 8);
    // The step is 400 / 100 = 4, so the pump runs at positions 4 and 8, even with no bar and no
    // engine.
    EXPECT_EQ(pump.TakePasses(), 2);
}

TEST(SerializeProgress, PumpRunsUntilNothingWaits)
{
    int waiting = 3;
    platform::MessagePump previous = platform::SetMessagePump(
        [&](uint32_t)
        {
            if (waiting == 0)
                return false;
            --waiting;
            return true;
        });
    CSerializeProgress progress;
    progress.Attach(nullptr, 10);
    // One step is enough: the callback reports three handled messages and is called again until it
    // returns false.
    progress.Step(1);
    // Restored before the function ends, because the callback refers to the local variable
    // waiting.
    platform::SetMessagePump(std::move(previous));
    EXPECT_EQ(waiting, 0);
}

TEST(SerializeProgress, CancelStopsTheCounter)
{
    CSynth synth;
    CSerializeProgress progress;
    FakeProgressBar bar;
    progress.Attach(&synth, 10);
    progress.SetProgressBar(&bar);
    progress.Step(2);
    // The progress dialog's Cancel reaches the counter through the engine.
    synth.m_serializeProgress->Cancel();
    bar.TakeCalls();
    // After a cancel, steps neither count nor reach the bar, so the position stays at 2.
    progress.Step(3);
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_EQ(progress.GetPosition(), 2);
    EXPECT_TRUE(bar.calls.empty());
}

TEST(SerializeProgress, CompleteShowsTheEnd)
{
    CSerializeProgress progress;
    FakeProgressBar bar;
    progress.Attach(nullptr, 7);
    progress.SetProgressBar(&bar);
    progress.Step(3);
    bar.TakeCalls();
    // Jumps from 3 straight to the total and shows the end as a final Step would.
    progress.Complete();
    EXPECT_EQ(progress.GetPosition(), 7);
    EXPECT_EQ(bar.TakeCalls(), (Calls{"range 0 8", "pos 8", "pos 7", "range 0 7"}));
}

TEST(SerializeProgress, NullBarTakesEveryCall)
{
    CSerializeProgress progress;
    progress.Attach(nullptr, 3);
    progress.SetProgressBar(&platform::GetNullProgressBar());
    progress.Step(1);
    progress.Complete();
    EXPECT_EQ(progress.GetPosition(), 3);
}

} // namespace
