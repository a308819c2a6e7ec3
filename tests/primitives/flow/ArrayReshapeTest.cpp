// Fixed size, get, section and rotate: their results by table, the triggers they send, the
// cap, legacy ids and the streams of each format generation.

#include "ArrayBench.h"
#include "engine/TimedEventScheduler.h"
#include "platform/sys/GuiThread.h"
#include "primitives/flow/InstAllArrayGet.h"
#include "primitives/flow/InstAllArrayReshape.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

namespace
{

// Reads output 0 under a fresh pass id and returns the component's own array, not a copy. The
// result is null when the component holds no Int array, so callers assert on it before they look
// inside.
CInst::IntArray* StoredInts(ArrayBench& bench)
{
    return bench.component->R2L_GetIntArray(bench.component->NewPassId(), 0);
}

// Input array, requested size and expected result; the fill value is 9 in each row.
struct FixedSizeCase
{
    Value array;
    int32_t size;
    CInst::IntArray expected;
};

TEST(InstAllArrayFixedSize, PadsWithTheFillValueOrTruncates)
{
    // Going from 2 elements to 5 appends three fills, and going from 3 to 2 drops the last
    // element. Zero and negative sizes both give an empty array. A missing array counts as one
    // without elements, so size 3 gives three fills.
    const FixedSizeCase cases[] = {
        {IA({1, 2}), 5, {1, 2, 9, 9, 9}},
        {IA({1, 2, 3}), 2, {1, 2}},
        {IA({1, 2}), 0, {}},
        {IA({1, 2}), -3, {}},
        {Missing(kCtIntArray), 3, {9, 9, 9}},
        {IA({}), 1, {9}},
    };
    for (const FixedSizeCase& c : cases)
    {
        ArrayBench bench(CInstAllArrayFixedSize::kTypeId);
        bench.Feed(0, c.array);
        bench.Feed(1, I(c.size));
        bench.Feed(2, I(9));
        EXPECT_EQ(bench.Fire(3), std::vector<int>{0}) << c.size;
        // The output goes out under the pass id of the incoming trigger, unlike the get component,
        // which draws a new one.
        EXPECT_EQ(bench.fired[0].second, 7);
        ASSERT_NE(StoredInts(bench), nullptr);
        EXPECT_EQ(*StoredInts(bench), c.expected);
        EXPECT_TRUE(bench.Fire(2).empty()) << "only input 3 acts";
    }
}

TEST(InstAllArrayFixedSize, TemplateStillFiresAndASizeBeyondTheCapKeepsTheArray)
{
    // With nothing linked the element type is still Template: the trigger passes through, but
    // there is no array to show as text.
    ArrayBench bare(CInstAllArrayFixedSize::kTypeId);
    EXPECT_EQ(bare.Fire(3), std::vector<int>{0});
    EXPECT_EQ(bare.component->R2L_GetString(1, 0), "");

    // Legacy id 615 presets Int, so the component works with neither an array nor a fill linked:
    // size 2 gives two zeros.
    ArrayBench bench(615);
    EXPECT_EQ(bench.component->GetTypeId(), CInstAllArrayFixedSize::kTypeId);
    bench.Feed(1, I(2));
    bench.Fire(3);
    // The first size is one past the cap and the second is the largest int. Both are refused
    // without touching the two zeros from before, yet output 0 still fires.
    for (int32_t size :
         {static_cast<int32_t>(kMaxArrayElements) + 1, std::numeric_limits<int32_t>::max()})
    {
        bench.Feed(1, I(size));
        EXPECT_EQ(bench.Fire(3), std::vector<int>{0});
        ASSERT_NE(StoredInts(bench), nullptr);
        EXPECT_EQ(*StoredInts(bench), (CInst::IntArray{0, 0}));
    }
}

TEST(InstAllArrayFixedSize, ElementTypeFromTheArrayThenTheFillInput)
{
    ArrayBench bench(CInstAllArrayFixedSize::kTypeId);
    // With no array linked, the fill input decides the type, and the array input and the output
    // follow it.
    bench.Feed(2, S("x"));
    CInst* c = bench.component;
    EXPECT_EQ(c->m_inputs[0]->GetType(), kCtStringArray);
    EXPECT_EQ(c->m_inputs[2]->GetType(), kCtString);
    EXPECT_EQ(c->m_outputs[0]->GetType(), kCtStringArray);
    // The fill input answers false here even though a source has just been fed to it.
    EXPECT_FALSE(c->IsInputLinked(2));
    const std::pair<int, int> legacy[] = {{614, kCtFloat}, {615, kCtInt}, {616, kCtString}};
    for (const auto& [id, type] : legacy)
        EXPECT_EQ(static_cast<CInstArrayMember*>(ArrayBench(id).component)->GetElementType(), type);
}

TEST(InstAllArrayFixedSize, StreamsBefore168ReadTheBodyByTheLegacyType)
{
    ArrayBench legacy(615);
    // A stream of version 160 holds the count and the elements but no type code: 2, then 4 and 5.
    // The type has to come from the legacy id.
    LoadOwnData(legacy.component, StreamWriter().Int(2).Int(4).Int(5).Bytes(), 160);
    EXPECT_EQ(*StoredInts(legacy), (CInst::IntArray{4, 5}));
    // Under its own id the component has no type to read a body by, so it takes nothing from the
    // old stream and stays without an array.
    ArrayBench own(CInstAllArrayFixedSize::kTypeId);
    LoadOwnData(own.component, {}, 160);
    EXPECT_EQ(own.component->R2L_GetString(1, 0), "");
    const std::vector<uint8_t> saved = SaveOwnData(legacy.component);
    // The current form puts the type code in front of the count, which is how the untyped
    // component below can take over both type and elements.
    EXPECT_EQ(saved, StreamWriter().Int(kCtInt).Int(2).Int(4).Int(5).Bytes());
    LoadOwnData(own.component, saved, kCurrentFileVersion);
    EXPECT_EQ(SaveOwnData(own.component), saved);
}

struct GetCase
{
    int32_t index;
    float expected;
};

TEST(InstAllArrayGet, TakesTheElementOrZeroAndFiresBothOutputsWithANewPassId)
{
    // Indexes 0 and 2 lie inside the three elements. Index 3, one past the end, and -1 give zero
    // and still fire.
    const GetCase cases[] = {{0, 1.5f}, {2, 3.5f}, {3, 0.0f}, {-1, 0.0f}};
    for (const GetCase& c : cases)
    {
        ArrayBench bench(CInstAllArrayGet::kTypeId);
        bench.Feed(0, FA({1.5f, 2.5f, 3.5f}));
        bench.Feed(1, I(c.index));
        EXPECT_EQ(bench.Fire(2), (std::vector<int>{0, 1}));
        EXPECT_NE(bench.fired[0].second, 7) << "a fresh pass id";
        // Both outputs share the one new pass id, so whatever hangs on them sees a single pass.
        EXPECT_EQ(bench.fired[0].second, bench.fired[1].second);
        EXPECT_EQ(bench.component->R2L_GetFloat(1, 0), c.expected) << c.index;
        EXPECT_EQ(bench.component->R2L_GetInt(1, 0), 0) << "another type answers zero";
        EXPECT_TRUE(bench.Fire(1).empty());
    }
}

TEST(InstAllArrayGet, EveryElementTypeAndItsSavedCell)
{
    struct Case
    {
        Value array;
        // Reads the fetched element through the getter of its type; it runs on the original and
        // again on the reloaded copy.
        std::function<void(CInst*)> check;
        std::vector<uint8_t> saved;
    };
    const Case cases[] = {
        {IA({4}), [](CInst* g) { EXPECT_EQ(g->R2L_GetInt(1, 1), 4); },
         StreamWriter().Int(kCtInt).Int(4).Bytes()},
        {SA({"ab"}), [](CInst* g) { EXPECT_EQ(g->R2L_GetString(1, 0), "ab"); },
         StreamWriter().Int(kCtString).Text("ab").Bytes()},
        {PA({{1, 2}}), [](CInst* g) { EXPECT_EQ(g->R2L_GetPoint(1, 0).Y, 2.0f); },
         StreamWriter().Int(kCtPoint).Float(1).Float(2).Bytes()},
    };
    for (const Case& c : cases)
    {
        ArrayBench bench(CInstAllArrayGet::kTypeId);
        bench.Feed(0, c.array);
        bench.Feed(1, I(0));
        bench.Fire(2);
        c.check(bench.component);
        EXPECT_EQ(SaveOwnData(bench.component), c.saved);
        // The copy has no sources linked, so the element it answers can only come from the stream.
        ArrayBench copy(CInstAllArrayGet::kTypeId);
        LoadOwnData(copy.component, c.saved, kCurrentFileVersion);
        c.check(copy.component);
        EXPECT_EQ(SaveOwnData(copy.component), c.saved);
    }
    ArrayBench bare(CInstAllArrayGet::kTypeId);
    EXPECT_EQ(bare.Fire(2), (std::vector<int>{0, 1})) << "Template fetches nothing but fires";
    // A Template cell has no value to store, so the type code is the whole stream.
    EXPECT_EQ(SaveOwnData(bare.component), StreamWriter().Int(kCtTemplate).Bytes());
    // Legacy id 337 presets Int; although it never fetched, it saves the zero its cell starts
    // with.
    ArrayBench unfetched(337);
    EXPECT_EQ(SaveOwnData(unfetched.component), StreamWriter().Int(kCtInt).Int(0).Bytes());
}

TEST(InstAllArrayGet, OldStreamsFetchOnceTheSchematicHasLoaded)
{
    ArrayBench bench(348);
    bench.Feed(0, FA({6.5f}));
    bench.Feed(1, I(0));
    // A stream of version 90 carries no element, so loading marks the component to fetch later.
    // Until that happens the output answers 0, even though the source is already linked.
    LoadOwnData(bench.component, {}, 90);
    auto* get = static_cast<CInstAllArrayGet*>(bench.component);
    EXPECT_TRUE(get->m_updateAfterLoad);
    EXPECT_EQ(get->R2L_GetFloat(1, 0), 0.0f);
    // Clearing the record here means that anything found in it afterwards was caused by
    // UpdateOutputs.
    bench.fired.clear();
    get->UpdateOutputs();
    EXPECT_EQ(get->R2L_GetFloat(1, 0), 6.5f);
    EXPECT_TRUE(bench.fired.empty()) << "nothing is triggered";

    // By version 120 the stream holds the element itself but no type code, so the bytes are read
    // as the Float that id 348 presets.
    ArrayBench middle(348);
    LoadOwnData(middle.component, StreamWriter().Float(2.5f).Bytes(), 120);
    EXPECT_EQ(middle.component->R2L_GetFloat(1, 0), 2.5f);
}

// A negative count takes the elements that lie before the start.
struct SectionCase
{
    int32_t start;
    int32_t count;
    CInst::IntArray expected;
};

TEST(InstAllArraySection, CopiesRunsForwardAndBackward)
{
    // Start 3 with count -2 covers indexes 1 and 2, giving {20, 30} in their original order. A run
    // past either end is cut: 1 with 10 stops after 40, and 1 with -5 leaves just 10. Start -5
    // counts as 0, so count 2 gives {10, 20}. Start 100 is not pulled back to the end, so count -1
    // gives nothing there.
    const SectionCase cases[] = {
        {1, 2, {20, 30}},  {3, -2, {20, 30}}, {1, 10, {20, 30, 40}}, {4, 1, {}},    {0, 0, {}},
        {-5, 2, {10, 20}}, {1, -5, {10}},     {2, -2, {10, 20}},     {100, -1, {}},
    };
    for (const SectionCase& c : cases)
    {
        ArrayBench bench(CInstAllArraySection::kTypeId);
        bench.Feed(0, IA({10, 20, 30, 40}));
        // The count goes to input 1 and the start to input 2, the reverse of their order in the
        // struct.
        bench.Feed(1, I(c.count));
        bench.Feed(2, I(c.start));
        EXPECT_EQ(bench.Fire(3), std::vector<int>{0});
        ASSERT_NE(StoredInts(bench), nullptr);
        EXPECT_EQ(*StoredInts(bench), c.expected) << c.start << " " << c.count;
    }
    ArrayBench missing(CInstAllArraySection::kTypeId);
    missing.Feed(0, Missing(kCtIntArray));
    missing.Feed(1, I(2));
    EXPECT_EQ(missing.Fire(3), std::vector<int>{0});
    // A missing input yields an empty array rather than a null one, and the trigger is still
    // passed on.
    EXPECT_EQ(*StoredInts(missing), CInst::IntArray{});
    EXPECT_EQ(missing.component->R2L_GetString(1, 1), "") << "text for output 0 only";
    // Here section differs from fixed size and get, which fire their outputs even while the type
    // is Template.
    ArrayBench bare(CInstAllArraySection::kTypeId);
    EXPECT_TRUE(bare.Fire(3).empty()) << "Template does nothing at all";
}

struct RotateCase
{
    int32_t shift;
    CInst::IntArray expected;
};

TEST(InstAllArrayRotate, RotatesByAnyShift)
{
    // A positive shift moves elements towards the end, so 1 brings the last to the front. Shifts
    // count modulo the length: 6 acts as 2, and -9 as -1. The smallest int divides evenly by 4 and
    // changes nothing; it also has no positive counterpart, so the shift cannot simply be negated.
    // The largest int leaves 3, which for four elements equals a shift of -1.
    const RotateCase cases[] = {
        {1, {4, 1, 2, 3}},
        {-1, {2, 3, 4, 1}},
        {4, {1, 2, 3, 4}},
        {0, {1, 2, 3, 4}},
        {6, {3, 4, 1, 2}},
        {-9, {2, 3, 4, 1}},
        {std::numeric_limits<int32_t>::min(), {1, 2, 3, 4}},
        {std::numeric_limits<int32_t>::max(), {2, 3, 4, 1}},
    };
    for (const RotateCase& c : cases)
    {
        ArrayBench bench(CInstAllArrayRotate::kTypeId);
        bench.Feed(0, IA({1, 2, 3, 4}));
        bench.Feed(1, I(c.shift));
        EXPECT_EQ(bench.Fire(2), std::vector<int>{0});
        EXPECT_EQ(*StoredInts(bench), c.expected) << c.shift;
    }
    // With no elements there is no length to take the shift modulo, so this case must not reach a
    // division. The trigger still goes on.
    ArrayBench empty(454);
    empty.Feed(0, FA({}));
    empty.Feed(1, I(3));
    EXPECT_EQ(empty.Fire(2), std::vector<int>{0});
    EXPECT_EQ(*empty.component->R2L_GetFloatArray(1, 0), CInst::FloatArray{});
}

// A fixed size, section or rotate of a long array made off the audio thread copies it with the
// audio mutex held for a small share of the copy at a time, so that a block never waits for the
// whole of it.
TEST(InstAllArrayRotate, ALongInputIsCopiedWithTheAudioMutexHeldAPieceAtATime)
{
    const int32_t length = int32_t(1) << 20;
    // Each element equals its index, so the first element of a result tells where the copy began.
    CInst::IntArray ramp(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
        ramp[static_cast<size_t>(i)] = i;
    struct Case
    {
        int typeId;
        int trigger;
        // Input 1: the size, the section's count, the rotate's shift; input 2: the fill, the
        // section's start.
        int32_t input1;
        int32_t input2;
        // The expected first element of the result.
        int32_t first;
    };
    // The fixed size keeps the length, the section starts at element 1 and runs past the end,
    // the rotate shifts by one.
    for (const Case& c : {Case{CInstAllArrayFixedSize::kTypeId, 3, length, 9, 0},
                          Case{CInstAllArraySection::kTypeId, 3, length, 1, 1},
                          Case{CInstAllArrayRotate::kTypeId, 2, 1, 0, length - 1}})
    {
        SCOPED_TRACE(c.typeId);
        ArrayBench bench(c.typeId);
        bench.Feed(0, IA(ramp));
        bench.Feed(1, I(c.input1));
        // Rotate has its trigger at input 2, so a second value is fed just to the components that
        // trigger at input 3.
        if (c.trigger == 3)
            bench.Feed(2, I(c.input2));
        const auto [hold, spent] = LongestHoldOf([&] { bench.Fire(c.trigger); });
        ASSERT_NE(StoredInts(bench), nullptr);
        ASSERT_FALSE(StoredInts(bench)->empty());
        EXPECT_EQ(StoredInts(bench)->front(), c.first);
        // The longest hold must stay below a quarter of the total time. Comparing the two against
        // each other, not against a fixed limit, keeps the check independent of the machine's
        // speed.
        EXPECT_LT(hold * 4, spent) << "longest hold " << hold << " ns of " << spent << " ns";
    }
}

TEST(InstAllArrayRotate, OldStreamComputesOnItsFirstRequest)
{
    ArrayBench bench(454);
    bench.Feed(0, FA({1, 2, 3}));
    bench.Feed(1, I(1));
    // This old version stores no result, so the component comes out of loading with a computation
    // still owed.
    LoadOwnData(bench.component, {}, 160);
    bench.fired.clear();
    CInst::FloatArray* first = bench.component->R2L_GetFloatArray(33, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, (CInst::FloatArray{3, 1, 2}));
    ASSERT_EQ(bench.fired.size(), 1u);
    // The owed computation also triggers output 0, under the pass id of the request that set it
    // off.
    EXPECT_EQ(bench.fired[0], (std::pair<int, int32_t>{0, 33}));
    // A recompute with shift 2 would answer {2, 3, 1}, so the unchanged {3, 1, 2} shows that the
    // old result is kept.
    bench.sources[1]->value.i = 2;
    EXPECT_EQ(*bench.component->R2L_GetFloatArray(34, 0), (CInst::FloatArray{3, 1, 2}))
        << "later requests never recompute";
    EXPECT_EQ(bench.fired.size(), 1u);

    const std::vector<uint8_t> saved = SaveOwnData(bench.component);
    ArrayBench copy(CInstAllArrayRotate::kTypeId);
    LoadOwnData(copy.component, saved, kCurrentFileVersion);
    EXPECT_EQ(SaveOwnData(copy.component), saved);
    // A current stream holds the result itself, so loading it owes no computation and triggers
    // nothing.
    EXPECT_TRUE(copy.fired.empty());
}

// A paint holds the drawing mutex, after the audio mutex that the computation puts its result in
// place under: its first request of an old stream answers what is stored, and the GUI thread's
// next pass computes and triggers output 0 as the first request would have.
TEST(InstAllArrayRotate, APaintsFirstRequestOfAnOldStreamLeavesTheComputationToTheGuiThread)
{
    ArrayBench bench(454);
    bench.Feed(0, FA({1, 2, 3}));
    bench.Feed(1, I(1));
    LoadOwnData(bench.component, {}, 160);
    bench.fired.clear();
    CSynth& engine = bench.schematic.synth;
    {
        // The scope ends before the GUI events run, because the computation takes the audio mutex,
        // which must not be requested while the drawing mutex is held.
        std::lock_guard drawing(engine.m_redrawMutex);
        EXPECT_EQ(bench.component->R2L_GetFloatArray(33, 0), nullptr);
        // The second request checks that the paint keeps getting the stored state, here no array,
        // and does not compute on a retry.
        EXPECT_EQ(bench.component->R2L_GetFloatArray(34, 0), nullptr);
    }
    EXPECT_TRUE(bench.fired.empty()) << "the paint computed what a trigger would";
    {
        // The test stands in for the GUI thread: it takes the GUI mutex and runs the events that
        // the paint's requests left due.
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        engine.m_scheduler->RunDueGuiEvents();
    }
    // Two requests from the paint led to one computation and one trigger.
    ASSERT_EQ(bench.fired.size(), 1u);
    EXPECT_EQ(bench.fired[0].first, 0);
    CInst::FloatArray* computed = bench.component->R2L_GetFloatArray(35, 0);
    ASSERT_NE(computed, nullptr);
    EXPECT_EQ(*computed, (CInst::FloatArray{3, 1, 2}));
    // Reading the finished result sets off no further trigger, so nothing is still owed.
    EXPECT_EQ(bench.fired.size(), 1u);
}

} // namespace
