// The text LCD component against the fake library: texts over rows and at positions, the
// settings and their limits, screen sizes, and what an attach applies first.
#include "hardware/phidgets/InstPhidgets8_8_8LCD.h"

#include "hardware/phidgets/PhidgetsBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Lcd = CInstPhidgets8_8_8LCD;
constexpr int kLcdSerial = 8123;

// The line the fake logs for one row. The text goes in as given, so a line break inside it has to
// be written the way the log shows it.
std::string Row(int row, const std::string& text)
{
    return "CPhidgetTextLCD_setDisplayString(" + std::to_string(row) + ", \"" + text + "\")";
}

// The line the fake logs for a setting with one number: Call("setContrast", 255) gives
// "CPhidgetTextLCD_setContrast(255)".
std::string Call(const std::string& name, int value)
{
    return "CPhidgetTextLCD_" + name + "(" + std::to_string(value) + ")";
}

// Only the address, the text and the cursor are linked from the start. An attach applies the
// linked inputs, so the tests link others just where they need them.
class PhidgetsTextLcd : public PhidgetsBench
{
protected:
    PhidgetsTextLcd()
    {
        lcd = Add<Lcd>();
        address = Source(lcd, CInstPhidgets::kInAddress, kCtString);
        text = Source(lcd, Lcd::kInText, kCtString);
        value = Source(lcd, Lcd::kInCursor, kCtInt);
    }
    // Leaves the log empty: the tests compare the first write after it with the row calls alone.
    void ConnectLcd() { PlugAndConnect(lcd, address, kLcdSerial, 12345, "TextLCD"); }
    // The parameter hides the member of the same name, which is the cursor's source. Taking the
    // log also empties it, so each write is compared by itself.
    std::vector<std::string> Write(const std::string& value)
    {
        text->stringValue = value;
        Trigger(lcd, Lcd::kInText);
        return fake.TakeLog();
    }
    // The one source linked to the input, made on first use.
    RecordingInst* SourceOf(int input, int type)
    {
        // A reference into the map: a new key starts as null, and the assignment below stores the
        // source for the next call. The type therefore matters on first use only.
        RecordingInst*& source = sources[input];
        if (source == nullptr)
            source = Source(lcd, input, type);
        return source;
    }
    // Sets the input through its source and triggers it.
    std::vector<std::string> Apply(int input, int32_t number)
    {
        SourceOf(input, kCtInt)->intValue = number;
        Trigger(lcd, input);
        return fake.TakeLog();
    }
    std::vector<std::string> ApplySize(const std::string& size)
    {
        SourceOf(Lcd::kInScreenSize, kCtString)->stringValue = size;
        Trigger(lcd, Lcd::kInScreenSize);
        return fake.TakeLog();
    }

    Lcd* lcd = nullptr;
    RecordingInst* address = nullptr;
    RecordingInst* text = nullptr;
    RecordingInst* value = nullptr;
    std::map<int, RecordingInst*> sources;
};

TEST_F(PhidgetsTextLcd, ConnectorsAndAnyDevice)
{
    EXPECT_EQ(lcd->m_inputs.size(), 10u);
    EXPECT_EQ(lcd->m_outputs.size(), 1u);
    // The size code before any size was set or any device attached.
    EXPECT_EQ(lcd->GetScreenSize(), 7);
    ConnectLcd();
}

TEST_F(PhidgetsTextLcd, TextsAreLaidOutOverTheRows)
{
    ConnectLcd();
    // The 25 letters fill the 20 cells of row 0 and leave five for row 1. A shorter text still
    // writes the remaining row as empty, which removes what stood there.
    EXPECT_THAT(Write("abcdefghijklmnopqrstuvwxy"),
                ElementsAre(Row(0, "abcdefghijklmnopqrst"), Row(1, "uvwxy")));
    EXPECT_THAT(Write("top\r\nbottom"), ElementsAre(Row(0, "top"), Row(1, "bottom")));
    EXPECT_THAT(Write("short"), ElementsAre(Row(0, "short"), Row(1, "")));

    ApplySize("4x20");
    EXPECT_THAT(Write("\n\nword"), ElementsAre(Row(0, ""), Row(1, ""), Row(2, "word"), Row(3, "")));
    // Five lines on four rows: the last row takes the rest with its line break, which the log
    // shows as \n without the carriage return.
    EXPECT_THAT(Write("a\r\nb\r\nc\r\nd\r\ne"),
                ElementsAre(Row(0, "a"), Row(1, "b"), Row(2, "c"), Row(3, "d\\ne")));
    // An empty text clears rows 0 and 1 only, whatever the display.
    EXPECT_THAT(Write(""), ElementsAre(Row(0, ""), Row(1, "")));

    // With a single row there is nothing to wrap onto, and the 17 characters are passed on whole,
    // not cut to eight.
    ApplySize("1x8");
    EXPECT_THAT(Write("longer than eight"), ElementsAre(Row(0, "longer than eight")));
}

TEST_F(PhidgetsTextLcd, ALinkedPositionWritesOneCharacter)
{
    ConnectLcd();
    // Once this input is linked, a position counts cells row by row, 20 to a row: 21 is row 1,
    // column 1, and 39 is the last cell of the two rows. Only the first character of the text is
    // written there.
    RecordingInst* position = Source(lcd, Lcd::kInPosition, kCtInt);
    const std::pair<int32_t, std::vector<std::string>> cases[] = {
        {0, {"CPhidgetTextLCD_setDisplayCharacter(0, 0, 'H')"}},
        {19, {"CPhidgetTextLCD_setDisplayCharacter(0, 19, 'H')"}},
        {21, {"CPhidgetTextLCD_setDisplayCharacter(1, 1, 'H')"}},
        {39, {"CPhidgetTextLCD_setDisplayCharacter(1, 19, 'H')"}},
        // Past the last cell.
        {40, {}},
        // Whole rows.
        {-1, {Row(0, "Hello"), Row(1, "")}},
        // Other negative positions name no cell: ignored.
        {-2, {}},
        {-41, {}},
    };
    for (const auto& [at, calls] : cases)
    {
        position->intValue = at;
        EXPECT_THAT(Write("Hello"), ElementsAreArray(calls)) << at;
    }
    // A trigger on the position itself does nothing.
    Trigger(lcd, Lcd::kInPosition);
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
}

TEST_F(PhidgetsTextLcd, TheCursorValueShowsAndBlinks)
{
    ConnectLcd();
    // Any value but 0 shows the cursor, and only values above 1 make it blink, so -3 shows it
    // without blinking.
    const std::pair<int32_t, std::vector<int>> cases[] = {
        {0, {0, 0}}, {1, {1, 0}}, {2, {1, 1}}, {7, {1, 1}}, {-3, {1, 0}},
    };
    for (const auto& [cursor, flags] : cases)
    {
        value->intValue = cursor;
        Trigger(lcd, Lcd::kInCursor);
        EXPECT_THAT(fake.TakeLog(),
                    ElementsAre(Call("setCursorOn", flags[0]), Call("setCursorBlink", flags[1])))
            << cursor;
    }
}

TEST_F(PhidgetsTextLcd, LevelsAreLimited)
{
    ConnectLcd();
    struct LevelCase
    {
        int input;
        int32_t value;
        std::string call;
    };
    // Contrast is limited to 0 to 255 and then inverted: 55 gives 255 - 55 = 200, and 300 becomes
    // 255 and gives 0. The limit has to come first, as 255 - INT32_MIN would overflow. Brightness
    // has the same limits without the inversion, and the screen number is passed on as it is.
    const LevelCase cases[] = {
        {Lcd::kInContrast, 0, Call("setContrast", 255)},
        {Lcd::kInContrast, 300, Call("setContrast", 0)},
        {Lcd::kInContrast, -10, Call("setContrast", 255)},
        {Lcd::kInContrast, 55, Call("setContrast", 200)},
        {Lcd::kInContrast, INT32_MIN, Call("setContrast", 255)},
        {Lcd::kInBrightness, 128, Call("setBrightness", 128)},
        {Lcd::kInBrightness, 256, Call("setBrightness", 255)},
        {Lcd::kInBrightness, -1, Call("setBrightness", 0)},
        {Lcd::kInScreen, 1, Call("setScreen", 1)},
        {Lcd::kInScreen, 5, Call("setScreen", 5)},
    };
    for (const LevelCase& entry : cases)
        EXPECT_THAT(Apply(entry.input, entry.value), ElementsAre(entry.call)) << entry.call;

    RecordingInst* backlight = Source(lcd, Lcd::kInBacklight, kCtBoolean);
    backlight->boolValue = true;
    Trigger(lcd, Lcd::kInBacklight);
    backlight->boolValue = false;
    Trigger(lcd, Lcd::kInBacklight);
    EXPECT_THAT(fake.TakeLog(), ElementsAre(Call("setBacklight", 1), Call("setBacklight", 0)));
}

TEST_F(PhidgetsTextLcd, SizeTextsSetTheSizeOrChangeNothing)
{
    ConnectLcd();
    // Spaces around the size and a capital X are accepted. A size that is not known, such as 3x20,
    // makes no call and keeps the earlier code.
    EXPECT_THAT(ApplySize(" 4X20 "), ElementsAre(Call("setScreenSize", 8)));
    EXPECT_EQ(lcd->GetScreenSize(), 8);
    EXPECT_THAT(ApplySize("3x20"), IsEmpty());
    EXPECT_EQ(lcd->GetScreenSize(), 8);
}

TEST_F(PhidgetsTextLcd, NothingIsWrittenWhileNotConnected)
{
    // Relies on the input numbers from the text to the screen size being consecutive.
    for (int input = Lcd::kInText; input <= Lcd::kInScreenSize; ++input)
        Trigger(lcd, input);
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
}

TEST_F(PhidgetsTextLcd, AnAttachAppliesTheScreenAndItsSizeFirst)
{
    // The values are set before the device is plugged in, because the attach reads them.
    text->stringValue = "\n\nword";
    value->intValue = 1;
    SourceOf(Lcd::kInScreen, kCtInt)->intValue = 1;
    SourceOf(Lcd::kInScreenSize, kCtString)->stringValue = "4x20";
    fake.Plug(kLcdSerial, 12345, "TextLCD");
    Connect(lcd, address);
    std::vector<std::string> log = fake.TakeLog();
    // Removes the three entries logged by connecting itself, so the log must hold at least that
    // many. What stays is what the attach applies.
    log.erase(log.begin(), log.begin() + 3);
    // The size has to be set before the text is laid out: "word" reaches row 2 only because four
    // rows are already known. The screen and its size then come a second time, in their turn among
    // the linked inputs.
    EXPECT_THAT(log, ElementsAre(Call("setScreen", 1), Call("setScreenSize", 8),
                                 // Then every linked input from 2 on.
                                 Row(0, ""), Row(1, ""), Row(2, "word"), Row(3, ""),
                                 Call("setCursorOn", 1), Call("setCursorBlink", 0),
                                 Call("setScreen", 1), Call("setScreenSize", 8)));
}

TEST_F(PhidgetsTextLcd, TheSizeSurvivesDetachAndReattach)
{
    ConnectLcd();
    ApplySize("2x40");
    // The detach is delivered before the device is plugged in again, so the component handles the
    // two events one after the other.
    fake.Unplug(kLcdSerial);
    Deliver();
    fake.Plug(kLcdSerial, 12345, "TextLCD");
    Deliver();
    EXPECT_TRUE(lcd->IsConnected());
    // The code set by "2x40" before the detach, not the initial 7.
    EXPECT_EQ(lcd->GetScreenSize(), 11);
}

} // namespace
