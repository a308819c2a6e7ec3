/*
 * Checks the script class Frame, an array of float samples, from two sides: by script snippets
 * whose result text is compared, and by the native CScriptFrameData that GetScriptFrame gives for
 * a script value. Native access runs inside RunOnInterpreter and hands its findings out through
 * captured locals, which are checked afterwards.
 */
#include "script/classes/ScriptFrame.h"
#include "script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>

namespace
{

TEST(ScriptFrame, FollowsTheTable)
{
    // Reads outside the frame give nil and writes outside it are dropped, so f[5] = 1.0 leaves the
    // four samples alone. fill_sine spreads one period over the frame: with 4 samples each step is
    // a quarter turn, giving 0, 1, 0, -1. Stored text with fewer samples than its count is filled
    // up with zeros.
    const ScriptCase cases[] = {
        {"Frame.new(3).to_array", "[0.0, 0.0, 0.0]"},
        {"Frame.new.size", "0"},
        {"Frame.new(0).data", "0"},
        {"Frame.new(-2).size", "0"},
        {"Frame.new([1, '2', nil]).to_array", "[1.0, 2.0, 0.0]"},
        {"Frame.new(4).fill_sine.to_array.map { |v| v.round(5) }", "[0.0, 1.0, -0.0, -1.0]"},
        {"Frame.new([1, 2]).resize(4).to_array", "[1.0, 2.0, 0.0, 0.0]"},
        {"Frame.new([1, 2, 3]).resize(1).to_array", "[1.0]"},
        {"Frame.new([1, 2]).resize(-3).size", "0"},
        {"f = Frame.new(4); [f[5], f[-1], f[3]]", "[nil, nil, 0.0]"},
        {"f = Frame.new(4); f[5] = 1.0; f[1] = 2.5; f.to_array", "[0.0, 2.5, 0.0, 0.0]"},
        {"Frame.new([0, 0.866025, -0.866025])._dump(0)", "3:0.000000:0.866025:-0.866025"},
        {"Frame._load('3:0.1234567:2').to_array.map { |v| v.round(6) }", "[0.123457, 2.0, 0.0]"},
        {"Frame._load('-4:1').size", "0"},
        {"Frame._load('junk').size", "0"},
        // Counts past 2^24 samples, typed or stored, give an empty frame.
        {"Frame._load('2147483647:1').size", "0"},
        {"Frame._load('16777217').data", "0"},
        {"Frame.new(2**31 - 1).size", "0"},
        {"Frame.new([1, 2]).resize(16777217).size", "0"},
        {"Frame.new(16777216).size", "16777216"},
        {"f = Frame.new([1.5]); g = f.dup; g[0] = 3; [f[0], g[0]]", "[1.5, 3.0]"},
        {"Marshal.load(Marshal.dump(Frame.new([0.25, -1]))).to_array", "[0.25, -1.0]"},
        {"begin; Frame.new(nil); rescue TypeError; 'type'; end", "type"},
        {"begin; Frame.new(2)[nil]; rescue TypeError; 'type'; end", "type"},
    };
    ExpectScriptResults(cases);
}

TEST(ScriptFrame, SampleMemoryIsReachableByItsAddress)
{
    int32_t count = 0;
    bool sameAddress = false;
    RunOnInterpreter(
        [&]
        {
            // The global $frame lets the later snippets work on the same object.
            ScriptValue frame = EvalScriptText("$frame = Frame.new(2)");
            CScriptFrameData* data = GetScriptFrame(frame);
            count = data->count;
            data->samples[1] = 0.5f;
            // The script compares its own data number with this address, so equality shows that it
            // is given the sample memory itself and not a copy.
            std::string address = std::to_string(reinterpret_cast<uintptr_t>(data->samples));
            sameAddress = ScriptToBool(EvalScriptText("$frame.data == " + address));
        });
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(sameAddress);
    EXPECT_EQ(EvaluateScript("$frame[1]"), "0.5");
    // Starts as true so that the check fails if the lambda does not run.
    bool notFrame = true;
    RunOnInterpreter([&] { notFrame = GetScriptFrame(EvalScriptText("[1]")) != nullptr; });
    EXPECT_FALSE(notFrame);
}

TEST(ScriptFrame, MarshalTextIgnoresTheLocale)
{
    const char* code = "Frame.new([0.5, -0.866025])._dump(0)";
    std::string plain = EvaluateScript(code);
    // German number format uses a decimal comma, which would change both the written and the
    // parsed text if either followed the locale. setlocale answers null when the locale is not
    // installed, and the test ends here.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    std::string comma = EvaluateScript(code);
    std::string loaded = EvaluateScript("Frame._load('2:0.5:-0.866025').to_array.inspect");
    // The locale belongs to the whole process, so it is put back before the checks.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(plain, "2:0.500000:-0.866025");
    EXPECT_EQ(comma, plain);
    // Samples are floats: -0.866025 comes back as the nearest float, printed with the digits of a
    // double.
    EXPECT_EQ(loaded, "[0.5, -0.8660249710083008]");
}

} // namespace
