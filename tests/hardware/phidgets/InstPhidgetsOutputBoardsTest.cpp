// The analog output and LED boards against the fake library.
#include "hardware/phidgets/InstPhidgetsOutputBoards.h"

#include "hardware/phidgets/PhidgetsBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Led = CInstPhidgetsLED;

// Checks how the analog and LED boards turn input values into library calls: values are limited on
// the way, and linked inputs are applied again at each attach. Sources are linked before
// connecting where the attach should use them, and afterwards where a trigger should. The order of
// the logged calls matters as much as their values.
class PhidgetsOutputBoards : public PhidgetsBench
{
};

// Inputs 4, 7 and 9 reach channels 1, 2 and 3, as enabled state and voltage inputs alternate. The
// trigger sends -3.5 by itself; plugging the board in again then sends the three linked inputs in
// input order, with 12.5 V lowered to 10.
TEST_F(PhidgetsOutputBoards, AnalogChannelsAreEnabledAndSetWithinTenVolts)
{
    auto* analog = Add<CInstPhidgetsAnalog>();
    RecordingInst* address = Source(analog, CInstPhidgets::kInAddress, kCtString);
    Source(analog, 4, kCtBoolean)->boolValue = true;
    Source(analog, 7, kCtFloat)->floatValue = 12.5f;
    // Linked inputs are applied at attach.
    PlugAndConnect(analog, address, 800, 55, "Analog");
    Source(analog, 9, kCtFloat)->floatValue = -3.5f;
    Trigger(analog, 9);
    fake.Unplug(800);
    fake.Plug(800, 55, "Analog");
    Deliver();
    EXPECT_THAT(fake.TakeLog(),
                ElementsAre("CPhidgetAnalog_setVoltage(3, -3.5)", "CPhidgetAnalog_setEnabled(1, 1)",
                            "CPhidgetAnalog_setVoltage(2, 10)",
                            "CPhidgetAnalog_setVoltage(3, -3.5)"));
}

// Brightness is kept within 0 to 100, so 150 shows as 100 and -4 as 0. Choosing an LED makes no
// library call but fires output 2 with that LED's brightness, and going back to LED 5 shows its 0
// again.
TEST_F(PhidgetsOutputBoards, TheLedBoardSelectsSetsAndShowsBrightness)
{
    auto* led = Add<Led>();
    RecordingInst* address = Source(led, CInstPhidgets::kInAddress, kCtString);
    RecordingInst* index = Source(led, Led::kInLed, kCtInt);
    RecordingInst* brightness = Source(led, Led::kInBrightness, kCtInt);
    RecordingInst* code = Source(led, Led::kInVoltage, kCtInt);
    index->intValue = 5;
    brightness->intValue = 150;
    code->intValue = 7;
    PlugAndConnect(led, address, 801, 76, "LED");
    EXPECT_EQ(led->R2L_GetInt(0, Led::kOutLedCount), 64);
    EXPECT_EQ(led->R2L_GetInt(0, Led::kOutBrightness), 100);

    RecordingInst* watcher = Watch(led);
    brightness->intValue = -4;
    Trigger(led, Led::kInBrightness);
    index->intValue = 6;
    Trigger(led, Led::kInLed);
    index->intValue = 5;
    Trigger(led, Led::kInLed);
    // Both values go out as 1, the lowest code sent here.
    for (int32_t value : {0, -2})
    {
        code->intValue = value;
        Trigger(led, Led::kInVoltage);
    }
    RecordingInst* current = Source(led, Led::kInCurrentLimit, kCtInt);
    current->intValue = 2;
    Trigger(led, Led::kInCurrentLimit);
    EXPECT_THAT(fake.TakeLog(),
                ElementsAre("CPhidgetLED_setBrightness(5, 0)", "CPhidgetLED_setVoltage(1)",
                            "CPhidgetLED_setVoltage(1)", "CPhidgetLED_setCurrentLimit(3)"));
    EXPECT_EQ(led->R2L_GetInt(0, Led::kOutBrightness), 0);
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(2, 2, 2));
}

// The selection must be applied before the brightness, or the 40 would go to an LED other than 3.
// The linked voltage 7 goes out as 4.
TEST_F(PhidgetsOutputBoards, AnAttachReadsTheLedCountAndSetsTheSelectionFirst)
{
    auto* led = Add<Led>();
    RecordingInst* address = Source(led, CInstPhidgets::kInAddress, kCtString);
    Source(led, Led::kInLed, kCtInt)->intValue = 3;
    Source(led, Led::kInBrightness, kCtInt)->intValue = 40;
    Source(led, Led::kInVoltage, kCtInt)->intValue = 7;
    fake.Plug(802, 74, "LED");
    Connect(led, address);
    std::vector<std::string> log = fake.TakeLog();
    // The first three calls come before the settings and are not compared; the erase needs at
    // least that many entries.
    log.erase(log.begin(), log.begin() + 3);
    EXPECT_THAT(log, ElementsAre("CPhidgetLED_setBrightness(3, 40)", "CPhidgetLED_setVoltage(4)"));
    EXPECT_EQ(led->R2L_GetInt(0, Led::kOutLedCount), 64);
}

TEST_F(PhidgetsOutputBoards, NothingIsSetWhileNotConnected)
{
    auto* led = Add<Led>();
    auto* analog = Add<CInstPhidgetsAnalog>();
    for (int input = 2; input <= 9; ++input)
    {
        Trigger(led, input);
        Trigger(analog, input);
    }
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
}

} // namespace
