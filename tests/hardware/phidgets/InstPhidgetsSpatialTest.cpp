// The spatial sensor against the fake library: axis counts at attach, samples on their
// outputs, missing compass readings, batches, data rates and a sample without acceleration.
#include "hardware/phidgets/InstPhidgetsSpatial.h"

#include "hardware/phidgets/PhidgetsBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Spatial = CInstPhidgetsSpatial;
// Feeds samples to the spatial sensor component and checks its outputs: axis counts on 1 to 3,
// acceleration on 4 to 6, rotation on 7 to 9, magnetic field on 10 to 12 and angles on 13 to 15. A
// fired sample is queued first and shows after delivery. Several tests send a good sample and then
// a defective one, to see which outputs keep their values.
constexpr int kSpatialSerial = 579;

// The rotation values are fixed and exact in a float. The last two numbers are not checked by
// these tests.
Spatial::Sample MakeSample(double ax, double ay, double az, double mx, double my, double mz)
{
    return {{ax, ay, az}, {0.5, -0.25, 2}, {mx, my, mz}, 12, 345};
}

class PhidgetsSpatial : public PhidgetsBench
{
protected:
    PhidgetsSpatial()
    {
        spatial = Add<Spatial>();
        address = Source(spatial, CInstPhidgets::kInAddress, kCtString);
        rate = Source(spatial, Spatial::kInDataRate, kCtInt);
    }
    void ConnectSpatial() { PlugAndConnect(spatial, address, kSpatialSerial, 51, "Spatial"); }
    // Delivers before returning, so a sample built in the call's argument outlives its use.
    void Send(const Spatial::Sample& sample)
    {
        fake.FireSpatial(kSpatialSerial, &sample, 1);
        Deliver();
    }
    std::vector<float> Floats(int first, int last)
    {
        std::vector<float> values;
        for (int output = first; output <= last; ++output)
            values.push_back(spatial->R2L_GetFloat(0, output));
        return values;
    }

    Spatial* spatial = nullptr;
    RecordingInst* address = nullptr;
    RecordingInst* rate = nullptr;
};

// Output 0 fires twice while connecting, before the three axis counts follow in order.
TEST_F(PhidgetsSpatial, AttachShowsTheAxisCounts)
{
    RecordingInst* watcher = Watch(spatial);
    EXPECT_THAT(Floats(4, 15), ElementsAreArray(std::vector<float>(12, 0.0f)));
    ConnectSpatial();
    for (int output = 1; output <= 3; ++output)
        EXPECT_EQ(spatial->R2L_GetInt(0, output), 3);
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(0, 0, 1, 2, 3));
}

TEST_F(PhidgetsSpatial, ASampleShowsOnEveryOutputInOrder)
{
    ConnectSpatial();
    RecordingInst* watcher = Watch(spatial);
    Send(MakeSample(0.1, 0.2, 0.95, 0.3, -0.2, 0.4));
    EXPECT_THAT(Floats(4, 12),
                ElementsAre(0.1f, 0.2f, 0.95f, 0.5f, -0.25f, 2.0f, 0.3f, -0.2f, 0.4f));
    std::vector<int> expected;
    for (int output = 4; output <= 15; ++output)
        expected.push_back(output);
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAreArray(expected));
    // The angles are compared with those of a new calculator given the same single sample, so the
    // component must not have taken in another one before it.
    CSpatialOrientation reference;
    const auto& angles = reference.Add({0.1, 0.2, 0.95}, {0.3, -0.2, 0.4});
    EXPECT_THAT(Floats(13, 15), ElementsAre(angles.tiltA, angles.tiltB, angles.heading));
}

TEST_F(PhidgetsSpatial, MissingCompassReadingsLeaveTheMagneticOutputs)
{
    ConnectSpatial();
    Send(MakeSample(0, 0, 1, 0.1, 0.2, 0.3));
    // The 1e300 marks the compass reading as missing. Acceleration still updates to 0.5, 0 and
    // 0.8, but magnetic output 10 keeps the earlier 0.1.
    Send(MakeSample(0.5, 0, 0.8, 1e300, 0.2, 0.3));
    EXPECT_THAT(Floats(4, 6), ElementsAre(0.5f, 0.0f, 0.8f));
    EXPECT_THAT(Floats(10, 12), ElementsAre(0.1f, 0.2f, 0.3f));
}

TEST_F(PhidgetsSpatial, OnlyTheFirstSampleOfABatchCounts)
{
    ConnectSpatial();
    const Spatial::Sample batch[] = {MakeSample(1, 0, 0, 0, 0, 0), MakeSample(2, 0, 0, 0, 0, 0)};
    fake.FireSpatial(kSpatialSerial, batch, 2);
    Deliver();
    EXPECT_EQ(spatial->R2L_GetFloat(0, 4), 1.0f);
    // A null array and an empty batch bring nothing.
    fake.FireSpatial(kSpatialSerial, nullptr, 3);
    fake.FireSpatial(kSpatialSerial, batch + 1, 0);
    // Waits without delivering, so a wrongly accepted batch would still be in the queue to be
    // counted.
    fake.Wait();
    EXPECT_EQ(Queue().GetCount(), 0u);
}

TEST_F(PhidgetsSpatial, ASampleWithoutAccelerationLeavesEveryOutputFinite)
{
    ConnectSpatial();
    Send(MakeSample(0.1, 0.2, 0.9, 0.3, -0.2, 0.4));
    std::vector<float> angles = Floats(13, 15);
    // Zero acceleration gives no direction to work out a tilt from, and dividing by its length
    // would give NaN. The angles of the previous sample must stay exactly as they were.
    Send(MakeSample(0, 0, 0, 0.3, -0.2, 0.4));
    for (float value : Floats(4, 15))
        EXPECT_TRUE(std::isfinite(value));
    EXPECT_EQ(Floats(13, 15), angles);
}

TEST_F(PhidgetsSpatial, DataRatesRoundToMultiplesOfEightConnectedOrNot)
{
    // Opened, nothing attached yet.
    Connect(spatial, address);
    fake.TakeLog();
    // 20 lies halfway and goes up to 24, while 3 and -5 are raised to 8. Unlike on the bridge,
    // 2000 is not lowered to 1000.
    for (int32_t milliseconds : {3, 20, 2000, -5})
    {
        rate->intValue = milliseconds;
        Trigger(spatial, Spatial::kInDataRate);
    }
    Trigger(spatial, Spatial::kInZeroGyro);
    EXPECT_THAT(fake.TakeLog(),
                ElementsAre("CPhidgetSpatial_setDataRate(8)", "CPhidgetSpatial_setDataRate(24)",
                            "CPhidgetSpatial_setDataRate(2000)", "CPhidgetSpatial_setDataRate(8)",
                            "CPhidgetSpatial_zeroGyro()"));
}

TEST_F(PhidgetsSpatial, ALinkedDataRateIsAppliedAtAttach)
{
    rate->intValue = 100;
    ConnectSpatial();
    // The second attach is the one compared: it sends the linked 100 again, rounded to 104,
    // although the board returns with a different device id.
    fake.Unplug(kSpatialSerial);
    fake.Plug(kSpatialSerial, 127, "Spatial");
    Deliver();
    EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidgetSpatial_setDataRate(104)"));
}

} // namespace
