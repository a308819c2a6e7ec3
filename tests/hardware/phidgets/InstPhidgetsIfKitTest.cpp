// The interface kits and touch sensors against the fake library: sensor and input changes on
// their outputs, indices a model lacks ignored, and board outputs driven from linked inputs.
#include "hardware/phidgets/InstPhidgetsIfKit.h"

#include "hardware/phidgets/PhidgetsBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// What a model is expected to have. The two first-output numbers are kept apart because models
// order their outputs differently: the touch sensors have their inputs on outputs 1 and 2 and the
// sensor on 3. Where a count is 0, its first output is not used.
struct KitCase
{
    const char* name;
    std::function<CInstPhidgetsIfKit*(TestSchematic&)> add;
    int deviceId;
    int sensors;
    int firstSensorOutput;
    int inputs;
    int firstInputOutput;
    int boardOutputs;
    // Whether an attach sets the change trigger of each sensor to 1.
    bool reportsEveryChange;
};

// Wraps the making of a component type in a function with one common signature, so that a single
// table can hold all models. The component is already in the schematic when it is returned, ready
// to be linked.
template <typename T> std::function<CInstPhidgetsIfKit*(TestSchematic&)> Adder()
{
    return [](TestSchematic& schematic) -> CInstPhidgetsIfKit*
    {
        auto* component = new T(schematic.root, platform::PointF{0, 0});
        schematic.root->m_content->AddComponent(component);
        return component;
    };
}

// For example, 2/2/2 has id 54, two sensors on outputs 1 and 2, two inputs on outputs 3 and 4, and
// two board outputs. Output 0 is the connected flag in every model. Some tests pick rows by
// position (0, 3 and 4), so a new row belongs at the end.
const KitCase kKits[] = {
    {"0/0/4", Adder<CInstPhidgets0_0_4>(), 64, 0, 0, 0, 0, 4, false},
    {"0/0/8", Adder<CInstPhidgets0_0_8>(), 129, 0, 0, 0, 0, 8, false},
    {"0/16/16", Adder<CInstPhidgets0_16_16>(), 68, 0, 0, 16, 1, 16, false},
    {"2/2/2", Adder<CInstPhidgets2_2_2>(), 54, 2, 1, 2, 3, 2, true},
    {"8/8/8", Adder<CInstPhidgets8_8_8>(), 69, 8, 1, 8, 9, 8, true},
    {"8/8/8 second model", Adder<CInstPhidgets8_8_8>(), 125, 8, 1, 8, 9, 8, true},
    {"touch", Adder<CInstPhidgetsTouch>(), 118, 1, 3, 2, 1, 0, true},
    {"rotary touch", Adder<CInstPhidgetsTouch>(), 119, 1, 3, 2, 1, 0, true},
};

class PhidgetsIfKit : public PhidgetsBench
{
protected:
    // The component of the case, connected to a device of its id.
    CInstPhidgetsIfKit* AddConnected(const KitCase& kit, int serial)
    {
        // Each call adds one more component to the same schematic and one more device to the same
        // fake, so callers pass a different serial each time.
        CInstPhidgetsIfKit* component = kit.add(schematic);
        RecordingInst* address = Source(component, CInstPhidgets::kInAddress, kCtString);
        fake.Plug(serial, kit.deviceId, "InterfaceKit");
        Connect(component, address, std::to_string(serial));
        return component;
    }
};

TEST_F(PhidgetsIfKit, ConnectorsFollowTheModel)
{
    for (const KitCase& kit : kKits)
    {
        SCOPED_TRACE(kit.name);
        CInstPhidgetsIfKit* component = kit.add(schematic);
        // Two inputs come before those of the board outputs, and one output before the sensors and
        // inputs. These checks end the test on a mismatch, because the loops below index the lists
        // by these counts.
        ASSERT_EQ(component->m_inputs.size(), 2u + kit.boardOutputs);
        ASSERT_EQ(component->m_outputs.size(), 1u + kit.sensors + kit.inputs);
        for (int sensor = 0; sensor < kit.sensors; ++sensor)
            EXPECT_EQ(component->m_outputs[kit.firstSensorOutput + sensor]->GetType(), kCtInt);
        for (int input = 0; input < kit.inputs; ++input)
            EXPECT_EQ(component->m_outputs[kit.firstInputOutput + input]->GetType(), kCtBoolean);
    }
}

TEST_F(PhidgetsIfKit, SensorsReportEveryChangeWhereTheModelAsks)
{
    int serial = 100;
    for (const KitCase& kit : kKits)
    {
        SCOPED_TRACE(kit.name);
        // Removes what the previous model left, so that the comparison covers this connection
        // alone.
        fake.TakeLog();
        CInstPhidgetsIfKit* component = AddConnected(kit, ++serial);
        ASSERT_TRUE(component->IsConnected());
        // Connecting makes the handle, closes it and then opens it with the serial.
        std::vector<std::string> expected = {"CPhidgetInterfaceKit_create()", "CPhidget_close()",
                                             "CPhidget_open(" + std::to_string(serial) + ")"};
        // The flag is part of the loop condition, so models without it expect no trigger calls.
        for (int sensor = 0; kit.reportsEveryChange && sensor < kit.sensors; ++sensor)
            expected.push_back("CPhidgetInterfaceKit_setSensorChangeTrigger(" +
                               std::to_string(sensor) + ", 1)");
        EXPECT_THAT(fake.TakeLog(), ElementsAreArray(expected));
    }
}

TEST_F(PhidgetsIfKit, ChangesShowOnTheirOutputsAndOtherIndicesAreIgnored)
{
    int serial = 200;
    for (const KitCase& kit : kKits)
    {
        SCOPED_TRACE(kit.name);
        CInstPhidgetsIfKit* component = AddConnected(kit, ++serial);
        RecordingInst* watcher = Watch(component);
        // Nothing reported yet.
        for (int sensor = 0; sensor < kit.sensors; ++sensor)
            EXPECT_EQ(component->R2L_GetInt(0, kit.firstSensorOutput + sensor), 0);
        for (int input = 0; input < kit.inputs; ++input)
            EXPECT_FALSE(component->R2L_GetBoolean(0, kit.firstInputOutput + input));

        // One past the last index of each kind comes to nothing.
        for (int sensor = 0; sensor <= kit.sensors; ++sensor)
            fake.FireIndexInt(serial, "SensorChange", sensor, 100 + sensor);
        // Without a range check this would land one output before the first sensor, which is the
        // connected flag on the 2/2/2 and 8/8/8. In the same way, sensor 2 of the 2/2/2 would land
        // on output 3, its first input.
        fake.FireIndexInt(serial, "SensorChange", -1, 7);
        for (int input = 0; input <= kit.inputs; ++input)
            fake.FireIndexInt(serial, "InputChange", input, input % 2 == 0 ? 1 : 0);
        Deliver();

        // Triggers are expected in the order the events were fired, sensors first, even for the
        // touch models, whose sensor has the highest output number.
        std::vector<int> expectedTriggers;
        for (int sensor = 0; sensor < kit.sensors; ++sensor)
        {
            expectedTriggers.push_back(kit.firstSensorOutput + sensor);
            EXPECT_EQ(component->R2L_GetInt(0, kit.firstSensorOutput + sensor), 100 + sensor);
        }
        for (int input = 0; input < kit.inputs; ++input)
        {
            // An odd input reports 0 and reads false as before, but it still triggers its output.
            expectedTriggers.push_back(kit.firstInputOutput + input);
            EXPECT_EQ(component->R2L_GetBoolean(0, kit.firstInputOutput + input), input % 2 == 0);
        }
        EXPECT_THAT(TriggeredInputs(watcher), ElementsAreArray(expectedTriggers));
        // Output 0 stays the connected flag, whatever was reported.
        EXPECT_TRUE(component->R2L_GetBoolean(0, CInstPhidgets::kOutConnected));
        // The flag is a boolean output, and reading it as a number gives 0 even while connected.
        EXPECT_EQ(component->R2L_GetInt(0, CInstPhidgets::kOutConnected), 0);
    }
}

TEST_F(PhidgetsIfKit, LinkedOutputInputsSetTheBoardAtAttachAndUnlinkedOnesKeepIt)
{
    int serial = 300;
    for (const KitCase& kit : kKits)
    {
        // The touch models have no board outputs to drive.
        if (kit.boardOutputs == 0)
            continue;
        SCOPED_TRACE(kit.name);
        CInstPhidgetsIfKit* component = kit.add(schematic);
        RecordingInst* address = Source(component, CInstPhidgets::kInAddress, kCtString);
        // Every output input but the last is linked, to true on even board outputs.
        std::vector<std::string> expected;
        // Stops one short of the last. On the 0/0/4, inputs 2 to 4 drive board outputs 0 to 2 with
        // 1, 0 and 1, and no call may appear for output 3, which would otherwise lose its state.
        for (int output = 0; output + 1 < kit.boardOutputs; ++output)
        {
            Source(component, 2 + output, kCtBoolean)->boolValue = output % 2 == 0;
            expected.push_back("CPhidgetInterfaceKit_setOutputState(" + std::to_string(output) +
                               ", " + (output % 2 == 0 ? "1" : "0") + ")");
        }
        // Plugged in only after the links are made, because the attach reads the linked values.
        fake.Plug(++serial, kit.deviceId, "InterfaceKit");
        Connect(component, address, std::to_string(serial));
        std::vector<std::string> log = fake.TakeLog();
        // Keeps the output calls only. Opening the device and setting the sensor triggers are
        // logged too, and the latter differ by model.
        std::erase_if(log, [](const std::string& line)
                      { return !line.starts_with("CPhidgetInterfaceKit_setOutputState"); });
        EXPECT_THAT(log, ElementsAreArray(expected));
    }
}

TEST_F(PhidgetsIfKit, AnOutputTriggerSetsTheBoardOnlyWhileConnected)
{
    const KitCase& kit = kKits[0];
    CInstPhidgetsIfKit* component = kit.add(schematic);
    RecordingInst* address = Source(component, CInstPhidgets::kInAddress, kCtString);
    // Input 4 drives board output 2, as the first two inputs belong to the base.
    RecordingInst* state = Source(component, 4, kCtBoolean);
    state->boolValue = true;
    Trigger(component, 4);
    EXPECT_THAT(fake.TakeLog(), IsEmpty());

    fake.Plug(400, kit.deviceId, "InterfaceKit");
    Connect(component, address, "400");
    // The attach has already set the linked output to 1. That call is dropped here, so only the
    // triggers below are compared.
    fake.TakeLog();
    state->boolValue = false;
    Trigger(component, 4);
    // Past the last output input: the base's, which does nothing.
    Trigger(component, 6);
    EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidgetInterfaceKit_setOutputState(2, 0)"));
}

TEST_F(PhidgetsIfKit, AnotherModelIsRefused)
{
    // First the 2/2/2 with its own id, to show that the id itself is accepted.
    CInstPhidgetsIfKit* component = AddConnected(kKits[3], 500);
    EXPECT_TRUE(component->IsConnected());
    // A copy of the 8/8/8 row with the id of the 2/2/2: the device is plugged in under the right
    // serial, but its model does not fit the component, so it stays unconnected.
    KitCase wrong = kKits[4];
    wrong.deviceId = 54;
    CInstPhidgetsIfKit* other = AddConnected(wrong, 501);
    EXPECT_FALSE(other->IsConnected());
}

} // namespace
