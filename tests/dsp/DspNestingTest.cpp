// DSP code that nests deeper than the grammar reads: the translator, the highlighter and the
// code component's editors fail on it cleanly, on a host thread's small stack, and code that
// nests within the limit still reads.
#include "StreamComponentFixture.h"
#include "support/SmallStack.h"

#include "dsp/DspGrammer.h"
#include "dsp/DspTranslator.h"
#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineEditor.h"
#include "editor/code/highlight/DspFormatter.h"
#include "editor/code/highlight/SpanList.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Many times the limit, so a reader that recursed once per level without stopping would need this
// many nested calls.
constexpr int kFarTooDeep = 100000;

std::string Repeated(const std::string& text, int count)
{
    std::string repeated;
    repeated.reserve(text.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

// A kind of nesting: the code for a number of levels. Every level counts once.
struct NestingCase
{
    const char* what;
    // A lambda without captures converts to this plain function pointer, so each case builds its
    // code on demand for the depth asked for.
    std::string (*code)(int levels);
};

// Declares the names the cases use. Its line break puts the nested code on the second line, which
// the code component's test below relies on.
const std::string kDeclarations = "streamout out; float a[4];\r\n";

// The parentheses must stay first: later tests take them as entry 0 and work out the error
// position from one character per level.
const NestingCase kNestingCases[] = {
    {"parentheses",
     [](int levels) {
         return kDeclarations + "out = " + Repeated("(", levels) + "1" + Repeated(")", levels) +
                ";";
     }},
    {"logical not",
     [](int levels) { return kDeclarations + "out = " + Repeated("!", levels) + "1;"; }},
    {"minus",
     [](int levels) { return kDeclarations + "out = " + Repeated("-", levels) + "a[0];"; }},
    {"function calls",
     [](int levels)
     {
         return kDeclarations + "out = " + Repeated("abs(", levels) + "1" + Repeated(")", levels) +
                ";";
     }},
    {"array indexes",
     [](int levels) {
         return kDeclarations + "out = " + Repeated("a[", levels) + "0" + Repeated("]", levels) +
                ";";
     }},
    {"hop blocks", [](int levels)
     { return kDeclarations + Repeated("hop(4) {", levels) + "out = 1;" + Repeated("}", levels); }},
    {"loop blocks",
     [](int levels) {
         return kDeclarations + Repeated("loop(2) {", levels) + "out = 1;" + Repeated("}", levels);
     }},
};

TEST(DspNesting, CodeWithinTheLimitIsRead)
{
    // The deepest code the grammar reads fits a host thread's stack.
    EXPECT_TRUE(FinishesOnSmallStack(
        []
        {
            // Only the exit status can tell of a wrong result in here, so the loop after this run
            // repeats the checks and names the failing case.
            for (const NestingCase& c : kNestingCases)
            {
                const std::string code = c.code(kMaxDspNesting - 2);
                CSpanList list;
                DspTranslationResult result;
                TranslateDspCode(code, &result);
                // The highlighter gives -1 when it finds no error, otherwise the position of the
                // error.
                if (!result.parsed || HighlightDspCode(code.c_str(), list) != -1)
                    std::_Exit(1);
            }
        }));
    for (const NestingCase& c : kNestingCases)
    {
        const std::string code = c.code(kMaxDspNesting - 2);
        DspTranslationResult result;
        TranslateDspCode(code, &result);
        EXPECT_TRUE(result.parsed) << c.what;
        CSpanList list;
        EXPECT_EQ(HighlightDspCode(code.c_str(), list), -1) << c.what;
    }
}

TEST(DspNesting, DeeperCodeFailsOnASmallStack)
{
    // An assertion rather than an expectation: the loop below reads the same code again outside
    // the small stack run, and must not be reached when this one does not finish.
    ASSERT_TRUE(FinishesOnSmallStack(
        []
        {
            for (const NestingCase& c : kNestingCases)
            {
                // The results are dropped here, since this pass only has to come to an end.
                const std::string code = c.code(kFarTooDeep);
                TranslateDspCode(code);
                CSpanList list;
                HighlightDspCode(code.c_str(), list);
            }
        }));
    for (const NestingCase& c : kNestingCases)
    {
        const std::string code = c.code(kFarTooDeep);
        DspTranslationResult result;
        EXPECT_EQ(TranslateDspCode(code, &result), "") << c.what;
        EXPECT_FALSE(result.parsed) << c.what;
        // The error lies inside the nesting, not at its start.
        EXPECT_GT(result.errorPosition, static_cast<int>(kDeclarations.size() + kMaxDspNesting))
            << c.what;
        // Half the text still lies among the opening levels, also in the cases that close them
        // again, so an error beyond it would mean that reading went on far past the limit.
        EXPECT_LT(result.errorPosition, static_cast<int>(code.size() / 2)) << c.what;
        // The highlighter marks the same place.
        CSpanList list;
        EXPECT_EQ(HighlightDspCode(code.c_str(), list), result.errorPosition) << c.what;
    }
}

TEST(DspNesting, TheErrorStandsWhereTheLimitIsPassed)
{
    // out = ((((...: the n-th parenthesis is level n, and the token after the 128th one
    // would be level 129.
    const std::string prefix = kDeclarations + "out = ";
    // One level under the limit reads without error. The limit itself and 1000 levels must fail at
    // the same position, which shows that it depends on the limit and not on the depth of the
    // code.
    for (int levels : {kMaxDspNesting - 1, kMaxDspNesting, 1000})
    {
        const std::string code = kNestingCases[0].code(levels);
        DspTranslationResult result;
        TranslateDspCode(code, &result);
        // Positions count from 0, so the prefix length plus 128 is the character right after the
        // 128th parenthesis: the 1 when there are exactly 128 levels, another parenthesis when
        // there are 1000.
        const int expected =
            levels < kMaxDspNesting ? -1 : static_cast<int>(prefix.size()) + kMaxDspNesting;
        EXPECT_EQ(result.errorPosition, expected) << levels;
        CSpanList list;
        EXPECT_EQ(HighlightDspCode(code.c_str(), list), expected) << levels;
    }
}

TEST(DspNesting, ACodeComponentGivenDeepCodeShowsTheErrorOnASmallStack)
{
    const std::string code = kNestingCases[0].code(kFarTooDeep);
    // Each call builds its own schematic and component, so the two runs below share nothing but
    // the code text.
    auto give = [&code]
    {
        TestSchematic schematic;
        auto* component = new CInstStreamCode(kTypeIdDspCode, schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(component);
        CMultiLineStateData state;
        state.text = code;
        component->SetData(&state);
        return component->HasError() && component->GetEditingEditor().GetErrorLine() == 1;
    };
    // The value of give() is dropped in this run, which only shows that it finishes. The call
    // after it checks the error and its line.
    ASSERT_TRUE(FinishesOnSmallStack([&] { give(); }));
    EXPECT_TRUE(give());
}

} // namespace
