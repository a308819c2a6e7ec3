// How the polymorphic maths components pass triggers on, hear of the engine's sample rate and
// cache their array results.

#include "MathsBench.h"

#include "primitives/flow/InstAllPitch.h"

#include <gtest/gtest.h>

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace
{

// The position in this list also pairs each component with its sink in the sample rate test.
const std::vector<int> kOwnIds = {1042, 1043, 1044, 1045, 1170, 1046, 1047, 675, 1194, 1199,
                                  466,  465,  651,  652,  654,  655,  656,  658, 659,  664,
                                  665,  666,  667,  668,  669,  670,  671,  672, 673,  674,
                                  1166, 371,  429,  676,  677,  678,  679,  680};
const std::vector<int> kRateIds = {669, 670, 673, 674};

// The component with a recording component behind its output.
struct TriggerBench
{
    explicit TriggerBench(int typeId) : bench(typeId, {})
    {
        // The sink is linked after the component is in place, so only triggers sent from then on
        // are recorded.
        sink = bench.schematic.Add(1, 0, kCtTemplate);
        LinkNotified(bench.schematic.root, bench.maths->GetOutput(0), sink->GetInput(0));
    }

    MathsBench bench;
    RecordingInst* sink = nullptr;
};

} // namespace

TEST(MathsTriggers, EveryMemberButAbsPassesEachTriggerOnWithItsPassId)
{
    for (int typeId : kOwnIds)
    {
        TriggerBench trigger(typeId);
        for (int input = 0; input < static_cast<int>(trigger.bench.maths->m_inputs.size()); ++input)
        {
            // The same pass id is sent twice on purpose, to tell members that forward every
            // trigger from one that drops repeats.
            trigger.bench.maths->L2R_TriggerId(77, input);
            trigger.bench.maths->L2R_TriggerId(77, input);
        }
        // A two-input member forwards four triggers and a one-input member two. Abs, 1166,
        // forwards the first and drops the second because its pass id is the same.
        const size_t expected = typeId == 1166 ? 1 : 2 * trigger.bench.maths->m_inputs.size();
        ASSERT_EQ(trigger.sink->triggers.size(), expected) << typeId;
        for (const RecordingInst::Delivery& delivery : trigger.sink->triggers)
            EXPECT_EQ(delivery.passId, 77) << typeId;
    }
}

TEST(MathsTriggers, AbsPassesANewPassOn)
{
    TriggerBench trigger(1166);
    trigger.bench.maths->L2R_TriggerId(5, 0);
    trigger.bench.maths->L2R_TriggerId(5, 0);
    trigger.bench.maths->L2R_TriggerId(6, 0);
    // The repeated 5 is dropped and the 6 goes through, so the sink sees 5 and then 6.
    ASSERT_EQ(trigger.sink->triggers.size(), 2u);
    EXPECT_EQ(trigger.sink->triggers[1].passId, 6);
}

TEST(MathsSampleRate, ARateChangeFiresEachRateMemberOnceWithANewPassId)
{
    TestSchematic schematic;
    std::vector<RecordingInst*> sinks;
    for (int typeId : kOwnIds)
    {
        CInst* maths = CreateInstById(typeId, schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(maths);
        // Each sink is linked only after its component has been added, so a trigger fired on
        // attaching is not counted below.
        RecordingInst* sink = schematic.Add(1, 0, kCtTemplate);
        LinkNotified(schematic.root, maths->GetOutput(0), sink->GetInput(0));
        sinks.push_back(sink);
    }
    schematic.synth.SetSampleRate(48000.0f, false);
    std::vector<int32_t> passIds;
    for (size_t k = 0; k < kOwnIds.size(); ++k)
    {
        const bool usesRate = std::count(kRateIds.begin(), kRateIds.end(), kOwnIds[k]) > 0;
        // Members that do not depend on the rate must stay silent, or a rate change would
        // recompute everything behind them.
        ASSERT_EQ(sinks[k]->triggers.size(), usesRate ? 1u : 0u) << kOwnIds[k];
        if (usesRate)
            passIds.push_back(sinks[k]->triggers[0].passId);
    }
    std::sort(passIds.begin(), passIds.end());
    // std::unique only finds equal neighbours, hence the sort. It returns the end when all ids
    // differ, which shows that each member started a pass of its own.
    EXPECT_EQ(std::unique(passIds.begin(), passIds.end()), passIds.end());
}

TEST(MathsSampleRate, ResultsFollowTheEnginesRate)
{
    struct Conversion
    {
        int typeId;
        float input;
        float at44100;
    };
    // At 44100, 673 gives 1 * 44100 / 2 = 22050 and 674 undoes it. 669 turns 69 into 2 * 440 /
    // 44100, and 670 turns that back into 69.
    const Conversion conversions[] = {
        {673, 1, 22050}, {674, 22050, 1}, {669, 69, 880.0f / 44100}, {670, 880.0f / 44100, 69}};
    for (const Conversion& conversion : conversions)
    {
        MathsBench bench(conversion.typeId, {F(conversion.input)});
        // The tolerance is relative, because the expected values run from about 0.02 to 22050.
        EXPECT_NEAR(bench.Pull(1).f, conversion.at44100, 1e-5f * std::abs(conversion.at44100))
            << conversion.typeId;
    }
    MathsBench freqToHz(673, {F(1)});
    // The rate changes after the component was built and linked, so a rate kept from the start
    // would still give 22050 here.
    freqToHz.schematic.synth.SetSampleRate(48000.0f, false);
    EXPECT_EQ(freqToHz.Pull(1).f, 24000.0f);
    MathsBench pitchToFreq(669, {FA({69, 81})});
    pitchToFreq.schematic.synth.SetSampleRate(96000.0f, false);
    // 69 and 81 lie one and two octaves above 57, which gives 880 and 1760 before the division by
    // the rate.
    EXPECT_EQ(pitchToFreq.Pull(1).fa, (CInst::FloatArray{880.0f / 96000, 1760.0f / 96000}));
}

TEST(MathsSampleRate, WithoutAnEngineTheRateIs44100)
{
    for (int typeId : kRateIds)
    {
        // With no parent there is no engine to ask. The stored rate stays 0 until PrepareCompute
        // fills in the default, so code that reads the rate must run after it.
        std::unique_ptr<CInst> maths(CreateInstById(typeId, nullptr, {0, 0}));
        auto* member = dynamic_cast<CInstAllSampleRateMaths*>(maths.get());
        ASSERT_NE(member, nullptr) << typeId;
        EXPECT_EQ(member->m_sampleRate, 0.0f);
        member->PrepareCompute();
        EXPECT_EQ(member->m_sampleRate, 44100.0f);
    }
}

TEST(MathsSampleRate, MembersLeaveTheEnginesListOnDetachAndWhenDestroyed)
{
    TestSchematic schematic;
    CInst* maths = CreateInstById(669, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(maths);
    auto* listener = dynamic_cast<ISampleRateListener*>(maths);
    // Counts entries instead of looking for one, so that registering twice would show up as 2.
    auto listed = [&]
    {
        const auto& list = schematic.synth.m_sampleRateListeners;
        return std::count(list.begin(), list.end(), listener);
    };
    EXPECT_EQ(listed(), 1);
    maths->Detach();
    EXPECT_EQ(listed(), 0);
    maths->Attach();
    EXPECT_EQ(listed(), 1);
    // The On calls must change the list by themselves, just as Detach and Attach did above.
    maths->OnDetach();
    EXPECT_EQ(listed(), 0);
    maths->OnAttach();
    EXPECT_EQ(listed(), 1);

    // Destroyed while attached, and destroyed after a detach.
    schematic.root->m_content->RemoveComponent(maths);
    // Attached again after its removal from the module, so that at the delete only the destructor
    // can take it off the list.
    maths->Attach();
    delete maths;
    EXPECT_EQ(listed(), 0);
    // Never added to the module's content, so the test owns it and deletes it itself.
    CInst* detached = CreateInstById(674, schematic.root, {0, 0});
    detached->Detach();
    delete detached;
    EXPECT_TRUE(schematic.synth.m_sampleRateListeners.empty());
    // A destroyed component still on the list would be called here.
    schematic.synth.SetSampleRate(22050.0f, false);
}

TEST(MathsSampleRate, AttachingFiresTheOutput)
{
    TriggerBench trigger(670);
    trigger.bench.maths->Detach();
    trigger.bench.maths->Attach();
    trigger.bench.maths->OnAttach();
    // Attach and the direct OnAttach account for one trigger each, and Detach adds none.
    EXPECT_EQ(trigger.sink->triggers.size(), 2u);
}

// Caching ------------------------------------------------------------------------------------

struct CachedArray
{
    int typeId;
    std::vector<Value> inputs;
};

class MathsArrayCache : public ::testing::TestWithParam<CachedArray>
{
};

TEST_P(MathsArrayCache, ArrayResultIsComputedOncePerPass)
{
    MathsBench bench(GetParam().typeId, GetParam().inputs);
    ASSERT_NE(bench.Pull(1).type, kCtTemplate);
    // Counts how often the sources were asked for an array. A result taken from the cache leaves
    // the count unchanged.
    auto requests = [&]
    {
        int count = 0;
        for (ValueSource* source : bench.sources)
            count += source->arrayRequests;
        return count;
    };
    // One computation may ask more than once, depending on the inputs, so later counts are
    // compared with this one and not with a fixed number.
    const int once = requests();
    // With no requests at all, the comparisons below would hold even without a cache.
    EXPECT_GT(once, 0);
    bench.Pull(1);
    EXPECT_EQ(requests(), once);
    // A new pass id makes the cached array stale, so the inputs are read once more.
    bench.Pull(2);
    EXPECT_EQ(requests(), 2 * once);
}

INSTANTIATE_TEST_SUITE_P(
    Members, MathsArrayCache,
    ::testing::Values(CachedArray{1042, {FA({1, 2}), F(1)}}, CachedArray{1042, {SA({"a"}), S("b")}},
                      CachedArray{1043, {PA({{1, 2}}), P(1, 1)}},
                      CachedArray{676, {IA({1, 2}), B(true)}}, CachedArray{651, {FA({1})}},
                      CachedArray{669, {PA({{60, 69}})}}, CachedArray{466, {IA({1})}},
                      CachedArray{1166, {FA({-1})}}, CachedArray{1166, {IA({-1})}},
                      CachedArray{371, {FA({10})}}, CachedArray{429, {FA({10})}}));

TEST(MathsArrayCache, AreaResultIsComputedOncePerPass)
{
    MathsBench bench(1044, {A(0, 0, 10, 10), F(2)});
    CInst* maths = bench.maths;
    platform::RectF* first = maths->R2L_GetArea(1, 0);
    ASSERT_NE(first, nullptr);
    // Changing the source without a trigger shows where the value comes from: pass 1 still returns
    // the width 10 * 2 = 20, and pass 2 reads the 3 and returns 30.
    bench.sources[1]->value.f = 3;
    EXPECT_EQ(maths->R2L_GetArea(1, 0)->Width, 20);
    EXPECT_EQ(maths->R2L_GetArea(2, 0)->Width, 30);
}

TEST(MathsPulls, APullForAnotherTypeThanTheOutputsGivesTheZeroValue)
{
    MathsBench bench(1042, {FA({1, 2}), F(1)});
    CInst* maths = bench.maths;
    // The output is a FloatArray here, so a Float pull gives 0 and an IntArray pull gives null.
    // The third pull asks for the right type but at an output index that does not exist.
    EXPECT_EQ(maths->R2L_GetFloat(1, 0), 0.0f);
    EXPECT_EQ(maths->R2L_GetIntArray(1, 0), nullptr);
    EXPECT_EQ(maths->R2L_GetFloatArray(1, 1), nullptr);
    MathsBench abs(1166, {F(-2)});
    EXPECT_EQ(abs.maths->R2L_GetInt(1, 0), 0);
    EXPECT_EQ(abs.maths->R2L_GetFloatArray(1, 0), nullptr);
    // The pulls for other types under the same pass id must not disturb the result for the right
    // one.
    EXPECT_EQ(abs.maths->R2L_GetFloat(1, 0), 2.0f);
    MathsBench decibel(371, {F(10)});
    EXPECT_EQ(decibel.maths->R2L_GetFloatArray(1, 0), nullptr);
}

// Locking ----------------------------------------------------------------------------------

struct LockedArray
{
    int typeId;
    std::vector<Value> inputs;
};

class MathsArrayLock : public ::testing::TestWithParam<LockedArray>
{
};

// A request holds the audio mutex while it reads its inputs and builds its array, unless its
// thread paints: the drawing mutex comes after the audio mutex, so a paint takes nothing and
// builds into a cache of its own.
TEST_P(MathsArrayLock, ArrayResultsReadTheirInputsUnderTheAudioMutexUnlessPainting)
{
    for (bool painting : {false, true})
    {
        SCOPED_TRACE(painting);
        MathsBench bench(GetParam().typeId, GetParam().inputs);
        // Gets one entry per array request, recorded at the moment an input is being read.
        std::vector<bool> held;
        for (ValueSource* source : bench.sources)
            // Whether the requesting thread holds it: another thread's try could meet one of
            // the engine's own threads holding it a moment.
            source->onArrayRequest = [&]
            { held.push_back(GetAudioEngineMutex().IsHeldByThisThread()); };
        if (painting)
        {
            // Holding the redraw mutex on this thread is what marks the pull as part of a paint.
            std::lock_guard drawing(bench.schematic.synth.m_redrawMutex);
            bench.Pull(1);
        }
        else
        {
            bench.Pull(1);
        }
        // Without a recorded request the loop below would check nothing and pass.
        ASSERT_FALSE(held.empty());
        for (bool wasHeld : held)
            EXPECT_EQ(wasHeld, !painting);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Members, MathsArrayLock,
    ::testing::Values(LockedArray{1042, {FA({1, 2}), F(1)}}, LockedArray{1042, {SA({"a"}), S("b")}},
                      LockedArray{676, {IA({1}), IA({3})}}, LockedArray{1166, {PA({{-1, 1}})}},
                      LockedArray{651, {FA({1})}}, LockedArray{371, {FA({1})}}));
