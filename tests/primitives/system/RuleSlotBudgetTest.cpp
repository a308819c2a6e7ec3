// The time budget of a grammar parse: a grammar that backtracks without end in practice ends
// as a failed match with a log line, and parses started by its actions share its budget.

#include "primitives/system/RuleSlot.h"
#include "support/CapturedLog.h"
#include "support/RuleGrammarBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{

// A short budget for the test's parses; the previous one comes back afterwards.
class ShortBudget
{
public:
    ShortBudget() : m_previous(CRuleSlot::SetParseBudget(50)) {}
    ~ShortBudget() { CRuleSlot::SetParseBudget(m_previous); }

private:
    int64_t m_previous;
};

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
    ShortBudget budget;
    CapturedLog log;
    EXPECT_FALSE(grammar.slots[0].ParseWhole(grammar.text));
    EXPECT_EQ(log.Count("Parser: the grammar ran for more than 50 ms"), 1u);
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
    ShortBudget budget;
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
    ShortBudget budget;
    CapturedLog log;
    EXPECT_FALSE(outer.ParseWhole("abcdef"));
    EXPECT_EQ(innerParses, 1) << "the rest of the outer parse fails at once";
    EXPECT_EQ(log.Count("Parser: the grammar ran for more than"), 1u);
}
