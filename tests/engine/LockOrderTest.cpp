// The plug-in's mutexes in their one order: GUI lock, audio mutex, value lock, drawing mutex,
// then the short locks. In the instrumented tree a take against the order aborts on the taking
// thread alone, printing where each of the two mutexes was taken.

#include "platform/sys/LockOrder.h"
#include "engine/AudioEngineLock.h"
#include "engine/EngineSettings.h"
#include "engine/Synth.h"
#include "platform/sys/GuiThread.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>

namespace
{

struct WrongOrder
{
    const char* name;
    // Takes the first mutex and then, against the order, the second.
    std::function<void(CSynth&)> take;
    const char* held;
    const char* taken;
};

void TakeAudioMutex()
{
    AudioEngineGuard audio;
}

const WrongOrder kWrongOrders[] = {
    {"AudioMutexUnderTheValueLock",
     [](CSynth& synth)
     {
         std::lock_guard<RankedMutex> value(synth.m_valueMutex);
         TakeAudioMutex();
     },
     "value lock", "audio mutex"},
    {"AudioMutexUnderTheDrawingMutex",
     [](CSynth& synth)
     {
         std::lock_guard<RankedMutex> drawing(synth.m_redrawMutex);
         TakeAudioMutex();
     },
     "drawing mutex", "audio mutex"},
    {"ValueLockUnderTheDrawingMutex",
     [](CSynth& synth)
     {
         std::lock_guard<RankedMutex> drawing(synth.m_redrawMutex);
         std::lock_guard<RankedMutex> value(synth.m_valueMutex);
     },
     "drawing mutex", "value lock"},
    {"AudioMutexWaitedForUnderTheDrawingMutex",
     [](CSynth& synth)
     {
         std::lock_guard<RankedMutex> drawing(synth.m_redrawMutex);
         if (GetAudioEngineMutex().try_lock_for(std::chrono::microseconds(100)))
             GetAudioEngineMutex().unlock();
     },
     "drawing mutex", "audio mutex"},
    {"GuiLockUnderTheAudioMutex",
     [](CSynth&)
     {
         AudioEngineGuard audio;
         std::lock_guard<RankedMutex> gui(platform::GuiThread::Get().GetGuiMutex());
     },
     "audio mutex", "GUI lock"},
    {"GuiLockWaitedForUnderTheDrawingMutex",
     [](CSynth& synth)
     {
         std::lock_guard<RankedMutex> drawing(synth.m_redrawMutex);
         RankedMutex& gui = platform::GuiThread::Get().GetGuiMutex();
         if (gui.try_lock_for(std::chrono::microseconds(100)))
             gui.unlock();
     },
     "drawing mutex", "GUI lock"},
    {"AudioMutexUnderTheMidiRoutes",
     [](CSynth& synth)
     {
         std::lock_guard<RankedMutex> routes(synth.m_midiRouteMutex);
         TakeAudioMutex();
     },
     "MIDI route mutex", "audio mutex"},
    {"MidiRoutesUnderTheRedrawQueue",
     [](CSynth& synth)
     {
         std::lock_guard<RankedMutex> queue(synth.m_settings->m_mutex);
         std::lock_guard<RankedMutex> routes(synth.m_midiRouteMutex);
     },
     "redraw-queue mutex", "MIDI route mutex"},
};

class LockOrder : public ::testing::TestWithParam<WrongOrder>
{
protected:
    void SetUp() override
    {
#if !VELMORANT_LOCK_ORDER_CHECK
        GTEST_SKIP() << "the lock order is checked in the instrumented tree only";
#endif
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_P(LockOrder, ATakeAgainstTheOrderAbortsWithBothPlacesOnOneThread)
{
    const WrongOrder& order = GetParam();
    // Each place is a stack of frames: with a symbolizer, functions, files and lines.
    const std::string report = std::string("Lock order broken: the ") + order.taken +
                               ".*holds the " + order.held + ".*Where the " + order.held +
                               " was taken:.*#0 .*Where the " + order.taken + " is taken:.*#0 ";
    EXPECT_DEATH(
        {
            CSynth synth;
            order.take(synth);
        },
        report);
}

INSTANTIATE_TEST_SUITE_P(Pairs, LockOrder, ::testing::ValuesIn(kWrongOrders),
                         [](const ::testing::TestParamInfo<WrongOrder>& info)
                         { return std::string(info.param.name); });

TEST(LockOrderKept, TakesInOrderRetakesAndTriesPass)
{
    CSynth synth;
    {
        std::lock_guard<RankedMutex> gui(platform::GuiThread::Get().GetGuiMutex());
        std::lock_guard<RankedMutex> device(synth.m_deviceMutex);
        AudioEngineGuard audio;
        std::lock_guard<RankedMutex> value(synth.m_valueMutex);
        std::lock_guard<RankedMutex> drawing(synth.m_redrawMutex);
        std::lock_guard<RankedMutex> queue(synth.m_settings->m_mutex);
        // Held already: a take again is no new order.
        AudioEngineGuard again;
        std::lock_guard<RankedMutex> valueAgain(synth.m_valueMutex);
        EXPECT_TRUE(synth.m_redrawMutex.IsHeldByThisThread());
    }
    EXPECT_FALSE(synth.m_redrawMutex.IsHeldByThisThread());
    {
        // A try never waits, so it may go against the order.
        std::lock_guard<RankedMutex> drawing(synth.m_redrawMutex);
        ASSERT_TRUE(GetAudioEngineMutex().try_lock());
        GetAudioEngineMutex().unlock();
        ASSERT_TRUE(synth.m_valueMutex.try_lock());
        synth.m_valueMutex.unlock();
    }
    // Released in any order, the mutexes are free to be taken in order again.
    std::unique_lock<RankedMutex> value(synth.m_valueMutex);
    std::unique_lock<RankedMutex> drawing(synth.m_redrawMutex);
    value.unlock();
    drawing.unlock();
    AudioEngineGuard audio;
}

} // namespace
