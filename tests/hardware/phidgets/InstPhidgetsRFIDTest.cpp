// The RFID reader against the fake library: tags read and lost, the antenna and the outputs.
#include "hardware/phidgets/InstPhidgetsRFID.h"

#include "hardware/phidgets/PhidgetsBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using ::testing::ElementsAre;

using Rfid = CInstPhidgetsRFID;

// Checks the RFID reader in both directions: tag events become outputs, and inputs become library
// calls. Tag events need a connected board, while settings need just an opened handle. The antenna
// output is the exception, as it follows its input even before a handle exists.
class PhidgetsRFID : public PhidgetsBench
{
};

TEST_F(PhidgetsRFID, ATagShowsAsHexadecimalAndALostTagClearsTheOutputs)
{
    auto* rfid = Add<Rfid>();
    fake.SetValue("CPhidgetRFID_getAntennaOn", -1, 1);
    PlugAndConnect(rfid, Source(rfid, CInstPhidgets::kInAddress, kCtString), 1200, 49, "RFID");
    EXPECT_TRUE(rfid->R2L_GetBoolean(0, Rfid::kOutAntenna));
    RecordingInst* watcher = Watch(rfid);
    // The tag text uses the first five bytes and ignores the sixth, 0x99. Each byte gives two
    // lower-case digits, so 0x01 becomes 01, and the zero byte in the middle does not end the
    // text.
    fake.FireTag(1200, "Tag2", {0x01, 0xab, 0x00, 0xff, 0x7c, 0x99});
    Deliver();
    EXPECT_TRUE(rfid->R2L_GetBoolean(0, Rfid::kOutTagPresent));
    EXPECT_EQ(rfid->R2L_GetString(0, Rfid::kOutTag), "01ab00ff7c");
    EXPECT_EQ(rfid->R2L_GetString(0, Rfid::kOutAntenna), "");
    fake.FireTag(1200, "TagLost2", {0x01, 0xab, 0x00, 0xff, 0x7c});
    Deliver();
    EXPECT_FALSE(rfid->R2L_GetBoolean(0, Rfid::kOutTagPresent));
    EXPECT_EQ(rfid->R2L_GetString(0, Rfid::kOutTag), "");
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(2, 3, 2, 3));
}

// Connecting without a plugged board opens a handle but leaves the reader unconnected. The four
// settings still reach the library in input order, and of these just the antenna has an output to
// fire.
TEST_F(PhidgetsRFID, SettingsReachTheLibraryConnectedOrNot)
{
    auto* rfid = Add<Rfid>();
    Connect(rfid, Source(rfid, CInstPhidgets::kInAddress, kCtString));
    ASSERT_FALSE(rfid->IsConnected());
    fake.TakeLog();
    RecordingInst* watcher = Watch(rfid);
    for (int input = Rfid::kInAntenna; input <= Rfid::kInLastOutput; ++input)
        Source(rfid, input, kCtBoolean)->boolValue = true;
    for (int input = Rfid::kInAntenna; input <= Rfid::kInLastOutput; ++input)
        Trigger(rfid, input);
    EXPECT_THAT(fake.TakeLog(),
                ElementsAre("CPhidgetRFID_setAntennaOn(1)", "CPhidgetRFID_setLEDOn(1)",
                            "CPhidgetRFID_setOutputState(0, 1)",
                            "CPhidgetRFID_setOutputState(1, 1)"));
    EXPECT_TRUE(rfid->R2L_GetBoolean(0, Rfid::kOutAntenna));
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(Rfid::kOutAntenna));
}

// With no handle there is no library state to read back, so the output must take its value from
// the input. The LED input is triggered as well to show that it fires no output.
TEST_F(PhidgetsRFID, TheAntennaOutputFollowsItsInputBeforeTheFirstOpen)
{
    auto* rfid = Add<Rfid>();
    Source(rfid, Rfid::kInAntenna, kCtBoolean)->boolValue = true;
    Source(rfid, Rfid::kInLed, kCtBoolean)->boolValue = true;
    RecordingInst* watcher = Watch(rfid);
    fake.TakeLog();
    Trigger(rfid, Rfid::kInAntenna);
    Trigger(rfid, Rfid::kInLed);
    // No handle yet: nothing reaches the library, but the antenna output shows the setting.
    EXPECT_THAT(fake.TakeLog(), ::testing::IsEmpty());
    EXPECT_TRUE(rfid->R2L_GetBoolean(0, Rfid::kOutAntenna));
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(Rfid::kOutAntenna));
}

} // namespace
