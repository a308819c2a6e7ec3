// The servo, motor, stepper and encoder controllers against the fake library: notifications
// of the selected motor only, stopped flags before their outputs fire, limits and clamps,
// encoder time changes and index positions.
#include "hardware/phidgets/InstPhidgetsMotion.h"

#include "hardware/phidgets/PhidgetsBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Servo = CInstPhidgetsAdvServo;
using Motor = CInstPhidgetsMotorControl;
using Stepper = CInstPhidgetsStepper;
using Encoder = CInstPhidgetsEncoder;

// Runs the servo, motor, stepper and encoder components against a fake device library and compares
// output values, the order in which outputs fire, and the log of library calls. A typical test
// gives the fake its answers and connects a board. It then either fires a library event and
// delivers it, or fills a linked source and triggers the input. A watcher records outputs from the
// moment it is attached, so its place decides whether triggers from connecting or selecting count.
// Logs are compared as complete lists, so an extra call fails a test.
class PhidgetsMotion : public PhidgetsBench
{
protected:
    // The component connected to a board of the kind with its motor count set.
    template <typename T>
    T* AddConnected(int serial, int deviceId, const char* kind, const char* countGetter)
    {
        // The count must be in the fake before the board is plugged in, because the component
        // shows it as soon as it is attached. Index -1 holds answers about the whole board.
        fake.SetValue(countGetter, -1, 4);
        T* component = Add<T>();
        PlugAndConnect(component, Source(component, CInstPhidgets::kInAddress, kCtString), serial,
                       deviceId, kind);
        return component;
    }
    // Selects the motor or encoder through the component's selection input.
    void Select(CInst* component, RecordingInst* selection, int32_t motor)
    {
        // The component reads the source when the trigger arrives, so the value goes in first. The
        // fixed index 2 suits just those components that take their selection there.
        selection->intValue = motor;
        Trigger(component, 2);
    }
};

// Motor 2 is selected while events arrive for motors 1, 2 and 3. Position 20 gets through;
// position 10 of motor 1 and velocity 5 of motor 3 must neither change an output nor fire one.
TEST_F(PhidgetsMotion, TheServoShowsTheSelectedMotorOnly)
{
    auto* servo =
        AddConnected<Servo>(900, 58, "AdvancedServo", "CPhidgetAdvancedServo_getMotorCount");
    EXPECT_EQ(servo->R2L_GetInt(0, Servo::kOutMotorCount), 4);
    Select(servo, Source(servo, Servo::kInMotor, kCtInt), 2);
    RecordingInst* watcher = Watch(servo);
    fake.FireIndexDouble(900, "PositionChange", 1, 10.0);
    fake.FireIndexDouble(900, "PositionChange", 2, 20.0);
    fake.FireIndexDouble(900, "VelocityChange", 3, 5.0);
    Deliver();
    EXPECT_EQ(servo->R2L_GetFloat(0, Servo::kOutPosition), 20.0f);
    EXPECT_EQ(servo->R2L_GetFloat(0, Servo::kOutVelocity), 0.0f);
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(Servo::kOutPosition));
}

// The velocity event does not carry the stopped state; the component takes it from the library.
// Three events fire the velocity output three times, but the stopped output fires just on its two
// changes, to true and back to false.
TEST_F(PhidgetsMotion, TheServoSetsItsStoppedFlagBeforeTheOutputFires)
{
    auto* servo =
        AddConnected<Servo>(901, 130, "AdvancedServo", "CPhidgetAdvancedServo_getMotorCount");
    RecordingInst* watcher = Watch(servo);
    std::vector<bool> seen;
    // Reading the output inside the callback is what checks the order. A flag stored after the
    // trigger would still show its old state here and give false, true.
    watcher->onTrigger = [&](int32_t, int index)
    {
        if (index == Servo::kOutStopped)
            seen.push_back(servo->R2L_GetBoolean(0, Servo::kOutStopped));
    };
    fake.SetValue("CPhidgetAdvancedServo_getStopped", 0, 1);
    fake.FireIndexDouble(901, "VelocityChange", 0, 0.0);
    // The same state again fires nothing.
    fake.FireIndexDouble(901, "VelocityChange", 0, 0.0);
    // Delivering both zero-velocity events before the answer changes to 0 makes them see 1,
    // whether the state is read at the event or at delivery.
    Deliver();
    fake.SetValue("CPhidgetAdvancedServo_getStopped", 0, 0);
    fake.FireIndexDouble(901, "VelocityChange", 0, 3.5);
    Deliver();
    EXPECT_THAT(seen, ElementsAre(true, false));
    EXPECT_THAT(TriggeredInputs(watcher),
                ElementsAre(Servo::kOutVelocity, Servo::kOutStopped, Servo::kOutVelocity,
                            Servo::kOutVelocity, Servo::kOutStopped));
}

// With no source on the type input the component sends type 1; a linked 7 goes out unchanged.
// After either call it reads the six limits and fires outputs 5 to 10, even if the values are the
// same as before. Setting the position fires nothing.
TEST_F(PhidgetsMotion, AnUnlinkedServoTypeSetsTypeOneAndReadsTheLimits)
{
    auto* servo =
        AddConnected<Servo>(902, 58, "AdvancedServo", "CPhidgetAdvancedServo_getMotorCount");
    const char* limits[] = {
        "CPhidgetAdvancedServo_getVelocityMin",     "CPhidgetAdvancedServo_getVelocityMax",
        "CPhidgetAdvancedServo_getAccelerationMin", "CPhidgetAdvancedServo_getAccelerationMax",
        "CPhidgetAdvancedServo_getPositionMin",     "CPhidgetAdvancedServo_getPositionMax",
    };
    // These answers are set after the attach, so it takes the reading that follows a servo type to
    // show them. The values 1.5, 3, 4.5, 6, 7.5 and 9 differ, so swapped getters would be noticed.
    for (int limit = 0; limit < 6; ++limit)
        fake.SetValue(limits[limit], 0, 1.5 * (limit + 1));
    RecordingInst* watcher = Watch(servo);
    Trigger(servo, Servo::kInServoType);
    Source(servo, Servo::kInServoType, kCtInt)->intValue = 7;
    Trigger(servo, Servo::kInServoType);
    Source(servo, Servo::kInPosition, kCtFloat)->floatValue = 90.5f;
    Trigger(servo, Servo::kInPosition);
    EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidgetAdvancedServo_setServoType(0, 1)",
                                            "CPhidgetAdvancedServo_setServoType(0, 7)",
                                            "CPhidgetAdvancedServo_setPosition(0, 90.5)"));
    for (int output = Servo::kOutFirstLimit; output <= Servo::kOutLastLimit; ++output)
        EXPECT_EQ(servo->R2L_GetFloat(0, output), 1.5f * float(output - Servo::kOutFirstLimit + 1));
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(5, 6, 7, 8, 9, 10, 5, 6, 7, 8, 9, 10));
}

// A handle and an attached board are separate states. Connecting with no board plugged in gives
// the servo a handle but leaves IsConnected false, and settings are passed on from then on.
TEST_F(PhidgetsMotion, TheServoSetsWhileNotConnectedOnceItHasAHandle)
{
    auto* servo = Add<Servo>();
    RecordingInst* engaged = Source(servo, Servo::kInEngaged, kCtBoolean);
    engaged->boolValue = true;
    // No handle yet: nothing to call.
    Trigger(servo, Servo::kInEngaged);
    Connect(servo, Source(servo, CInstPhidgets::kInAddress, kCtString));
    ASSERT_FALSE(servo->IsConnected());
    fake.TakeLog();
    Trigger(servo, Servo::kInEngaged);
    EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidgetAdvancedServo_setEngaged(0, 1)"));
}

// Motor 0 is selected from the start, so the velocity of motor 1 is ignored, yet back EMF shows
// for motor 1 too. The encoder output shows the library's position, 1234, and not the change of 3
// that comes with the event.
TEST_F(PhidgetsMotion, TheMotorShowsItsMotorsInputsSensorsAndAnyBackEmf)
{
    auto* motor =
        AddConnected<Motor>(910, 62, "MotorControl", "CPhidgetMotorControl_getMotorCount");
    EXPECT_EQ(motor->R2L_GetInt(0, Motor::kOutMotorCount), 4);
    fake.SetValue("CPhidgetMotorControl_getEncoderPosition", 0, 1234);
    RecordingInst* watcher = Watch(motor);
    fake.FireIndexDouble(910, "VelocityChange", 1, 50.0);
    fake.FireIndexDouble(910, "VelocityChange", 0, 25.0);
    fake.FireIndexInt(910, "InputChange", 2, 1);
    fake.FireIndexInt(910, "InputChange", 4, 1);
    fake.FireIndexInt(910, "SensorUpdate", 1, 333);
    fake.FireIndexInt(910, "SensorUpdate", 2, 444);
    fake.FireTimeCount(910, "EncoderPositionChange", 0, 8, 3);
    fake.FireIndexDouble(910, "BackEMFUpdate", 1, 2.5);
    Deliver();
    EXPECT_EQ(motor->R2L_GetFloat(0, Motor::kOutVelocity), 25.0f);
    EXPECT_TRUE(motor->R2L_GetBoolean(0, Motor::kOutFirstDigitalInput + 2));
    EXPECT_EQ(motor->R2L_GetInt(0, Motor::kOutFirstSensor + 1), 333);
    EXPECT_EQ(motor->R2L_GetInt(0, Motor::kOutEncoderPosition), 1234);
    EXPECT_EQ(motor->R2L_GetFloat(0, Motor::kOutBackEmf), 2.5f);
    // Output 7 is digital input 2, counted from 5, and output 10 is sensor 1, counted from 9.
    // Input 4 and sensor 2 are out of range; unchecked, input 4 would land on 9, the first
    // sensor's output.
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(2, 7, 10, 11, 12));
}

// Selecting motor 1 reads its velocity and acceleration limits at once and fires outputs 2, 3 and
// 4. Setting the velocity or the encoder position then updates and fires outputs 2 and 11 without
// waiting for an event; braking fires nothing.
TEST_F(PhidgetsMotion, TheMotorLimitsBrakingAndRefreshesTheSelectedMotor)
{
    auto* motor =
        AddConnected<Motor>(911, 88, "MotorControl", "CPhidgetMotorControl_getMotorCount");
    fake.SetValue("CPhidgetMotorControl_getVelocity", 1, -30);
    fake.SetValue("CPhidgetMotorControl_getAccelerationMin", 1, 0.5);
    fake.SetValue("CPhidgetMotorControl_getAccelerationMax", 1, 100);
    RecordingInst* watcher = Watch(motor);
    Select(motor, Source(motor, Motor::kInMotor, kCtInt), 1);
    EXPECT_EQ(motor->R2L_GetFloat(0, Motor::kOutVelocity), -30.0f);
    EXPECT_EQ(motor->R2L_GetFloat(0, Motor::kOutAccelerationMax), 100.0f);
    RecordingInst* braking = Source(motor, Motor::kInBraking, kCtFloat);
    // One value above the range, one below it and one inside: 150 goes out as 100, -5 as 0, and
    // 40.5 unchanged.
    for (float value : {150.0f, -5.0f, 40.5f})
    {
        braking->floatValue = value;
        Trigger(motor, Motor::kInBraking);
    }
    Source(motor, Motor::kInVelocity, kCtFloat)->floatValue = 60;
    Trigger(motor, Motor::kInVelocity);
    // The motor selection does not apply to the encoder: the call goes to index 0 although motor 1
    // is selected.
    Source(motor, Motor::kInEncoderPosition, kCtInt)->intValue = -7;
    Trigger(motor, Motor::kInEncoderPosition);
    EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidgetMotorControl_setBraking(1, 100)",
                                            "CPhidgetMotorControl_setBraking(1, 0)",
                                            "CPhidgetMotorControl_setBraking(1, 40.5)",
                                            "CPhidgetMotorControl_setVelocity(1, 60)",
                                            "CPhidgetMotorControl_setEncoderPosition(0, -7)"));
    EXPECT_EQ(motor->R2L_GetFloat(0, Motor::kOutVelocity), 60.0f);
    EXPECT_EQ(motor->R2L_GetInt(0, Motor::kOutEncoderPosition), -7);
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(2, 3, 4, 2, 11));
}

// None of the three components has been opened, so they have neither a handle nor a board.
TEST_F(PhidgetsMotion, NothingIsSetWhileNotConnected)
{
    auto* motor = Add<Motor>();
    auto* stepper = Add<Stepper>();
    auto* encoder = Add<Encoder>();
    for (int input = 2; input <= 8; ++input)
    {
        Trigger(motor, input);
        Trigger(stepper, input);
        Trigger(encoder, input);
    }
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
}

// Positions and position limits are narrowed differently. A position keeps its low 32 bits, so
// 4294967296 + 12 shows as 12. A limit stops at the end of the range, so 3e9 shows as INT_MAX; cut
// to its low bits it would turn into -1294967296.
TEST_F(PhidgetsMotion, TheStepperShowsTheSelectedMotorWithItsPositionLimitsIn32Bits)
{
    auto* stepper = AddConnected<Stepper>(920, 122, "Stepper", "CPhidgetStepper_getMotorCount");
    fake.SetValue("CPhidgetStepper_getStopped", 1, 1);
    fake.SetValue("CPhidgetStepper_getCurrentPosition", 1, 4294967296.0 + 12);
    fake.SetValue("CPhidgetStepper_getCurrentMax", 1, 2.5);
    fake.SetValue("CPhidgetStepper_getPositionMin", 1, -1e12);
    fake.SetValue("CPhidgetStepper_getPositionMax", 1, 3e9);
    RecordingInst* watcher = Watch(stepper);
    Select(stepper, Source(stepper, Stepper::kInMotor, kCtInt), 1);
    EXPECT_TRUE(stepper->R2L_GetBoolean(0, Stepper::kOutStopped));
    EXPECT_EQ(stepper->R2L_GetInt(0, Stepper::kOutPosition), 12);
    EXPECT_EQ(stepper->R2L_GetFloat(0, Stepper::kOutLastLimit), 2.5f);
    EXPECT_EQ(stepper->R2L_GetInt(0, Stepper::kOutPositionMin), INT_MIN);
    EXPECT_EQ(stepper->R2L_GetInt(0, Stepper::kOutPositionMax), INT_MAX);
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));

    fake.FireIndexInt64(920, "PositionChange", 0, 77);
    fake.FireIndexInt64(920, "PositionChange", 1, (1LL << 32) + 99);
    fake.FireIndexInt(920, "InputChange", 3, 1);
    Deliver();
    EXPECT_EQ(stepper->R2L_GetInt(0, Stepper::kOutPosition), 99);
    EXPECT_TRUE(stepper->R2L_GetBoolean(0, Stepper::kOutFirstDigitalInput + 3));
}

// Zeroing sets the library's current position to 0 and also updates and fires the output, with no
// event needed. Output 3 thus fires twice, for the event with 500 and for the zeroing, while the
// target position and current limit fire nothing.
TEST_F(PhidgetsMotion, TheStepperMovesAndZeroesItsSelectedMotor)
{
    auto* stepper = AddConnected<Stepper>(921, 123, "Stepper", "CPhidgetStepper_getMotorCount");
    RecordingInst* watcher = Watch(stepper);
    Source(stepper, Stepper::kInTargetPosition, kCtInt)->intValue = -2000000000;
    Trigger(stepper, Stepper::kInTargetPosition);
    Source(stepper, Stepper::kInCurrentLimit, kCtFloat)->floatValue = 0.75f;
    Trigger(stepper, Stepper::kInCurrentLimit);
    fake.FireIndexInt64(921, "PositionChange", 0, 500);
    Deliver();
    Trigger(stepper, Stepper::kInZeroPosition);
    EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidgetStepper_setTargetPosition(0, -2000000000)",
                                            "CPhidgetStepper_setCurrentLimit(0, 0.75)",
                                            "CPhidgetStepper_setCurrentPosition(0, 0)"));
    EXPECT_EQ(stepper->R2L_GetInt(0, Stepper::kOutPosition), 0);
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(3, 3));

    // A velocity event that ends the movement sets the flag before output 2 fires.
    std::vector<bool> seen;
    watcher->onTrigger = [&](int32_t, int index)
    {
        if (index == Stepper::kOutStopped)
            seen.push_back(stepper->R2L_GetBoolean(0, Stepper::kOutStopped));
    };
    fake.SetValue("CPhidgetStepper_getStopped", 0, 1);
    fake.FireIndexDouble(921, "VelocityChange", 0, 0.0);
    Deliver();
    EXPECT_THAT(seen, ElementsAre(true));
}

// A position change moves the selection to the encoder it came from, first 2 and then 1, without
// the selection input. Position and index position are read from the library; the change and its
// time come with the event. Each of these events fires outputs 2 to 6 in order.
TEST_F(PhidgetsMotion, EncoderChangesSelectTheirEncoderAndShowTimesAndIndexPositions)
{
    fake.SetValue("CPhidgetEncoder_getInputCount", -1, 4);
    auto* encoder = AddConnected<Encoder>(930, 79, "Encoder", "CPhidgetEncoder_getEncoderCount");
    EXPECT_EQ(encoder->R2L_GetInt(0, Encoder::kOutEncoderCount), 4);
    fake.SetValue("CPhidgetEncoder_getPosition", 2, 4000);
    fake.SetValue("CPhidgetEncoder_getIndexPosition", 1, 321);
    fake.SetValue("CPhidgetEncoder_getPosition", 1, 17);
    RecordingInst* watcher = Watch(encoder);
    // The index of encoder 2 has not been seen: the library answers its unknown value.
    fake.FireTimeCount(930, "PositionChange", 2, 700000, 40);
    Deliver();
    EXPECT_EQ(encoder->R2L_GetInt(0, Encoder::kOutSelected), 2);
    EXPECT_EQ(encoder->R2L_GetInt(0, Encoder::kOutPosition), 4000);
    EXPECT_EQ(encoder->R2L_GetInt(0, Encoder::kOutPositionChange), 40);
    EXPECT_EQ(encoder->R2L_GetInt(0, Encoder::kOutTimeChange), 0);
    EXPECT_EQ(encoder->R2L_GetInt(0, Encoder::kOutIndexPosition), 0);

    fake.FireTimeCount(930, "PositionChange", 1, 16, -3);
    fake.FireIndexInt(930, "InputChange", 0, 1);
    Deliver();
    EXPECT_EQ(encoder->R2L_GetInt(0, Encoder::kOutSelected), 1);
    EXPECT_EQ(encoder->R2L_GetInt(0, Encoder::kOutTimeChange), 16);
    EXPECT_EQ(encoder->R2L_GetInt(0, Encoder::kOutPositionChange), -3);
    EXPECT_EQ(encoder->R2L_GetInt(0, Encoder::kOutIndexPosition), 321);
    EXPECT_TRUE(encoder->R2L_GetBoolean(0, Encoder::kOutFirstDigitalInput));
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 7));
}

// The component's own input count follows the library's answer, so it goes from 4 to 0 when the
// board is unplugged. The watcher is attached before connecting because the attach itself is under
// test: the selected encoder must fire directly after the encoder count.
TEST_F(PhidgetsMotion, TheEncoderAsksForItsInputCountAtAttachAndDetach)
{
    fake.SetValue("CPhidgetEncoder_getInputCount", -1, 4);
    auto* encoder = Add<Encoder>();
    RecordingInst* watcher = Watch(encoder);
    fake.SetValue("CPhidgetEncoder_getEncoderCount", -1, 2);
    fake.Plug(932, 75, "Encoder");
    Connect(encoder, Source(encoder, CInstPhidgets::kInAddress, kCtString));
    ASSERT_TRUE(encoder->IsConnected());
    EXPECT_EQ(encoder->GetInputCount(), 4);
    std::vector<int> outputs = TriggeredInputs(watcher);
    auto count = std::find(outputs.begin(), outputs.end(), Encoder::kOutEncoderCount);
    ASSERT_NE(count, outputs.end());
    ASSERT_NE(count + 1, outputs.end());
    EXPECT_EQ(*(count + 1), Encoder::kOutSelected);
    // Detached, the library answers no count.
    fake.Unplug(932);
    Deliver();
    EXPECT_EQ(encoder->GetInputCount(), 0);
    EXPECT_EQ(encoder->R2L_GetInt(0, Encoder::kOutEncoderCount), 0);
}

// The selection input has a value but is never triggered. The enabled and position inputs read it
// when they fire, so both calls name encoder 3.
TEST_F(PhidgetsMotion, EncoderInputsActOnTheEncoderTheirSelectionNames)
{
    auto* encoder = AddConnected<Encoder>(931, 128, "Encoder", "CPhidgetEncoder_getEncoderCount");
    // Leaves a change of 5 over a time of 10 on the outputs, so the zeros at the end prove a
    // reset.
    fake.FireTimeCount(931, "PositionChange", 0, 10, 5);
    Deliver();
    Source(encoder, Encoder::kInEncoder, kCtInt)->intValue = 3;
    Source(encoder, Encoder::kInEnabled, kCtBoolean)->boolValue = true;
    Source(encoder, Encoder::kInPosition, kCtInt)->intValue = 250;
    Trigger(encoder, Encoder::kInEnabled);
    Trigger(encoder, Encoder::kInPosition);
    EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidgetEncoder_setEnabled(3, 1)",
                                            "CPhidgetEncoder_setPosition(3, 250)"));
    // Setting the position clears the last change.
    EXPECT_EQ(encoder->R2L_GetInt(0, Encoder::kOutSelected), 3);
    EXPECT_EQ(encoder->R2L_GetInt(0, Encoder::kOutPositionChange), 0);
    EXPECT_EQ(encoder->R2L_GetInt(0, Encoder::kOutTimeChange), 0);
}

} // namespace
