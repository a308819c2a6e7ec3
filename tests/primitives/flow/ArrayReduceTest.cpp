// Length, sort, sum and append: their results by table, computing once per pass id, handing
// out their own result, passing triggers on, legacy ids and old streams.

#include "ArrayBench.h"
#include "engine/AudioEngineLock.h"
#include "primitives/flow/InstAllArrayAppend.h"
#include "primitives/flow/InstAllArrayReduce.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <mutex>
#include <optional>

namespace
{

// A row of the result table: the type id to create, the values fed to its inputs in order, and the
// value its output must answer. An empty input list stands for a component that nothing is fed to.
struct ReduceCase
{
    int typeId;
    std::vector<Value> inputs;
    Value expected;
};

// gtest picks this up to name the parameter of a failing row; without it, the failure would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ReduceCase& c)
{
    return out << c.typeId << " -> " << c.expected;
}

// The fixture adds nothing to the parameter. Its instantiation runs as Cases/ArrayReduce, so the
// plain ArrayReduce tests further down form a separate suite and do not clash with it.
class ArrayReduce : public testing::TestWithParam<ReduceCase>
{
};

TEST_P(ArrayReduce, AnswersAtItsOutput)
{
    const ReduceCase& c = GetParam();
    MathsBench bench(c.typeId, c.inputs);
    // The request needs a pass id the component has not seen, since sort and sum answer a repeated
    // id from their earlier result.
    const Value result = bench.Pull(bench.maths->NewPassId());
    // The sort row with NaN expects NaN back, which a plain == could never match, hence the
    // comparison through SameValue.
    EXPECT_TRUE(SameValue(result, c.expected)) << result;
}

const float kNan = std::numeric_limits<float>::quiet_NaN();
// The two ends of the int range show that an integer sum wraps: the largest value plus 1 gives the
// smallest, and the smallest minus 1 gives the largest.
const int32_t kMaxInt = std::numeric_limits<int32_t>::max();
const int32_t kMinInt = std::numeric_limits<int32_t>::min();

// Length counts bytes, so the two-byte UTF-8 letter gives 2. Strings sort by unsigned byte value:
// "B" is 0x42 and comes before "a" at 0x61, and 0xC3 comes last. NaN goes behind the numbers. A
// missing array acts as an empty one. Floats add up in single precision, in order: 1e8 + 1 rounds
// back to 1e8, so taking 1e8 away leaves 0, where a double total would leave 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayReduce,
    testing::Values(
        // Length.
        ReduceCase{1172, {S("")}, I(0)}, ReduceCase{1172, {S("hello")}, I(5)},
        ReduceCase{1172, {S("\xC3\xA9")}, I(2)}, ReduceCase{1172, {IA({1, 2, 3})}, I(3)},
        ReduceCase{1172, {Missing(kCtFloatArray)}, I(0)}, ReduceCase{1172, {SA({"a", "b"})}, I(2)},
        ReduceCase{1172, {PA({{1, 2}})}, I(1)}, ReduceCase{1172, {}, I(0)},
        ReduceCase{434, {}, I(0)},
        // Sort.
        ReduceCase{1169, {IA({3, -1, 2})}, IA({-1, 2, 3})},
        ReduceCase{
            1169, {SA({"b", "B", "a", "\xC3\xA9", "ab"})}, SA({"B", "a", "ab", "b", "\xC3\xA9"})},
        ReduceCase{1169, {FA({kNan, 1, kNan, -1})}, FA({-1, 1, kNan, kNan})},
        ReduceCase{1169, {Missing(kCtFloatArray)}, FA({})},
        ReduceCase{147, {FA({2, 1})}, FA({1, 2})},
        // Sum.
        ReduceCase{1168, {FA({})}, F(0)}, ReduceCase{1168, {FA({1.5f, 2})}, F(3.5f)},
        ReduceCase{1168, {IA({kMaxInt, 1})}, I(kMinInt)},
        ReduceCase{1168, {IA({kMinInt, -1})}, I(kMaxInt)},
        ReduceCase{1168, {Missing(kCtIntArray)}, I(0)},
        ReduceCase{1168, {FA({1e8f, 1, -1e8f})}, F(0)},
        // Append.
        ReduceCase{1171, {IA({1, 2}), IA({3})}, IA({1, 2, 3})},
        ReduceCase{1171, {IA({1, 2})}, IA({1, 2})},
        ReduceCase{1171, {SA({"a b", ""}), SA({"c"})}, SA({"a b", "", "c"})},
        ReduceCase{1171, {PA({{1, 2}}), Missing(kCtPointArray)}, PA({{1, 2}})},
        ReduceCase{1010, {}, FA({})}));

TEST(InstAllSort, SortsOncePerPassAndHandsOutItsOwnArray)
{
    MathsBench bench(1169, {IA({2, 1})});
    CInst* sort = bench.maths;
    CInst::IntArray* first = sort->R2L_GetIntArray(40, 0);
    // The input changes between two requests of pass 40, so a second sort would show as {8, 9}.
    bench.sources[0]->value.ia = {9, 8};
    EXPECT_EQ(sort->R2L_GetIntArray(40, 0), first);
    EXPECT_EQ(*first, (CInst::IntArray{1, 2})) << "not sorted again in the same pass";
    EXPECT_EQ(bench.sources[0]->arrayRequests, 1);
    // A new pass id fetches and sorts again; the array that the earlier pointer refers to now
    // holds the new result, so a caller must not expect it to outlast the pass.
    EXPECT_EQ(*sort->R2L_GetIntArray(41, 0), (CInst::IntArray{8, 9}));
    EXPECT_EQ(sort->R2L_GetIntArray(41, 0), first) << "the same cell, refilled";
    EXPECT_EQ(sort->R2L_GetFloatArray(42, 0), nullptr) << "only for the output's type";
}

TEST(InstAllSum, SumsOncePerPassAndTheFirstRequestDecides)
{
    MathsBench bench(1168, {IA({2, 3})});
    CInst* sum = bench.maths;
    EXPECT_EQ(sum->R2L_GetInt(50, 0), 5);
    // The total of 2 + 3 is already fixed for pass 50. Changing the input now has no effect until
    // pass 51, which then answers 1.
    bench.sources[0]->value.ia = {1};
    EXPECT_EQ(sum->R2L_GetInt(50, 0), 5);
    EXPECT_EQ(bench.sources[0]->arrayRequests, 1);
    EXPECT_EQ(sum->R2L_GetInt(51, 0), 1);
}

// A panel's paint asks the sum while a block holds the audio mutex: it adds up what its input
// answers a paint, without waiting for the mutex (which comes before the drawing mutex) and without
// changing the total the other requests of the pass share.
TEST(InstAllSum, APaintAddsUpWithoutTheAudioMutex)
{
    MathsBench bench(1168, {FA({1, 2, 4})});
    CInst* sum = bench.maths;
    // This fixes the pass total at 7 before the paint asks under the same pass id.
    EXPECT_EQ(sum->R2L_GetFloat(50, 0), 7.0f);
    // With 8 at the input, a total added up afresh can be told from the shared 7.
    bench.sources[0]->value.fa = {8};
    // The optional lets the test release the mutex at a chosen point, before the end of the scope.
    std::optional<OtherThreadLock<AudioEngineMutex>> busy(std::in_place, GetAudioEngineMutex());
    // The async policy forces a thread of its own; a deferred task would not start until get(),
    // and wait_for would never report it ready.
    std::future<float> painted =
        std::async(std::launch::async,
                   [&]
                   {
                       // Holding the drawing mutex is what makes this request look like a paint.
                       std::lock_guard paint(bench.schematic.synth.m_redrawMutex);
                       return sum->R2L_GetFloat(50, 0);
                   });
    // The time limit turns a blocked paint into a failed expectation instead of a hung test.
    EXPECT_EQ(painted.wait_for(std::chrono::minutes(1)), std::future_status::ready)
        << "the paint waited for the audio mutex";
    // The release has to come before get(): if the paint did wait for the audio mutex, get() would
    // otherwise block for good.
    busy.reset();
    EXPECT_EQ(painted.get(), 8.0f);
    // The same pass id still answers 7, so the paint's 8 was not stored as the total of the pass.
    EXPECT_EQ(sum->R2L_GetFloat(50, 0), 7.0f);
}

TEST(ArrayReduce, TriggersPassOnceOrEveryTime)
{
    struct Case
    {
        int typeId;
        Value input;
        // How many triggers reach the sink out of the three that are sent.
        size_t triggers;
    };
    const Case cases[] = {{1172, S("x"), 3}, {1169, IA({}), 2}, {1168, FA({}), 2}};
    for (const Case& c : cases)
    {
        MathsBench bench(c.typeId, {c.input});
        RecordingInst* sink = bench.schematic.Add(1, 0, kCtTrigger);
        bench.schematic.Link(bench.maths, 0, sink, 0);
        // Pass id 60 comes twice. Length passes on all three triggers, while sort and sum drop the
        // repeat and pass on two.
        for (int32_t passId : {60, 60, 61})
            bench.maths->L2R_TriggerId(passId, 0);
        EXPECT_EQ(sink->triggers.size(), c.triggers) << c.typeId;
    }
}

TEST(ArrayReduce, LegacyIdsPresetTheInputAndOldStreamsReadNoTypes)
{
    struct Case
    {
        int typeId;
        // The id the component reports once created; it differs from the legacy id it was created
        // under.
        int ownId;
        int input;
        int version;
    };
    const Case cases[] = {
        {434, 1172, kCtString, 151},
        {277, 1169, kCtStringArray, kCurrentFileVersion},
        {147, 1169, kCtFloatArray, kCurrentFileVersion},
        {148, 1168, kCtFloatArray, kCurrentFileVersion},
        {1011, 1171, kCtStringArray, 150},
    };
    for (const Case& c : cases)
    {
        MathsBench bench(c.typeId, {});
        CInstAllBase* component = bench.maths;
        EXPECT_EQ(component->GetTypeId(), c.ownId);
        EXPECT_EQ(component->m_inputs[0]->GetType(), c.input);
        EXPECT_EQ(component->m_fixedInputs, std::vector<int32_t>{0});
        // The stream is empty, so a load that tried to read a type from it would find no bytes.
        LoadOwnData(component, {}, c.version);
        EXPECT_EQ(component->m_inputs[0]->GetType(), c.input) << c.typeId << " reads nothing";
    }
    // The preset of append reaches beyond input 0: its whole type list is string arrays.
    MathsBench append(1011, {});
    EXPECT_EQ(append.Types(), (std::vector<int>{kCtStringArray, kCtStringArray, kCtStringArray}));
}

TEST(InstAllArrayAppend, RecomputesOnItsTriggerAndInsidePropagationsOnly)
{
    MathsBench bench(1171, {IA({1}), IA({2})});
    auto* append = static_cast<CInstAllArrayAppend*>(bench.maths);
    RecordingInst* sink = bench.schematic.Add(1, 0, kCtTrigger);
    bench.schematic.Link(append, 0, sink, 0);
    append->L2R_TriggerId(70, 0);
    ASSERT_EQ(sink->triggers.size(), 1u);
    // Append triggers under a pass id of its own choosing, so the test has to read it from the
    // sink before it can ask for that pass.
    const int32_t sent = sink->triggers[0].passId;
    CInst::IntArray* result = append->R2L_GetIntArray(sent, 0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*result, (CInst::IntArray{1, 2}));

    // In a feedback loop the trigger that append sent can return to its input; ignoring that id is
    // what ends the loop.
    append->L2R_TriggerId(sent, 0);
    EXPECT_EQ(sink->triggers.size(), 1u) << "the pass id it sent comes back: nothing";

    // From here on a recompute would show as {1, 5}, so the {1, 2} answers below prove that none
    // took place.
    bench.sources[1]->value.ia = {5};
    EXPECT_EQ(*append->R2L_GetIntArray(sent, 0), (CInst::IntArray{1, 2}))
        << "the pass id it sent: no recompute";
    EXPECT_EQ(*append->R2L_GetIntArray(71, 0), (CInst::IntArray{1, 2}))
        << "outside a propagation: the last result";
    // Raising the nesting count by hand puts the synth in the state of a running propagation. It
    // is lowered again below so that the later requests run outside one.
    ++bench.schematic.synth.m_triggerNesting;
    EXPECT_EQ(*append->R2L_GetIntArray(72, 0), (CInst::IntArray{1, 5}))
        << "inside a propagation, a new pass id recomputes";
    --bench.schematic.synth.m_triggerNesting;
    // The recompute refilled the same array, so the pointer taken at the start still holds.
    EXPECT_EQ(append->R2L_GetIntArray(72, 0), result) << "its own array throughout";
    EXPECT_EQ(append->R2L_GetFloatArray(73, 0), nullptr);
}

// A join of long arrays made off the audio thread holds the audio mutex for a small share of
// its work at a time, so that a block never waits for the whole copy; the join is whole.
TEST(InstAllArrayAppend, AJoinOfLongArraysHoldsTheAudioMutexAPieceAtATime)
{
    // 524,288 elements make the join long enough for its longest hold to be compared with its
    // total time.
    const size_t length = size_t(1) << 19;
    // Floats can be copied as plain memory while strings are copied one by one, so both kinds of
    // copy are timed. The second array is three longer, which would expose a join that takes one
    // length for both.
    const Value cases[][2] = {
        {FA(CInst::FloatArray(length, 1.5f)), FA(CInst::FloatArray(length + 3, -2.0f))},
        {SA(CInst::StringArray(length, "first")), SA(CInst::StringArray(length + 3, "second"))},
    };
    for (const auto& inputs : cases)
    {
        SCOPED_TRACE(inputs[0].type);
        MathsBench bench(1171, {inputs[0], inputs[1]});
        const auto [hold, spent] = LongestHoldOf([&] { bench.maths->L2R_TriggerId(70, 0); });
        Value expected = inputs[0];
        // A row fills just one of the two vectors, so the other insert adds an empty range and
        // does nothing.
        expected.fa.insert(expected.fa.end(), inputs[1].fa.begin(), inputs[1].fa.end());
        expected.sa.insert(expected.sa.end(), inputs[1].sa.begin(), inputs[1].sa.end());
        EXPECT_TRUE(SameValue(bench.Pull(70), expected));
        // No single hold may reach a quarter of the time spent: with 8 ms in total, the longest
        // must stay below 2 ms.
        EXPECT_LT(hold * 4, spent) << "longest hold " << hold << " ns of " << spent << " ns";
    }
}

// An input that builds a new array for each request, as text components do, gives the join
// one whole answer, never pieces of several.
TEST(InstAllArrayAppend, AnInputThatAnswersAnotherArrayEachTimeIsJoinedWhole)
{
    const size_t length = size_t(1) << 19;
    MathsBench bench(1171, {IA(CInst::IntArray(length, 0)), IA({-1})});
    ValueSource* source = bench.sources[0];
    int32_t answers = 0;
    // Answer number n is an array filled with n. The swap leaves the previous elements in the
    // local vector, which frees them on return, so element addresses from an earlier request no
    // longer hold.
    source->onArrayRequest = [&]
    {
        CInst::IntArray fresh(length, ++answers);
        source->value.ia.swap(fresh);
    };
    bench.maths->L2R_TriggerId(70, 0);
    const CInst::IntArray* result = bench.maths->R2L_GetIntArray(70, 0);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->size(), length + 1);
    // Elements from two answers would differ in value. If the first one's value occurs exactly
    // length times, the joined part came from a single answer; the final -1 cannot add to the
    // count.
    EXPECT_EQ(std::count(result->begin(), result->end(), result->front()), ptrdiff_t(length));
    EXPECT_EQ(result->back(), -1);
}

} // namespace
