// The budget of a grammar parse: a grammar that backtracks without end in practice ends as a
// failed match with a log line once it has entered its rules as often as its text and rules
// allow, however fast or slow the machine runs; parses started by its actions share its
// budget; a time limit ends only a parse whose budget is too large to wait for.

#include "primitives/system/RuleSlot.h"
#include "support/CapturedLog.h"
#include "support/RuleGrammarBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// A time limit for the test's parses; the previous one comes back afterwards.
class TimeLimit
{
public:
    explicit TimeLimit(int64_t milliseconds)
        : m_previous(CRuleSlot::SetParseTimeLimit(milliseconds))
    {
    }
    ~TimeLimit() { CRuleSlot::SetParseTimeLimit(m_previous); }

private:
    int64_t m_previous;
};

// Far longer than any parse of these tests takes, so that only the steps can end one.
constexpr int64_t kHour = 3600 * 1000;

std::vector<uint8_t> RegressionInput(const std::string& name)
{
    std::ifstream file(VELMORANT_SOURCE_DIR "/tests/fixtures/regressions/rules/" + name,
                       std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// S0 = S1 S0, S1 = [a-z] S2, S2 = S0?: S0 never matches, and each letter doubles the work.
constexpr uint8_t kDoublingGrammar[] = {2, 9, 1, 0, 0x80, 1, 'a', 'z', 2, 6, 0, 0, 0x80};

} // namespace

TEST(RuleSlotBudget, TheBacktrackingRegressionEndsAsAFailedMatchWithALogLine)
{
    const std::vector<uint8_t> input = RegressionInput("rules-exponential-backtracking.bin");
    ASSERT_EQ(input.size(), 35u);
    rulebytes::RuleGrammar grammar;
    rulebytes::ReadRuleGrammar(input.data(), input.size(), grammar);
    ASSERT_EQ(grammar.slots.size(), 3u);
    EXPECT_EQ(grammar.text, std::string(22, 'a'));
    TimeLimit limit(kHour);
    CapturedLog log;
    EXPECT_FALSE(grammar.slots[0].ParseWhole(grammar.text));
    // Three rules over 22 characters: the least budget.
    EXPECT_EQ(log.Count("Parser: the grammar entered its rules more than 65536 times over a "
                        "text of 22 characters with 3 rules"),
              1u);
}

// Two grammars of five rules over texts of 13 and 21 characters that recurse through an
// action and backtrack: each ends at the least budget, which the slots entered, the matches
// handed to the action and the white space read again all spend.
TEST(RuleSlotBudget, TheRegressionsOfActionsBacktrackingEndAtTheLeastBudget)
{
    struct Case
    {
        const char* file;
        size_t characters;
        size_t rules;
    };
    for (const Case& c : {Case{"rules-budget-passed-34-bytes.bin", 13, 5},
                          Case{"rules-budget-passed-42-bytes.bin", 21, 3}})
    {
        const std::vector<uint8_t> input = RegressionInput(c.file);
        ASSERT_FALSE(input.empty()) << c.file;
        rulebytes::RuleGrammar grammar;
        rulebytes::ReadRuleGrammar(input.data(), input.size(), grammar);
        TimeLimit limit(kHour);
        CapturedLog log;
        EXPECT_FALSE(grammar.slots[0].ParseWhole(grammar.text));
        EXPECT_EQ(log.Count("Parser: the grammar entered its rules more than 65536 times over a "
                            "text of " +
                            std::to_string(c.characters) + " characters with " +
                            std::to_string(c.rules) + " rules"),
                  1u)
            << c.file;
    }
}

// Parses that actions start spend the outer parse's budget and add none: a thousand letters,
// each starting a parse of ten thousand letters that matches, end when the outer budget is
// spent, with one log line.
TEST(RuleSlotBudget, ParsesStartedByActionsCannotOutgrowTheOuterBudget)
{
    CRuleSlot letter, letters;
    letter.SetRange('a', 'z', nullptr);
    letters.SetOneOrMore(letter);
    const std::string longText(10000, 'a');
    int matched = 0;
    CRuleSlot action, outer;
    action.SetAction(
        letter, [&](const std::string&) { matched += letters.ParseWhole(longText) ? 1 : 0; },
        nullptr);
    outer.SetOneOrMore(action);
    TimeLimit limit(kHour);
    CapturedLog log;
    EXPECT_FALSE(outer.ParseWhole(std::string(1000, 'b')));
    EXPECT_GT(matched, 0);
    EXPECT_LT(matched, 1000);
    EXPECT_EQ(log.Count("Parser: the grammar entered its rules more than"), 1u);
}

TEST(RuleSlotBudget, AGrammarThatEndsWithinTheBudgetAnswersAsBefore)
{
    // The doubling grammar over few letters, and letters, one or more, that match.
    std::vector<uint8_t> bytes(std::begin(kDoublingGrammar), std::end(kDoublingGrammar));
    bytes.insert(bytes.end(), {'a', 'b', 'c'});
    rulebytes::RuleGrammar doubling;
    rulebytes::ReadRuleGrammar(bytes.data(), bytes.size(), doubling);
    const uint8_t letters[] = {1, 8, 1, 0, 0x80, 1, 'a', 'z', 0x80, ' ', 'a', 'b', 'c'};
    rulebytes::RuleGrammar plus;
    rulebytes::ReadRuleGrammar(letters, sizeof letters, plus);
    CapturedLog log;
    EXPECT_FALSE(doubling.slots[0].ParseWhole(doubling.text));
    EXPECT_TRUE(plus.slots[0].ParseWhole(plus.text));
    EXPECT_TRUE(log.lines.empty());
}

TEST(RuleSlotBudget, AParseStartedByAnActionSharesTheBudgetOfTheOuterParse)
{
    std::vector<uint8_t> bytes(std::begin(kDoublingGrammar), std::end(kDoublingGrammar));
    bytes.insert(bytes.end(), 40, 'a');
    rulebytes::RuleGrammar inner;
    rulebytes::ReadRuleGrammar(bytes.data(), bytes.size(), inner);
    // Every letter of the outer text starts the inner parse.
    CRuleSlot letter, outer;
    int innerParses = 0;
    letter.SetRange('a', 'z', nullptr);
    CRuleSlot action;
    action.SetAction(
        letter,
        [&](const std::string&)
        {
            ++innerParses;
            inner.slots[0].ParseWhole(inner.text);
        },
        nullptr);
    outer.SetOneOrMore(action);
    TimeLimit limit(kHour);
    CapturedLog log;
    EXPECT_FALSE(outer.ParseWhole("abcdef"));
    EXPECT_EQ(innerParses, 1) << "the rest of the outer parse fails at once";
    EXPECT_EQ(log.Count("Parser: the grammar entered its rules more than"), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
}

// A thread held up while it parses, as on a busy machine, gets the answer of a quiet one.
TEST(RuleSlotBudget, AParseHeldUpForLongAnswersAsOneThatIsNot)
{
    // Letters, one or more, each reported; the first report holds the thread up for longer than
    // the parse would take.
    CRuleSlot letter, action, letters;
    letter.SetRange('a', 'z', nullptr);
    bool heldUp = false;
    action.SetAction(
        letter,
        [&](const std::string&)
        {
            if (!std::exchange(heldUp, true))
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
        },
        nullptr);
    letters.SetOneOrMore(action);
    CapturedLog log;
    EXPECT_TRUE(letters.ParseWhole(std::string(1000, 'a')));
    EXPECT_TRUE(heldUp);
    EXPECT_TRUE(log.lines.empty());
}

// A budget of steps too large to wait for ends at the time limit.
TEST(RuleSlotBudget, TheTimeLimitEndsAParseWhoseStepsWouldTakeLonger)
{
    // The doubling grammar over 100,000 letters may enter its rules 77 million times.
    std::vector<uint8_t> bytes(std::begin(kDoublingGrammar), std::end(kDoublingGrammar));
    bytes.insert(bytes.end(), 100000, 'a');
    rulebytes::RuleGrammar doubling;
    rulebytes::ReadRuleGrammar(bytes.data(), bytes.size(), doubling);
    TimeLimit limit(20);
    CapturedLog log;
    EXPECT_FALSE(doubling.slots[0].ParseWhole(doubling.text));
    EXPECT_EQ(log.Count("Parser: the grammar ran for more than 20 ms over a text of 100000 "
                        "characters"),
              1u);
}
