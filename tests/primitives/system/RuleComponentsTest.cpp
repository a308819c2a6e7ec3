// Grammar rule graphs built through the registry and run by a parser component: what they
// match and refuse, the number action, when rules are rebuilt, and parses on two threads.

#include "platform/AudioThread.h"
#include "platform/sys/GuiThread.h"
#include "primitives/flow/MathsBench.h"
#include "primitives/system/InstCustomParser.h"
#include "primitives/system/InstRuleElements.h"
#include "primitives/system/InstRuleReal.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

// Builds small grammars out of components and parses texts with them. CreateInstById turns these
// type ids into rule components; the parser's output 0 leads to the first rule, and a rule's own
// outputs lead to the rules it refers to. UpdateOutputs makes the parser fetch the grammar, and a
// trigger then parses the text its source holds. A rule's text is read when the rule is built, so
// a test that changes one has to cause a new build before the change counts.
constexpr int kRuleReal = 244;
constexpr int kRuleInt = 245;
constexpr int kRuleOr = 246;
constexpr int kRuleAction = 250;
constexpr int kRuleAlnum = 251;
constexpr int kRuleAlpha = 254;
constexpr int kRulePlus = 255;
constexpr int kRuleOptional = 264;
constexpr int kRuleString = 247;
constexpr int kRuleStar = 248;
constexpr int kRuleSequence = 252;
constexpr int kRuleRange = 265;

// A parser component whose text comes from a source, with recorders on its outputs 1 to 3,
// and rule components made through the registry behind it.
struct RuleBench
{
    // Output 0 gets no recorder, since it leads to the grammar. Each recorder's callback appends
    // its output number to order, which shows the sequence the parser fired in. The callbacks hold
    // this, so a bench must stay at its address.
    RuleBench()
    {
        parser = AddComponent<CInstCustomParser>(schematic);
        text = schematic.Add(0, 1, kCtString);
        schematic.Link(text, 0, parser, 0);
        for (int output = 1; output <= 3; ++output)
        {
            sinks[output] = schematic.Add(1, 0, parser->m_outputs[output]->GetType());
            schematic.Link(parser, output, sinks[output], 0);
            sinks[output]->onTrigger = [this, output](int32_t, int) { order.push_back(output); };
        }
    }

    CInst* Add(int typeId)
    {
        CInst* component = CreateInstById(typeId, schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(component);
        return component;
    }

    // A rule component whose String input comes from a source of the text.
    CInst* AddWithText(int typeId, const std::string& value)
    {
        CInst* component = Add(typeId);
        RecordingInst* source = schematic.Add(0, 1, kCtString);
        source->stringValue = value;
        schematic.Link(source, 0, component, 1);
        textSources[component] = source;
        return component;
    }

    // Output o of from leads to the rule component to.
    void Lead(CInst* from, int output, CInst* to) { schematic.Link(from, output, to, 0); }

    // The parser fetches its grammar (as after loading) and parses the text.
    bool Parse(const std::string& value)
    {
        parser->UpdateOutputs();
        return ParseAgain(value);
    }

    // Parses with the grammar fetched last.
    bool ParseAgain(const std::string& value)
    {
        text->stringValue = value;
        // Each parse gets a new pass id, and the result is read under the same one.
        Trigger(++passId);
        return parser->R2L_GetBoolean(passId, 1);
    }

    // Triggers the parser holding the GUI lock, as the GUI thread and the threads that run
    // apart from it do: the parse runs there and then.
    void Trigger(int32_t id)
    {
        std::lock_guard<RankedMutex> gui(platform::GuiThread::Get().GetGuiMutex());
        parser->L2R_TriggerId(id, 0);
    }

    TestSchematic schematic;
    CInstCustomParser* parser = nullptr;
    RecordingInst* text = nullptr;
    RecordingInst* sinks[4] = {};
    std::map<CInst*, RecordingInst*> textSources;
    std::vector<int> order;
    int32_t passId = 1000;
};

struct MatchCase
{
    const char* text;
    bool matches;
};

// The first text goes through Parse, which fetches the grammar; the rest use ParseAgain and so run
// against that one build. Links changed before the call are therefore seen, and a failed text does
// not stop the others.
void ExpectMatches(RuleBench& bench, std::initializer_list<MatchCase> cases)
{
    bool first = true;
    for (const MatchCase& c : cases)
    {
        bool result = first ? bench.Parse(c.text) : bench.ParseAgain(c.text);
        EXPECT_EQ(result, c.matches) << '"' << c.text << '"';
        first = false;
    }
}

// A parse counts as a match only when the whole text is used up: "abc " fails on the blank that
// remains, while blanks in front are skipped by the literal itself.
TEST(RuleString, SkipsWhiteSpaceBeforeItButNotWithinOrAfter)
{
    RuleBench bench;
    bench.Lead(bench.parser, 0, bench.AddWithText(kRuleString, "abc"));
    ExpectMatches(bench, {{"abc", true},
                          {"  abc", true},
                          {"\t\r\nabc", true},
                          {"a bc", false},
                          {"abc ", false},
                          {"ABC", false},
                          {"ab", false},
                          {"", false}});
}

TEST(RuleString, EmptyLiteralMatchesOnlyWhiteSpace)
{
    RuleBench bench;
    bench.Lead(bench.parser, 0, bench.AddWithText(kRuleString, ""));
    ExpectMatches(bench, {{"", true}, {"   ", true}, {"x", false}});
}

TEST(RuleString, LiteralEndsAtItsFirstNul)
{
    RuleBench bench;
    // The length 5 is needed to get the NUL and what follows it into the string; the rule then
    // uses only "ab".
    bench.Lead(bench.parser, 0, bench.AddWithText(kRuleString, std::string("ab\0cd", 5)));
    ExpectMatches(bench, {{"ab", true}, {"abcd", false}});
}

struct RangeCase
{
    std::string range;
    std::initializer_list<MatchCase> texts;
};

TEST(RuleRange, MatchesOneCharacterBetweenSignedBytes)
{
    // The bounds are the first two characters, compared as signed bytes. In "a\x80" the upper
    // bound is -128, below 97, so nothing fits. In "\x90z" the range runs from -112 to 122: \xE9
    // is -23 and inside, \x80 is -128 and outside. "a-z" is not read as a range notation: its
    // bounds are 97 and 45, the code of the hyphen, so it is empty.
    const RangeCase cases[] = {
        {"az", {{"m", true}, {"  q", true}, {"a", true}, {"z", true}, {"M", false}, {"", false}}},
        {"azXYZ", {{"b", true}, {"X", false}}}, // characters after the second are ignored
        {"za", {{"a", false}, {"m", false}, {"z", false}}},
        {"a-z", {{"a", false}, {"-", false}, {"m", false}}},
        {"a\x80", {{"b", false}, {"\x90", false}, {"a", false}}},
        {"\x80\xFF", {{"\xE9", true}, {"\x80", true}, {"a", false}, {"\x7F", false}}},
        {"\x90z", {{"\xE9", true}, {"A", true}, {"\x80", false}}},
        {"a", {{"a", false}, {"", false}}}, // too short: the slot stays empty
        {"", {{"", false}}},
    };
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(c.range);
        RuleBench bench;
        bench.Lead(bench.parser, 0, bench.AddWithText(kRuleRange, c.range));
        ExpectMatches(bench, c.texts);
    }
}

// Parse builds the rule again each time. One character gives no pair of bounds, so the build
// leaves a to z in place: "k" still matches and "0" does not.
TEST(RuleRange, ATooShortTextKeepsTheEarlierRange)
{
    RuleBench bench;
    CInst* range = bench.AddWithText(kRuleRange, "az");
    bench.Lead(bench.parser, 0, range);
    EXPECT_TRUE(bench.Parse("k"));
    bench.textSources[range]->stringValue = "0";
    EXPECT_TRUE(bench.Parse("k"));
    EXPECT_FALSE(bench.Parse("0"));
}

TEST(RuleReal, MatchesNumbersAndReportsTheValue)
{
    const std::pair<const char*, float> numbers[] = {
        {"-1.5e3", -1500.f}, {"1.", 1.f},     {".5", 0.5f},
        {"+7", 7.f},         {"2E-2", 0.02f}, {"  42", 42.f},
    };
    for (auto [text, value] : numbers)
    {
        // A new bench for each number, so one trigger on the sink means one report for one parse.
        RuleBench bench;
        auto* real = static_cast<CInstRuleReal*>(bench.Add(kRuleReal));
        bench.Lead(bench.parser, 0, real);
        RecordingInst* sink = bench.schematic.Add(1, 0, kCtFloat);
        bench.schematic.Link(real, 1, sink, 0);
        EXPECT_TRUE(bench.Parse(text)) << text;
        EXPECT_FLOAT_EQ(real->R2L_GetFloat(1, 0), value) << text;
        EXPECT_EQ(sink->triggers.size(), 1u) << text;
    }
    RuleBench bench;
    bench.Lead(bench.parser, 0, bench.Add(kRuleReal));
    ExpectMatches(bench, {{"e5", false}, {".", false}, {"-", false}, {"1x", false}});
}

// The value is reported as soon as the number matches, in the middle of the parse, and a later
// failure does not take it back. Whatever listens to the output has to expect triggers from parses
// whose result is false.
TEST(RuleReal, ActionFiresAlthoughTheWholeParseFails)
{
    RuleBench bench;
    auto* real = static_cast<CInstRuleReal*>(bench.Add(kRuleReal));
    bench.Lead(bench.parser, 0, real);
    RecordingInst* sink = bench.schematic.Add(1, 0, kCtFloat);
    bench.schematic.Link(real, 1, sink, 0);
    // Between blanks: the number matches, the trailing blank fails the whole parse.
    EXPECT_FALSE(bench.Parse(" -1.5e3 "));
    EXPECT_FLOAT_EQ(real->m_value, -1500.f);
    ASSERT_EQ(sink->triggers.size(), 1u);
    EXPECT_NE(sink->triggers[0].passId, bench.passId) << "a fresh pass id";

    // Followed by a literal that fails.
    bench.Lead(real, 0, bench.AddWithText(kRuleString, "x"));
    // Parse fetches the grammar again and so sees the literal just linked. 12 is reported, then
    // the literal skips the blank and fails at y; the value stays 12.
    EXPECT_FALSE(bench.Parse("12 y"));
    EXPECT_FLOAT_EQ(real->m_value, 12.f);
    EXPECT_EQ(sink->triggers.size(), 2u);
    EXPECT_TRUE(bench.ParseAgain("3 x"));
    EXPECT_FLOAT_EQ(real->m_value, 3.f);
}

// Outputs 0 and 1 lead to the two parts, matched in that order. With one part linked the sequence
// is that part alone, matched once, so "cdcd" fails. With none it refuses even the empty text.
TEST(RuleSequence, MatchesBothPartsOrTheOneLinked)
{
    RuleBench both;
    CInst* sequence = both.Add(kRuleSequence);
    both.Lead(both.parser, 0, sequence);
    both.Lead(sequence, 0, both.AddWithText(kRuleString, "ab"));
    both.Lead(sequence, 1, both.AddWithText(kRuleRange, "09"));
    ExpectMatches(both, {{"ab 7", true}, {"ab7", true}, {"ab", false}, {"7", false}});

    RuleBench second;
    CInst* onlySecond = second.Add(kRuleSequence);
    second.Lead(second.parser, 0, onlySecond);
    second.Lead(onlySecond, 1, second.AddWithText(kRuleString, "cd"));
    ExpectMatches(second, {{"cd", true}, {" cd", true}, {"cdcd", false}});

    RuleBench neither;
    neither.Lead(neither.parser, 0, neither.Add(kRuleSequence));
    ExpectMatches(neither, {{"", false}});
}

TEST(RuleStar, RepeatsAndGivesBackTheFailedAttempt)
{
    RuleBench bench;
    CInst* sequence = bench.Add(kRuleSequence);
    CInst* star = bench.Add(kRuleStar);
    bench.Lead(bench.parser, 0, sequence);
    bench.Lead(sequence, 0, star);
    bench.Lead(star, 0, bench.AddWithText(kRuleString, "ab"));
    bench.Lead(sequence, 1, bench.AddWithText(kRuleString, "x"));
    // In "ababx" the star takes two rounds, fails at x, returns to the position after the second
    // round and leaves the x for the literal. In "abax" it stops after the first round and the
    // literal meets an a.
    ExpectMatches(
        bench,
        {{"ababx", true}, {"x", true}, {"ab ab x", true}, {"abax", false}, {"ababab", false}});

    RuleBench alone;
    CInst* lonely = alone.Add(kRuleStar);
    alone.Lead(alone.parser, 0, lonely);
    alone.Lead(lonely, 0, alone.AddWithText(kRuleString, "ab"));
    // The third attempt on "abab " skips the blank before it fails. That blank has to be given
    // back with the attempt, or the text would count as used up and match.
    ExpectMatches(alone, {{"abab", true}, {"", true}, {"ababx", false}, {"abab ", false}});
}

// A round that succeeds without consuming anything could repeat forever, so the star has to stop
// there. On two blanks the first round takes both and the second takes nothing. In the nested case
// it is the inner star that matches empty text after the last a.
TEST(RuleStar, OverARuleThatMatchesEmptyTextReturns)
{
    RuleBench bench;
    CInst* star = bench.Add(kRuleStar);
    bench.Lead(bench.parser, 0, star);
    bench.Lead(star, 0, bench.AddWithText(kRuleString, ""));
    ExpectMatches(bench, {{"", true}, {"  ", true}, {"x", false}});

    // A star inside a star.
    RuleBench nested;
    CInst* outer = nested.Add(kRuleStar);
    CInst* inner = nested.Add(kRuleStar);
    nested.Lead(nested.parser, 0, outer);
    nested.Lead(outer, 0, inner);
    nested.Lead(inner, 0, nested.AddWithText(kRuleString, "a"));
    ExpectMatches(nested, {{"aaa", true}, {"", true}, {"ab", false}});
}

TEST(RuleComponents, RulesLinkedInACircleFailInsteadOfRecursingWithoutEnd)
{
    // S = S "a": the sequence is entered again where it began.
    RuleBench left;
    CInst* sequence = left.Add(kRuleSequence);
    left.Lead(left.parser, 0, sequence);
    left.Lead(sequence, 0, sequence);
    left.Lead(sequence, 1, left.AddWithText(kRuleString, "a"));
    // No text can match, since finishing S needs a finished S first. Entering it again at the same
    // position has to count as a failure.
    ExpectMatches(left, {{"a", false}, {"aa", false}, {"", false}});

    // T = S*, S = "a" T: each round consumes a character, so the rules would nest as deep as the
    // text is long. Nesting stops at a limit and the outermost repetition carries on from there,
    // so a long text still matches without exhausting the stack.
    RuleBench right;
    CInst* star = right.Add(kRuleStar);
    CInst* round = right.Add(kRuleSequence);
    right.Lead(right.parser, 0, star);
    right.Lead(star, 0, round);
    right.Lead(round, 0, right.AddWithText(kRuleString, "a"));
    right.Lead(round, 1, star);
    const std::string deep(100000, 'a');
    ExpectMatches(right, {{"aaa", true}, {"", true}, {"ab", false}, {deep.c_str(), true}});
}

// Asks the literal for its rule directly, without a parser. requestOrder shows how often the text
// source was read: once for pass 50, not again for the same pass, and once more for pass 51.
TEST(RuleComponents, ASamePassRequestRebuildsNothing)
{
    RuleBench bench;
    CInst* literal = bench.AddWithText(kRuleString, "abc");
    RecordingInst* source = bench.textSources[literal];
    void* rule = literal->L2R_GetRule(50, 0);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(source->requestOrder.size(), 1u);
    EXPECT_EQ(literal->L2R_GetRule(50, 0), rule);
    EXPECT_EQ(source->requestOrder.size(), 1u) << "the input is not read again";
    EXPECT_EQ(literal->L2R_GetRule(51, 0), rule) << "the same rule object, rebuilt";
    EXPECT_EQ(source->requestOrder.size(), 2u);
}

TEST(RuleComponents, AChangedTextIsReadOnlyAtTheNextBuild)
{
    RuleBench bench;
    CInst* literal = bench.AddWithText(kRuleString, "abc");
    bench.Lead(bench.parser, 0, literal);
    EXPECT_TRUE(bench.Parse("abc"));
    // The rule keeps the text it was built with, so "abc" goes on matching until ReparseTree
    // builds the grammar again.
    bench.textSources[literal]->stringValue = "xyz";
    EXPECT_TRUE(bench.ParseAgain("abc"));
    EXPECT_FALSE(bench.ParseAgain("xyz"));
    bench.parser->ReparseTree();
    EXPECT_TRUE(bench.ParseAgain("xyz"));
}

TEST(RuleComponents, ARebuiltRuleIsSeenByTheRulesThatReferToIt)
{
    RuleBench bench;
    CInst* sequence = bench.Add(kRuleSequence);
    CInst* literal = bench.AddWithText(kRuleString, "a");
    bench.Lead(bench.parser, 0, sequence);
    bench.Lead(sequence, 0, bench.AddWithText(kRuleString, "x"));
    bench.Lead(sequence, 1, literal);
    EXPECT_TRUE(bench.Parse("x a"));
    bench.textSources[literal]->stringValue = "b";
    literal->L2R_GetRule(999, 0); // rebuilt alone, by another request
    // The sequence itself is not fetched again here; it reaches the new text through the literal's
    // rule object, which stays the same across builds.
    EXPECT_TRUE(bench.ParseAgain("x b"));
}

// With nothing on output 0 the parser leaves out the triggers before and after the parse and fires
// output 1 alone. IsInputLinked(0) is false although the bench linked the text source to that
// input.
TEST(CustomParser, WithoutARuleAnswersFalseAndFiresOnlyItsResult)
{
    RuleBench bench;
    for (const char* text : {"", "abc"})
    {
        bench.order.clear();
        EXPECT_FALSE(bench.Parse(text));
        EXPECT_EQ(bench.order, std::vector<int>{1});
    }
    EXPECT_FALSE(bench.parser->IsInputLinked(0));
}

TEST(CustomParser, FiresBeforeResultAndAfterWithTheTriggersPassId)
{
    RuleBench bench;
    bench.Lead(bench.parser, 0, bench.AddWithText(kRuleString, "go"));
    EXPECT_TRUE(bench.Parse("go"));
    EXPECT_EQ(bench.order, (std::vector<int>{2, 1, 3}));
    for (int output = 1; output <= 3; ++output)
        EXPECT_EQ(bench.sinks[output]->triggers.back().passId, bench.passId);
    EXPECT_FALSE(bench.parser->R2L_GetBoolean(bench.passId, 0)) << "only output 1 answers";
}

TEST(CustomParser, ATriggerOnTheAudioThreadParsesOnTheNextTick)
{
    RuleBench bench;
    bench.Lead(bench.parser, 0, bench.AddWithText(kRuleString, "abc"));
    bench.parser->UpdateOutputs();
    bench.text->stringValue = "abc";
    {
        platform::AudioThreadScope audio;
        // Calls the parser directly, since bench.Trigger would take the GUI lock. In the audio
        // scope the trigger parses nothing yet: no output fires and the result stays false until
        // Tick.
        bench.parser->L2R_TriggerId(++bench.passId, 0);
    }
    EXPECT_TRUE(bench.order.empty());
    EXPECT_FALSE(bench.parser->m_result);
    {
        // As the GUI thread's tick, which holds the GUI lock.
        std::lock_guard<RankedMutex> gui(platform::GuiThread::Get().GetGuiMutex());
        bench.parser->Tick();
    }
    EXPECT_EQ(bench.order, (std::vector<int>{2, 1, 3}));
    EXPECT_TRUE(bench.parser->m_result);
}

TEST(RuleReal, ParsesOnTwoThreadsReportToTheirOwnComponents)
{
    // Each graph: a number followed by a literal; each thread parses its own many times.
    RuleBench benches[2];
    CInstRuleReal* reals[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        reals[i] = static_cast<CInstRuleReal*>(benches[i].Add(kRuleReal));
        benches[i].Lead(benches[i].parser, 0, reals[i]);
        benches[i].Lead(reals[i], 0, benches[i].AddWithText(kRuleString, ";"));
        // Both grammars are fetched before the second thread starts, so the threads only parse.
        benches[i].parser->UpdateOutputs();
    }
    bool results[2][200] = {};
    auto run = [&](int i)
    {
        // One thread parses n and the other -n, so a value reported to the wrong component would
        // have the wrong sign. Setting the text and reading the value happen outside the GUI lock,
        // which works because each thread touches only its own graph. The pass id 100 + n is new
        // in each round.
        for (int n = 0; n < 200; ++n)
        {
            benches[i].text->stringValue = std::to_string(i == 0 ? n : -n) + ";";
            benches[i].Trigger(100 + n);
            results[i][n] = benches[i].parser->m_result && reals[i]->m_value == (i == 0 ? n : -n);
        }
    };
    std::thread other(run, 1);
    run(0);
    other.join();
    for (int i = 0; i < 2; ++i)
        for (int n = 0; n < 200; ++n)
            EXPECT_TRUE(results[i][n]) << i << " " << n;
}

// Output 0 of a character rule leads to the rule that follows it: in "7b" the first takes 7 and
// the second b. "ab" fails on the alpha rule alone because it takes one letter, and \xE9 does not
// count as a letter.
TEST(RuleAlpha, MatchesOneLetterAfterWhiteSpace)
{
    RuleBench alpha;
    alpha.Lead(alpha.parser, 0, alpha.Add(kRuleAlpha));
    ExpectMatches(
        alpha,
        {{"  q", true}, {"Z", true}, {"7", false}, {"\xE9", false}, {"ab", false}, {"", false}});
    RuleBench alnum;
    CInst* first = alnum.Add(kRuleAlnum);
    alnum.Lead(alnum.parser, 0, first);
    alnum.Lead(first, 0, alnum.Add(kRuleAlpha));
    ExpectMatches(alnum, {{"7b", true}, {"b 7", false}, {"x y", true}, {"_a", false}});
}

// The action's output 1 leads to its subject and its output 2 gives the matched text, while the
// integer's output 1 gives the number.
TEST(RuleInt, ReportsItsValueThroughAnAction)
{
    RuleBench bench;
    CInst* action = bench.Add(kRuleAction);
    auto* integer = static_cast<CInstRuleInt*>(bench.Add(kRuleInt));
    bench.Lead(bench.parser, 0, action);
    bench.Lead(action, 1, integer);
    RecordingInst* value = bench.schematic.Add(1, 0, kCtInt);
    bench.schematic.Link(integer, 1, value, 0);
    RecordingInst* matched = bench.schematic.Add(1, 0, kCtString);
    bench.schematic.Link(action, 2, matched, 0);
    EXPECT_TRUE(bench.Parse("-42"));
    EXPECT_EQ(integer->R2L_GetInt(1, 1), -42);
    EXPECT_EQ(action->R2L_GetString(1, 2), "-42");
    EXPECT_EQ(value->triggers.size(), 1u);
    EXPECT_EQ(matched->triggers.size(), 1u);
    // 2147483648 is one more than an int holds and is refused instead of wrapping round. "- 1"
    // fails because no blank may stand between sign and digits, and "1.5" leaves ".5" over. The
    // smallest int comes last, since the check below reads the value it left behind.
    ExpectMatches(bench, {{"+7", true},
                          {"2147483647", true},
                          {"2147483648", false},
                          {"- 1", false},
                          {"1.5", false},
                          {"-2147483648", true}});
    EXPECT_EQ(integer->m_value, -2147483647 - 1);
}

TEST(RuleOr, TheFirstBranchsActionFiresAlthoughTheSecondMatches)
{
    RuleBench bench;
    CInst* alternative = bench.Add(kRuleOr);
    auto* action = static_cast<CInstRuleAction*>(bench.Add(kRuleAction));
    bench.Lead(bench.parser, 0, alternative);
    bench.Lead(alternative, 0, action);
    bench.Lead(action, 1, bench.Add(kRuleInt));
    bench.Lead(action, 0, bench.Add(kRuleAlpha));
    bench.Lead(alternative, 1, bench.Add(kRuleInt));
    RecordingInst* matched = bench.schematic.Add(1, 0, kCtString);
    bench.schematic.Link(action, 2, matched, 0);
    // The first branch matches 7, so its action fires, and then finds no letter. The second branch
    // starts again from the beginning and matches 7 without an action. The report of the failed
    // branch stays.
    EXPECT_TRUE(bench.Parse("7"));
    EXPECT_EQ(action->m_text, "7");
    EXPECT_EQ(matched->triggers.size(), 1u);
    EXPECT_TRUE(bench.ParseAgain("8 x"));
    EXPECT_EQ(action->m_text, "8");
}

// A new alternative has no grammar and refuses even the empty text. Once it has been built with
// branches, a build that finds none leaves the earlier grammar in force, so removing both links
// does not clear the rule.
TEST(RuleOr, KeepsItsGrammarWhenUnlinkedAndNeverMatchesWhenNew)
{
    RuleBench fresh;
    fresh.Lead(fresh.parser, 0, fresh.Add(kRuleOr));
    ExpectMatches(fresh, {{"", false}, {"a", false}});

    RuleBench bench;
    CInst* alternative = bench.Add(kRuleOr);
    bench.Lead(bench.parser, 0, alternative);
    CLink* first = bench.schematic.Link(alternative, 0, bench.AddWithText(kRuleString, "a"), 0);
    CLink* second = bench.schematic.Link(alternative, 1, bench.AddWithText(kRuleString, "b"), 0);
    ExpectMatches(bench, {{"a", true}, {"b", true}, {"c", false}});
    for (CLink* link : {first, second})
    {
        link->Disconnect(true);
        link->Delete();
    }
    ExpectMatches(bench, {{"a", true}, {"b", true}, {"c", false}});
}

TEST(RuleOr, OneLinkedBranchIsTheRuleAlone)
{
    RuleBench bench;
    CInst* alternative = bench.Add(kRuleOr);
    bench.Lead(bench.parser, 0, alternative);
    bench.Lead(alternative, 1, bench.AddWithText(kRuleString, "b"));
    ExpectMatches(bench, {{"b", true}, {"a", false}});
}

// Without a subject the action adds nothing to match: it fails when output 0 is free too, and
// otherwise acts as the rule linked there. m_text stays empty even after "go" matched, because it
// holds the text of a subject.
TEST(RuleAction, WithoutASubjectIsItsNextAloneAndReportsNothing)
{
    RuleBench bench;
    auto* action = static_cast<CInstRuleAction*>(bench.Add(kRuleAction));
    bench.Lead(bench.parser, 0, action);
    ExpectMatches(bench, {{"", false}});
    bench.Lead(action, 0, bench.AddWithText(kRuleString, "go"));
    ExpectMatches(bench, {{"go", true}, {"", false}});
    EXPECT_EQ(action->m_text, "");
}

TEST(RuleAction, ReportsTheTrimmedTextOfItsSubjectAlsoWhenTheParseFails)
{
    RuleBench bench;
    auto* action = static_cast<CInstRuleAction*>(bench.Add(kRuleAction));
    CInst* plus = bench.Add(kRulePlus);
    bench.Lead(bench.parser, 0, action);
    bench.Lead(action, 1, plus);
    bench.Lead(plus, 0, bench.Add(kRuleAlpha));
    bench.Lead(action, 0, bench.AddWithText(kRuleString, ";"));
    // The subject takes a, b and c, skipping the blanks before each. Its next round skips two
    // blanks, fails at the full stop and gives them back. The stored text drops the leading blanks
    // but keeps the inner one; then the literal fails at the full stop.
    EXPECT_FALSE(bench.Parse("  ab c  ."));
    EXPECT_EQ(action->m_text, "ab c");
    EXPECT_TRUE(bench.ParseAgain("x;"));
    EXPECT_EQ(action->m_text, "x");
}

// At least one round must match, so "" fails for a character rule. Over an optional rule the first
// round may match nothing, which counts as that one match and ends the repetition; "aaa" takes
// three rounds before an empty one. Without a rule to repeat there is no match.
TEST(RulePlus, NeedsOneMatchAndStopsWhenARoundConsumesNothing)
{
    RuleBench bench;
    CInst* plus = bench.Add(kRulePlus);
    bench.Lead(bench.parser, 0, plus);
    bench.Lead(plus, 0, bench.Add(kRuleAlnum));
    ExpectMatches(bench, {{"a1b2", true}, {" a 1 ", false}, {" a 1", true}, {"", false}});

    RuleBench empty;
    CInst* overEmpty = empty.Add(kRulePlus);
    CInst* optional = empty.Add(kRuleOptional);
    empty.Lead(empty.parser, 0, overEmpty);
    empty.Lead(overEmpty, 0, optional);
    empty.Lead(optional, 0, empty.AddWithText(kRuleString, "a"));
    ExpectMatches(empty, {{"", true}, {"aaa", true}, {"ab", false}});

    RuleBench unlinked;
    unlinked.Lead(unlinked.parser, 0, unlinked.Add(kRulePlus));
    ExpectMatches(unlinked, {{"", false}});
}

TEST(RuleOptional, MatchesItsSubjectOrNothing)
{
    RuleBench bench;
    CInst* sequence = bench.Add(kRuleSequence);
    CInst* optional = bench.Add(kRuleOptional);
    bench.Lead(bench.parser, 0, sequence);
    bench.Lead(sequence, 0, optional);
    bench.Lead(optional, 0, bench.AddWithText(kRuleString, "-"));
    bench.Lead(sequence, 1, bench.Add(kRuleAlpha));
    // The optional rule takes at most one hyphen. In "--a" the letter rule then meets the second
    // hyphen, and in "-" it meets the end.
    ExpectMatches(bench, {{"-a", true}, {"a", true}, {"--a", false}, {"-", false}});
}

TEST(RuleElements, OnlyTheOptionalComponentsInputLinksCount)
{
    RuleBench bench;
    for (int typeId : {kRuleInt, kRuleOr, kRuleAction, kRuleAlnum, kRuleAlpha, kRulePlus})
        EXPECT_FALSE(bench.Add(typeId)->IsInputLinked(0)) << typeId;
    CInst* optional = bench.Add(kRuleOptional);
    // The qualified call bypasses virtual dispatch and gives the base class's answer, which the
    // optional rule has to give as well; the rules above answer false.
    EXPECT_EQ(optional->IsInputLinked(0), optional->CInst::IsInputLinked(0));
}

TEST(RuleElements, ASharedComponentIsBuiltOnceForOnePassId)
{
    RuleBench bench;
    CInst* alternative = bench.Add(kRuleOr);
    CInst* left = bench.Add(kRuleSequence);
    CInst* right = bench.Add(kRuleSequence);
    CInst* shared = bench.AddWithText(kRuleString, "z");
    bench.Lead(bench.parser, 0, alternative);
    bench.Lead(alternative, 0, left);
    bench.Lead(alternative, 1, right);
    bench.Lead(left, 0, bench.AddWithText(kRuleString, "a"));
    bench.Lead(right, 0, bench.AddWithText(kRuleString, "b"));
    bench.Lead(left, 1, shared);
    bench.Lead(right, 1, shared);
    ExpectMatches(bench, {{"az", true}, {"bz", true}, {"a", false}});
    // Both sequences ask for the shared literal in the same fetch, under one pass id, so its text
    // is read once. The two texts after the first reuse that build and add no request.
    EXPECT_EQ(bench.textSources[shared]->requestOrder.size(), 1u);
}

TEST(RuleInt, ParsesOnTwoThreadsGiveTheResultsOfOneAfterTheOther)
{
    // Each graph: an action over a plus of integers; each thread parses its own many times.
    RuleBench benches[2];
    CInstRuleAction* actions[2] = {};
    CInstRuleInt* integers[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        actions[i] = static_cast<CInstRuleAction*>(benches[i].Add(kRuleAction));
        CInst* plus = benches[i].Add(kRulePlus);
        integers[i] = static_cast<CInstRuleInt*>(benches[i].Add(kRuleInt));
        benches[i].Lead(benches[i].parser, 0, actions[i]);
        benches[i].Lead(actions[i], 1, plus);
        benches[i].Lead(plus, 0, integers[i]);
        benches[i].parser->UpdateOutputs();
    }
    bool results[2][200] = {};
    auto run = [&](int i)
    {
        for (int n = 0; n < 200; ++n)
        {
            // The integer reports 1, 2 and then the last number, so its value ends as the last.
            // The action's text has no blanks at either end to trim and must equal the whole
            // input: for n = 5, "1 2 5" on one thread and "1 2 -5" on the other.
            const int last = i == 0 ? n : -n;
            const std::string text = "1 2 " + std::to_string(last);
            benches[i].text->stringValue = text;
            benches[i].Trigger(100 + n);
            results[i][n] = benches[i].parser->m_result && integers[i]->m_value == last &&
                            actions[i]->m_text == text;
        }
    };
    std::thread other(run, 1);
    run(0);
    other.join();
    for (int i = 0; i < 2; ++i)
        for (int n = 0; n < 200; ++n)
            EXPECT_TRUE(results[i][n]) << i << " " << n;
}

} // namespace
