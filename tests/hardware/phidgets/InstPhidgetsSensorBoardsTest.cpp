// The accelerometer, temperature sensor and bridge amplifier against the fake library: their
// values on their outputs, change triggers, thermocouple types, data rates and gains.
#include "hardware/phidgets/InstPhidgetsSensorBoards.h"

#include "hardware/phidgets/PhidgetsBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Checks three sensor boards that share one pattern: events carry an index that is mapped to an
// output, and inputs are converted to the values the library accepts. Events are fired with
// indexes just outside the range as well, because these must not reach a neighbouring output.
// Settings are checked through the log, where a skipped value shows as a missing call.
class PhidgetsSensorBoards : public PhidgetsBench
{
protected:
    template <typename T> T* AddConnected(int serial, int deviceId, const char* kind)
    {
        T* component = Add<T>();
        PlugAndConnect(component, Source(component, CInstPhidgets::kInAddress, kCtString), serial,
                       deviceId, kind);
        return component;
    }
    // Both ends are included, so Floats(accel, 1, 3) returns three values.
    std::vector<float> Floats(CInst* component, int first, int last)
    {
        std::vector<float> values;
        for (int output = first; output <= last; ++output)
            values.push_back(component->R2L_GetFloat(0, output));
        return values;
    }
};

// Axis 0 shows on output 1, so the five events carry 0, 0.25, 0.5, 0.75 and 1, and the middle
// three get through. Axes -1 and 3 neither change nor fire an output.
TEST_F(PhidgetsSensorBoards, AccelerationsShowOnTheirAxesAndOthersAreIgnored)
{
    auto* accel = AddConnected<CInstPhidgetsAccel>(700, 126, "Accelerometer");
    RecordingInst* watcher = Watch(accel);
    for (int axis = -1; axis <= 3; ++axis)
        fake.FireIndexDouble(700, "AccelerationChange", axis, 0.25 * (axis + 1));
    Deliver();
    EXPECT_THAT(Floats(accel, 1, 3), ElementsAre(0.25f, 0.5f, 0.75f));
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(1, 2, 3));
}

// A linked 0 is a real setting and is sent, while an unlinked input also reads 0 and must be
// skipped. The component therefore has to check the link and not just the value. Input 3 sets axis
// 1.
TEST_F(PhidgetsSensorBoards, ChangeTriggersSkipUnlinkedZerosAndNegatives)
{
    auto* accel = AddConnected<CInstPhidgetsAccel>(701, 113, "Accelerometer");
    RecordingInst* linked = Source(accel, 3, kCtFloat);
    for (float value : {0.0f, -0.5f, 0.125f})
    {
        linked->floatValue = value;
        Trigger(accel, 3);
    }
    // Unlinked: reads 0 and is ignored.
    Trigger(accel, 2);
    EXPECT_THAT(fake.TakeLog(),
                ElementsAre("CPhidgetAccelerometer_setAccelerationChangeTrigger(1, 0)",
                            "CPhidgetAccelerometer_setAccelerationChangeTrigger(1, 0.125)"));
}

TEST_F(PhidgetsSensorBoards, TemperaturesTypesAndTheAmbientValue)
{
    auto* temp = Add<CInstPhidgetsTemp>();
    RecordingInst* address = Source(temp, CInstPhidgets::kInAddress, kCtString);
    EXPECT_EQ(temp->R2L_GetFloat(0, CInstPhidgetsTemp::kOutAmbient), 0.0f);
    PlugAndConnect(temp, address, 702, 112, "TemperatureSensor");
    EXPECT_EQ(temp->R2L_GetFloat(0, CInstPhidgetsTemp::kOutAmbient), 21.5f);

    for (int input = 0; input <= 4; ++input)
        fake.FireIndexDouble(702, "TemperatureChange", input, 20 + input);
    Deliver();
    EXPECT_THAT(Floats(temp, 2, 5), ElementsAre(20.0f, 21.0f, 22.0f, 23.0f));

    // Letters are matched with their case: J, E and T go out as 2, 3 and 4, but the lower-case j
    // is not taken for J and goes out as 1.
    const char* types[] = {"J", "E", "T", "j"};
    for (int input = 0; input < 4; ++input)
    {
        Source(temp, 2 + input, kCtString)->stringValue = types[input];
        Trigger(temp, 2 + input);
    }
    Source(temp, 7, kCtFloat)->floatValue = 0.5f;
    Trigger(temp, 7);
    EXPECT_THAT(fake.TakeLog(),
                ElementsAre("CPhidgetTemperatureSensor_setThermocoupleType(0, 2)",
                            "CPhidgetTemperatureSensor_setThermocoupleType(1, 3)",
                            "CPhidgetTemperatureSensor_setThermocoupleType(2, 4)",
                            "CPhidgetTemperatureSensor_setThermocoupleType(3, 1)",
                            "CPhidgetTemperatureSensor_setTemperatureChangeTrigger(1, 0.5)"));
}

TEST_F(PhidgetsSensorBoards, BridgeRatesGainsAndEnables)
{
    auto* bridge = AddConnected<CInstPhidgetsBridge>(703, 59, "Bridge");
    RecordingInst* rate = Source(bridge, 2, kCtInt);
    // Rates become multiples of 8 between 8 and 1000. The halfway values go up, 12 to 16 and 996
    // to 1000; 5000 is lowered to 1000, and 1 and -20 are raised to 8.
    for (int32_t milliseconds : {1, 13, 12, 996, 5000, -20})
    {
        rate->intValue = milliseconds;
        Trigger(bridge, 2);
    }
    RecordingInst* gain = Source(bridge, 6, kCtInt);
    // The values sit close to where the code changes: 4 still gives code 1 but 5 gives 2, and 90
    // gives 5 but 100 gives 6.
    for (int32_t value : {4, 5, 12, 90, 100})
    {
        gain->intValue = value;
        Trigger(bridge, 6);
    }
    Source(bridge, 9, kCtBoolean)->boolValue = true;
    Trigger(bridge, 9);
    std::vector<std::string> expected;
    for (int rate : {8, 16, 16, 1000, 1000, 8})
        expected.push_back("CPhidgetBridge_setDataRate(" + std::to_string(rate) + ")");
    for (int code : {1, 2, 3, 5, 6})
        expected.push_back("CPhidgetBridge_setGain(1, " + std::to_string(code) + ")");
    expected.push_back("CPhidgetBridge_setEnabled(3, 1)");
    EXPECT_THAT(fake.TakeLog(), ElementsAreArray(expected));

    // Index 0 belongs to output 1, so by the same offset -1 would fall on output 0 and 4 on output
    // 5. Both must be dropped.
    for (int index = -1; index <= 4; ++index)
        fake.FireIndexDouble(703, "BridgeData", index, index * 1.5);
    Deliver();
    EXPECT_THAT(Floats(bridge, 1, 4), ElementsAre(0.0f, 1.5f, 3.0f, 4.5f));
    EXPECT_TRUE(bridge->IsConnected());
}

TEST_F(PhidgetsSensorBoards, NothingIsSetWhileNotConnected)
{
    auto* bridge = Add<CInstPhidgetsBridge>();
    auto* accel = Add<CInstPhidgetsAccel>();
    // A linked, positive value would pass the other checks, so the missing connection is what
    // stops this call.
    Source(accel, 2, kCtFloat)->floatValue = 1;
    for (int index = 2; index <= 10; ++index)
        Trigger(bridge, index);
    Trigger(accel, 2);
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
}

} // namespace
