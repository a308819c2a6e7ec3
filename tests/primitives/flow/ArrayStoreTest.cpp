// The array store: its triggers with their outputs in order, growth at set and insert, the
// cap on element counts, the element-type scheme, the text form and the saved array.

#include "ArrayBench.h"
#include "graph/TextBound.h"
#include "platform/Log.h"
#include "primitives/flow/InstAllArray.h"
#include "primitives/flow/InstAllArrayQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{

// Input numbers of the store, used both to feed a source and to fire a trigger. Value and index
// are just read when another input fires; firing them does nothing.
enum
{
    kValue = 0,
    kIndex = 1,
    kSet = 2,
    kClear = 3,
    kArrayIn = 4,
    kInsert = 5,
    kRemove = 6,
};

// An Int store holding the elements, with value and index sources linked.
struct IntStore : ArrayBench
{
    // Feeding the Int value decides the element type, and this has to happen before the array is
    // put in place, since a change of type frees the array. The fed value 7 is what a set or
    // insert writes in the tests below.
    explicit IntStore(CInst::IntArray start, int typeId = 391) : ArrayBench(typeId)
    {
        Feed(kValue, I(7));
        Feed(kIndex, I(0));
        store = static_cast<CInstAllArray*>(component);
        // An empty start leaves the store with no array at all, which is a different state from an
        // empty array: its output answers null.
        if (!start.empty())
            store->m_array.MakeEmpty<CInst::IntArray>() = std::move(start);
    }
    // Fires the input with the index set.
    std::vector<int> At(int input, int32_t index)
    {
        // The index must be in place before the trigger, which reads it while it runs.
        Feed(kIndex, I(index));
        return Fire(input);
    }
    // Returns the store's own array, or null while there is none. The fixed pass id does no harm,
    // as the store answers what it holds at the moment of the request.
    CInst::IntArray* Array() { return store->R2L_GetIntArray(1, 0); }

    CInstAllArray* store = nullptr;
};

// The array before, the input to fire with its index, the array after, and the outputs expected to
// fire in this order.
struct IndexedCase
{
    const char* name;
    CInst::IntArray start;
    int input;
    int32_t index;
    CInst::IntArray expected;
    std::vector<int> outputs;
};

TEST(InstAllArray, SetInsertAndRemoveGrowAndFireInOrder)
{
    // As an index this needs one element more than the cap allows, which makes it the smallest
    // index that is refused.
    const int32_t huge = static_cast<int32_t>(kMaxArrayElements);
    // Output 2 reports the size and fires just when the count changes: a set inside the array
    // fires 0 and 1, and one at the end adds 2. Gaps are filled with zeros: an insert at 10 into
    // three elements pads indexes 3 to 9 and puts 7 at 10, eleven in all. Set and insert accept
    // the count itself as an index, remove does not. A refused index changes nothing and fires
    // nothing.
    const IndexedCase cases[] = {
        {"set pads a missing array", {}, kSet, 5, {0, 0, 0, 0, 0, 7}, {0, 1, 2}},
        {"set inside keeps the count", {1, 2, 3}, kSet, 1, {1, 7, 3}, {0, 1}},
        {"set at the end grows by one", {1, 2, 3}, kSet, 3, {1, 2, 3, 7}, {0, 1, 2}},
        {"set at -1 does nothing", {1, 2, 3}, kSet, -1, {1, 2, 3}, {}},
        {"insert before an element", {1, 2, 3}, kInsert, 2, {1, 2, 7, 3}, {0, 1, 2}},
        {"insert at the end", {1, 2, 3}, kInsert, 3, {1, 2, 3, 7}, {0, 1, 2}},
        {"insert past the end pads",
         {1, 2, 3},
         kInsert,
         10,
         {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 7},
         {0, 1, 2}},
        {"insert at -1 does nothing", {1, 2, 3}, kInsert, -1, {1, 2, 3}, {}},
        {"remove an element", {1, 2, 3}, kRemove, 0, {2, 3}, {0, 1, 2}},
        {"remove at -1 does nothing", {1, 2, 3}, kRemove, -1, {1, 2, 3}, {}},
        {"remove at the count does nothing", {1, 2, 3}, kRemove, 3, {1, 2, 3}, {}},
        {"set beyond the cap does nothing", {1, 2, 3}, kSet, huge, {1, 2, 3}, {}},
        {"set at the largest index does nothing",
         {1, 2, 3},
         kSet,
         std::numeric_limits<int32_t>::max(),
         {1, 2, 3},
         {}},
        {"insert beyond the cap does nothing", {1, 2, 3}, kInsert, huge, {1, 2, 3}, {}},
        {"value input fires nothing", {1, 2, 3}, kValue, 0, {1, 2, 3}, {}},
        {"index input fires nothing", {1, 2, 3}, kIndex, 0, {1, 2, 3}, {}},
    };
    for (const IndexedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new store for each row keeps one row's growth out of the next.
        IntStore bench(c.start);
        EXPECT_EQ(bench.At(c.input, c.index), c.outputs);
        for (const auto& [output, passId] : bench.fired)
            EXPECT_EQ(passId, 7) << "the pass id goes on unchanged";
        ASSERT_NE(bench.Array(), nullptr);
        EXPECT_EQ(*bench.Array(), c.expected);
        // The size output has to agree with the array after refused operations too.
        EXPECT_EQ(bench.store->R2L_GetInt(1, 2), static_cast<int32_t>(c.expected.size()));
    }
}

TEST(InstAllArray, RequestBeyondTheCapLeavesNoArrayAndTheStoreUsable)
{
    IntStore bench({});
    // The request is checked against the cap before an array is created; otherwise an empty one
    // would be left behind, and the null check below would fail.
    EXPECT_TRUE(bench.At(kSet, static_cast<int32_t>(kMaxArrayElements)).empty());
    EXPECT_EQ(bench.Array(), nullptr) << "no array was made for the refused request";
    // The refusal leaves no lasting state: the next set creates the array, pads index 0 and writes
    // 7 at index 1.
    EXPECT_EQ(bench.At(kSet, 1), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(*bench.Array(), (CInst::IntArray{0, 7}));
}

TEST(InstAllArray, ClearFreesTheArrayAndFiresArrayAndSizeOnly)
{
    IntStore bench({1, 2});
    // Output 1 stays silent on a clear, unlike on a set that grows the array, an insert or a
    // remove.
    EXPECT_EQ(bench.Fire(kClear), (std::vector<int>{0, 2}));
    // Clearing removes the array itself and does not leave an empty one, while the size and the
    // text still answer as for nothing.
    EXPECT_EQ(bench.Array(), nullptr);
    EXPECT_EQ(bench.store->R2L_GetInt(1, 2), 0);
    EXPECT_EQ(bench.store->R2L_GetString(1, 0), "");
    EXPECT_TRUE(bench.At(kRemove, 0).empty()) << "remove without an array";
}

TEST(InstAllArray, ArrayInputReplacesTheStoreWithACopy)
{
    ArrayBench bench(391);
    // The returned source stays linked, so the test can compare addresses with it and later change
    // what it answers.
    ValueSource* source = bench.Feed(kArrayIn, IA({4, 5}));
    auto* store = static_cast<CInstAllArray*>(bench.component);
    EXPECT_EQ(bench.Fire(kArrayIn), (std::vector<int>{0, 1, 2}));
    ASSERT_NE(store->R2L_GetIntArray(1, 0), nullptr);
    EXPECT_EQ(*store->R2L_GetIntArray(1, 0), (CInst::IntArray{4, 5}));
    EXPECT_NE(store->R2L_GetIntArray(1, 0), &source->value.ia) << "a copy, not the source's";
    EXPECT_EQ(store->R2L_GetIntArray(1, 0), store->R2L_GetIntArray(2, 0)) << "the own pointer";
    EXPECT_EQ(store->R2L_GetIntArray(1, 1), nullptr) << "output 0 only";
    EXPECT_EQ(store->R2L_GetFloatArray(1, 0), nullptr) << "another element type";

    // The source now answers that it has no array. The store drops its own and fires all three
    // outputs again, so listeners learn of the loss.
    source->value.missing = true;
    EXPECT_EQ(bench.Fire(kArrayIn), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(store->R2L_GetIntArray(1, 0), nullptr) << "a null array leaves none";
    EXPECT_TRUE(store->IsInputLinked(kArrayIn));
    EXPECT_FALSE(store->IsInputLinked(kValue));
}

// A long array replacing what a store, queue or stack holds off the audio thread is copied with
// the audio mutex held for a small share of the copy at a time, so that a block never waits for
// the whole of it.
TEST(InstAllArray, ALongArrayReplacesTheHeldOneWithTheAudioMutexHeldAPieceAtATime)
{
    // About a million ints, enough for the copy to take measurable time compared with a single
    // hold.
    const size_t length = size_t(1) << 20;
    // Each replaces at its input 4; the store answers its array at output 0, the queue and the
    // stack at output 2.
    const std::pair<int, int> components[] = {
        {391, 0}, {CInstAllArrayQueue::kTypeId, 2}, {CInstAllArrayStack::kTypeId, 2}};
    for (const auto& [typeId, output] : components)
    {
        SCOPED_TRACE(typeId);
        ArrayBench bench(typeId);
        // The array link also decides the element type, which these components need before they
        // act on a trigger.
        bench.Feed(kArrayIn, IA(CInst::IntArray(length, 3)));
        const auto [hold, spent] = LongestHoldOf([&] { bench.Fire(kArrayIn); });
        const CInst::IntArray* held = bench.component->R2L_GetIntArray(1, output);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(*held, CInst::IntArray(length, 3));
        // A copy made in one go under the mutex would make the longest hold nearly equal to the
        // total and fail this; the limit is a quarter.
        EXPECT_LT(hold * 4, spent) << "longest hold " << hold << " ns of " << spent << " ns";
    }
}

// Until a link or a choice decides the element type, the store has no kind of array it could
// create, so its triggers neither fire an output nor make an array.
TEST(InstAllArray, TemplateStoreIgnoresTriggers)
{
    ArrayBench bench(391);
    for (int input : {kSet, kClear, kArrayIn, kInsert, kRemove})
        EXPECT_TRUE(bench.Fire(input).empty()) << input;
    EXPECT_EQ(static_cast<CInstAllArray*>(bench.component)->m_array.Exists(), false);
}

// The connector types: element input 0, array input 4, array output 0.
std::vector<int> StoreTypes(CInst* store)
{
    return {store->m_inputs[0]->GetType(), store->m_inputs[4]->GetType(),
            store->m_outputs[0]->GetType()};
}

TEST(InstAllArray, ElementTypeFollowsTheFirstLinkAndStaysWhenLinksGo)
{
    ArrayBench bench(391);
    EXPECT_EQ(StoreTypes(bench.component),
              (std::vector<int>{kCtTemplate, kCtTemplate, kCtTemplate}));
    // The first link is at the array input, yet the element input changes too: the three
    // connectors keep to one element type between them.
    bench.Feed(kArrayIn, SA({"a"}));
    EXPECT_EQ(StoreTypes(bench.component),
              (std::vector<int>{kCtString, kCtStringArray, kCtStringArray}));
    // The Float source arrives at an input that is already String; the link does not reopen the
    // decision.
    bench.Feed(kValue, F(1));
    EXPECT_EQ(bench.component->m_inputs[0]->GetType(), kCtString) << "a decided type stays";
    // The links go one after the other, so the last check sees a store with no typed link left,
    // and it does not fall back to Template.
    UnlinkNotified(bench.links[kArrayIn]);
    UnlinkNotified(bench.links[kValue]);
    EXPECT_EQ(StoreTypes(bench.component),
              (std::vector<int>{kCtString, kCtStringArray, kCtStringArray}));
}

TEST(InstAllArray, ChoosingATypeFreesTheArrayAndTemplateRederivesFromLinks)
{
    // The store starts with a linked Int value and an array, so the calls below can be judged by
    // whether the array survives.
    IntStore bench({1, 2});
    CInstAllArray* store = bench.store;
    std::vector<int> lists;
    store->GetInputTypes(lists, kValue);
    EXPECT_EQ(lists, (std::vector<int>{kCtFloat, kCtInt, kCtString, kCtPoint, kCtTemplate}));
    store->GetInputTypes(lists, kArrayIn);
    EXPECT_EQ(lists, (std::vector<int>{kCtFloatArray, kCtIntArray, kCtStringArray, kCtPointArray,
                                       kCtTemplate}));
    // The same vector is passed to each call. It comes back empty for the index input, so
    // GetInputTypes clears what the previous call left in it.
    store->GetInputTypes(lists, kIndex);
    EXPECT_TRUE(lists.empty());
    EXPECT_TRUE(store->CanChangeInputType(kArrayIn));
    EXPECT_FALSE(store->CanChangeInputType(kIndex));
    EXPECT_TRUE(store->CanChangeOutputType(0));
    EXPECT_FALSE(store->CanChangeOutputType(2));

    // An array code does not belong at an element input, and the index input has a fixed type.
    // Both calls must leave the type and the array alone.
    store->SetInputType(kValue, kCtIntArray);
    store->SetInputType(kIndex, kCtFloat);
    EXPECT_TRUE(store->m_array.Exists()) << "codes outside the lists are ignored";
    store->SetInputType(kValue, kCtInt);
    EXPECT_TRUE(store->m_array.Exists()) << "the same type keeps the array";
    // Template asks for the type to be worked out again. The value link gives Int once more, yet
    // the array is gone, so the result being equal does not save it.
    store->SetInputType(kValue, kCtTemplate);
    EXPECT_EQ(store->GetElementType(), kCtInt) << "re-derived from the value link";
    EXPECT_FALSE(store->m_array.Exists()) << "Template is a change of type";
    // The previous step freed the array; a new one is needed for the next type change to have
    // something to free.
    store->m_array.MakeEmpty<CInst::IntArray>();
    // Choosing the type at the output sets the element input and the array input as well.
    store->SetOutputType(0, kCtFloatArray);
    EXPECT_EQ(StoreTypes(store), (std::vector<int>{kCtFloat, kCtFloatArray, kCtFloatArray}));
    EXPECT_FALSE(store->m_array.Exists()) << "a type change frees the array";
}

TEST(InstAllArray, LegacyIdsPresetTheTypeAndSaveUnderTheOwnId)
{
    // The older ids each stand for one element type. The store created from them reports the
    // common id 391, so the type has to be kept in its connectors.
    const std::pair<int, int> cases[] = {{336, kCtInt}, {338, kCtString}, {350, kCtFloat}};
    for (const auto& [id, type] : cases)
    {
        ArrayBench bench(id);
        auto* store = static_cast<CInstAllArray*>(bench.component);
        EXPECT_EQ(store->GetTypeId(), 391);
        EXPECT_EQ(store->GetElementType(), type);
        EXPECT_EQ(store->m_outputs[0]->GetType(), ArrayTypeOfElement(type));
    }
}

// Floats print with six decimals, and numbers and points each end in a carriage return and line
// feed. Strings are joined with nothing between them, so {"ab", "", "c"} reads "abc" and the
// element borders are lost. The float near -3.4e38 needs 39 digits; with sign, point and decimals
// that is 47 characters, which any fixed buffer for a number must hold.
TEST(InstAllArray, TextFormIsExactForEveryElementType)
{
    struct Case
    {
        int id;
        std::function<void(CArrayValue&)> fill;
        std::string text;
    };
    const Case cases[] = {
        {350,
         [](CArrayValue& a) {
             a.MakeEmpty<CInst::FloatArray>() = {1.5f, 2.0f};
         },
         "1.500000\r\n2.000000\r\n"},
        {350, [](CArrayValue& a) { a.MakeEmpty<CInst::FloatArray>() = {-3.4e38f}; },
         "-339999995214436424907732413799364296704.000000\r\n"},
        {336,
         [](CArrayValue& a) {
             a.MakeEmpty<CInst::IntArray>() = {-1, 2147483647};
         },
         "-1\r\n2147483647\r\n"},
        {338,
         [](CArrayValue& a) {
             a.MakeEmpty<CInst::StringArray>() = {"ab", "", "c"};
         },
         "abc"},
        {391,
         [](CArrayValue& a) {
             a.MakeEmpty<CInst::PointArray>() = {{1, -2.25f}};
         },
         "(1.000000, -2.250000)\r\n"},
        {336, [](CArrayValue&) {}, ""},
    };
    for (const Case& c : cases)
    {
        ArrayBench bench(c.id);
        auto* store = static_cast<CInstAllArray*>(bench.component);
        c.fill(store->m_array);
        EXPECT_EQ(store->R2L_GetString(1, 0), c.text);
        // The text does not depend on the output asked, so the size output also gives the array's
        // text.
        EXPECT_EQ(store->R2L_GetString(1, 2), c.text) << "for every output";
    }
}

// Under the calling thread's text bound (a paint, a host's name field) the text form is the
// whole text's start: a huge array costs what its caller can use.
TEST(InstAllArray, TextFormStopsAtTheCallersBound)
{
    struct Case
    {
        int id;
        std::function<void(CArrayValue&)> fill;
    };
    // The numeric and point rows reach their length through many short elements, the string row
    // through one of 16,777,216 bytes. The bound therefore has to stop the text between elements
    // and also inside a single one.
    const Case cases[] = {
        {350, [](CArrayValue& a) { a.MakeEmpty<CInst::FloatArray>().assign(1 << 20, 1.5f); }},
        {336, [](CArrayValue& a) { a.MakeEmpty<CInst::IntArray>().assign(1 << 20, -7); }},
        {338,
         [](CArrayValue& a) {
             a.MakeEmpty<CInst::StringArray>() = {"ab", std::string(size_t(1) << 24, 'y')};
         }},
        {391,
         [](CArrayValue& a) {
             a.MakeEmpty<CInst::PointArray>().assign(1 << 20, platform::PointF{1, 2});
         }},
    };
    for (const Case& c : cases)
    {
        ArrayBench bench(c.id);
        auto* store = static_cast<CInstAllArray*>(bench.component);
        c.fill(store->m_array);
        // The full text is taken before a bound exists on this thread, so it can serve as the
        // reference for the cut ones.
        const std::string whole = store->R2L_GetString(1, 0);
        ASSERT_GT(whole.size(), size_t(1) << 20) << c.id;
        // Bound 0 must give an empty text. Bound 5 falls inside an element: 1.500000 is cut to
        // "1.500". In the string row, 1000 gives "ab" and 998 characters of the long string.
        for (const size_t bound : {size_t(0), size_t(5), size_t(1000)})
        {
            // The bound applies to this thread while the object lives, so it ends with each turn
            // of the loop.
            const CTextBound within(bound);
            EXPECT_EQ(store->R2L_GetString(1, 0), whole.substr(0, bound)) << c.id << " " << bound;
        }
    }
}

TEST(InstAllArray, SavedArrayRoundTripsByteForByte)
{
    struct Case
    {
        int id;
        std::function<void(CArrayValue&)> fill;
    };
    // Negative zero equals zero as a number, so comparing values would miss a lost sign; comparing
    // the saved bytes does not. The last rows cover an array with no elements, no array at all,
    // and no type either.
    const Case cases[] = {
        {350,
         [](CArrayValue& a) {
             a.MakeEmpty<CInst::FloatArray>() = {1.5f, -0.0f};
         }},
        {336,
         [](CArrayValue& a) {
             a.MakeEmpty<CInst::IntArray>() = {-1, 5};
         }},
        {338,
         [](CArrayValue& a) {
             a.MakeEmpty<CInst::StringArray>() = {"x", ""};
         }},
        {336, [](CArrayValue& a) { a.MakeEmpty<CInst::IntArray>(); }},
        {336, [](CArrayValue&) {}},
        {391, [](CArrayValue&) {}},
    };
    for (const Case& c : cases)
    {
        ArrayBench bench(c.id);
        auto* store = static_cast<CInstAllArray*>(bench.component);
        c.fill(store->m_array);
        const std::vector<uint8_t> saved = SaveOwnData(store);
        // The copy starts without a type, so its type as well as its elements have to come out of
        // the stream.
        ArrayBench copy(391);
        LoadOwnData(copy.component, saved, kCurrentFileVersion);
        EXPECT_EQ(SaveOwnData(copy.component), saved) << c.id;
        EXPECT_EQ(static_cast<CInstAllArray*>(copy.component)->GetElementType(),
                  store->GetElementType());
    }
    ArrayBench point(391);
    // No legacy id in these tests presets Point, so the type is chosen by hand. It has to be set
    // before the array is filled, because the change would free it.
    point.component->SetOutputType(0, kCtPointArray);
    static_cast<CInstAllArray*>(point.component)->m_array.MakeEmpty<CInst::PointArray>() = {{1, 2}};
    EXPECT_EQ(SaveOwnData(point.component),
              StreamWriter().Int(kCtPoint).Int(1).Float(1).Float(2).Bytes());
}

TEST(InstAllArray, OlderStreamsReadTheBodyByTypeAndVersion)
{
    struct Case
    {
        int id;
        int version;
        bool readsBody;
    };
    // Ints are skipped at version 85 and read at 89, floats are read at 85 already, and strings
    // start at 70. Id 391 has no preset type to read by, so at version 160 it takes nothing.
    const Case cases[] = {
        {336, 85, false}, {336, 89, true}, {350, 85, true},
        {338, 69, false}, {338, 70, true}, {391, 160, false},
    };
    for (const Case& c : cases)
    {
        ArrayBench bench(c.id);
        auto* store = static_cast<CInstAllArray*>(bench.component);
        StreamWriter body;
        // The body is a count of one and a single element. Int and Float elements are both four
        // bytes, so one number serves for either; a String needs its own form.
        body.Int(1);
        if (store->GetElementType() == kCtString)
            body.Text("s");
        else
            body.Int(0x3F800000);
        LoadOwnData(store, body.Bytes(), c.version);
        // The count alone tells whether the body was read, so the element's value does not matter
        // here.
        EXPECT_EQ(store->m_array.Count(), c.readsBody ? 1u : 0u) << c.id << " " << c.version;
    }
}

// A stored array beyond the caps (4,200,000 strings pass the bytes an array's strings hold,
// as a program without the caps may have saved) is read past and left out with a log line: the
// component loads empty, and the stream goes on right after it.
TEST(InstAllArray, AStoredArrayBeyondTheCapsIsReadPastAndLeftOut)
{
    constexpr int32_t kCount = 4200000;
    StreamWriter stream;
    stream.Int(kCtString).Int(kCount);
    for (int32_t index = 0; index < kCount; ++index)
        stream.Text("s");
    // A marker placed right after the array. Reading it back shows that the load consumed the
    // refused elements to the last byte.
    stream.Int(0x12345678);
    std::vector<std::string> lines;
    // The sink writes to a local vector, so the previous one has to be put back before this test
    // returns, or later log lines would go to a destroyed object.
    platform::LogSink previous =
        platform::SetLogSink([&lines](const std::string& line) { lines.push_back(line); });
    ArrayBench bench(391);
    // The archive is created here, not through LoadOwnData, because the test goes on reading from
    // it after the load.
    platform::MemFile file(stream.Bytes());
    platform::Archive archive(file, platform::Archive::kLoad);
    // An exception is caught and reported here, so the line that restores the log sink is still
    // reached.
    EXPECT_NO_THROW(bench.component->Load(archive, kCurrentFileVersion));
    platform::SetLogSink(std::move(previous));
    EXPECT_FALSE(static_cast<CInstAllArray*>(bench.component)->m_array.Exists());
    EXPECT_EQ(archive.Get<int32_t>(), 0x12345678);
    const auto refusals =
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line)
                      { return line.find("array of 4200000 elements") != std::string::npos; });
    // One line for the whole array, not one for each element that is left out.
    EXPECT_EQ(refusals, 1);
}

TEST(InstAllArray, DamagedCountsFailAsCorruptedStreams)
{
    ArrayBench bench(391);
    // The count promises far more elements than the stream has bytes, as none follow. The load
    // must report this as a damaged stream and not try to make room for them first.
    EXPECT_THROW(
        LoadOwnData(bench.component,
                    StreamWriter().Int(kCtInt).Int(std::numeric_limits<int32_t>::max()).Bytes(),
                    kCurrentFileVersion),
        platform::ArchiveException);
    // Three elements are announced and one is present, so reading the second runs into the end of
    // the stream.
    EXPECT_THROW(LoadOwnData(bench.component, StreamWriter().Int(kCtInt).Int(3).Int(1).Bytes(),
                             kCurrentFileVersion),
                 platform::ArchiveException);
    // 99 is no element type, so the bytes behind it could not be interpreted and the load fails at
    // once.
    EXPECT_THROW(LoadOwnData(bench.component, StreamWriter().Int(99).Bytes(), kCurrentFileVersion),
                 platform::ArchiveException);
    ArrayBench emptied(391);
    // A negative count is not treated as damage: the load succeeds and leaves the store without an
    // array.
    LoadOwnData(emptied.component, StreamWriter().Int(kCtInt).Int(-4).Bytes(), kCurrentFileVersion);
    EXPECT_FALSE(static_cast<CInstAllArray*>(emptied.component)->m_array.Exists());
}

} // namespace
