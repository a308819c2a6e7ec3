#pragma once
// The motion controllers: advanced servo, DC motor and stepper controllers and quadrature
// encoder boards. Each works on one selected motor or encoder of its board (m_selected): an
// Int input selects it, the other inputs act on it, and the outputs show its state, its limits
// as the library reports them and the board's digital inputs. Notifications about the other
// motors are dropped in the handlers, except where a kind says otherwise.

#include "hardware/phidgets/InstPhidgets.h"

#include <array>

// Advanced servo controllers. Their settings reach the library whenever it is present,
// connected or not: the library refuses them while no device is attached.
class CInstPhidgetsAdvServo : public CInstPhidgets
{
public:
    static constexpr int16_t kTypeId = 574;

    enum Input
    {
        kInMotor = 2,
        kInServoType = 3,
        kInEngaged = 4,
        kInSpeedRamping = 5,
        kInPosition = 6,
        kInVelocityLimit = 7,
        kInAcceleration = 8,
        kInPositionMin = 9,
        kInPositionMax = 10,
    };
    enum Output
    {
        kOutMotorCount = 1,
        kOutStopped = 2,
        kOutPosition = 3,
        kOutVelocity = 4,
        // Velocity, acceleration and position minimum and maximum, in that order.
        kOutFirstLimit = 5,
        kOutLastLimit = 10,
    };

    CInstPhidgetsAdvServo(CInstCustom* parent, platform::PointF position);
    void CreateHandle() override;
    void RegisterHandlers() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void OnSyncEvent(SyncEvent& event) override;

private:
    // Library threads; they keep the rule of CInstPhidgets::OnDeviceAttach.
    static int PositionHandler(phidgets::Handle handle, void* user, int motor, double position);
    static int VelocityHandler(phidgets::Handle handle, void* user, int motor, double velocity);

    void ReadLimits(const phidgets::Library& library);

    int32_t m_motorCount = 0;
    float m_position = 0;
    float m_velocity = 0;
    std::array<float, kOutLastLimit - kOutFirstLimit + 1> m_limits{};
    bool m_stopped = false;
};

// DC motor controllers: velocity, acceleration and braking of the selected motor, the board's
// digital inputs, two sensors, an encoder and the back EMF of any motor.
class CInstPhidgetsMotorControl : public CInstPhidgets
{
public:
    static constexpr int16_t kTypeId = 577;

    enum Input
    {
        kInMotor = 2,
        kInVelocity = 3,
        kInAcceleration = 4,
        kInBraking = 5,
        kInEncoderPosition = 6,
        kInBackEmfSensing = 7,
    };
    enum Output
    {
        kOutMotorCount = 1,
        kOutVelocity = 2,
        kOutAccelerationMin = 3,
        kOutAccelerationMax = 4,
        kOutFirstDigitalInput = 5,
        kOutFirstSensor = 9,
        kOutEncoderPosition = 11,
        kOutBackEmf = 12,
    };

    CInstPhidgetsMotorControl(CInstCustom* parent, platform::PointF position);
    void CreateHandle() override;
    void RegisterHandlers() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void OnSyncEvent(SyncEvent& event) override;

private:
    // Library threads; they keep the rule of CInstPhidgets::OnDeviceAttach.
    static int VelocityHandler(phidgets::Handle handle, void* user, int motor, double velocity);
    static int InputHandler(phidgets::Handle handle, void* user, int input, int state);
    static int SensorHandler(phidgets::Handle handle, void* user, int sensor, int value);
    static int EncoderHandler(phidgets::Handle handle, void* user, int encoder, int time,
                              int change);
    static int BackEmfHandler(phidgets::Handle handle, void* user, int motor, double voltage);

    // Reads the velocity and acceleration limits of the selected motor.
    void RefreshMotor(const phidgets::Library& library);

    int32_t m_motorCount = 0;
    float m_velocity = 0;
    std::array<bool, 4> m_inputs{};
    float m_accelerationMin = 0;
    float m_accelerationMax = 0;
    std::array<int32_t, 2> m_sensors{};
    int32_t m_encoderPosition = 0;
    float m_backEmf = 0;
};

// Stepper controllers: position, velocity, acceleration and current of the selected motor and
// the board's digital inputs.
class CInstPhidgetsStepper : public CInstPhidgets
{
public:
    static constexpr int16_t kTypeId = 575;

    enum Input
    {
        kInMotor = 2,
        kInEngaged = 3,
        kInTargetPosition = 4,
        kInVelocityLimit = 5,
        kInAcceleration = 6,
        kInCurrentLimit = 7,
        kInZeroPosition = 8,
    };
    enum Output
    {
        kOutMotorCount = 1,
        kOutStopped = 2,
        kOutPosition = 3,
        kOutVelocity = 4,
        // Velocity, acceleration and current minimum and maximum, in that order.
        kOutFirstLimit = 5,
        kOutLastLimit = 10,
        kOutPositionMin = 11,
        kOutPositionMax = 12,
        kOutFirstDigitalInput = 13,
    };

    CInstPhidgetsStepper(CInstCustom* parent, platform::PointF position);
    void CreateHandle() override;
    void RegisterHandlers() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void OnSyncEvent(SyncEvent& event) override;

private:
    // Library threads; they keep the rule of CInstPhidgets::OnDeviceAttach.
    static int PositionHandler(phidgets::Handle handle, void* user, int motor, long long position);
    static int VelocityHandler(phidgets::Handle handle, void* user, int motor, double velocity);
    static int InputHandler(phidgets::Handle handle, void* user, int input, int state);

    // Reads every state and limit of the selected motor.
    void RefreshMotor(const phidgets::Library& library);

    int32_t m_motorCount = 0;
    int32_t m_position = 0;
    float m_velocity = 0;
    std::array<bool, 4> m_inputs{};
    std::array<float, kOutLastLimit - kOutFirstLimit + 1> m_limits{};
    int32_t m_positionMin = 0;
    int32_t m_positionMax = 0;
    bool m_stopped = false;
};

// Quadrature encoder boards: the position of the selected encoder, its last change and the
// time it took, its index position and the board's digital inputs. A change of any encoder
// selects it, so the outputs follow the encoder that moved last.
class CInstPhidgetsEncoder : public CInstPhidgets
{
public:
    static constexpr int16_t kTypeId = 578;

    enum Input
    {
        kInEncoder = 2,
        kInEnabled = 3,
        kInPosition = 4,
    };
    enum Output
    {
        kOutEncoderCount = 1,
        kOutSelected = 2,
        kOutPosition = 3,
        kOutPositionChange = 4,
        kOutTimeChange = 5,
        kOutIndexPosition = 6,
        kOutFirstDigitalInput = 7,
    };

    CInstPhidgetsEncoder(CInstCustom* parent, platform::PointF position);
    int32_t GetInputCount() const { return m_inputCount; }
    void CreateHandle() override;
    void RegisterHandlers() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void OnSyncEvent(SyncEvent& event) override;

private:
    // Library threads; they keep the rule of CInstPhidgets::OnDeviceAttach.
    static int PositionHandler(phidgets::Handle handle, void* user, int encoder, int time,
                               int change);
    static int InputHandler(phidgets::Handle handle, void* user, int input, int state);

    // Reads the position and index position of the selected encoder; clearing zeroes its
    // change and time change.
    void RefreshEncoder(const phidgets::Library& library, bool clear);

    int32_t m_encoderCount = 0;
    // The board's digital input count, read at attach and detach; no output shows it.
    int32_t m_inputCount = 0;
    int32_t m_position = 0;
    int32_t m_positionChange = 0;
    int32_t m_timeChange = 0;
    int32_t m_indexPosition = 0;
    std::array<bool, 4> m_inputs{};
};
