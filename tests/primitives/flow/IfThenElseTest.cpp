// The if-then-else table: integer, float and text comparisons with every operator, type names
// in any case, fewer results than conditions, unlinked lists giving the default, and one
// trigger per pass.
#include "support/ComponentFixture.h"

#include "primitives/flow/InstIfThenElse.h"

namespace if_then_else_test
{

// One row: the texts for inputs 0 to 2, the lists for inputs 3 and 4, and the answer. Conditions
// and results pair up by position and may differ in length.
struct TableCase
{
    const char* type;
    const char* value;
    const char* comparison;
    CInst::StringArray conditions;
    CInst::StringArray results;
    const char* expected;
};

// The value stands on the left of the operator: for "7" with "<", 7 < 5 and 7 < 7 fail and 7 < 8,
// read from "8x", holds, giving "c". An empty or unknown operator tests equality. As a float,
// "0.1" widens to about 0.1000000015, so it neither equals the condition 0.1 nor lies below it,
// yet is below 0.2. Text bytes compare as unsigned, which puts "\xe9" above "z".
const TableCase kTableCases[] = {
    // Integers: conditions read by their leading integer part, 0 without one.
    {"int", "7", "=", {"5", "7", "7"}, {"five", "seven", "again"}, "seven"},
    {"int", "7", "<", {"5", "7", "8x"}, {"a", "b", "c"}, "c"},
    {"int", "7", "<=", {"5", "7", "8"}, {"a", "b", "c"}, "b"},
    {"int", "7", ">=", {"9", "7.9", "1"}, {"a", "b", "c"}, "b"},
    {"int", "7", ">", {"9", "7", " 3"}, {"a", "b", "c"}, "c"},
    {"int", "0", "=", {"x", "0"}, {"not a number", "zero"}, "not a number"},
    {"INT", "-3", "", {"-3"}, {"minus three"}, "minus three"},
    {"Int", "4", "?", {"3", "4"}, {"a", "b"}, "b"},
    {"int", "1", ">", {"1", "2"}, {"a", "b"}, "default"},
    // Floats: the value widened, conditions read exactly in double precision.
    {"float", "0.5", "=", {"0.25", "0.5"}, {"quarter", "half"}, "half"},
    {"float", "0.1", "=", {"0.1"}, {"tenth"}, "default"},
    {"FLOAT", "0.1", "<", {"0.1", "0.2"}, {"a", "b"}, "b"},
    {"float", "2.5", "<=", {"abc", "2.5"}, {"a", "b"}, "b"},
    {"float", "-1", ">=", {"0", "-1e0"}, {"a", "b"}, "b"},
    {"float", "3", ">", {"2.99"}, {"a"}, "a"},
    {"float", "0", "=", {"junk"}, {"zero"}, "zero"},
    // Texts: exact equality, byte order with case counting.
    {"text", "Beta", "=", {"beta", "Beta"}, {"lower", "upper"}, "upper"},
    {"", "b", "<", {"a", "B", "c"}, {"a", "B", "c"}, "c"},
    {"string", "b", "<=", {"a", "b"}, {"first", "second"}, "second"},
    // A leading blank matches no type name: "10" sorts before "9" as a text.
    {" int", "10", "<", {"9"}, {"as text"}, "as text"},
    {"text", "\xe9", ">", {"z", "\xff"}, {"above z", "above ff"}, "above z"},
    {"text", "b", ">=", {"c", "b"}, {"c", "b"}, "b"},
    // More conditions than results: the rest are not tested.
    {"int", "3", "=", {"1", "2", "3"}, {"one", "two"}, "default"},
    {"int", "3", "=", {}, {"one"}, "default"},
};

class IfThenElseTable : public ComponentFixture, public ::testing::WithParamInterface<TableCase>
{
protected:
    CInstIfThenElse* component = Add<CInstIfThenElse>();
};

TEST_P(IfThenElseTable, AnswersTheResultOfTheFirstConditionThatHolds)
{
    const TableCase& c = GetParam();
    Source(component, 0, kCtString)->stringValue = c.type;
    Source(component, 1, kCtString)->stringValue = c.value;
    Source(component, 2, kCtString)->stringValue = c.comparison;
    Source(component, 3, kCtStringArray)->stringArray = c.conditions;
    Source(component, 4, kCtStringArray)->stringArray = c.results;
    // No row has "default" among its results, so this answer can only mean that no tested
    // condition held.
    Source(component, 5, kCtString)->stringValue = "default";
    // Nothing is triggered here: the request on output 0 alone makes the component read its
    // inputs.
    EXPECT_EQ(component->R2L_GetString(1, 0), c.expected)
        << c.type << " " << c.value << " " << c.comparison;
}

INSTANTIATE_TEST_SUITE_P(IfThenElse, IfThenElseTable, ::testing::ValuesIn(kTableCases));

class IfThenElse : public ComponentFixture
{
protected:
    CInstIfThenElse* component = Add<CInstIfThenElse>();
};

// Sources are linked between the requests: first neither list, then conditions without results,
// then both. Input 2 stays unlinked throughout, and the last request still matches "1" with "1",
// so a missing operator also tests equality.
TEST_F(IfThenElse, UnlinkedListsGiveTheDefault)
{
    Source(component, 0, kCtString)->stringValue = "int";
    Source(component, 1, kCtString)->stringValue = "1";
    Source(component, 5, kCtString)->stringValue = "fallback";
    EXPECT_EQ(component->R2L_GetString(1, 0), "fallback");
    Source(component, 3, kCtStringArray)->stringArray = {"1"};
    EXPECT_EQ(component->R2L_GetString(2, 0), "fallback");
    Source(component, 4, kCtStringArray)->stringArray = {"one"};
    EXPECT_EQ(component->R2L_GetString(3, 0), "one");
}

TEST_F(IfThenElse, EveryInputIsReadWithTheRequestsPassId)
{
    std::vector<int32_t> passIds;
    // These are the four text inputs, and each answers "1". That is no type name and no operator,
    // so the texts "1" and "2" are tested for equality, which fails, and the answer is the "1"
    // read from input 5.
    for (int input : {0, 1, 2, 5})
        Source(component, input, kCtString)->onString = [&](int32_t passId, int)
        {
            passIds.push_back(passId);
            return std::string("1");
        };
    Source(component, 3, kCtStringArray)->stringArray = {"2"};
    Source(component, 4, kCtStringArray)->stringArray = {"two"};
    EXPECT_EQ(component->R2L_GetString(42, 0), "1");
    // Exactly four entries: each text input is read once for the request, and a second read of one
    // would lengthen the list.
    EXPECT_EQ(passIds, (std::vector<int32_t>{42, 42, 42, 42}));
}

TEST_F(IfThenElse, TriggersOncePerPass)
{
    RecordingInst* watcher = Watch(component);
    // Only the latest pass id counts, whichever input is triggered: 5 fires, the second 5 does
    // not, 6 fires, the second 6 does not, and 5 fires again because 6 came between. The first
    // element names std::pair so that the list's type can be deduced; the others then need only
    // braces.
    for (auto [passId, input] : {std::pair{5, 0}, {5, 3}, {6, 4}, {6, 1}, {5, 2}})
        component->L2R_TriggerId(passId, input);
    // An assertion that stops the test, since the lines below index three entries.
    ASSERT_EQ(watcher->triggers.size(), 3u);
    EXPECT_EQ(watcher->triggers[0].passId, 5);
    EXPECT_EQ(watcher->triggers[1].passId, 6);
    EXPECT_EQ(watcher->triggers[2].passId, 5);
}

} // namespace if_then_else_test
