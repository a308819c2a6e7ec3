// The bytes of a kept string array are bounded as those of an array of numbers: elements made
// at a set, an insert or a length, text brought by a set or a push, and an array copied at a
// replace are refused past kMaxArrayBytes, with a log line, and the component keeps what it held.

#include "ArrayBench.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

namespace
{

// Legacy ids of the string store, stack, queue and history, and their array outputs.
constexpr int kStringStore = 338;
constexpr int kStringStack = 590;
constexpr int kStringQueue = 589;
constexpr int kStringHistory = 612;

// The most string elements without text within the bound, and half the bound in text.
constexpr int64_t kMostEmptyStrings = kMaxArrayBytes / int64_t(sizeof(std::string));
constexpr size_t kHalfTheBytes = size_t(kMaxArrayBytes / 2);

const char* const kRefused = "an array holds; it is refused";

CInst::StringArray* Strings(ArrayBench& bench, int output)
{
    return bench.component->R2L_GetStringArray(1, output);
}

struct CountCase
{
    const char* name;
    int typeId;
    // The index or length given, and its input.
    int32_t count;
    int countInput;
    int countValueInput;
    int fireInput;
};

TEST(ArrayBytes, ElementsWhoseBytesPassTheBoundAreNotMade)
{
    // Each asks for kMostEmptyStrings + 1 elements: within the element cap, past the bytes.
    const int32_t most = int32_t(kMostEmptyStrings);
    const CountCase cases[] = {
        {"store set", kStringStore, most, 1, 0, 2},
        {"store insert", kStringStore, most, 1, 0, 5},
        {"history length", kStringHistory, most + 1, 0, 1, 0},
    };
    for (const CountCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArrayBench bench(c.typeId);
        bench.Feed(c.countValueInput, S("x"));
        CapturedLog log;
        // The history's length input fires as it is linked.
        bench.Feed(c.countInput, I(c.count));
        EXPECT_TRUE(bench.Fire(c.fireInput).empty());
        EXPECT_EQ(Strings(bench, 0), nullptr) << "no array was made";
        EXPECT_GE(log.Count(kRefused), 1u);
        // A count within the bound is made.
        bench.Feed(c.countInput, I(3));
        bench.Fire(c.fireInput);
        ASSERT_NE(Strings(bench, 0), nullptr);
    }
}

// A step on a component whose elements leave room for 32 bytes of text at most.
struct TextStep
{
    int input;
    int32_t index;
    std::string value;
    bool fires;
};

// Runs the steps, each with its value (and for the store its index), checking which fire.
void RunTextSteps(ArrayBench& bench, bool indexed, const std::vector<TextStep>& steps)
{
    for (const TextStep& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "input " << step.input << " at " << step.index
                                        << " with " << step.value.size() << " bytes");
        bench.Feed(0, S(step.value));
        if (indexed)
            bench.Feed(1, I(step.index));
        CapturedLog log;
        EXPECT_EQ(bench.Fire(step.input).empty(), !step.fires);
        EXPECT_EQ(log.Count(kRefused), step.fires ? 0u : 1u);
    }
}

TEST(ArrayBytes, TextPastTheBoundIsRefusedAndTextTakenOutMakesRoom)
{
    const std::string room(32, 'a');
    const std::string past(33, 'a');
    // A store of kMostEmptyStrings - 1 elements: a set counts the text of the element it
    // replaces, a remove gives it back.
    {
        SCOPED_TRACE("store");
        ArrayBench store(kStringStore);
        store.Feed(1, I(int32_t(kMostEmptyStrings) - 2));
        store.Feed(0, S(""));
        EXPECT_FALSE(store.Fire(2).empty());
        enum
        {
            kSet = 2,
            kInsert = 5,
            kRemove = 6
        };
        RunTextSteps(store, true,
                     {{kSet, 0, past, false},
                      {kSet, 0, room, true},
                      {kSet, 0, room, true},
                      {kSet, 1, "x", false},
                      {kSet, 0, "", true},
                      {kSet, 1, "x", true},
                      {kInsert, 0, "", false},
                      {kRemove, 1, "", true},
                      {kInsert, 0, "", true}});
        EXPECT_EQ(store.component->R2L_GetInt(1, 2), int32_t(kMostEmptyStrings) - 1);
    }
    // A stack and a queue of kMostEmptyStrings - 2 elements: a pop takes out the top's or the
    // oldest's text.
    const std::pair<int, std::vector<TextStep>> lines[] = {
        {kStringStack,
         {{1, 0, room, true}, {1, 0, "x", false}, {2, 0, "", true}, {1, 0, room, true}}},
        {kStringQueue,
         {{1, 0, room, true}, {1, 0, "x", false}, {2, 0, "", true}, {1, 0, room, false}}},
    };
    for (const auto& [typeId, steps] : lines)
    {
        SCOPED_TRACE(typeId);
        ArrayBench line(typeId);
        line.Feed(4, SA(CInst::StringArray(size_t(kMostEmptyStrings - 2))));
        EXPECT_FALSE(line.Fire(4).empty());
        RunTextSteps(line, false, steps);
    }
}

TEST(ArrayBytes, AReplacingArrayPastTheBoundIsNotCopied)
{
    // Its elements' bytes, then its elements' bytes with its text, pass the bound.
    std::vector<CInst::StringArray> replacing(2);
    replacing[0].resize(size_t(kMostEmptyStrings + 1));
    replacing[1].resize(size_t(kMostEmptyStrings));
    replacing[1].back() = "x";
    const std::pair<int, int> components[] = {{kStringStore, 0}, {kStringStack, 2}};
    for (const auto& [typeId, output] : components)
        for (CInst::StringArray& strings : replacing)
        {
            SCOPED_TRACE(testing::Message() << typeId << " " << strings.size());
            ArrayBench bench(typeId);
            ValueSource* source = bench.Feed(4, SA({"kept"}));
            EXPECT_FALSE(bench.Fire(4).empty());
            source->value.sa.swap(strings);
            CapturedLog log;
            EXPECT_TRUE(bench.Fire(4).empty());
            EXPECT_EQ(log.Count(kRefused), 1u);
            ASSERT_NE(Strings(bench, output), nullptr);
            EXPECT_EQ(*Strings(bench, output), CInst::StringArray{"kept"});
            source->value.sa.swap(strings);
        }
}

} // namespace

// Strings made outside the system are taken while they fit: a null text is empty, and the
// first text past the bound ends the copy with what came before it.
TEST(ArrayBytes, TextsFromOutsideAreTakenWhileTheyFit)
{
    const std::string large(kHalfTheBytes, 'x');
    const char* small = "ab";
    struct Case
    {
        const char* name;
        std::vector<const char*> texts;
        bool whole;
        size_t taken;
    } cases[] = {
        {"every text fits", {small, nullptr, small}, true, 3},
        {"a half and a half pass with their elements",
         {small, large.c_str(), large.c_str()},
         false,
         2},
        {"none", {}, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CInst::StringArray array{"old"};
        EXPECT_EQ(
            CopyTextsWithinBytes(
                int64_t(c.texts.size()), [&](int64_t i) { return c.texts[size_t(i)]; }, array),
            c.whole);
        ASSERT_EQ(array.size(), c.taken);
        if (c.taken > 1)
        {
            EXPECT_EQ(array[1], c.whole ? "" : large);
        }
    }
}
