/*
 * Checks the CP1252 and UTF-8 conversions, the message box records, the run modes and the empty
 * string table. Message boxes, sinks and process state outlive a test, so the tests drain, restore
 * or reset what they touch.
 */
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/StringTable.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Text, Cp1252RoundTripsThroughUtf8)
{
    std::string all;
    // Zero is left out. The other 255 include bytes to which CP1252 assigns no character, such as
    // 0x81, and these must survive the round trip too.
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char>(byte);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC"); // euro sign
    EXPECT_EQ(Cp1252ToUtf8("\xE9"), "\xC3\xA9");     // e acute
}

TEST(Text, UnmappableAndMalformedUtf8BecomeQuestionMarks)
{
    // One question mark for each character, not for each byte: the three bytes E4 B8 AD give a
    // single one.
    EXPECT_EQ(Utf8ToCp1252("a\xE4\xB8\xAD" "b"), "a?b"); // a CJK character
    EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");               // cut short
    // 0xFF cannot begin a UTF-8 sequence, so it is replaced alone and the x after it is kept.
    EXPECT_EQ(Utf8ToCp1252("\xFF" "x"), "?x");
}

TEST(MessageBoxSink, RecordsAndAnswersTheDefaultButton)
{
    // Drops what earlier tests recorded, which would otherwise add to the count of four.
    TakeRecordedMessageBoxes();
    EXPECT_EQ(MessageBox("Editor couldn't get instantiated"), kIdOk);
    EXPECT_EQ(MessageBox("Save?", "Q", kMbYesNo), kIdYes);
    // Buttons count from the left, so the third of Yes, No, Cancel is Cancel; without such a flag
    // the first one answers.
    EXPECT_EQ(MessageBox("Save?", "Q", kMbYesNoCancel | kMbDefButton3), kIdCancel);
    EXPECT_EQ(MessageBox("Go?", "Q", kMbOkCancel | kMbDefButton2), kIdCancel);
    auto recorded = TakeRecordedMessageBoxes();
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[0].text, "Editor couldn't get instantiated");
    EXPECT_EQ(recorded[1].caption, "Q");
    EXPECT_TRUE(TakeRecordedMessageBoxes().empty());
}

TEST(MessageBoxSink, AHandlerAnswersAndTheLogSinkSeesTheMessage)
{
    std::vector<std::string> lines;
    LogSink previousSink = SetLogSink([&](const std::string& line) { lines.push_back(line); });
    MessageBoxHandler previous = SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return int(kIdNo); });
    EXPECT_EQ(MessageBox("x", "", kMbYesNo), kIdNo);
    LogF("value %g", 1e10);
    SetMessageBoxHandler(previous);
    SetLogSink(previousSink);
    TakeRecordedMessageBoxes();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "message box: x");
    // The exponent has three digits, where a C library usually prints 1e+10.
    EXPECT_EQ(lines[1], "value 1e+010");
}

TEST(ProcessStateTest, RunModesAndReset)
{
    struct Case
    {
        int mode;
        bool plugin;
        bool exported;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, true}, {3, true, true}};
    for (const Case& c : cases)
    {
        SetRunMode(c.mode);
        EXPECT_EQ(IsPluginRunMode(), c.plugin) << c.mode;
        EXPECT_EQ(IsExportedRunMode(), c.exported) << c.mode;
    }
    // Together with run mode 3, left by the last case, this gives the reset something to undo.
    GetProcessState().loading = true;
    ResetProcessState();
    EXPECT_EQ(GetRunMode(), 0);
    EXPECT_FALSE(GetProcessState().loading);
}

TEST(StringTableTest, EveryIdLoadsEmpty)
{
    for (unsigned id : {0u, 1u, 19206u, 0xFFFFFFFFu})
        EXPECT_EQ(LoadResourceString(id), "");
}
