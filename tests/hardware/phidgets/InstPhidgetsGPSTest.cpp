// The GPS receiver against the fake library: the fix and the position with its heading and
// velocity.
#include "hardware/phidgets/InstPhidgetsGPS.h"

#include "hardware/phidgets/PhidgetsBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using ::testing::ElementsAre;

using Gps = CInstPhidgetsGPS;

// Adds nothing to the bench; it gives these tests a suite of their own.
class PhidgetsGPS : public PhidgetsBench
{
};

TEST_F(PhidgetsGPS, AFixChangeFiresTheFixOutput)
{
    auto* gps = Add<Gps>();
    PlugAndConnect(gps, Source(gps, CInstPhidgets::kInAddress, kCtString), 1100, 121, "GPS");
    RecordingInst* watcher = Watch(gps);
    fake.FireState(1100, "PositionFixStatusChange", 1);
    Deliver();
    EXPECT_TRUE(gps->R2L_GetBoolean(0, Gps::kOutFix));
    // The two changes are delivered apart, so that the output can be read after each. Losing the
    // fix triggers it just as gaining it does.
    fake.FireState(1100, "PositionFixStatusChange", 0);
    Deliver();
    EXPECT_FALSE(gps->R2L_GetBoolean(0, Gps::kOutFix));
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(Gps::kOutFix, Gps::kOutFix));
}

TEST_F(PhidgetsGPS, APositionShowsWithItsHeadingAndVelocityInOnePass)
{
    auto* gps = Add<Gps>();
    PlugAndConnect(gps, Source(gps, CInstPhidgets::kInAddress, kCtString), 1101, 121, "GPS");
    // The position event carries neither heading nor velocity. The component asks the library for
    // them, so they must be set before the event is fired.
    fake.SetValue("CPhidgetGPS_getHeading", -1, 271.25);
    fake.SetValue("CPhidgetGPS_getVelocity", -1, 13.5);
    RecordingInst* watcher = Watch(gps);
    fake.FirePosition(1101, 52.5, -1.75, 120);
    Deliver();
    EXPECT_EQ(gps->R2L_GetFloat(0, Gps::kOutLatitude), 52.5f);
    EXPECT_EQ(gps->R2L_GetFloat(0, Gps::kOutLongitude), -1.75f);
    EXPECT_EQ(gps->R2L_GetFloat(0, Gps::kOutAltitude), 120.0f);
    EXPECT_EQ(gps->R2L_GetFloat(0, Gps::kOutVelocity), 13.5f);
    EXPECT_EQ(gps->R2L_GetFloat(0, Gps::kOutHeading), 271.25f);
    // An assertion that ends the test, since the loop below takes the front of the list. The
    // shared pass id shows that the five outputs belong to one update.
    ASSERT_THAT(TriggeredInputs(watcher), ElementsAre(2, 3, 4, 5, 6));
    for (const RecordingInst::Delivery& delivery : watcher->triggers)
        EXPECT_EQ(delivery.passId, watcher->triggers.front().passId);
}

TEST_F(PhidgetsGPS, APositionNeverDeliveredIsFreedWithItsEvent)
{
    auto* gps = Add<Gps>();
    PlugAndConnect(gps, Source(gps, CInstPhidgets::kInAddress, kCtString), 1102, 121, "GPS");
    // With no Deliver after it, the latitude of 1 never reaches the output, which still reads 0 at
    // the end.
    fake.FirePosition(1102, 1, 2, 3);
    fake.Wait();
    // The bench drops the queued event undelivered; the record goes with it (the sanitizer
    // tree reports a leak otherwise).
    EXPECT_EQ(gps->R2L_GetFloat(0, Gps::kOutLatitude), 0.0f);
}

} // namespace
