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

// The answer of a call that succeeded.
constexpr int kOk = 0;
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
};

// Runs the Phidgets driver check (its message shown at most once per process) and answers the
// library, bound on the first call that finds it; null while the library is absent.
const Library* LibraryIfPresent();
// The library once a check has bound it, without a check: a component that made a handle
// releases it through this even when a later check would fail.
const Library* BoundLibrary();

} // namespace phidgets
