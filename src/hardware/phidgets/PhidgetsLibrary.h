#pragma once
// The vendor's Phidgets library, bound by name once per process after its driver check has
// passed. Every device kind's handle is also a generic device handle, so one opaque handle type
// serves them all. Notifications arrive on the library's threads with the handle, the user
// pointer given when the handler was set and the new values.

#include "hardware/VendorLibrary.h"

struct IrCodeInfo;

namespace phidgets
{

struct Device;
using Handle = Device*;

// Attach and detach notifications.
using DeviceHandler = int (*)(Handle handle, void* user);
// Changes of one indexed integer value (sensors, digital inputs).
using IndexIntHandler = int (*)(Handle handle, void* user, int index, int value);
// Changes of one indexed value the library measures in doubles (accelerations,
// temperatures, bridge values).
using IndexDoubleHandler = int (*)(Handle handle, void* user, int index, double value);
// A batch of spatial samples: an array of count pointers to the library's sample records.
using SpatialDataHandler = int (*)(Handle handle, void* user, void** samples, int count);
// A received infrared code: its bytes, their count, its bit count and whether it repeats.
using IrCodeHandler = int (*)(Handle handle, void* user, unsigned char* data, int length,
                              int bitCount, int repeat);
// A learned infrared code: its bytes, their count and how it is sent.
using IrLearnHandler = int (*)(Handle handle, void* user, unsigned char* data, int length,
                               IrCodeInfo* info);
// A stepper motor's new 64-bit position.
using IndexInt64Handler = int (*)(Handle handle, void* user, int index, long long value);
// A count over a time: an encoder's position change or a frequency counter's counts, with the
// milliseconds since the previous one.
using IndexTimeCountHandler = int (*)(Handle handle, void* user, int index, int time, int count);
// A GPS position: latitude, longitude and altitude.
using PositionHandler = int (*)(Handle handle, void* user, double latitude, double longitude,
                                double altitude);
// A change of one state of the device (the GPS position fix).
using StateHandler = int (*)(Handle handle, void* user, int state);
// A tag read or lost: the tag's bytes and the protocol that read it.
using TagHandler = int (*)(Handle handle, void* user, unsigned char* tag, int protocol);

// The answer of a call that succeeded.
constexpr int kOk = 0;
// The answer of a getter whose value the device has not reported yet.
constexpr int kUnknownValue = 9;
// The answer of a function that the loaded library does not export.
constexpr int kNotBound = -1;

// One library function, answering kNotBound when the library lacks it.
template <typename... Args> using Function = VendorFunction<int, kNotBound, Args...>;

// The operations the components use, under the library's own names.
struct Library
{
    // Every device kind.
    Function<Handle, int> CPhidget_open;
    Function<Handle, int, const char*, const char*> CPhidget_openRemote;
    Function<Handle, int, const char*, int, const char*> CPhidget_openRemoteIP;
    Function<Handle> CPhidget_close;
    Function<Handle> CPhidget_delete;
    Function<Handle, int*> CPhidget_getDeviceID;
    Function<Handle, DeviceHandler, void*> CPhidget_set_OnAttach_Handler;
    Function<Handle, DeviceHandler, void*> CPhidget_set_OnDetach_Handler;

    // Interface kits and touch sensors.
    Function<Handle*> CPhidgetInterfaceKit_create;
    Function<Handle, IndexIntHandler, void*> CPhidgetInterfaceKit_set_OnSensorChange_Handler;
    Function<Handle, IndexIntHandler, void*> CPhidgetInterfaceKit_set_OnInputChange_Handler;
    Function<Handle, int, int> CPhidgetInterfaceKit_setOutputState;
    Function<Handle, int, int> CPhidgetInterfaceKit_setSensorChangeTrigger;

    // Text LCDs.
    Function<Handle*> CPhidgetTextLCD_create;
    Function<Handle, int, const char*> CPhidgetTextLCD_setDisplayString;
    Function<Handle, int, int, unsigned char> CPhidgetTextLCD_setDisplayCharacter;
    Function<Handle, int> CPhidgetTextLCD_setCursorOn;
    Function<Handle, int> CPhidgetTextLCD_setCursorBlink;
    Function<Handle, int> CPhidgetTextLCD_setBacklight;
    Function<Handle, int> CPhidgetTextLCD_setContrast;
    Function<Handle, int> CPhidgetTextLCD_setBrightness;
    Function<Handle, int> CPhidgetTextLCD_setScreen;
    Function<Handle, int> CPhidgetTextLCD_setScreenSize;

    // Spatial sensors.
    Function<Handle*> CPhidgetSpatial_create;
    Function<Handle, SpatialDataHandler, void*> CPhidgetSpatial_set_OnSpatialData_Handler;
    Function<Handle, int*> CPhidgetSpatial_getAccelerationAxisCount;
    Function<Handle, int*> CPhidgetSpatial_getGyroAxisCount;
    Function<Handle, int*> CPhidgetSpatial_getCompassAxisCount;
    Function<Handle, int> CPhidgetSpatial_setDataRate;
    Function<Handle> CPhidgetSpatial_zeroGyro;

    // Accelerometers.
    Function<Handle*> CPhidgetAccelerometer_create;
    Function<Handle, IndexDoubleHandler, void*>
        CPhidgetAccelerometer_set_OnAccelerationChange_Handler;
    Function<Handle, int, double> CPhidgetAccelerometer_setAccelerationChangeTrigger;

    // Temperature sensors.
    Function<Handle*> CPhidgetTemperatureSensor_create;
    Function<Handle, IndexDoubleHandler, void*>
        CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler;
    Function<Handle, int, double> CPhidgetTemperatureSensor_setTemperatureChangeTrigger;
    Function<Handle, int, int> CPhidgetTemperatureSensor_setThermocoupleType;
    Function<Handle, double*> CPhidgetTemperatureSensor_getAmbientTemperature;

    // Bridge amplifiers.
    Function<Handle*> CPhidgetBridge_create;
    Function<Handle, IndexDoubleHandler, void*> CPhidgetBridge_set_OnBridgeData_Handler;
    Function<Handle, int> CPhidgetBridge_setDataRate;
    Function<Handle, int, int> CPhidgetBridge_setEnabled;
    Function<Handle, int, int> CPhidgetBridge_setGain;

    // Analog outputs.
    Function<Handle*> CPhidgetAnalog_create;
    Function<Handle, int, int> CPhidgetAnalog_setEnabled;
    Function<Handle, int, double> CPhidgetAnalog_setVoltage;

    // LED drivers.
    Function<Handle*> CPhidgetLED_create;
    Function<Handle, int*> CPhidgetLED_getLEDCount;
    Function<Handle, int, double*> CPhidgetLED_getBrightness;
    Function<Handle, int, double> CPhidgetLED_setBrightness;
    Function<Handle, int> CPhidgetLED_setVoltage;
    Function<Handle, int> CPhidgetLED_setCurrentLimit;

    // Infrared transceivers.
    Function<Handle*> CPhidgetIR_create;
    Function<Handle, IrCodeHandler, void*> CPhidgetIR_set_OnCode_Handler;
    Function<Handle, IrLearnHandler, void*> CPhidgetIR_set_OnLearn_Handler;
    Function<Handle, unsigned char*, IrCodeInfo*> CPhidgetIR_Transmit;

    // Advanced servo controllers.
    Function<Handle*> CPhidgetAdvancedServo_create;
    Function<Handle, IndexDoubleHandler, void*> CPhidgetAdvancedServo_set_OnPositionChange_Handler;
    Function<Handle, IndexDoubleHandler, void*> CPhidgetAdvancedServo_set_OnVelocityChange_Handler;
    Function<Handle, int*> CPhidgetAdvancedServo_getMotorCount;
    Function<Handle, int, int*> CPhidgetAdvancedServo_getStopped;
    Function<Handle, int, double*> CPhidgetAdvancedServo_getVelocityMin;
    Function<Handle, int, double*> CPhidgetAdvancedServo_getVelocityMax;
    Function<Handle, int, double*> CPhidgetAdvancedServo_getAccelerationMin;
    Function<Handle, int, double*> CPhidgetAdvancedServo_getAccelerationMax;
    Function<Handle, int, double*> CPhidgetAdvancedServo_getPositionMin;
    Function<Handle, int, double*> CPhidgetAdvancedServo_getPositionMax;
    Function<Handle, int, int> CPhidgetAdvancedServo_setServoType;
    Function<Handle, int, int> CPhidgetAdvancedServo_setEngaged;
    Function<Handle, int, int> CPhidgetAdvancedServo_setSpeedRampingOn;
    Function<Handle, int, double> CPhidgetAdvancedServo_setPosition;
    Function<Handle, int, double> CPhidgetAdvancedServo_setVelocityLimit;
    Function<Handle, int, double> CPhidgetAdvancedServo_setAcceleration;
    Function<Handle, int, double> CPhidgetAdvancedServo_setPositionMin;
    Function<Handle, int, double> CPhidgetAdvancedServo_setPositionMax;

    // DC motor controllers.
    Function<Handle*> CPhidgetMotorControl_create;
    Function<Handle, IndexDoubleHandler, void*> CPhidgetMotorControl_set_OnVelocityChange_Handler;
    Function<Handle, IndexIntHandler, void*> CPhidgetMotorControl_set_OnInputChange_Handler;
    Function<Handle, IndexIntHandler, void*> CPhidgetMotorControl_set_OnSensorUpdate_Handler;
    Function<Handle, IndexTimeCountHandler, void*>
        CPhidgetMotorControl_set_OnEncoderPositionChange_Handler;
    Function<Handle, IndexDoubleHandler, void*> CPhidgetMotorControl_set_OnBackEMFUpdate_Handler;
    Function<Handle, int*> CPhidgetMotorControl_getMotorCount;
    Function<Handle, int, double*> CPhidgetMotorControl_getVelocity;
    Function<Handle, int, double*> CPhidgetMotorControl_getAccelerationMin;
    Function<Handle, int, double*> CPhidgetMotorControl_getAccelerationMax;
    Function<Handle, int, int*> CPhidgetMotorControl_getEncoderPosition;
    Function<Handle, int, double> CPhidgetMotorControl_setVelocity;
    Function<Handle, int, double> CPhidgetMotorControl_setAcceleration;
    Function<Handle, int, double> CPhidgetMotorControl_setBraking;
    Function<Handle, int, int> CPhidgetMotorControl_setEncoderPosition;
    Function<Handle, int, int> CPhidgetMotorControl_setBackEMFSensingState;

    // Stepper controllers.
    Function<Handle*> CPhidgetStepper_create;
    Function<Handle, IndexInt64Handler, void*> CPhidgetStepper_set_OnPositionChange_Handler;
    Function<Handle, IndexDoubleHandler, void*> CPhidgetStepper_set_OnVelocityChange_Handler;
    Function<Handle, IndexIntHandler, void*> CPhidgetStepper_set_OnInputChange_Handler;
    Function<Handle, int*> CPhidgetStepper_getMotorCount;
    Function<Handle, int, int*> CPhidgetStepper_getStopped;
    Function<Handle, int, long long*> CPhidgetStepper_getCurrentPosition;
    Function<Handle, int, double*> CPhidgetStepper_getVelocity;
    Function<Handle, int, double*> CPhidgetStepper_getVelocityMin;
    Function<Handle, int, double*> CPhidgetStepper_getVelocityMax;
    Function<Handle, int, double*> CPhidgetStepper_getAccelerationMin;
    Function<Handle, int, double*> CPhidgetStepper_getAccelerationMax;
    Function<Handle, int, double*> CPhidgetStepper_getCurrentMin;
    Function<Handle, int, double*> CPhidgetStepper_getCurrentMax;
    Function<Handle, int, long long*> CPhidgetStepper_getPositionMin;
    Function<Handle, int, long long*> CPhidgetStepper_getPositionMax;
    Function<Handle, int, int> CPhidgetStepper_setEngaged;
    Function<Handle, int, long long> CPhidgetStepper_setTargetPosition;
    Function<Handle, int, double> CPhidgetStepper_setVelocityLimit;
    Function<Handle, int, double> CPhidgetStepper_setAcceleration;
    Function<Handle, int, double> CPhidgetStepper_setCurrentLimit;
    Function<Handle, int, long long> CPhidgetStepper_setCurrentPosition;

    // Quadrature encoders.
    Function<Handle*> CPhidgetEncoder_create;
    Function<Handle, IndexTimeCountHandler, void*> CPhidgetEncoder_set_OnPositionChange_Handler;
    Function<Handle, IndexIntHandler, void*> CPhidgetEncoder_set_OnInputChange_Handler;
    Function<Handle, int*> CPhidgetEncoder_getEncoderCount;
    Function<Handle, int*> CPhidgetEncoder_getInputCount;
    Function<Handle, int, int*> CPhidgetEncoder_getPosition;
    Function<Handle, int, int*> CPhidgetEncoder_getIndexPosition;
    Function<Handle, int, int> CPhidgetEncoder_setEnabled;
    Function<Handle, int, int> CPhidgetEncoder_setPosition;

    // Frequency counters.
    Function<Handle*> CPhidgetFrequencyCounter_create;
    Function<Handle, IndexTimeCountHandler, void*> CPhidgetFrequencyCounter_set_OnCount_Handler;
    Function<Handle, int, double*> CPhidgetFrequencyCounter_getFrequency;
    Function<Handle, int, long long*> CPhidgetFrequencyCounter_getTotalCount;
    Function<Handle, int, long long*> CPhidgetFrequencyCounter_getTotalTime;
    Function<Handle, int, int> CPhidgetFrequencyCounter_setEnabled;
    Function<Handle, int, int> CPhidgetFrequencyCounter_setFilter;
    Function<Handle, int, int> CPhidgetFrequencyCounter_setTimeout;
    Function<Handle, int> CPhidgetFrequencyCounter_reset;

    // GPS receivers.
    Function<Handle*> CPhidgetGPS_create;
    Function<Handle, PositionHandler, void*> CPhidgetGPS_set_OnPositionChange_Handler;
    Function<Handle, StateHandler, void*> CPhidgetGPS_set_OnPositionFixStatusChange_Handler;
    Function<Handle, double*> CPhidgetGPS_getHeading;
    Function<Handle, double*> CPhidgetGPS_getVelocity;

    // RFID readers.
    Function<Handle*> CPhidgetRFID_create;
    Function<Handle, TagHandler, void*> CPhidgetRFID_set_OnTag2_Handler;
    Function<Handle, TagHandler, void*> CPhidgetRFID_set_OnTagLost2_Handler;
    Function<Handle, int*> CPhidgetRFID_getAntennaOn;
    Function<Handle, int> CPhidgetRFID_setAntennaOn;
    Function<Handle, int> CPhidgetRFID_setLEDOn;
    Function<Handle, int, int> CPhidgetRFID_setOutputState;
};

// Runs the Phidgets driver check (its message shown at most once per process) and answers the
// library, bound on the first call that finds it; null while the library is absent.
const Library* LibraryIfPresent();
// The library once a check has bound it, without a check: a component that made a handle
// releases it through this even when a later check would fail.
const Library* BoundLibrary();

} // namespace phidgets
