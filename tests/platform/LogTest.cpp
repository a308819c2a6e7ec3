/*
 * Captures log lines through a temporary sink and checks their exact text, for a caught exception
 * and for texts with and without a closing line end. Each case installs the sink, logs once and
 * puts the previous sink back before it asserts.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;

TEST(LogCurrentException, NamesThePlaceAndWhatWasThrown)
{
    struct Case
    {
        void (*raise)();
        const char* line;
    };
    const Case cases[] = {
        {[] { throw std::runtime_error("broken"); }, "host call: broken"},
        {[] { throw 7; }, "host call: unknown exception"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> lines;
        LogSink previous = SetLogSink([&](const std::string& line) { lines.push_back(line); });
        try
        {
            c.raise();
        }
        catch (...)
        {
            // Called inside the handler because it gets only the place, not the exception: the one
            // being handled is found from there.
            LogCurrentException("host call");
        }
        // Put back before the ASSERT, which leaves the test on failure and would keep a sink that
        // refers to a dead local.
        SetLogSink(previous);
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0], c.line);
    }
}

TEST(Log, ALineLosesItsClosingLineEndOnly)
{
    struct Case
    {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"ASM Code Error near: x;\r\n", "ASM Code Error near: x;"},
        {"Assembler Exception at 0x1\n", "Assembler Exception at 0x1"},
        {"first\r\nsecond\r\n", "first\r\nsecond"},
        {"no end", "no end"},
        {"\r\n", ""},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> lines;
        LogSink previous = SetLogSink([&](const std::string& line) { lines.push_back(line); });
        Log(c.text);
        SetLogSink(previous);
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0], c.line);
    }
}
