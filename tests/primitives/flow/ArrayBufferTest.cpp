// The queue, stack and history: their pushes, pops, clears, replaces and lengths with the
// outputs they fire in order, the front and count outputs, the history's oldest-first copy,
// and the saved forms with the stack's older orders.

#include "ArrayBench.h"
#include "engine/AudioEngineLock.h"
#include "primitives/flow/InstAllArrayHistory.h"
#include "primitives/flow/InstAllArrayQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{

// Input numbers shared by the queue and the stack. kLineReplace is both a trigger and the array
// source: firing it makes the component read the array linked there.
enum
{
    kLineValue = 0,
    kLinePush = 1,
    kLinePop = 2,
    kLineClear = 3,
    kLineReplace = 4,
};

// Input numbers of the history. Length and oldest-first also act as triggers, while the value is
// only read when a push arrives.
enum
{
    kHistoryLength = 0,
    kHistoryValue = 1,
    kHistoryPush = 2,
    kHistoryOldestFirst = 3,
};

// Output 0 is the front value, 1 the count and 2 the whole array; a change fires them in this
// order.
const std::vector<int> kAllThree = {0, 1, 2};
const std::vector<int> kNone = {};

// An Int queue or stack (by its Int legacy id) with a value source linked.
struct IntLine : ArrayBench
{
    explicit IntLine(int typeId) : ArrayBench(typeId) { Feed(kLineValue, I(0)); }
    std::vector<int> Push(int32_t value)
    {
        // The value must be in place before the trigger, because the push reads the input while it
        // runs.
        Feed(kLineValue, I(value));
        return Fire(kLinePush);
    }
    // Points at the component's own array, or is null when it has none. Fetch it again after each
    // change, since a replace makes a new array.
    CInst::IntArray* Array() { return component->R2L_GetIntArray(1, 2); }
    int32_t Front() { return component->R2L_GetInt(1, 0); }
    int32_t Count() { return component->R2L_GetInt(1, 1); }
};

TEST(InstAllArrayQueue, PushAppendsAndPopTakesTheOldest)
{
    IntLine bench(587);
    for (int32_t value : {1, 2, 3})
        EXPECT_EQ(bench.Push(value), kAllThree);
    // Fire clears the log first, so this sees only the three triggers of the last push.
    for (const auto& [output, passId] : bench.fired)
        EXPECT_EQ(passId, 7) << "the pass id goes on unchanged";
    EXPECT_EQ(bench.Fire(kLinePop), kAllThree);
    EXPECT_EQ(bench.Front(), 2);
    EXPECT_EQ(bench.Count(), 2);
    ASSERT_NE(bench.Array(), nullptr);
    EXPECT_EQ(*bench.Array(), (CInst::IntArray{2, 3}));
    // Each number is followed by a line break, the last one included.
    EXPECT_EQ(bench.component->R2L_GetString(1, 2), "2\r\n3\r\n");
    EXPECT_EQ(bench.component->R2L_GetFloat(1, 0), 0.0f) << "not the element type";
    EXPECT_EQ(bench.component->R2L_GetIntArray(1, 0), nullptr) << "output 2 only";
    EXPECT_EQ(bench.component->R2L_GetFloatArray(1, 2), nullptr);
}

// The top is stored at index 0: pushing 1, 2, 3 gives {3, 2, 1}, and the pop takes the 3, leaving
// {2, 1}.
TEST(InstAllArrayStack, PushPutsOnTopAndPopTakesTheTop)
{
    IntLine bench(588);
    for (int32_t value : {1, 2, 3})
        EXPECT_EQ(bench.Push(value), kAllThree);
    EXPECT_EQ(bench.Fire(kLinePop), kAllThree);
    EXPECT_EQ(bench.Front(), 2);
    EXPECT_EQ(*bench.Array(), (CInst::IntArray{2, 1}));
}

// Tells having no array apart from having an empty one. The order of steps matters: the first pop
// and clear must run before the push makes an array, and the second clear then keeps that array
// with no elements.
TEST(InstAllArrayQueue, PopOnNothingFiresNothingAndClearAlwaysFires)
{
    for (int typeId : {587, 588})
    {
        SCOPED_TRACE(typeId);
        IntLine bench(typeId);
        EXPECT_EQ(bench.Fire(kLinePop), kNone) << "no array";
        EXPECT_EQ(bench.Fire(kLineClear), kAllThree) << "clear fires without an array";
        EXPECT_EQ(bench.Array(), nullptr) << "and leaves none";
        EXPECT_EQ(bench.Count(), 0);
        EXPECT_EQ(bench.Front(), 0);
        bench.Push(4);
        EXPECT_EQ(bench.Fire(kLineClear), kAllThree);
        ASSERT_NE(bench.Array(), nullptr) << "a cleared array stays";
        EXPECT_TRUE(bench.Array()->empty());
        EXPECT_EQ(bench.Fire(kLinePop), kNone) << "empty array";
        EXPECT_EQ(bench.Fire(kLineValue), kNone) << "the value input fires nothing";
    }
}

TEST(InstAllArrayQueue, ReplaceCopiesTheArrayInput)
{
    IntLine bench(587);
    ValueSource* source = bench.Feed(kLineReplace, IA({5, 6}));
    EXPECT_EQ(bench.Fire(kLineReplace), kAllThree);
    ASSERT_NE(bench.Array(), nullptr);
    EXPECT_EQ(*bench.Array(), (CInst::IntArray{5, 6}));
    EXPECT_NE(bench.Array(), &source->value.ia) << "a copy";
    // The value input has a source too, from the constructor, yet answers false: the query is not
    // simply whether a link exists.
    EXPECT_TRUE(bench.component->IsInputLinked(kLineReplace));
    EXPECT_FALSE(bench.component->IsInputLinked(kLineValue));
    // The source now hands over a null array; the replace still fires all three outputs, but drops
    // the array held before.
    source->value.missing = true;
    EXPECT_EQ(bench.Fire(kLineReplace), kAllThree);
    EXPECT_EQ(bench.Array(), nullptr) << "a null array leaves none";
}

// A component made under the template id has no element type until a link gives it one. The float
// array on the replace input turns the value input and output 0 to Float and output 2 to a float
// array, while the count stays Int.
TEST(InstAllArrayQueue, TemplateLineIgnoresTriggersAndTypesFollowLinks)
{
    ArrayBench bench(620);
    for (int input : {kLinePush, kLinePop, kLineClear, kLineReplace})
        EXPECT_EQ(bench.Fire(input), kNone) << input;
    bench.Feed(kLineReplace, FA({1.5f}));
    CInst* line = bench.component;
    EXPECT_EQ(line->m_inputs[kLineValue]->GetType(), kCtFloat);
    EXPECT_EQ(line->m_outputs[0]->GetType(), kCtFloat);
    EXPECT_EQ(line->m_outputs[1]->GetType(), kCtInt);
    EXPECT_EQ(line->m_outputs[2]->GetType(), kCtFloatArray);
    EXPECT_EQ(bench.Fire(kLineReplace), kAllThree);
    EXPECT_EQ(line->R2L_GetFloat(1, 0), 1.5f);
    EXPECT_FALSE(line->CanChangeInputType(kLinePush));
    EXPECT_TRUE(line->CanChangeOutputType(2));
}

TEST(InstAllArrayQueue, FrontValuesOfEveryElementType)
{
    ArrayBench strings(589);
    strings.Feed(kLineValue, S("ab"));
    strings.Fire(kLinePush);
    strings.Feed(kLineValue, S("c"));
    strings.Fire(kLinePush);
    EXPECT_EQ(strings.component->R2L_GetString(1, 0), "ab");
    // String elements are joined with nothing between them, unlike the numbers, which get line
    // breaks.
    EXPECT_EQ(strings.component->R2L_GetString(1, 2), "abc");

    ArrayBench points(620);
    points.Feed(kLineValue, P(1, 2));
    EXPECT_EQ(points.Fire(kLinePush), kAllThree);
    const platform::PointF front = points.component->R2L_GetPoint(1, 0);
    EXPECT_EQ(front.X, 1.0f);
    EXPECT_EQ(front.Y, 2.0f);
    EXPECT_EQ(points.component->R2L_GetString(1, 0), "") << "not the element type";
}

// The saved form is the element type, the count, then the elements as stored. After pushes of 1
// and 2 the queue writes 1, 2 and the stack 2, 1.
TEST(InstAllArrayQueue, SavedFormRoundTripsAndOlderStreamsTakeTheIdsType)
{
    for (int typeId : {587, 588})
    {
        SCOPED_TRACE(typeId);
        IntLine bench(typeId);
        bench.Push(1);
        bench.Push(2);
        const std::vector<uint8_t> saved = SaveOwnData(bench.component);
        const CInst::IntArray held = *bench.Array();
        EXPECT_EQ(saved, StreamWriter().Int(kCtInt).Int(2).Int(held[0]).Int(held[1]).Bytes())
            << "storage order: front or top first";
        // Loads into the template id of the same kind, 620 for the queue and 627 for the stack,
        // and must save the same bytes again.
        IntLine copy(typeId == 587 ? 620 : 627);
        LoadOwnData(copy.component, saved, kCurrentFileVersion);
        EXPECT_EQ(SaveOwnData(copy.component), saved);
        EXPECT_EQ(copy.component->R2L_GetInt(1, 1), 2);
    }
}

// One saved stack: the id it is loaded under, the file version, its bytes, and the array the
// component must then hold, top first.
struct StackLoadCase
{
    int typeId;
    int version;
    std::vector<uint8_t> body;
    Value expected;
};

TEST(InstAllArrayStack, OlderStreamsListTheTopLastAndOldFloatStacksHoldNothing)
{
    // At versions 100, 110 and 150 the body has no type word and lists the top last, so 1, 2, 3
    // loads as {3, 2, 1}. At 168 it opens with the type and is already top first, so the order is
    // kept. A float stack at 109 loads as no array, while the same bytes at 110 give {2, 1}.
    const StackLoadCase cases[] = {
        {588, 150, StreamWriter().Int(3).Int(1).Int(2).Int(3).Bytes(), IA({3, 2, 1})},
        {627, 168, StreamWriter().Int(kCtInt).Int(3).Int(1).Int(2).Int(3).Bytes(), IA({1, 2, 3})},
        {238, 109, StreamWriter().Int(2).Float(1).Float(2).Bytes(), Missing(kCtFloatArray)},
        {238, 110, StreamWriter().Int(2).Float(1).Float(2).Bytes(), FA({2, 1})},
        {590, 100, StreamWriter().Int(2).Text("a").Text("b").Bytes(), SA({"b", "a"})},
    };
    for (const StackLoadCase& c : cases)
    {
        SCOPED_TRACE(c.version);
        ArrayBench bench(c.typeId);
        LoadOwnData(bench.component, c.body, c.version);
        Value loaded;
        loaded.type = c.expected.type;
        // The Int and string cases expect an array and read it directly; only the float branch
        // checks for null, which the 109 case needs.
        if (c.expected.type == kCtIntArray)
            loaded.ia = *bench.component->R2L_GetIntArray(1, 2);
        else if (c.expected.type == kCtStringArray)
            loaded.sa = *bench.component->R2L_GetStringArray(1, 2);
        else if (CInst::FloatArray* floats = bench.component->R2L_GetFloatArray(1, 2))
            loaded.fa = *floats;
        else
            loaded.missing = true;
        EXPECT_TRUE(SameValue(loaded, c.expected)) << loaded;
    }
}

// Takes the same bytes and version as the first stack case, but a queue keeps them in order
// because its front comes first.
TEST(InstAllArrayQueue, OlderQueuesReadInFileOrder)
{
    ArrayBench bench(587);
    LoadOwnData(bench.component, StreamWriter().Int(3).Int(1).Int(2).Int(3).Bytes(), 150);
    ASSERT_NE(bench.component->R2L_GetIntArray(1, 2), nullptr);
    EXPECT_EQ(*bench.component->R2L_GetIntArray(1, 2), (CInst::IntArray{1, 2, 3}));
}

// An Int history with length, value and oldest-first sources linked.
struct IntHistory : ArrayBench
{
    explicit IntHistory(int32_t length) : ArrayBench(611)
    {
        Feed(kHistoryLength, I(length));
        Feed(kHistoryValue, I(0));
        Feed(kHistoryOldestFirst, B(false));
    }
    std::vector<int> Push(int32_t value)
    {
        Feed(kHistoryValue, I(value));
        return Fire(kHistoryPush);
    }
    std::vector<int> Length(int32_t length)
    {
        // Changing the value of a linked source does not notify the component; the trigger that
        // follows makes it take the new length.
        Feed(kHistoryLength, I(length));
        return Fire(kHistoryLength);
    }
    CInst::IntArray Array(bool oldestFirst = false)
    {
        Feed(kHistoryOldestFirst, B(oldestFirst));
        CInst::IntArray* array = component->R2L_GetIntArray(1, 0);
        // A lone -1 stands for no buffer, so a comparison can tell that from an empty one.
        return array != nullptr ? *array : CInst::IntArray{-1};
    }
};

// With room for 3, pushing 1 to 4 drops the 1 and leaves {4, 3, 2}. The order input changes only
// how the array is read, not how it is stored.
TEST(InstAllArrayHistory, KeepsTheLastValuesNewestFirstOrOldestFirst)
{
    IntHistory bench(3);
    for (int32_t value : {1, 2, 3, 4})
        EXPECT_EQ(bench.Push(value), (std::vector<int>{0}));
    EXPECT_EQ(bench.Array(), (CInst::IntArray{4, 3, 2}));
    EXPECT_EQ(bench.Array(true), (CInst::IntArray{2, 3, 4}));
    // Relies on the read just above, which left the oldest-first source at true.
    EXPECT_EQ(bench.component->R2L_GetString(1, 0), "2\r\n3\r\n4\r\n") << "honours input 3";
    EXPECT_EQ(bench.Array(false), (CInst::IntArray{4, 3, 2}));
    EXPECT_EQ(bench.Fire(kHistoryOldestFirst), (std::vector<int>{0}));
    EXPECT_EQ(bench.Fire(kHistoryValue), kNone);

    // Growing adds zeros at the oldest end, so they come last newest first and lead in the
    // oldest-first copy.
    EXPECT_EQ(bench.Length(5), (std::vector<int>{0}));
    EXPECT_EQ(bench.Array(), (CInst::IntArray{4, 3, 2, 0, 0}));
    EXPECT_EQ(bench.Array(true), (CInst::IntArray{0, 0, 2, 3, 4}))
        << "the reversed copy follows the change";
    EXPECT_EQ(bench.Length(5), kNone) << "the same length";
    // Shrinking drops the oldest values: from {4, 3, 2, 0, 0} only {4, 3} stay.
    EXPECT_EQ(bench.Length(2), (std::vector<int>{0}));
    EXPECT_EQ(bench.Array(), (CInst::IntArray{4, 3}));
    EXPECT_TRUE(bench.component->IsInputLinked(kHistoryLength));
    EXPECT_TRUE(bench.component->IsInputLinked(kHistoryOldestFirst));
    EXPECT_FALSE(bench.component->IsInputLinked(kHistoryValue));
}

// A negative length acts as 0. The buffer exists but holds nothing, so the array reads as empty
// and not as the -1 marker, and asking for the same length again changes nothing and fires
// nothing.
TEST(InstAllArrayHistory, ZeroAndNegativeLengthsKeepAnEmptyBuffer)
{
    for (int32_t length : {0, -4})
    {
        SCOPED_TRACE(length);
        IntHistory bench(length);
        EXPECT_EQ(bench.Push(9), (std::vector<int>{0})) << "a push still fires";
        EXPECT_EQ(bench.Array(), CInst::IntArray());
        EXPECT_EQ(bench.Length(length), kNone);
    }
}

// Uses a length one past the cap in two states: with no buffer yet, where none is made and pushes
// fire nothing, and with a buffer of 2, which keeps its size and values.
TEST(InstAllArrayHistory, LengthBeyondTheCapLeavesTheBufferAsItIs)
{
    const auto huge = static_cast<int32_t>(kMaxArrayElements + 1);
    IntHistory fresh(huge);
    EXPECT_EQ(fresh.Push(1), kNone) << "no buffer is made beyond the cap";
    EXPECT_EQ(fresh.component->R2L_GetIntArray(1, 0), nullptr);

    IntHistory bench(2);
    bench.Push(1);
    bench.Push(2);
    EXPECT_EQ(bench.Length(huge), kNone);
    EXPECT_EQ(bench.Array(), (CInst::IntArray{2, 1}));
    // The length source still holds the refused value here, so the push has to work with the
    // buffer of 2 already there.
    EXPECT_EQ(bench.Push(3), (std::vector<int>{0})) << "the buffer stays usable";
    EXPECT_EQ(bench.Array(), (CInst::IntArray{3, 2}));
}

TEST(InstAllArrayHistory, TemplateIgnoresTriggersAndSavedFormRoundTrips)
{
    ArrayBench plain(619);
    EXPECT_EQ(plain.Fire(kHistoryPush), kNone);
    EXPECT_EQ(plain.component->R2L_GetString(1, 0), "");

    IntHistory bench(2);
    bench.Push(5);
    const std::vector<uint8_t> saved = SaveOwnData(bench.component);
    // The whole buffer is saved, unused slots too: type, length 2, the pushed 5, then a 0.
    EXPECT_EQ(saved, StreamWriter().Int(kCtInt).Int(2).Int(5).Int(0).Bytes());
    IntHistory copy(2);
    LoadOwnData(copy.component, saved, kCurrentFileVersion);
    EXPECT_EQ(copy.Array(), (CInst::IntArray{5, 0}));
    EXPECT_EQ(SaveOwnData(copy.component), saved);

    // This form has no type word, so Float comes from the id. Its values are kept in file order,
    // not reversed as in old stacks.
    ArrayBench old(449);
    LoadOwnData(old.component, StreamWriter().Int(2).Float(1).Float(2).Bytes(), 150);
    ASSERT_NE(old.component->R2L_GetFloatArray(1, 0), nullptr);
    EXPECT_EQ(*old.component->R2L_GetFloatArray(1, 0), (CInst::FloatArray{1, 2}));
}

// The audio thread changes the array in blocks of its own, holding the audio mutex as a host's
// block does, while another thread (a timer, a panel, a script) reads the component's outputs
// without it, each as often as the other.
void ChangeOnTheAudioThreadWhileAnotherReads(const std::function<void(int)>& change,
                                             const std::function<void()>& read)
{
    // The history test below expects the last block's number, 3999, so change both together.
    constexpr int kRounds = 4000;
    std::atomic<bool> audioDone{false};
    std::thread audio(
        [&]()
        {
            for (int block = 0; block < kRounds; ++block)
            {
                // Taken anew for each block, so the mutex is free between blocks and reads can
                // fall between two changes.
                AudioEngineGuard lock;
                change(block);
            }
            audioDone = true;
        });
    // Runs at least kRounds reads and goes on until the last block is done, so no change happens
    // without a reader running beside it.
    for (int round = 0; round < kRounds || !audioDone; ++round)
        read();
    // The thread uses locals of this function by reference, so it must end before they do.
    audio.join();
}

TEST(InstAllArrayQueue, ReadsOfAnotherThreadMeetNoChangeOfTheAudioThread)
{
    for (int typeId : {587, 588})
    {
        SCOPED_TRACE(typeId);
        IntLine bench(typeId);
        bench.Feed(kLineReplace, IA(CInst::IntArray(32, 1)));
        std::string text;
        ChangeOnTheAudioThreadWhileAnotherReads(
            [&](int block)
            {
                // Each replace lets go of the array and makes another.
                bench.Fire(kLineReplace);
                // Adds a 33rd element to the 32 just copied, so the array changes size in each
                // block as well.
                bench.Push(block);
            },
            [&]()
            {
                // These reads return values, not pointers. A pointer from Array() could outlive
                // its array, because the next replace lets go of it. The reader also leaves the
                // bench's fired log alone, which Fire rewrites on the audio thread.
                text = bench.component->R2L_GetString(1, 2);
                bench.Front();
                bench.Count();
            });
        // Both threads are done by now. Each block starts over from 32 elements and pushes one, so
        // the count is 33 however many blocks ran.
        EXPECT_EQ(bench.Count(), 33);
    }
}

TEST(InstAllArrayHistory, ReadsOfAnotherThreadMeetNoChangeOrCopyOfTheAudioThread)
{
    IntHistory bench(32);
    // Makes the text read go through the reversed copy, which each push puts out of date.
    bench.Feed(kHistoryOldestFirst, B(true));
    std::string text;
    ChangeOnTheAudioThreadWhileAnotherReads(
        [&](int block)
        {
            bench.Push(block);
            // The audio thread's own read makes the oldest-first copy anew.
            bench.component->R2L_GetIntArray(1, 0);
        },
        [&]() { text = bench.component->R2L_GetString(1, 0); });
    const CInst::IntArray* oldestFirst = bench.component->R2L_GetIntArray(1, 0);
    ASSERT_NE(oldestFirst, nullptr);
    EXPECT_EQ(oldestFirst->size(), 32u);
    // Oldest first puts the newest value at the end, and the last block pushed 3999.
    EXPECT_EQ(oldestFirst->back(), 3999);
}

} // namespace
