// The expression evaluator: values of expressions against the C library, texts that fail to
// compile, variables bound by address, and constant folding.
#include "primitives/system/MathEvaluator.h"

#include "support/CommaLocale.h"
#include "support/SmallStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// The value of the compiled program; NaN when it does not run.
double Result(MathEvaluator& evaluator, bool noFolding = false)
{
    // NaN equals nothing, so a failed evaluation also fails the caller's comparison.
    double result = std::nan("");
    EXPECT_TRUE(evaluator.Evaluate(result, noFolding));
    return result;
}

double Evaluate(const std::string& text)
{
    // Without auto-declaration an unknown name makes the parse fail instead of counting as 0.
    MathEvaluator evaluator(false);
    EXPECT_TRUE(evaluator.Parse(text)) << text;
    return Result(evaluator);
}

// inner in depth pairs of parentheses.
std::string Nested(size_t depth, const std::string& inner)
{
    std::string text(depth, '(');
    text += inner;
    text.append(depth, ')');
    return text;
}

TEST(MathEvaluator, ValuesOfExpressions)
{
    const double pi = 3.141592653589793;
    struct Case
    {
        std::string text;
        double expected;
    } cases[] = {
        // Precedence and associativity.
        {"2+3*4", 14},
        {"(2+3)*4", 20},
        {"2^3^2", 64},
        {"2*3^2", 18},
        {"10-4-3", 3},
        {"64/4/2", 8},
        {"10%4", 2},
        {"-7%3", -1},
        {"7%-3", 1},
        {"2 + 1", 3},
        {" ( 1 + 2 ) * 3 ", 9},
        // Unary signs bind tighter than powers.
        {"-2^2", 4},
        {"2^-1", 0.5},
        {"--3", 3},
        {"+-+3", -3},
        {"4*-2", -8},
        // Unit letters, and exponents taken first.
        {"1k", 1000},
        {"3m", 0.003},
        {"2 k", 2000},
        {"2k+1", 2001},
        {"1e3", 1000},
        {"1E", 1e18},
        {"2E3", 2000},
        {"1.5M", 1.5e6},
        {"4G", 4e9},
        {"2T", 2e12},
        {"3P", 3e15},
        {"2m", 0.002},
        {"5\xB5", 5e-6},
        {"7n", 7e-9},
        {"8p", 8e-12},
        {"9f", 9e-15},
        {"2a", 2e-18},
        {".5", 0.5},
        {"1.25e-2", 0.0125},
        // Based literals.
        {"0x1F", 31},
        {"$1f", 31},
        {"0b101", 5},
        {"0o17", 15},
        {"0xFFFFFFFFFFFFFFFF", 18446744073709551615.0},
        {"0x1F+1", 32},
        // Constants and functions, names in any letter case.
        {"pi * 2", 6.283185307179586},
        {"PI", pi},
        {"e", 2.718281828459045},
        {"LOG(2, 8)", 3},
        {"log(10, 1000)", std::log(1000.0) / std::log(10.0)},
        {"atan2(1, 0)", pi / 2},
        {"atan2(0.3, -2)", std::atan2(0.3, -2.0)},
        {"pow(2, 10)", 1024},
        {"abs(-2.5)", 2.5},
        {"sign(-3)", -1},
        {"sign(0)", 0},
        {"sign(2)", 1},
        {"trunc(-2.7)", -2},
        {"int(2.7)", 2},
        {"ceil(1.2)", 2},
        {"floor(-1.2)", -2},
        {"round(2.5)", 3},
        {"round(-2.5)", -3},
        {"sqrt(2)", std::sqrt(2.0)},
        {"exp(1.5)", std::exp(1.5)},
        {"log2(10)", std::log2(10.0)},
        {"log10(2)", std::log10(2.0)},
        {"ln(3)", std::log(3.0)},
        {"rad(180)", pi},
        {"deg(pi)", 180},
        {"sin(0.5)", std::sin(0.5)},
        {"cos(0.5)", std::cos(0.5)},
        {"tan(0.5)", std::tan(0.5)},
        {"sinh(0.5)", std::sinh(0.5)},
        {"cosh(0.5)", std::cosh(0.5)},
        {"tanh(0.5)", std::tanh(0.5)},
        {"asin(0.5)", std::asin(0.5)},
        {"acos(0.5)", std::acos(0.5)},
        {"atan(0.5)", std::atan(0.5)},
        {"min(2, -3)", -3},
        {"max(2, -3)", 2},
        {"hypot(3, 4)", 5},
        {"max(min(1,2)*3, sqrt(16))", 4},
        {Nested(120, "1"), 1},
        // IEEE results instead of errors.
        {"1/0", std::numeric_limits<double>::infinity()},
        {"-1/0", -std::numeric_limits<double>::infinity()},
    };
    // Powers group from the left, so "2^3^2" is 8^2 = 64, and a sign is applied before the power,
    // so "-2^2" is 4. The remainder takes the sign of the left operand: "-7%3" is -1 and "7%-3" is
    // 1. "1E" is a unit because no digits follow, while "2E3" is an exponent. Halves round away
    // from zero, so "round(-2.5)" is -3.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Evaluate(c.text), c.expected) << c.text;
    EXPECT_TRUE(std::isnan(Evaluate("sqrt(-1)")));
    EXPECT_TRUE(std::isnan(Evaluate("0/0")));
    // NaN is neither above nor below zero, and sign answers 0 for it instead of passing it on.
    EXPECT_EQ(Evaluate("sign(0/0)"), 0);
}

TEST(MathEvaluator, NumbersIgnoreTheLocale)
{
    ScopedCommaLocale locale;
    // If the comma locale did not take effect, the checks below would pass without testing
    // anything.
    ASSERT_TRUE(ScopedCommaLocale::Active());
    EXPECT_DOUBLE_EQ(Evaluate("1.5*2"), 3);
    MathEvaluator evaluator(false);
    EXPECT_FALSE(evaluator.Parse("1,5"));
}

TEST(MathEvaluator, TextsThatFailToCompile)
{
    // Spaces are accepted only in some places: "2 k" has a value, but a space after a unit letter
    // or a based literal, as in "2k +1" and "0x1F +1", fails, and so does a tab. A lower-case "1e"
    // is an unfinished exponent, although "1E" is a number.
    const std::string texts[] = {
        "",      " ",    "2x",   "x + 1", "sin(1, 2)", "pow(2)", "pow(2,)", "nofunction(1)",
        "pi(1)", "(1+2", "1+2)", "1+",    "*2",        "2**3",   "1 2",     "1e",
        ".",     "0x",   "0xG",  "$",     "0b2",       "2k +1",  "0x1F +1", "1\t+2",
        "#",
    };
    for (const std::string& text : texts)
    {
        // A new evaluator for each text, so that nothing left from the one before can affect the
        // parse.
        MathEvaluator evaluator(false);
        EXPECT_FALSE(evaluator.Parse(text)) << text;
    }
    // Nesting too deep for the stack fails instead of crashing.
    MathEvaluator deep(false);
    EXPECT_FALSE(deep.Parse(std::string(100000, '-').append("1")));
    EXPECT_FALSE(deep.Parse(Nested(100000, "1")));
    // The limit lies just below this: 127 levels still parse.
    EXPECT_FALSE(deep.Parse(Nested(128, "1")));
    // Unknown names fail without auto-declaration and become variables with it.
    MathEvaluator declaring(true);
    EXPECT_TRUE(declaring.Parse("x + 1"));
    // Auto-declaration makes variables, not functions, so an unknown name that is called still
    // fails.
    EXPECT_FALSE(declaring.Parse("f(1)"));
    EXPECT_FALSE(declaring.Parse("1 2"));
}

TEST(MathEvaluator, EvaluateWithoutAProgramFails)
{
    MathEvaluator evaluator(false);
    // The 7 is a marker: a failed evaluation must leave the caller's value untouched.
    double result = 7;
    EXPECT_FALSE(evaluator.Evaluate(result));
    EXPECT_FALSE(evaluator.Parse("*2"));
    EXPECT_FALSE(evaluator.Evaluate(result));
    EXPECT_EQ(result, 7);
}

TEST(MathEvaluator, AutoDeclaredVariablesAreReadAtEachEvaluation)
{
    MathEvaluator evaluator(true);
    ASSERT_TRUE(evaluator.Parse("x + 1"));
    // Found in either letter case, since the lookup ignores it.
    double* x = evaluator.FindVariable("X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(*x, 0);
    EXPECT_EQ(Result(evaluator), 1);
    *x = 4;
    // No parse happens in between: the program reads the variable through its address, so the new
    // 4 gives 5.
    EXPECT_EQ(Result(evaluator), 5);
    // Setting a name that exists writes to the same place, so a program already parsed sees the 9.
    EXPECT_EQ(evaluator.SetVariable("x", 9), x);
    EXPECT_EQ(Result(evaluator), 10);
}

TEST(MathEvaluator, VariablesKeepTheirAddressesAcrossParses)
{
    MathEvaluator evaluator(true);
    ASSERT_TRUE(evaluator.Parse("a * b"));
    double* a = evaluator.FindVariable("a");
    double* b = evaluator.FindVariable("b");
    // Many more variables make the table grow.
    std::string sum = "a";
    for (int i = 0; i < 200; ++i)
        sum += "+v" + std::to_string(i);
    // Programs and callers hold plain pointers to the variables, so growing the table by 200 names
    // must not move a and b.
    ASSERT_TRUE(evaluator.Parse(sum));
    EXPECT_EQ(evaluator.FindVariable("a"), a);
    EXPECT_EQ(evaluator.FindVariable("b"), b);
    *a = 2;
    *evaluator.FindVariable("v199") = 3;
    // All other variables are still 0, which leaves 2 + 3.
    EXPECT_EQ(Result(evaluator), 5);
    // The variables outlive a parse that does not name them.
    ASSERT_TRUE(evaluator.Parse("b + 1"));
    *b = 6;
    EXPECT_EQ(Result(evaluator), 7);
}

TEST(MathEvaluator, ConstantsAndVariablesNeedNoDeclarationFlag)
{
    MathEvaluator evaluator(false);
    evaluator.SetVariable("Gain", 0.5);
    ASSERT_TRUE(evaluator.Parse("gain * 4"));
    EXPECT_EQ(Result(evaluator), 2);
    EXPECT_NE(MathEvaluator::FindGlobalConstant("Pi"), nullptr);
    EXPECT_EQ(MathEvaluator::FindGlobalConstant("tau"), nullptr);
    EXPECT_EQ(MathEvaluator::FindGlobalFunction("HYPOT")->arguments, 2);
    // The member lookups cover only what was added to this evaluator; the built-in names are found
    // by the static ones, although Parse accepts both.
    EXPECT_EQ(evaluator.FindFunction("sin"), nullptr);
    EXPECT_EQ(evaluator.FindConstant("pi"), nullptr);
}

TEST(MathEvaluator, ClearingVariablesDropsTheProgramThatPointsIntoThem)
{
    MathEvaluator evaluator(true);
    ASSERT_TRUE(evaluator.Parse("x * 2"));
    // The program holds addresses of the variables, so it has to go with them. Evaluating fails
    // until the next parse, which declares x again.
    evaluator.ClearVariables();
    EXPECT_EQ(evaluator.FindVariable("x"), nullptr);
    double result = 0;
    EXPECT_FALSE(evaluator.Evaluate(result));
    ASSERT_TRUE(evaluator.Parse("x * 2"));
    *evaluator.FindVariable("x") = 3;
    EXPECT_EQ(Result(evaluator), 6);

    evaluator.Clear();
    EXPECT_EQ(evaluator.FindVariable("x"), nullptr);
    EXPECT_FALSE(evaluator.Evaluate(result));
}

TEST(MathEvaluator, FirstEvaluationFoldsConstantParts)
{
    struct Case
    {
        std::string text;
        // Each operand, operator and call is one item, and parentheses take none: "x * (2 + 3)"
        // has the five items x, 2, 3, + and *.
        size_t itemsBefore;
        // Folding replaces a constant part by its value: "sin(0) + x + 2 * 3" shrinks from 8 items
        // to the five 0, x, +, 6 and +. The added 0 is not simplified away, and "-(1 + x)" keeps
        // its 4 items because x is in every operation.
        size_t itemsAfter;
        double value;
    } cases[] = {
        {"pi * 2", 3, 1, 6.283185307179586},
        {"x * (2 + 3)", 5, 3, 0},
        {"sin(0) + x + 2 * 3", 8, 5, 6},
        {"-(1 + x)", 4, 4, -1},
        {"x", 1, 1, 0},
        {"4", 1, 1, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        MathEvaluator evaluator(true);
        ASSERT_TRUE(evaluator.Parse(c.text));
        EXPECT_EQ(evaluator.GetProgramSize(), c.itemsBefore);
        // Folding can be refused; the program stays as it was.
        EXPECT_DOUBLE_EQ(Result(evaluator, true), c.value);
        EXPECT_EQ(evaluator.GetProgramSize(), c.itemsBefore);
        // This evaluation folds the program as a side effect, so the size check has to come after
        // it.
        EXPECT_DOUBLE_EQ(Result(evaluator), c.value);
        EXPECT_EQ(evaluator.GetProgramSize(), c.itemsAfter);
        // The folded program gives the same values, also for new variable values.
        MathEvaluator fresh(true);
        ASSERT_TRUE(fresh.Parse(c.text));
        for (MathEvaluator* each : {&evaluator, &fresh})
            if (double* x = each->FindVariable("x"))
                *x = 1;
        double folded = Result(evaluator);
        // This evaluator has not folded, so its value is the reference: with x = 1, "x * (2 + 3)"
        // gives 5 both ways.
        double unfolded = Result(fresh, true);
        EXPECT_DOUBLE_EQ(folded, unfolded);
    }
}

TEST(MathEvaluator, DeepNestingFailsOnAHostThreadsSmallStack)
{
    // Each kind of factor nested 127 deep (the most that parses) and 999 deep.
    auto texts = [](int levels)
    {
        std::string calls;
        // Builds "sin(sin(...1))": a call needs a level of nesting just as a parenthesis or a sign
        // does.
        for (int i = 0; i < levels; ++i)
            calls += "sin(";
        calls += "1" + std::string(static_cast<size_t>(levels), ')');
        return std::vector<std::string>{Nested(static_cast<size_t>(levels), "1"),
                                        std::string(static_cast<size_t>(levels), '-') + "1", calls};
    };
    // This run only has to finish; whether each text parsed is checked afterwards on the test's
    // own stack.
    ASSERT_TRUE(FinishesOnSmallStack(
        [&]
        {
            for (int levels : {127, 999})
                for (const std::string& text : texts(levels))
                    MathEvaluator(false).Parse(text);
        }));
    for (int levels : {127, 999})
        for (const std::string& text : texts(levels))
            EXPECT_EQ(MathEvaluator(false).Parse(text), levels == 127) << text.substr(0, 8);
}

} // namespace
