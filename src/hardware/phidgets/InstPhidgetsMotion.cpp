/*
 * Connects servos, DC motors, steppers and encoders to the component graph through the Phidgets
 * library. Static callbacks turn a change into an event whose id is an output number; OnSyncEvent
 * stores the value in a member and triggers the output, and the R2L getters return the member. In
 * the other direction L2R_TriggerId reads an input and calls the library for the motor or encoder
 * in m_selected. Callbacks on library threads compare against that selection too, so it is stored
 * atomically. Low-numbered inputs and unclaimed events go to CInstPhidgets.
 */
#include "hardware/phidgets/InstPhidgetsMotion.h"

#include "engine/Helpers.h"
#include "graph/OutputTrigger.h"
#include "hardware/phidgets/PhidgetsSettings.h"
#include "platform/Format.h"
#include "primitives/gui/InputValues.h"
#include "primitives/system/SyncEvent.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int32_t kServoIds[] = {58, 130};
constexpr int32_t kMotorIds[] = {62, 88, 89};
constexpr int32_t kStepperIds[] = {122, 123};
constexpr int32_t kEncoderIds[] = {75, 79, 128};

// The servo type set when the type input has no link.
constexpr int32_t kDefaultServoType = 1;

// Library threads: posts the value for the output when the notification is about the
// selected motor.
template <typename Event, typename Value>
void PostForSelected(void* user, int motor, Value value, int output)
{
    // The outputs show one motor at a time: with motor 0 selected, a change of motor 2 posts
    // nothing. A user pointer that yields no component is ignored.
    if (CInstPhidgets* self = CInstPhidgets::FromUserPointer(user))
        if (motor == self->Selected())
            self->PostSyncEvent(std::make_unique<Event>(value, output));
}

// Library threads: a digital input of the board, 0 to 3, for the outputs from first on.
void PostDigitalInput(void* user, int input, int state, int first)
{
    // The range check keeps the event id within the four outputs from first to first + 3; a larger
    // index could carry the id of an unrelated output. A state other than 1 counts as off.
    if (CInstPhidgets* self = CInstPhidgets::FromUserPointer(user))
        if (input >= 0 && input < 4)
            self->PostSyncEvent(std::make_unique<SyncEventBool>(state == 1, first + input));
}

// The value of an event of the output's type stored into the field; false for any other
// event.
bool Take(SyncEvent& event, float& field)
{
    // A null pointer means that the event carries another type; the field then keeps its old
    // value.
    if (event.GetFloat() == nullptr)
        return false;
    field = *event.GetFloat();
    return true;
}

// The overload is chosen by the type of the field, so a member's declaration decides which kind of
// event can fill it.
bool Take(SyncEvent& event, int32_t& field)
{
    if (event.GetInt() == nullptr)
        return false;
    field = *event.GetInt();
    return true;
}

bool Take(SyncEvent& event, bool& field)
{
    if (event.GetBool() == nullptr)
        return false;
    field = *event.GetBool();
    return true;
}

// The event's value stored into the field of its output, then that output triggered with a
// fresh pass id.
template <typename T> void StoreAndTrigger(CInst& component, SyncEvent& event, T& field)
{
    // The store comes first because a reader woken by the trigger pulls the member through an R2L
    // getter. An event of the wrong type triggers nothing.
    if (Take(event, field))
        TriggerOutput(component, event.m_id, component.NewPassId());
}

// A count that the library reports, 0 when it gives none.
template <typename Getter> int32_t ReadCount(const Getter& getter, phidgets::Handle handle)
{
    // The getter's result code is not looked at, so this starting value is what a failed call
    // yields.
    int count = 0;
    getter(handle, &count);
    return count;
}

// A double that the library reports for the motor as a float, 0 when it gives none.
template <typename Getter>
float ReadFloat(const Getter& getter, phidgets::Handle handle, int32_t motor)
{
    // Starts at 0 for the same reason as in ReadCount. The library works in doubles, the graph in
    // floats, so precision beyond a float is lost here.
    double value = 0;
    getter(handle, motor, &value);
    return static_cast<float>(value);
}

// The stopped flag of the motor (stopped = 1) updated; then output kOutStopped triggered when
// it changed, so that a reader sees the new state.
template <typename Getter>
void UpdateStopped(CInst& component, const Getter& getter, phidgets::Handle handle, int32_t motor,
                   bool& stopped, int output)
{
    // If the getter leaves this untouched, the motor counts as running.
    int answer = 0;
    getter(handle, motor, &answer);
    // No trigger without a change; otherwise each velocity event would set off the stopped output
    // again.
    if ((answer == 1) == stopped)
        return;
    stopped = answer == 1;
    TriggerOutput(component, output, component.NewPassId());
}

} // namespace

// Advanced servo -------------------------------------------------------------------------------

CInstPhidgetsAdvServo::CInstPhidgetsAdvServo(CInstCustom* parent, platform::PointF position)
    : CInstPhidgets(kTypeId, parent, position)
{
}

// The library must be bound by now, as the pointer is used without a test. The handle made here is
// the one that the servo calls below work on.
void CInstPhidgetsAdvServo::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetAdvancedServo_create(&m_handle);
}

// Adds the servo's own notifications, then leaves the remaining registration to the base class.
void CInstPhidgetsAdvServo::RegisterHandlers()
{
    const phidgets::Library* library = phidgets::BoundLibrary();
    library->CPhidgetAdvancedServo_set_OnPositionChange_Handler(m_handle, &PositionHandler,
                                                                UserPointer());
    library->CPhidgetAdvancedServo_set_OnVelocityChange_Handler(m_handle, &VelocityHandler,
                                                                UserPointer());
    CInstPhidgets::RegisterHandlers();
}

bool CInstPhidgetsAdvServo::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(kServoIds, deviceId);
}

int CInstPhidgetsAdvServo::PositionHandler(phidgets::Handle, void* user, int motor, double position)
{
    PostForSelected<SyncEventFloat>(user, motor, static_cast<float>(position), kOutPosition);
    return 0;
}

// No callback is registered for a servo stopping. The event posted here also makes OnSyncEvent ask
// for the stopped flag.
int CInstPhidgetsAdvServo::VelocityHandler(phidgets::Handle, void* user, int motor, double velocity)
{
    PostForSelected<SyncEventFloat>(user, motor, static_cast<float>(velocity), kOutVelocity);
    return 0;
}

int32_t CInstPhidgetsAdvServo::R2L_GetInt(int32_t, int index)
{
    return index == kOutMotorCount ? m_motorCount : 0;
}

float CInstPhidgetsAdvServo::R2L_GetFloat(int32_t, int index)
{
    if (index == kOutPosition)
        return m_position;
    if (index == kOutVelocity)
        return m_velocity;
    // The offset follows the getter order in ReadLimits: kOutFirstLimit is the minimum velocity,
    // and five outputs later comes the maximum position.
    if (index >= kOutFirstLimit && index <= kOutLastLimit)
        return m_limits[index - kOutFirstLimit];
    return 0;
}

bool CInstPhidgetsAdvServo::R2L_GetBoolean(int32_t passId, int index)
{
    return index == kOutStopped ? m_stopped : CInstPhidgets::R2L_GetBoolean(passId, index);
}

// Rereads the six limits of the selected servo. It runs after a servo type is set, so the outputs
// show what the library reports under that type.
void CInstPhidgetsAdvServo::ReadLimits(const phidgets::Library& library)
{
    using Getter = phidgets::Function<phidgets::Handle, int, double*>;
    // The order must match the order of the limit outputs, since R2L_GetFloat finds a limit by its
    // offset alone. Swapping two entries would swap two outputs without any build error.
    const Getter* getters[] = {
        &library.CPhidgetAdvancedServo_getVelocityMin,
        &library.CPhidgetAdvancedServo_getVelocityMax,
        &library.CPhidgetAdvancedServo_getAccelerationMin,
        &library.CPhidgetAdvancedServo_getAccelerationMax,
        &library.CPhidgetAdvancedServo_getPositionMin,
        &library.CPhidgetAdvancedServo_getPositionMax,
    };
    // Breaks the build if a getter is added or removed without resizing m_limits; the loop below
    // would otherwise run past the table or skip an entry.
    static_assert(std::size(getters) == std::tuple_size_v<decltype(m_limits)>);
    for (size_t limit = 0; limit < m_limits.size(); ++limit)
        m_limits[limit] = ReadFloat(*getters[limit], m_handle, Selected());
    // Triggered after all six are stored, so a reader that combines limits, such as minimum and
    // maximum, never mixes new values with old ones.
    TriggerOutputsFresh(*this, kOutFirstLimit, kOutLastLimit);
}

void CInstPhidgetsAdvServo::L2R_TriggerId(int32_t passId, int index)
{
    if (GetSynth() == nullptr)
        return;
    // Inputs numbered below kInMotor belong to the base class and are passed on before this class
    // asks for the library.
    if (index < kInMotor)
    {
        CInstPhidgets::L2R_TriggerId(passId, index);
        return;
    }
    const phidgets::Library* library = HandleLibrary();
    if (library == nullptr)
        return;
    // Read before the switch, so a call addresses one servo throughout. A number stored by
    // kInMotor takes effect from the next trigger.
    int32_t motor = Selected();
    switch (index)
    {
    case kInMotor:
        // Relaxed order is enough: the number stands alone and no other data is published with it.
        // PostForSelected reads it on library threads.
        m_selected.store(InputInt(*this, index, passId), std::memory_order_relaxed);
        break;
    case kInServoType:
        // With no link the default type is set instead of whatever the unlinked input would read
        // as.
        library->CPhidgetAdvancedServo_setServoType(
            m_handle, motor,
            IsInputConnected(*this, index) ? InputInt(*this, index, passId) : kDefaultServoType);
        // Has to follow the setter, or the outputs would show the limits of the previous type.
        ReadLimits(*library);
        break;
    case kInEngaged:
        library->CPhidgetAdvancedServo_setEngaged(m_handle, motor,
                                                  InputBoolean(*this, index, passId));
        break;
    case kInSpeedRamping:
        library->CPhidgetAdvancedServo_setSpeedRampingOn(m_handle, motor,
                                                         InputBoolean(*this, index, passId));
        break;
    case kInPosition:
        library->CPhidgetAdvancedServo_setPosition(m_handle, motor,
                                                   InputFloat(*this, index, passId));
        break;
    case kInVelocityLimit:
        library->CPhidgetAdvancedServo_setVelocityLimit(m_handle, motor,
                                                        InputFloat(*this, index, passId));
        break;
    case kInAcceleration:
        library->CPhidgetAdvancedServo_setAcceleration(m_handle, motor,
                                                       InputFloat(*this, index, passId));
        break;
    case kInPositionMin:
        library->CPhidgetAdvancedServo_setPositionMin(m_handle, motor,
                                                      InputFloat(*this, index, passId));
        break;
    case kInPositionMax:
        library->CPhidgetAdvancedServo_setPositionMax(m_handle, motor,
                                                      InputFloat(*this, index, passId));
        break;
    default:
        break;
    }
}

void CInstPhidgetsAdvServo::OnSyncEvent(SyncEvent& event)
{
    switch (event.m_id)
    {
    case kEventAttached:
    case kEventDetached:
        // The base class handles the event before the count is read and its output triggered.
        CInstPhidgets::OnSyncEvent(event);
        // ReadCount starts from 0, so a getter that gives nothing after a detach sets the count to
        // 0. Without a library pointer the old count stays, but the output is triggered all the
        // same.
        if (const phidgets::Library* library = HandleLibrary())
            m_motorCount = ReadCount(library->CPhidgetAdvancedServo_getMotorCount, m_handle);
        TriggerOutput(*this, kOutMotorCount, NewPassId());
        break;
    case kOutPosition:
        StoreAndTrigger(*this, event, m_position);
        break;
    case kOutVelocity:
        // The velocity is stored before the stopped flag is updated, so a reader woken by
        // kOutStopped finds the velocity that goes with it.
        StoreAndTrigger(*this, event, m_velocity);
        if (const phidgets::Library* library = HandleLibrary())
            UpdateStopped(*this, library->CPhidgetAdvancedServo_getStopped, m_handle, Selected(),
                          m_stopped, kOutStopped);
        break;
    default:
        CInstPhidgets::OnSyncEvent(event);
        break;
    }
}

// DC motor controller -------------------------------------------------------------------------

CInstPhidgetsMotorControl::CInstPhidgetsMotorControl(CInstCustom* parent, platform::PointF position)
    : CInstPhidgets(kTypeId, parent, position)
{
}

void CInstPhidgetsMotorControl::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetMotorControl_create(&m_handle);
}

// Of the five notifications, just velocity is filtered by the selected motor. Digital inputs,
// sensors and the encoder belong to the board as a whole, and back-EMF is posted for whichever
// motor reports it.
void CInstPhidgetsMotorControl::RegisterHandlers()
{
    const phidgets::Library* library = phidgets::BoundLibrary();
    library->CPhidgetMotorControl_set_OnVelocityChange_Handler(m_handle, &VelocityHandler,
                                                               UserPointer());
    library->CPhidgetMotorControl_set_OnInputChange_Handler(m_handle, &InputHandler, UserPointer());
    library->CPhidgetMotorControl_set_OnSensorUpdate_Handler(m_handle, &SensorHandler,
                                                             UserPointer());
    library->CPhidgetMotorControl_set_OnEncoderPositionChange_Handler(m_handle, &EncoderHandler,
                                                                      UserPointer());
    library->CPhidgetMotorControl_set_OnBackEMFUpdate_Handler(m_handle, &BackEmfHandler,
                                                              UserPointer());
    CInstPhidgets::RegisterHandlers();
}

bool CInstPhidgetsMotorControl::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(kMotorIds, deviceId);
}

int CInstPhidgetsMotorControl::VelocityHandler(phidgets::Handle, void* user, int motor,
                                               double velocity)
{
    PostForSelected<SyncEventFloat>(user, motor, static_cast<float>(velocity), kOutVelocity);
    return 0;
}

int CInstPhidgetsMotorControl::InputHandler(phidgets::Handle, void* user, int input, int state)
{
    PostDigitalInput(user, input, state, kOutFirstDigitalInput);
    return 0;
}

int CInstPhidgetsMotorControl::SensorHandler(phidgets::Handle, void* user, int sensor, int value)
{
    // Sensors 0 and 1 have an output each. Another index would produce an id beyond the sensor
    // outputs, so it is dropped.
    if (CInstPhidgets* self = FromUserPointer(user))
        if (sensor == 0 || sensor == 1)
            self->PostSyncEvent(std::make_unique<SyncEventInt>(value, kOutFirstSensor + sensor));
    return 0;
}

// The boards have one encoder; the position of encoder 0 is read here, where the change is
// reported. Changes said to be of another encoder are dropped: their event would land on the
// back-EMF output.
int CInstPhidgetsMotorControl::EncoderHandler(phidgets::Handle handle, void* user, int encoder, int,
                                              int)
{
    CInstPhidgets* self = FromUserPointer(user);
    const phidgets::Library* library = phidgets::BoundLibrary();
    if (self == nullptr || library == nullptr || encoder != 0)
        return 0;
    // The full position is posted, not the change passed to the callback, so OnSyncEvent can store
    // it without adding anything up. If the getter gives nothing, 0 is posted.
    int position = 0;
    library->CPhidgetMotorControl_getEncoderPosition(handle, 0, &position);
    self->PostSyncEvent(std::make_unique<SyncEventInt>(position, kOutEncoderPosition));
    return 0;
}

// The motor index is left unnamed and unused: there is a single back-EMF output, and sensing is
// switched per motor through kInBackEmfSensing.
int CInstPhidgetsMotorControl::BackEmfHandler(phidgets::Handle, void* user, int, double voltage)
{
    if (CInstPhidgets* self = FromUserPointer(user))
        self->PostSyncEvent(
            std::make_unique<SyncEventFloat>(static_cast<float>(voltage), kOutBackEmf));
    return 0;
}

int32_t CInstPhidgetsMotorControl::R2L_GetInt(int32_t, int index)
{
    // Integer outputs are answered from members filled by events or by L2R_TriggerId, without a
    // library call. An output that is not an integer reads as 0.
    switch (index)
    {
    case kOutMotorCount:
        return m_motorCount;
    case kOutFirstSensor:
    case kOutFirstSensor + 1:
        return m_sensors[index - kOutFirstSensor];
    case kOutEncoderPosition:
        return m_encoderPosition;
    default:
        return 0;
    }
}

float CInstPhidgetsMotorControl::R2L_GetFloat(int32_t, int index)
{
    switch (index)
    {
    case kOutVelocity:
        return m_velocity;
    case kOutAccelerationMin:
        return m_accelerationMin;
    case kOutAccelerationMax:
        return m_accelerationMax;
    case kOutBackEmf:
        return m_backEmf;
    default:
        return 0;
    }
}

bool CInstPhidgetsMotorControl::R2L_GetBoolean(int32_t passId, int index)
{
    // Outputs before the first digital input give a negative number and later ones exceed the
    // array; both go to the base class. The cast keeps the comparison signed.
    int input = index - kOutFirstDigitalInput;
    if (input >= 0 && input < static_cast<int>(m_inputs.size()))
        return m_inputs[input];
    return CInstPhidgets::R2L_GetBoolean(passId, index);
}

// Loads the values of the motor just selected. Without this the outputs would go on showing the
// previous motor until the new one reported a change.
void CInstPhidgetsMotorControl::RefreshMotor(const phidgets::Library& library)
{
    m_velocity = ReadFloat(library.CPhidgetMotorControl_getVelocity, m_handle, Selected());
    m_accelerationMin =
        ReadFloat(library.CPhidgetMotorControl_getAccelerationMin, m_handle, Selected());
    m_accelerationMax =
        ReadFloat(library.CPhidgetMotorControl_getAccelerationMax, m_handle, Selected());
    // Covers a range of outputs, so kOutAccelerationMin has to stay numbered between these two.
    // All three members are stored by now.
    TriggerOutputsFresh(*this, kOutVelocity, kOutAccelerationMax);
}

void CInstPhidgetsMotorControl::L2R_TriggerId(int32_t passId, int index)
{
    if (GetSynth() == nullptr)
        return;
    if (index < kInMotor)
    {
        CInstPhidgets::L2R_TriggerId(passId, index);
        return;
    }
    // Nothing is remembered when this is null: a velocity or braking value that arrives then has
    // to be triggered again later.
    const phidgets::Library* library = ConnectedLibrary();
    if (library == nullptr)
        return;
    switch (index)
    {
    case kInMotor:
        // Must come before RefreshMotor, which reads the selection through Selected().
        m_selected.store(InputInt(*this, index, passId), std::memory_order_relaxed);
        RefreshMotor(*library);
        break;
    case kInVelocity:
        // The requested velocity is shown at once, under the pass id of the trigger, without
        // waiting for the library. A later velocity event for this motor replaces it with the
        // reported value.
        m_velocity = InputFloat(*this, index, passId);
        library->CPhidgetMotorControl_setVelocity(m_handle, Selected(), m_velocity);
        TriggerOutput(*this, kOutVelocity, passId);
        break;
    case kInAcceleration:
        library->CPhidgetMotorControl_setAcceleration(m_handle, Selected(),
                                                      InputFloat(*this, index, passId));
        break;
    case kInBraking:
        // The input passes through LimitMotorBraking first, so the library is not handed the raw
        // number.
        library->CPhidgetMotorControl_setBraking(
            m_handle, Selected(), LimitMotorBraking(InputFloat(*this, index, passId)));
        break;
    case kInEncoderPosition:
        // Stored and shown in the same pass, as with velocity. The encoder index is fixed at 0 and
        // does not follow the selected motor.
        m_encoderPosition = InputInt(*this, index, passId);
        library->CPhidgetMotorControl_setEncoderPosition(m_handle, 0, m_encoderPosition);
        TriggerOutput(*this, kOutEncoderPosition, passId);
        break;
    case kInBackEmfSensing:
        library->CPhidgetMotorControl_setBackEMFSensingState(m_handle, Selected(),
                                                             InputBoolean(*this, index, passId));
        break;
    default:
        break;
    }
}

void CInstPhidgetsMotorControl::OnSyncEvent(SyncEvent& event)
{
    // The tests below treat the output numbers as consecutive blocks. The gap between
    // kOutFirstDigitalInput and kOutFirstSensor must not exceed the size of m_inputs, nor the gap
    // up to kOutEncoderPosition that of m_sensors, or the subscripts would leave the arrays.
    int id = event.m_id;
    if (id == kEventAttached || id == kEventDetached)
    {
        CInstPhidgets::OnSyncEvent(event);
        // Read on detach as well as attach, so the count follows the board. The output is
        // triggered even if the number stays the same.
        if (const phidgets::Library* library = HandleLibrary())
            m_motorCount = ReadCount(library->CPhidgetMotorControl_getMotorCount, m_handle);
        TriggerOutput(*this, kOutMotorCount, NewPassId());
    }
    else if (id == kOutVelocity)
        StoreAndTrigger(*this, event, m_velocity);
    else if (id >= kOutFirstDigitalInput && id < kOutFirstSensor)
        StoreAndTrigger(*this, event, m_inputs[id - kOutFirstDigitalInput]);
    else if (id >= kOutFirstSensor && id < kOutEncoderPosition)
        StoreAndTrigger(*this, event, m_sensors[id - kOutFirstSensor]);
    else if (id == kOutEncoderPosition)
        StoreAndTrigger(*this, event, m_encoderPosition);
    else if (id == kOutBackEmf)
        StoreAndTrigger(*this, event, m_backEmf);
    else
        CInstPhidgets::OnSyncEvent(event);
}

// Stepper controller ---------------------------------------------------------------------------

CInstPhidgetsStepper::CInstPhidgetsStepper(CInstCustom* parent, platform::PointF position)
    : CInstPhidgets(kTypeId, parent, position)
{
}

void CInstPhidgetsStepper::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetStepper_create(&m_handle);
}

// Position and velocity changes are filtered by the selected motor; the digital inputs belong to
// the board and are not.
void CInstPhidgetsStepper::RegisterHandlers()
{
    const phidgets::Library* library = phidgets::BoundLibrary();
    library->CPhidgetStepper_set_OnPositionChange_Handler(m_handle, &PositionHandler,
                                                          UserPointer());
    library->CPhidgetStepper_set_OnVelocityChange_Handler(m_handle, &VelocityHandler,
                                                          UserPointer());
    library->CPhidgetStepper_set_OnInputChange_Handler(m_handle, &InputHandler, UserPointer());
    CInstPhidgets::RegisterHandlers();
}

bool CInstPhidgetsStepper::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(kStepperIds, deviceId);
}

// As an example of the narrowing, a position of 4294967301, which is 2 to the power of 32 plus 5,
// is posted as 5.
int CInstPhidgetsStepper::PositionHandler(phidgets::Handle, void* user, int motor,
                                          long long position)
{
    // The output shows the low 32 bits.
    PostForSelected<SyncEventInt>(user, motor, static_cast<int32_t>(position), kOutPosition);
    return 0;
}

// Stopping has no callback of its own here either; the velocity event prompts the check in
// OnSyncEvent.
int CInstPhidgetsStepper::VelocityHandler(phidgets::Handle, void* user, int motor, double velocity)
{
    PostForSelected<SyncEventFloat>(user, motor, static_cast<float>(velocity), kOutVelocity);
    return 0;
}

int CInstPhidgetsStepper::InputHandler(phidgets::Handle, void* user, int input, int state)
{
    PostDigitalInput(user, input, state, kOutFirstDigitalInput);
    return 0;
}

int32_t CInstPhidgetsStepper::R2L_GetInt(int32_t, int index)
{
    switch (index)
    {
    case kOutMotorCount:
        return m_motorCount;
    case kOutPosition:
        return m_position;
    // Position limits are kept apart from m_limits because they are whole numbers, while that
    // array holds floats.
    case kOutPositionMin:
        return m_positionMin;
    case kOutPositionMax:
        return m_positionMax;
    default:
        return 0;
    }
}

float CInstPhidgetsStepper::R2L_GetFloat(int32_t, int index)
{
    if (index == kOutVelocity)
        return m_velocity;
    // The offsets stand for minimum and maximum velocity, acceleration and current, in the order
    // of the getters in RefreshMotor.
    if (index >= kOutFirstLimit && index <= kOutLastLimit)
        return m_limits[index - kOutFirstLimit];
    return 0;
}

bool CInstPhidgetsStepper::R2L_GetBoolean(int32_t passId, int index)
{
    // Tested before the digital inputs, as the stopped flag is a separate member and not part of
    // m_inputs.
    if (index == kOutStopped)
        return m_stopped;
    int input = index - kOutFirstDigitalInput;
    if (input >= 0 && input < static_cast<int>(m_inputs.size()))
        return m_inputs[input];
    return CInstPhidgets::R2L_GetBoolean(passId, index);
}

// Replaces all per-motor values after a new selection. The members are filled first and the
// outputs triggered together at the end, so no reader sees values of two motors side by side.
void CInstPhidgetsStepper::RefreshMotor(const phidgets::Library& library)
{
    // Taken once, so each read below concerns the same motor.
    int32_t motor = Selected();
    int stopped = 0;
    library.CPhidgetStepper_getStopped(m_handle, motor, &stopped);
    m_stopped = stopped == 1;
    // The library reports positions in 64 bits. The narrowing matches PositionHandler, so a
    // refresh and an event show the same number for the same position.
    long long position = 0;
    library.CPhidgetStepper_getCurrentPosition(m_handle, motor, &position);
    m_position = static_cast<int32_t>(position);
    m_velocity = ReadFloat(library.CPhidgetStepper_getVelocity, m_handle, motor);

    using Getter = phidgets::Function<phidgets::Handle, int, double*>;
    // Same rule as for the servo: entry n fills m_limits[n], which is shown on output
    // kOutFirstLimit + n.
    const Getter* getters[] = {
        &library.CPhidgetStepper_getVelocityMin,     &library.CPhidgetStepper_getVelocityMax,
        &library.CPhidgetStepper_getAccelerationMin, &library.CPhidgetStepper_getAccelerationMax,
        &library.CPhidgetStepper_getCurrentMin,      &library.CPhidgetStepper_getCurrentMax,
    };
    static_assert(std::size(getters) == std::tuple_size_v<decltype(m_limits)>);
    for (size_t limit = 0; limit < m_limits.size(); ++limit)
        m_limits[limit] = ReadFloat(*getters[limit], m_handle, motor);

    // Both start at 0, which is what the limits become if the getters give nothing.
    long long least = 0;
    long long most = 0;
    library.CPhidgetStepper_getPositionMin(m_handle, motor, &least);
    library.CPhidgetStepper_getPositionMax(m_handle, motor, &most);
    // The limits go through LimitStepperPosition and not a plain cast. Keeping the low 32 bits
    // would turn a limit of 549755813887 into -1.
    m_positionMin = LimitStepperPosition(least);
    m_positionMax = LimitStepperPosition(most);
    // The range runs from the stopped flag to the maximum position, so the outputs refreshed above
    // must stay numbered within it.
    TriggerOutputsFresh(*this, kOutStopped, kOutPositionMax);
}

void CInstPhidgetsStepper::L2R_TriggerId(int32_t passId, int index)
{
    if (GetSynth() == nullptr)
        return;
    if (index < kInMotor)
    {
        CInstPhidgets::L2R_TriggerId(passId, index);
        return;
    }
    const phidgets::Library* library = ConnectedLibrary();
    if (library == nullptr)
        return;
    // In the kInMotor case this still holds the previous motor; RefreshMotor reads the selection
    // again after the store.
    int32_t motor = Selected();
    switch (index)
    {
    case kInMotor:
        m_selected.store(InputInt(*this, index, passId), std::memory_order_relaxed);
        RefreshMotor(*library);
        break;
    case kInEngaged:
        library->CPhidgetStepper_setEngaged(m_handle, motor, InputBoolean(*this, index, passId));
        break;
    case kInTargetPosition:
        // The target is read as a 32-bit integer, the same width as the position output.
        library->CPhidgetStepper_setTargetPosition(m_handle, motor, InputInt(*this, index, passId));
        break;
    case kInVelocityLimit:
        library->CPhidgetStepper_setVelocityLimit(m_handle, motor,
                                                  InputFloat(*this, index, passId));
        break;
    case kInAcceleration:
        library->CPhidgetStepper_setAcceleration(m_handle, motor, InputFloat(*this, index, passId));
        break;
    case kInCurrentLimit:
        library->CPhidgetStepper_setCurrentLimit(m_handle, motor, InputFloat(*this, index, passId));
        break;
    case kInZeroPosition:
        // The value of the input is not read; the trigger alone makes the present position count
        // as 0. The output shows 0 in the same pass, without waiting for a position event.
        m_position = 0;
        library->CPhidgetStepper_setCurrentPosition(m_handle, motor, 0);
        TriggerOutput(*this, kOutPosition, passId);
        break;
    default:
        break;
    }
}

void CInstPhidgetsStepper::OnSyncEvent(SyncEvent& event)
{
    int id = event.m_id;
    if (id == kEventAttached || id == kEventDetached)
    {
        // Same sequence as for the servo: base class first, then the count, then its output.
        CInstPhidgets::OnSyncEvent(event);
        if (const phidgets::Library* library = HandleLibrary())
            m_motorCount = ReadCount(library->CPhidgetStepper_getMotorCount, m_handle);
        TriggerOutput(*this, kOutMotorCount, NewPassId());
    }
    else if (id == kOutPosition)
        StoreAndTrigger(*this, event, m_position);
    else if (id == kOutVelocity)
    {
        // Stored first, so that a reader of the stopped output also finds the matching velocity.
        StoreAndTrigger(*this, event, m_velocity);
        if (const phidgets::Library* library = HandleLibrary())
            UpdateStopped(*this, library->CPhidgetStepper_getStopped, m_handle, Selected(),
                          m_stopped, kOutStopped);
    }
    else if (id >= kOutFirstDigitalInput &&
             id < kOutFirstDigitalInput + static_cast<int>(m_inputs.size()))
        StoreAndTrigger(*this, event, m_inputs[id - kOutFirstDigitalInput]);
    else
        CInstPhidgets::OnSyncEvent(event);
}

// Encoder ----------------------------------------------------------------------------------

CInstPhidgetsEncoder::CInstPhidgetsEncoder(CInstCustom* parent, platform::PointF position)
    : CInstPhidgets(kTypeId, parent, position)
{
}

void CInstPhidgetsEncoder::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetEncoder_create(&m_handle);
}

// Neither notification is filtered by the selection. A position change of any encoder is posted,
// and OnSyncEvent then makes that encoder the selected one.
void CInstPhidgetsEncoder::RegisterHandlers()
{
    const phidgets::Library* library = phidgets::BoundLibrary();
    library->CPhidgetEncoder_set_OnPositionChange_Handler(m_handle, &PositionHandler,
                                                          UserPointer());
    library->CPhidgetEncoder_set_OnInputChange_Handler(m_handle, &InputHandler, UserPointer());
    CInstPhidgets::RegisterHandlers();
}

bool CInstPhidgetsEncoder::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(kEncoderIds, deviceId);
}

// A change of any encoder: its index, time and change travel as "encoder,time,change".
int CInstPhidgetsEncoder::PositionHandler(phidgets::Handle, void* user, int encoder, int time,
                                          int change)
{
    CInstPhidgets* self = FromUserPointer(user);
    if (self == nullptr)
        return 0;
    // Large enough for the longest text: three 32-bit integers of up to 11 characters, two commas
    // and the terminator make 36.
    char text[48];
    std::snprintf(text, sizeof text, "%d,%d,%d", encoder, EncoderTimeChange(time), change);
    // One event carries all three numbers, so they are stored together and cannot be mixed with
    // those of another encoder. Encoder 2 with a time of 15 and a change of -4 travels as
    // "2,15,-4".
    self->PostSyncEvent(std::make_unique<SyncEventString>(text, kOutPosition));
    return 0;
}

int CInstPhidgetsEncoder::InputHandler(phidgets::Handle, void* user, int input, int state)
{
    PostDigitalInput(user, input, state, kOutFirstDigitalInput);
    return 0;
}

int32_t CInstPhidgetsEncoder::R2L_GetInt(int32_t, int index)
{
    switch (index)
    {
    case kOutEncoderCount:
        return m_encoderCount;
    // Read from the shared selection and not from a copy, so it also follows a selection made by a
    // position event.
    case kOutSelected:
        return Selected();
    case kOutPosition:
        return m_position;
    case kOutPositionChange:
        return m_positionChange;
    case kOutTimeChange:
        return m_timeChange;
    case kOutIndexPosition:
        return m_indexPosition;
    default:
        return 0;
    }
}

bool CInstPhidgetsEncoder::R2L_GetBoolean(int32_t passId, int index)
{
    int input = index - kOutFirstDigitalInput;
    if (input >= 0 && input < static_cast<int>(m_inputs.size()))
        return m_inputs[input];
    return CInstPhidgets::R2L_GetBoolean(passId, index);
}

// Reads the position and index position of the selected encoder. Callers pass clear as true after
// a selection or a new position from an input, when the stored changes no longer apply, and as
// false after an event that has just delivered them.
void CInstPhidgetsEncoder::RefreshEncoder(const phidgets::Library& library, bool clear)
{
    int position = 0;
    library.CPhidgetEncoder_getPosition(m_handle, Selected(), &position);
    m_position = position;
    if (clear)
    {
        m_positionChange = 0;
        m_timeChange = 0;
    }
    // An index not seen yet is unknown to the library: 0.
    int indexPosition = 0;
    // The result code matters here, unlike in the other reads: on failure the value is set back to
    // 0 whatever the call left in it.
    if (library.CPhidgetEncoder_getIndexPosition(m_handle, Selected(), &indexPosition) !=
        phidgets::kOk)
        indexPosition = 0;
    m_indexPosition = indexPosition;
    // The selection is part of the range, since a position event may have moved it to another
    // encoder.
    TriggerOutputsFresh(*this, kOutSelected, kOutIndexPosition);
}

void CInstPhidgetsEncoder::L2R_TriggerId(int32_t passId, int index)
{
    if (GetSynth() == nullptr)
        return;
    if (index < kInEncoder)
    {
        CInstPhidgets::L2R_TriggerId(passId, index);
        return;
    }
    const phidgets::Library* library = ConnectedLibrary();
    if (library == nullptr)
        return;
    // Every input acts on the encoder its selection input names.
    m_selected.store(InputInt(*this, kInEncoder, passId), std::memory_order_relaxed);
    // The store above has to precede this: an event from another encoder may have changed
    // m_selected since the last trigger, and the setters below would then reach that encoder.
    switch (index)
    {
    case kInEncoder:
        RefreshEncoder(*library, true);
        break;
    case kInEnabled:
        library->CPhidgetEncoder_setEnabled(m_handle, Selected(),
                                            InputBoolean(*this, index, passId));
        break;
    case kInPosition:
        // The position is written and then read back, so the output shows what the library holds
        // and not merely what was asked for. The time and position changes are reset with it.
        library->CPhidgetEncoder_setPosition(m_handle, Selected(), InputInt(*this, index, passId));
        RefreshEncoder(*library, true);
        break;
    default:
        break;
    }
}

void CInstPhidgetsEncoder::OnSyncEvent(SyncEvent& event)
{
    int id = event.m_id;
    if (id == kEventAttached || id == kEventDetached)
    {
        CInstPhidgets::OnSyncEvent(event);
        // One pointer serves both counts. When it is null the counts keep their old values, yet
        // both outputs below are triggered.
        const phidgets::Library* library = HandleLibrary();
        if (library != nullptr)
            m_encoderCount = ReadCount(library->CPhidgetEncoder_getEncoderCount, m_handle);
        TriggerOutput(*this, kOutEncoderCount, NewPassId());
        if (library != nullptr)
            m_inputCount = ReadCount(library->CPhidgetEncoder_getInputCount, m_handle);
        TriggerOutput(*this, kOutSelected, NewPassId());
    }
    else if (id == kOutPosition && event.GetString() != nullptr)
    {
        std::vector<std::string> parts;
        SplitString(*event.GetString(), parts, ",", true, false);
        // With fewer than three parts the selection and the changes stay as they are, and the
        // position is still refreshed below.
        if (parts.size() >= 3)
        {
            // For "2,15,-4" this selects encoder 2, then the time change becomes 15 and the
            // position change -4. The selection must be stored before RefreshEncoder, which reads
            // the position of the selected encoder.
            m_selected.store(platform::ToInt(parts[0]), std::memory_order_relaxed);
            m_timeChange = platform::ToInt(parts[1]);
            m_positionChange = platform::ToInt(parts[2]);
        }
        // The text holds no position, so it is fetched here. Several queued changes of one encoder
        // therefore show its position at handling time, each with its own change. Passing false
        // keeps the two changes just stored.
        if (const phidgets::Library* library = HandleLibrary())
            RefreshEncoder(*library, false);
    }
    else if (id >= kOutFirstDigitalInput &&
             id < kOutFirstDigitalInput + static_cast<int>(m_inputs.size()))
        StoreAndTrigger(*this, event, m_inputs[id - kOutFirstDigitalInput]);
    else
        CInstPhidgets::OnSyncEvent(event);
}
