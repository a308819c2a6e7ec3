// GCC 12 reports a false use-after-free inside the standard and Boost headers when a Spirit
// grammar is built and destroyed within one function; it must be silenced before any include.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

#include "dsp/DspGrammer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Records the actions the grammar reports, as "Name:text" or "Name(argument)".
class RecordingActions
{
public:
    // The grammar calls this for each action it reports, with the matched text as the half-open
    // range from first to last. Actions without a case, such as ArraySize, are dropped, so the
    // expected logs in the tests speak only for the actions listed here. A new action stays
    // invisible to these tests until it gets a case.
    void OnDspAction(DspAction action, int argument, const char* first, const char* last)
    {
        const std::string text(first, last);
        switch (action)
        {
        case DspAction::SimpleOperation:
            // The argument is a single character even for longer operators: '<' stands for <<, '>'
            // for >> and '}' for >>>.
            m_log.push_back(std::string("op") + static_cast<char>(argument));
            break;
        case DspAction::UnaryOperation:
            m_log.push_back(std::string("unary") + static_cast<char>(argument));
            break;
        case DspAction::Comparison:
            m_log.push_back("cmp" + std::to_string(argument));
            break;
        case DspAction::Conditional:
            m_log.push_back("?:");
            break;
        case DspAction::Function:
            // The argument is the function's number, for example 9 for sin1 and 18 for max.
            m_log.push_back("fn" + std::to_string(argument));
            break;
        case DspAction::ScalarReadName:
            m_log.push_back("read:" + text);
            break;
        case DspAction::FloatLiteral:
            m_log.push_back("float:" + text);
            break;
        case DspAction::DoubleLiteral:
            m_log.push_back("double:" + text);
            break;
        case DspAction::LoopCountLiteral:
            m_log.push_back("count:" + text);
            break;
        case DspAction::LoopCountExpression:
            m_log.push_back("countexpr");
            break;
        case DspAction::WriteLaneListDigit:
            m_log.push_back("wlist:" + text);
            break;
        case DspAction::WriteLaneSelectorDigit:
            m_log.push_back("wsel:" + text);
            break;
        case DspAction::ReadLaneListDigit:
            m_log.push_back("rlist:" + text);
            break;
        case DspAction::ReadLaneSelectorDigit:
            m_log.push_back("rsel:" + text);
            break;
        case DspAction::Initialiser:
            m_log.push_back("init:" + text);
            break;
        default:
            break;
        }
    }

    // Entries stay in the order reported. Operands come before the operation that uses them, so
    // the log reads as postfix.
    std::vector<std::string> m_log;
};

struct Parsed
{
    bool accepted;
    std::vector<std::string> log;
};

// Builds a new recorder and grammar for each text, so no names or log entries carry over. The
// recorder is read after Parse returns, so it has to be the same object the grammar reports to.
// The stop position is required by Parse but is not used here.
Parsed ParseDsp(const std::string& text)
{
    RecordingActions actions;
    CDspBase<RecordingActions> grammar(actions);
    const char* stop = nullptr;
    bool accepted = grammar.Parse(text.data(), text.data() + text.size(), &stop);
    return {accepted, actions.m_log};
}

// Puts a single blank between entries and none at the ends. An empty log gives an empty string.
std::string Joined(const std::vector<std::string>& log)
{
    std::string text;
    for (const std::string& entry : log)
        text += (text.empty() ? "" : " ") + entry;
    return text;
}

} // namespace

// Checks acceptance only; the reported actions are compared in later tests. Declarations must all
// come before the first statement, and a name may be declared once. Names such as eax, sine, rsi
// and dtriangle are refused, yet loop, sin1 and float are allowed as variable names. An array
// needs an index wherever it is used, and a memin needs a size while a streamin may not have one.
TEST(DspGrammer, AcceptsAndRefusesTheLanguage)
{
    // Block arguments have their own ranges. A hop takes powers of two, with 2 and 8192 accepted
    // and 1, 48 and 16384 refused. A stage takes 0 to 3 and may not stand inside a loop, whereas
    // loops and hops nest freely in the cases here.
    struct Case
    {
        // Blanks matter inside some tokens and not in others. "a < = 1" and "a > > 1" are refused,
        // but "x + = 1" is accepted. A minus sign must touch its number, so "x = - 3" fails, while
        // "a - 3" is a subtraction and passes.
        const char* text;
        // For texts that start with the compatibility directive the predefined names do not exist:
        // reading _PI fails unless the text declares it. Without the directive, declaring _PI is
        // refused because the name is already taken.
        bool accepted;
    } cases[] = {
        {"", true},
        {"  // only a comment\r\n/* and a block */ ", true},
        {"float a; // comment as the last line", true},
        {"float a, b; a = b + 1;", true},
        {"float a, b; a = b + 1; float c;", false},
        {"a = b + 1; float a;", false},
        {"float x; float x;", false},
        {"float x, x;", false},
        {"float eax;", false},
        {"float sine;", false},
        {"float rsi;", false},
        {"float dtriangle;", false},
        {"float loop, sin1, float;", true},
        {"float n; loop(32768) { n = 1; }", true},
        {"float n; loop(32769) { n = 1; }", true},
        {"float n; loop(0) { n = 1; }", true},
        {"float n; loop(n * 2) { n = 1; }", true},
        // The count literal matches first and the text must go on with ')'.
        {"float n; loop(2 * n) { n = 1; }", false},
        {"float n; loop(4.5) { n = 1; }", false},
        {"float n; loop(0x10000) { n = 1; }", false},
        {"float n; loop((2 * n)) { n = 1; }", true},
        {"float n; loop(100000) { n = 1; }", true},
        {"float n; loop( 4 ) { n = 1; }", true},
        {"float n; hop(64) { n = 1; }", true},
        {"float n; hop(8192) { n = 1; }", true},
        {"float n; hop(48) { n = 1; }", false},
        {"float n; hop(1) { n = 1; }", false},
        {"float n; hop(16384) { n = 1; }", false},
        {"float n; stage(3) { n = 1; }", true},
        {"float n; stage(0x3) { n = 1; }", true},
        {"float n; stage(4) { n = 1; }", false},
        {"float n; loop(2) { stage(0) { n = 1; } }", false},
        {"float n; hop(2) { loop(2) { hop(4) { n = 1; } } }", true},
        {"float n; stage(0) { }", true},
        {"float x, y; x{0,1} = y(2);", true},
        {"float x, a, b; x = 1.5 ? a : b;", true},
        {"float f = {1, 2, 3, 4};", true},
        {"float f[8] = rand(-1, 1);", true},
        {"float f[8] = rand();", true},
        {"float f = rand(0, 1);", false},
        {"int k = 0x10;", true},
        {"int k = -7;", true},
        {"int k = 1.5;", false},
        {"bool b = {true, false, true, false};", true},
        {"bool b[4] = rand(0,1);", false},
        {"bool b = 1;", false},
        {"double d = 0x123456789abcdef0;", true},
        {"float f[0];", false},
        {"float f[0x7fffffff];", true},
        {"float f[2147483648];", false},
        {"float f[0x80000000];", false},
        {"streamin a, b; streamout c; polyintin n; memin m[4]; floatarrayin f[2];", true},
        {"memin m;", false},
        {"streamin a[2];", false},
        {"float x; x = _PI + _CHANNEL_GATE_OFFSET;", true},
        {"#COMPATIBILITY_3_0_8\r\nfloat x; x = _PI;", false},
        {"# COMPATIBILITY_3_0_8\r\nfloat _PI, x; x = _PI;", true},
        {"float _PI;", false},
        {"float stage2; stage2 = 1;", true},
        {"float x; x = - 3;", false},
        {"float x, a; x = a - 3;", true},
        {"float x, a; x = a -3;", true},
        {"float x, a; x = -a;", true},
        {"float x, a; x = a <= 1;", true},
        {"float x, a; x = a < = 1;", false},
        {"float x, a; x = a >>> 1;", true},
        {"float x, a; x = a > > 1;", false},
        {"float x; x = y;", false},
        {"float x, a[4]; x = a;", false},
        {"float x, a[4]; x = a [1](2);", true},
        {"float x, a[4]; a[x]{1,2} += x;", true},
        {"float x; x + = 1;", true},
        {"float x; x == 1;", false},
        {"float x; x = 1", false},
        {"float x; x = abs(x) + pow(x, 2) + min(x, x) + log10(x) + rndint(x) + bool(x);", true},
        {"float x; x = pow(x);", false},
        {"float x; x = rand(1);", false},
        {"float x; x = 1 /* unterminated", false},
        {"float x; x = 1; /* closed */", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDsp(c.text).accepted, c.accepted) << c.text;
}

// Decimal ints must lie between -2147483648 and 2147483647, with any sign directly before the
// digits. Hex is bounded by its 32 bits instead, so 0xFFFFFFFF passes although its value exceeds
// the largest signed int, and 0x100000000 does not. The same limits hold for every entry of a
// brace list and for the arguments of rand.
TEST(DspGrammer, IntLiteralsKeepToThirtyTwoSignedBits)
{
    struct Case
    {
        const char* declaration;
        bool accepted;
    } cases[] = {
        {"int k = 2147483647;", true},
        {"int k = -2147483648;", true},
        {"int k = +2147483647;", true},
        {"int k = -0;", true},
        {"int k = 007;", true},
        {"int k = 0xFFFFFFFF;", true},
        {"int k = {1, -2, +3, 0x4};", true},
        {"int k[2] = rand(-2147483648, 2147483647);", true},
        {"int k = 2147483648;", false},
        {"int k = -2147483649;", false},
        {"int k = +2147483648;", false},
        {"int k = 99999999999;", false},
        {"int k = 0x100000000;", false},
        {"int k = - 5;", false},
        {"int k = {1, 2, 2147483648, 4};", false},
        {"int k[2] = rand(0, 2147483648);", false},
        // Only ints are bounded: floats and doubles read any real number.
        {"float f = 2147483648;", true},
        {"double d = -99999999999;", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDsp(c.declaration).accepted, c.accepted) << c.declaration;
}

// A size may carry a plus sign directly before decimal digits, but "+ 16" and "+0x10" are refused.
// The sign is handed on as part of the text and the blanks within the brackets are not, so "[ +8
// ]" is reported as "+8". Code that converts the text must therefore cope with a leading plus and
// with hex.
TEST(DspGrammer, ArraySizesMayCarryASignAndLieInOneToTheLargestInt)
{
    // Records the size texts the grammar hands on.
    struct SizeActions
    {
        // This one member function is all the grammar needs from its actions type, so a small
        // local struct can stand in for the full recorder.
        void OnDspAction(DspAction action, int, const char* first, const char* last)
        {
            if (action == DspAction::ArraySize)
                sizes.emplace_back(first, last);
        }
        // Holds copies of the matched text, in the order reported.
        std::vector<std::string> sizes;
    };
    struct Case
    {
        const char* declaration;
        const char* size; // null when the declaration is refused
    } cases[] = {
        {"float f[16];", "16"},
        {"float f[+16];", "+16"},
        {"float f[+1];", "+1"},
        {"float f[2147483647];", "2147483647"},
        {"float f[+2147483647];", "+2147483647"},
        {"float f[0x7fffffff];", "0x7fffffff"},
        {"memin m[+4];", "+4"},
        {"double d[ +8 ] = {1, 2, 3, 4};", "+8"},
        {"float f[-16];", nullptr},
        {"float f[0];", nullptr},
        {"float f[+0];", nullptr},
        {"float f[-0];", nullptr},
        {"float f[2147483648];", nullptr},
        {"float f[+2147483648];", nullptr},
        {"float f[0x80000000];", nullptr},
        {"float f[0x0];", nullptr},
        {"float f[+ 16];", nullptr},
        {"float f[+0x10];", nullptr},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case keeps sizes from an earlier declaration out of the
        // comparison.
        SizeActions actions;
        CDspBase<SizeActions> grammar(actions);
        const std::string text = c.declaration;
        const char* stop = nullptr;
        const bool accepted = grammar.Parse(text.data(), text.data() + text.size(), &stop);
        EXPECT_EQ(accepted, c.size != nullptr) << c.declaration;
        // What was reported for a refused declaration is deliberately left unchecked; only the
        // refusal counts.
        if (c.size != nullptr)
        {
            // Comparing whole vectors also proves that the size was reported exactly once.
            EXPECT_EQ(actions.sizes, std::vector<std::string>{c.size}) << c.declaration;
        }
    }
}

// The order of the log shows how tightly operators bind, and it differs from C++. Comparisons bind
// tighter than +, so "a + b < c" logs cmp1 before op+ and means a + (b < c). & also goes before +,
// ^ before *, and a unary minus before ^. Subtraction groups from the left.
TEST(DspGrammer, OrderedChoicesAndPrecedence)
{
    // Chained conditionals group from the left as well, unlike in C++: "c ? a : b ? a : b" uses
    // the first result as the condition of the second, so ?: is logged once in the middle and once
    // at the end.
    struct Case
    {
        // A sign touching a number belongs to the literal when an operand is expected, so "-3"
        // logs float:-3, whereas "-a" logs a unary operation. Hex of eight digits is reported as a
        // float and of nine digits as a double. ! and ~ report the same unary action.
        const char* expression;
        const char* actions;
    } cases[] = {
        {"a + b < c", "read:a read:b read:c cmp1 op+"},
        {"(a + b) < c", "read:a read:b op+ read:c cmp1"},
        {"a <= b", "read:a read:b cmp2"},
        {"a >= b", "read:a read:b cmp5"},
        {"a == b", "read:a read:b cmp0"},
        {"a != b", "read:a read:b cmp4"},
        {"a > b", "read:a read:b cmp6"},
        {"a << b", "read:a read:b op<"},
        {"a >> b", "read:a read:b op>"},
        {"a >>> b", "read:a read:b op}"},
        {"a & m + b", "read:a read:m op& read:b op+"},
        {"a - b - c", "read:a read:b op- read:c op-"},
        {"a * b ^ c", "read:a read:b read:c op^ op*"},
        {"-a ^ b", "read:a unary- read:b op^"},
        {"a ~ b", "read:a read:b op~"},
        {"!a", "read:a unary~"},
        {"~a", "read:a unary~"},
        {"-3", "float:-3"},
        {"+.5", "float:+.5"},
        {"a - 3", "read:a float:3 op-"},
        {"1e-3", "float:1e-3"},
        {"0x12345678", "float:0x12345678"},
        {"0x123456789", "double:0x123456789"},
        {"c ? a : b ? a : b", "read:c read:a read:b ?: read:a read:b ?:"},
        {"a << b ? a : b", "read:a read:b op< read:a read:b ?:"},
        {"a{0,2}", "read:a rlist:0 rlist:2"},
        {"a(3)", "read:a rsel:3"},
        {"sin1(a) + max(a, b)", "read:a fn9 read:a read:b fn18 op+"},
        {"log2(a)", "read:a fn5"},
    };
    for (const Case& c : cases)
    {
        // The declarations in front let every name in the table resolve. Neither they nor the
        // assignment to x add an entry to the log, so it holds the expression's actions alone.
        Parsed parsed = ParseDsp(std::string("float x, a, b, c, m; x = ") + c.expression + ";");
        EXPECT_TRUE(parsed.accepted) << c.expression;
        EXPECT_EQ(Joined(parsed.log), c.actions) << c.expression;
    }
}

// A count of 32768 is still reported as a literal. 0 and 32769 are not valid count literals, so
// the grammar falls back to reading them as an expression: the number is logged as a float,
// followed by countexpr. This is why out-of-range counts are accepted and not refused.
TEST(DspGrammer, LoopCountLiteralOrExpression)
{
    struct Case
    {
        const char* count;
        const char* actions;
    } cases[] = {
        {"4", "count:4"},           {"0x10", "count:0x10"},
        {"32768", "count:32768"},   {"32769", "float:32769 countexpr"},
        {"0", "float:0 countexpr"}, {"n * 2", "read:n float:2 op* countexpr"},
    };
    for (const Case& c : cases)
    {
        // The empty body adds no entries, so the log shows only how the count was read.
        Parsed parsed = ParseDsp(std::string("float n; loop(") + c.count + ") { }");
        EXPECT_TRUE(parsed.accepted) << c.count;
        EXPECT_EQ(Joined(parsed.log), c.actions) << c.count;
    }
}

// A lane list reports one action for each digit, while a selector in round brackets reports a
// single one. Lists on the assignment target and on an operand being read use different actions,
// and the target's come first, as in the text.
TEST(DspGrammer, LaneListsAndSelectorsOfTargets)
{
    Parsed parsed = ParseDsp("float x, y; x{0,1} = y(2);");
    ASSERT_TRUE(parsed.accepted);
    EXPECT_EQ(Joined(parsed.log), "wlist:0 wlist:1 read:y rsel:2");
}

// The reported text runs from the equals sign to the end of the value, with inner blanks as
// written, so "{ 1,2,3 ,4 }" arrives unchanged. The comma or semicolon after it is left out, and
// the array size of y is not part of it. Each initialised name gives its own action.
TEST(DspGrammer, InitialiserTextKeepsBlanks)
{
    Parsed parsed = ParseDsp("float x = 1, y[0x10] = rand(0,1), z = { 1,2,3 ,4 };");
    ASSERT_TRUE(parsed.accepted);
    EXPECT_EQ(Joined(parsed.log), "init:= 1 init:= rand(0,1) init:= { 1,2,3 ,4 }");
}

TEST(DspGrammer, NameTablesAreEmptiedForEachText)
{
    RecordingActions actions;
    // A single grammar object parses both texts here, unlike in ParseDsp. Declaring x again in the
    // second text would be refused as a duplicate if the first x were still in the table.
    CDspBase<RecordingActions> grammar(actions);
    const char* stop = nullptr;
    const std::string first = "float x;";
    ASSERT_TRUE(grammar.Parse(first.data(), first.data() + first.size(), &stop));
    EXPECT_EQ(grammar.GetScalarNames().count("x"), 1u);
    // The count is x plus 25 predefined scalars, so adding or removing a predefined scalar name
    // means changing this number.
    EXPECT_EQ(grammar.GetScalarNames().size(), 26u); // with the predefined names
    // The directive line ends in a bare newline here and in a carriage return and newline in the
    // acceptance table; both are accepted.
    const std::string second = "#COMPATIBILITY_3_0_8\nfloat x;";
    ASSERT_TRUE(grammar.Parse(second.data(), second.data() + second.size(), &stop));
    // Only x remains, so the predefined names put in for the first text were removed along with
    // its own.
    EXPECT_EQ(grammar.GetScalarNames().size(), 1u);
}
