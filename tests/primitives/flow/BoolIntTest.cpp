// Negations, edge detectors, the integer loop with its step limit and loop mark, the
// transition detector and the random source's per-thread sequence.

#include "MathsBench.h"
#include "graph/Link.h"
#include "platform/Archive.h"
#include "primitives/flow/InstBoolEdge.h"
#include "primitives/flow/InstFloatRand.h"
#include "primitives/flow/InstIntLoop.h"
#include "primitives/flow/InstIntTransition.h"
#include "primitives/flow/InstNot.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

// Each case builds its own schematic, links real components to recording stubs, and drives them by
// calling L2R_TriggerId directly. A source's value is set before the trigger, because the
// component pulls its inputs while it handles the call. The checks then read what the sinks
// recorded, or the component's output and state. Pass ids take part in the results: some
// components drop a repeated id, so cases that trigger again either take a new one or repeat one
// on purpose. The loop cases share LoopBench, which logs the outputs in the order they fire.
TEST(InstNot, NegatesAndPassesEachPassOnce)
{
    TestSchematic schematic;
    auto* intNot = AddComponent<CInstIntNot>(schematic);
    RecordingInst* source = schematic.Add(0, 1, kCtInt);
    schematic.Link(source, 0, intNot, 0);
    // The integer form flips every bit rather than changing the sign, so x becomes -x - 1: 0 gives
    // -1 and 5 gives -6.
    for (auto [in, out] : std::initializer_list<std::pair<int, int>>{{0, -1}, {-1, 0}, {5, -6}})
    {
        source->intValue = in;
        EXPECT_EQ(intNot->R2L_GetInt(1, 0), out);
    }
    auto* boolNot = AddComponent<CInstBoolNot>(schematic);
    EXPECT_TRUE(boolNot->R2L_GetBoolean(1, 0)) << "an unlinked input reads false";
    RecordingInst* sink = schematic.Add(1, 0, kCtBoolean);
    schematic.Link(boolNot, 0, sink, 0);
    boolNot->L2R_TriggerId(4, 0);
    // The repeated id 4 is dropped and the new id 5 goes through, so three calls leave two
    // triggers.
    boolNot->L2R_TriggerId(4, 0);
    boolNot->L2R_TriggerId(5, 0);
    EXPECT_EQ(sink->triggers.size(), 2u);
}

TEST(InstBoolEdge, FiresOnItsEdgeOnlyAndKeepsItsState)
{
    TestSchematic schematic;
    auto* toTrue = AddComponent<CInstBoolToTrue>(schematic);
    auto* toFalse = AddComponent<CInstBoolToFalse>(schematic);
    RecordingInst* source = schematic.Add(0, 1, kCtBoolean);
    RecordingInst* trueSink = schematic.Add(1, 0, kCtTrigger);
    RecordingInst* falseSink = schematic.Add(1, 0, kCtTrigger);
    schematic.Link(source, 0, toTrue, 0);
    schematic.Link(source, 0, toFalse, 0);
    schematic.Link(toTrue, 0, trueSink, 0);
    schematic.Link(toFalse, 0, falseSink, 0);
    // The increment comes before the call, so the five values run on passes 11 to 15. The value
    // rises on 12 and 15 and falls on 14 only. The opening false on 11 fires nothing, as the state
    // starts out false.
    int32_t pass = 10;
    for (bool value : {false, true, true, false, true})
    {
        source->boolValue = value;
        toTrue->L2R_TriggerId(++pass, 0);
        toFalse->L2R_TriggerId(pass, 0);
    }
    ASSERT_EQ(trueSink->triggers.size(), 2u);
    EXPECT_EQ(trueSink->triggers[0].passId, 12);
    EXPECT_EQ(falseSink->triggers.size(), 1u);

    platform::MemFile file;
    {
        platform::Archive archive(file, platform::Archive::kStore);
        toTrue->Save(archive);
    }
    // The saved state is a single byte, 1 here because the last value fed in was true.
    EXPECT_EQ(file.GetBytes(), (std::vector<uint8_t>{1}));
    // Version 39 leaves the state at its initial false even though the byte is there; from 40 on
    // it is read.
    for (int version : {39, 40})
    {
        auto* loaded = AddComponent<CInstBoolToTrue>(schematic);
        // Both rounds read the same file, so the position has to go back to the start each time.
        file.SeekToBegin();
        platform::Archive archive(file, platform::Archive::kLoad);
        loaded->Load(archive, version);
        EXPECT_EQ(loaded->m_state, version >= 40) << version;
    }
}

// A loop with sources on its count, start and unlimited inputs; the sinks log the outputs.
struct LoopBench
{
    LoopBench()
    {
        loop = AddComponent<CInstIntLoop>(schematic);
        for (int input : {CInstIntLoop::kCount, CInstIntLoop::kStart, CInstIntLoop::kUnlimited})
        {
            sources[input] =
                schematic.Add(0, 1, input == CInstIntLoop::kUnlimited ? kCtBoolean : kCtInt);
            schematic.Link(sources[input], 0, loop, input);
        }
        for (int output = 0; output < 3; ++output)
        {
            sinks[output] = schematic.Add(1, 0, kCtTrigger);
            // The loop's value is read inside the callback, so each entry holds the value at the
            // moment that output fired. The callback captures this, so the bench must stay where
            // it was constructed.
            sinks[output]->onTrigger = [this, output](int32_t, int) {
                log.push_back({output, loop->R2L_GetInt(0, 0)});
            };
            schematic.Link(loop, output, sinks[output], 0);
        }
    }
    void Run(int32_t start, int32_t count, bool unlimited = false)
    {
        log.clear();
        sources[CInstIntLoop::kStart]->intValue = start;
        sources[CInstIntLoop::kCount]->intValue = count;
        sources[CInstIntLoop::kUnlimited]->boolValue = unlimited;
        // A new pass id lets the same bench run repeatedly. The whole loop finishes inside this
        // call, so the log is complete on return.
        loop->L2R_TriggerId(loop->NewPassId(), CInstIntLoop::kRun);
    }

    TestSchematic schematic;
    CInstIntLoop* loop = nullptr;
    // Indexed by the loop's input number; inputs the constructor doesn't list keep a null entry.
    RecordingInst* sources[4] = {};
    RecordingInst* sinks[3] = {};
    std::vector<std::pair<int, int32_t>> log;
};

TEST(InstIntLoop, StepsThroughTheRangeThenFiresDone)
{
    LoopBench bench;
    bench.Run(10, 3);
    // Outputs 0 and 1 fire in turn for each value, then output 2 fires once with the value still
    // at the last step, 10 + 3 - 1 = 12.
    EXPECT_EQ(bench.log, (std::vector<std::pair<int, int32_t>>{
                             {0, 10}, {1, 10}, {0, 11}, {1, 11}, {0, 12}, {1, 12}, {2, 12}}));
    bench.Run(10, 0);
    // With no steps to run, only output 2 fires, and the value stays at 12 from the run before
    // instead of moving to the new start.
    EXPECT_EQ(bench.log, (std::vector<std::pair<int, int32_t>>{{2, 12}}));
    bench.Run(0, -4);
    EXPECT_EQ(bench.log.size(), 1u);
}

TEST(InstIntLoop, StopsAfterAThousandStepsUnlessUnlimited)
{
    LoopBench bench;
    bench.Run(7, 5000);
    // 1000 steps with two triggers each, plus the final one, make 2001. Unlimited, the 5000 steps
    // below make 10001.
    EXPECT_EQ(bench.log.size(), 2001u);
    EXPECT_EQ(bench.log.back(), (std::pair<int, int32_t>{2, 7 + 999}));
    bench.Run(7, 5000, true);
    EXPECT_EQ(bench.log.size(), 10001u);
    EXPECT_EQ(bench.log.back(), (std::pair<int, int32_t>{2, 7 + 4999}));
}

TEST(InstIntLoop, ATriggerBackToTheRunInputMarksThatLink)
{
    LoopBench bench;
    // The step output feeds the run input again, through a relay component.
    RecordingInst* relay = bench.schematic.Add(1, 1, kCtTrigger);
    bench.schematic.Link(bench.loop, CInstIntLoop::kEachStep, relay, 0);
    CLink* back = bench.schematic.Link(relay, 0, bench.loop, CInstIntLoop::kRun);
    // The relay fires in the middle of a step and re-enters the loop on the same pass. It goes
    // through the link rather than calling the loop, since the link is what gets marked.
    relay->onTrigger = [&](int32_t passId, int) { back->L2R_TriggerId(passId); };
    // The loop is started from outside through a link of its own, which is no part of the
    // loop.
    RecordingInst* starter = bench.schematic.Add(0, 1, kCtTrigger);
    CLink* start = bench.schematic.Link(starter, 0, bench.loop, CInstIntLoop::kRun);
    bench.sources[CInstIntLoop::kCount]->intValue = 3;
    bench.log.clear();
    start->L2R_TriggerId(bench.loop->NewPassId());
    EXPECT_TRUE(back->m_pullLoopMark);
    EXPECT_FALSE(start->m_pullLoopMark);
    EXPECT_TRUE(bench.schematic.root->HasError());
    EXPECT_EQ(bench.log.back().first, 2) << "the running loop carries on";
    // Three steps of two triggers and one final trigger: the re-entry adds no steps of its own.
    EXPECT_EQ(bench.log.size(), 7u);
}

TEST(InstIntTransition, FiresOnlyForTheGivenStep)
{
    TestSchematic schematic;
    auto* transition = AddComponent<CInstIntTransition>(schematic);
    RecordingInst* sources[3];
    for (int input = 0; input < 3; ++input)
    {
        sources[input] = schematic.Add(0, 1, kCtInt);
        schematic.Link(sources[input], 0, transition, input);
    }
    sources[CInstIntTransition::kFrom]->intValue = 1;
    sources[CInstIntTransition::kTo]->intValue = 2;
    RecordingInst* sink = schematic.Add(1, 0, kCtTrigger);
    schematic.Link(transition, 0, sink, 0);
    auto fires = [&](std::vector<int32_t> values)
    {
        // Clears the value remembered from the previous sequence, so that it can't form a
        // transition with the first value of this one.
        transition->m_last = -1;
        sink->triggers.clear();
        for (int32_t value : values)
        {
            sources[CInstIntTransition::kValue]->intValue = value;
            // The id stays 77 for every value, and the second value still counts: this component
            // doesn't drop repeated ids here.
            transition->L2R_TriggerId(77, CInstIntTransition::kValue);
        }
        return sink->triggers.size();
    };
    EXPECT_EQ(fires({1, 2}), 1u);
    EXPECT_EQ(sink->triggers[0].passId, 77);
    // Reaching 2 isn't enough when the value before it was 0.
    EXPECT_EQ(fires({0, 2}), 0u);
    // The two values must be consecutive; the 3 in between breaks the step from 1 to 2.
    EXPECT_EQ(fires({1, 3, 2}), 0u);
    sources[CInstIntTransition::kValue]->intValue = 1;
    // Takes the input's current 1 as the remembered value, replacing the 2 left by the last
    // sequence. The change to 2 below then counts as the step from 1 to 2.
    transition->UpdateOutputs();
    sources[CInstIntTransition::kValue]->intValue = 2;
    transition->L2R_TriggerId(78, CInstIntTransition::kValue);
    EXPECT_EQ(sink->triggers.size(), 1u) << "after a load the input's value is the start";
}

TEST(InstFloatRand, ASeedRepeatsItsSequencePerThread)
{
    TestSchematic schematic;
    auto* random = AddComponent<CInstFloatRand>(schematic);
    RecordingInst* seed = schematic.Add(0, 1, kCtInt);
    schematic.Link(seed, 0, random, 1);
    RecordingInst* sink = schematic.Add(1, 0, kCtInt);
    schematic.Link(random, 0, sink, 0);
    auto draw = [&](int count)
    {
        std::vector<int32_t> values;
        for (int i = 0; i < count; ++i)
        {
            // Input 0 draws the next number, which is read from the output afterwards; input 1
            // restarts the sequence from the seed value.
            random->L2R_TriggerId(random->NewPassId(), 0);
            values.push_back(random->R2L_GetInt(0, 0));
        }
        return values;
    };
    seed->intValue = 1234;
    random->L2R_TriggerId(1, 1);
    const std::vector<int32_t> first = draw(5);
    // Another thread's sequence is its own: seeding there changes nothing here.
    std::thread([&] { random->L2R_TriggerId(2, 1); }).join();
    // Seeding again with 1234 restarts this thread's sequence, so the next five draws equal the
    // first five.
    random->L2R_TriggerId(3, 1);
    EXPECT_EQ(draw(5), first);
    for (int32_t value : first)
        EXPECT_TRUE(value >= 0 && value <= 32767);
    // The trigger leaves with a renewed pass id, which the guard keeps.
    const int32_t pass = random->NewPassId();
    random->L2R_TriggerId(pass, 0);
    EXPECT_NE(sink->triggers.back().passId, pass);
    EXPECT_EQ(random->m_lastPassId, sink->triggers.back().passId);
}

} // namespace
