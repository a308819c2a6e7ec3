// The counters: wrapping, limits, modes with their end triggers in order, resets, link changes
// on the limit inputs and the streams of both format generations.

#include "MathsBench.h"
#include "engine/FileVersion.h"
#include "platform/Archive.h"
#include "primitives/flow/InstCounter.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

// The counter counts triggers and not passes: pass 5 arrives twice and the count becomes 2. Each
// output trigger gets a pass id of its own, or sinks that accept one trigger per pass would miss
// the second.
TEST(InstCounter, CountsWrapsResetsAndFiresEveryTrigger)
{
    TestSchematic schematic;
    auto* counter = AddComponent<CInstCounter>(schematic);
    RecordingInst* sink = schematic.Add(1, 0, kCtInt);
    schematic.Link(counter, 0, sink, 0);
    counter->L2R_TriggerId(5, 0);
    counter->L2R_TriggerId(5, 0);
    EXPECT_EQ(counter->R2L_GetInt(0, 0), 2);
    // Sets the count directly to the largest value. The next step must go to 0 and not overflow
    // into the negative range.
    counter->m_count = std::numeric_limits<int32_t>::max();
    counter->L2R_TriggerId(6, 0);
    EXPECT_EQ(counter->m_count, 0);
    // Input 1 resets. The count is already 0 and the output fires all the same, which makes four
    // triggers: two steps, the wrap and this one.
    counter->L2R_TriggerId(6, 1);
    EXPECT_EQ(counter->m_count, 0);
    ASSERT_EQ(sink->triggers.size(), 4u) << "every trigger fires, a reset at 0 too";
    EXPECT_NE(sink->triggers[0].passId, 5) << "fresh pass ids";
    EXPECT_NE(sink->triggers[0].passId, sink->triggers[1].passId);
}

TEST(InstCounter, ANegativeCountFromAFileCountsOnFromZero)
{
    for (int32_t stored : {-5, std::numeric_limits<int32_t>::min()})
    {
        platform::MemFile file;
        {
            // The inner scope closes the archive before the file is read back from its beginning.
            platform::Archive archive(file, platform::Archive::kStore);
            archive << stored;
        }
        TestSchematic schematic;
        auto* counter = AddComponent<CInstCounter>(schematic);
        file.SeekToBegin();
        {
            platform::Archive archive(file, platform::Archive::kLoad);
            counter->Load(archive, GetCurrentFileVersion());
        }
        EXPECT_EQ(counter->R2L_GetInt(0, 0), stored);
        // A stored -5 is answered as it is until the first step, which goes to 0 and not to -4.
        // The smallest int32 takes the same way.
        counter->L2R_TriggerId(counter->NewPassId(), 0);
        EXPECT_EQ(counter->R2L_GetInt(0, 0), 0) << stored;
        counter->L2R_TriggerId(counter->NewPassId(), 0);
        EXPECT_EQ(counter->R2L_GetInt(0, 0), 1) << stored;
    }
}

// An up/down counter with int sources on its limit, mode and reset-value inputs and sinks on
// its outputs that log which output fired in order.
struct UpDownBench
{
    UpDownBench()
    {
        counter = AddComponent<CInstCounterUpDown>(schematic);
        for (int output = 0; output < 3; ++output)
        {
            sinks[output] = schematic.Add(1, 0, kCtTrigger);
            // The output index is captured by value, since the loop variable changes, and the
            // bench by its address. A bench must therefore stay where it was built.
            sinks[output]->onTrigger = [this, output](int32_t, int) { fired.push_back(output); };
            schematic.Link(counter, output, sinks[output], 0);
        }
    }
    // Links a source holding the value to the input and hands it the trigger.
    RecordingInst* Set(int input, int32_t value)
    {
        // A reference into the array, so a source created here is remembered and a later call for
        // the same input changes its value without a second link.
        RecordingInst*& source = sources[input];
        if (source == nullptr)
        {
            source = schematic.Add(0, 1, kCtInt);
            schematic.Link(source, 0, counter, input);
        }
        source->intValue = value;
        // Changing the value alone has no effect on the counter, which reads the input when it is
        // triggered. The counter may fire outputs here, so the log is not empty after a call.
        counter->L2R_TriggerId(counter->NewPassId(), input);
        return source;
    }
    // Steps and returns the outputs that fired.
    std::vector<int> Step()
    {
        // Drops what earlier Set calls logged, so the result holds the outputs of this step alone,
        // in the order they fired.
        fired.clear();
        counter->L2R_TriggerId(counter->NewPassId(), CInstCounterUpDown::kStep);
        return fired;
    }

    TestSchematic schematic;
    CInstCounterUpDown* counter = nullptr;
    RecordingInst* sinks[3] = {};
    // Indexed by the counter's input number. Entries stay null until Set is called for that input.
    RecordingInst* sources[6] = {};
    std::vector<int> fired;
};

// Without a maximum on its input a new counter has no room to count, and a step that changes
// nothing fires nothing.
TEST(InstCounterUpDown, FreshCounterStaysAtZero)
{
    UpDownBench bench;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(bench.Step().empty());
    EXPECT_EQ(bench.counter->m_count, 0);
}

TEST(InstCounterUpDown, UpModeAnnouncesTheMaximumBeforeTheCount)
{
    UpDownBench bench;
    bench.Set(CInstCounterUpDown::kMaximum, 10);
    // Placed one below the maximum. The step reaches 10 and fires output 1, the maximum, before
    // output 0, the count. The next step finds no room and is silent.
    bench.counter->m_count = 9;
    EXPECT_EQ(bench.Step(), (std::vector<int>{1, 0}));
    EXPECT_EQ(bench.counter->m_count, 10);
    EXPECT_TRUE(bench.Step().empty());
}

TEST(InstCounterUpDown, BackAndForthTurnsAtBothEnds)
{
    UpDownBench bench;
    bench.Set(CInstCounterUpDown::kMaximum, 2);
    // In mode 2 the direction turns at a limit. With the range 0 to 2 the counts run 1, 2, 1, 0,
    // 1; arriving at 2 fires output 1 first, and arriving at 0 fires output 2 first.
    bench.Set(CInstCounterUpDown::kMode, 2);
    std::vector<int32_t> counts;
    std::vector<std::vector<int>> fired;
    for (int i = 0; i < 5; ++i)
    {
        fired.push_back(bench.Step());
        counts.push_back(bench.counter->m_count);
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 1, 0, 1}));
    EXPECT_EQ(fired, (std::vector<std::vector<int>>{{0}, {1, 0}, {0}, {2, 0}, {0}}));
}

TEST(InstCounterUpDown, DownModeAndResets)
{
    UpDownBench bench;
    bench.Set(CInstCounterUpDown::kMaximum, 5);
    bench.Set(CInstCounterUpDown::kMinimum, 1);
    EXPECT_EQ(bench.counter->m_count, 1) << "a new minimum brings the count into range";
    bench.Set(CInstCounterUpDown::kMode, 1);
    bench.Set(CInstCounterUpDown::kResetValue, 4);
    // The Set calls above may have logged triggers, and the reset below is not made through Step,
    // which would have cleared them.
    bench.fired.clear();
    bench.counter->L2R_TriggerId(1, CInstCounterUpDown::kReset);
    EXPECT_EQ(bench.counter->m_count, 4);
    EXPECT_EQ(bench.fired, (std::vector<int>{0}));
    // Down from 4 with a minimum of 1: 3 and 2 fire the count alone, and arriving at 1 fires
    // output 2 before it.
    EXPECT_EQ(bench.Step(), (std::vector<int>{0}));
    EXPECT_EQ(bench.Step(), (std::vector<int>{0}));
    EXPECT_EQ(bench.Step(), (std::vector<int>{2, 0}));
    EXPECT_EQ(bench.counter->m_count, 1);
    // A reset to a value outside the limits keeps it until the next step limits it.
    bench.counter->m_resetValue = 9;
    bench.counter->L2R_TriggerId(1, CInstCounterUpDown::kReset);
    EXPECT_EQ(bench.counter->m_count, 9);
    bench.Step();
    EXPECT_EQ(bench.counter->m_count, 5);
}

TEST(InstCounterUpDown, MinimumAboveMaximum)
{
    UpDownBench bench;
    // The two limits contradict each other on purpose. A new limit applies the maximum last and
    // gives 3, while a step applies the minimum last and gives 5. Setting the same maximum again
    // brings the count back to 3.
    bench.Set(CInstCounterUpDown::kMinimum, 5);
    bench.Set(CInstCounterUpDown::kMaximum, 3);
    EXPECT_EQ(bench.counter->m_count, 3) << "a new limit: the maximum wins";
    bench.Step();
    EXPECT_EQ(bench.counter->m_count, 5) << "a step: the minimum wins";
    bench.Set(CInstCounterUpDown::kMaximum, 3);
    EXPECT_EQ(bench.counter->m_count, 3);
}

TEST(InstCounterUpDown, UnlinkingTheMaximumLiftsIt)
{
    UpDownBench bench;
    RecordingInst* source = bench.Set(CInstCounterUpDown::kMaximum, 2);
    EXPECT_EQ(bench.counter->m_maximum, 2);
    // The source has one link, the one to the counter. It is disconnected at both ends before it
    // is deleted.
    CLink* link = source->m_outputs[0]->GetLinks().front();
    link->Disconnect(true);
    link->Delete();
    // One below the largest int32, so a count at this limit can still be increased by 1 without
    // overflow.
    EXPECT_EQ(bench.counter->m_maximum, std::numeric_limits<int32_t>::max() - 1);
}

TEST(InstCounterUpDown, StreamsOfBothGenerations)
{
    UpDownBench bench;
    bench.Set(CInstCounterUpDown::kMaximum, 7);
    bench.Set(CInstCounterUpDown::kMode, 2);
    bench.Step();
    platform::MemFile file;
    {
        platform::Archive archive(file, platform::Archive::kStore);
        bench.counter->Save(archive);
    }
    // The count takes 4 bytes, the direction 1, and four more 32-bit values follow, 21 bytes in
    // all.
    EXPECT_EQ(file.GetBytes().size(), 4u + 1u + 4u * 4u);

    // No sources are linked here, so the values checked below can only have come from the stream.
    UpDownBench current;
    file.SeekToBegin();
    {
        platform::Archive archive(file, platform::Archive::kLoad);
        current.counter->Load(archive, GetCurrentFileVersion());
    }
    EXPECT_EQ(current.counter->m_count, 1);
    EXPECT_EQ(current.counter->m_maximum, 7);
    EXPECT_EQ(current.counter->m_mode, 2);
    EXPECT_FALSE(current.counter->m_legacy);

    // Version 101 holds count and direction; the rest comes from the inputs after the load.
    platform::MemFile old;
    {
        platform::Archive archive(old, platform::Archive::kStore);
        // A count of 3 and a direction byte of 0, which loads as counting down.
        archive << int32_t(3) << uint8_t(0);
    }
    UpDownBench legacy;
    legacy.Set(CInstCounterUpDown::kMaximum, 9);
    legacy.Set(CInstCounterUpDown::kResetValue, 20);
    // Cleared after the inputs were linked, so a 9 found later proves that the maximum was read
    // from its input again after the load.
    legacy.counter->m_maximum = 0;
    old.SeekToBegin();
    {
        platform::Archive archive(old, platform::Archive::kLoad);
        legacy.counter->Load(archive, 101);
    }
    // Completes the older form from the linked inputs. The reset value of 20 is brought down to
    // the maximum of 9, and the stored count of 3 lies within the limits and is kept.
    legacy.counter->UpdateOutputs();
    EXPECT_EQ(legacy.counter->m_count, 3);
    EXPECT_FALSE(legacy.counter->m_up);
    EXPECT_EQ(legacy.counter->m_maximum, 9);
    EXPECT_EQ(legacy.counter->m_resetValue, 9);
    EXPECT_TRUE(legacy.counter->m_legacy);
}

} // namespace
