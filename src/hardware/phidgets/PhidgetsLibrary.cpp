#include "hardware/phidgets/PhidgetsLibrary.h"

namespace phidgets
{

namespace
{

#define VELMORANT_BIND_PHIDGETS(name) library.name.Bind(handle, #name)

void BindAll(Library& library, platform::LibraryHandle handle)
{
    VELMORANT_BIND_PHIDGETS(CPhidget_open);
    VELMORANT_BIND_PHIDGETS(CPhidget_openRemote);
    VELMORANT_BIND_PHIDGETS(CPhidget_openRemoteIP);
    VELMORANT_BIND_PHIDGETS(CPhidget_close);
    VELMORANT_BIND_PHIDGETS(CPhidget_delete);
    VELMORANT_BIND_PHIDGETS(CPhidget_getDeviceID);
    VELMORANT_BIND_PHIDGETS(CPhidget_set_OnAttach_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidget_set_OnDetach_Handler);

    VELMORANT_BIND_PHIDGETS(CPhidgetInterfaceKit_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetInterfaceKit_set_OnSensorChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetInterfaceKit_set_OnInputChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetInterfaceKit_setOutputState);
    VELMORANT_BIND_PHIDGETS(CPhidgetInterfaceKit_setSensorChangeTrigger);

    VELMORANT_BIND_PHIDGETS(CPhidgetTextLCD_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetTextLCD_setDisplayString);
    VELMORANT_BIND_PHIDGETS(CPhidgetTextLCD_setDisplayCharacter);
    VELMORANT_BIND_PHIDGETS(CPhidgetTextLCD_setCursorOn);
    VELMORANT_BIND_PHIDGETS(CPhidgetTextLCD_setCursorBlink);
    VELMORANT_BIND_PHIDGETS(CPhidgetTextLCD_setBacklight);
    VELMORANT_BIND_PHIDGETS(CPhidgetTextLCD_setContrast);
    VELMORANT_BIND_PHIDGETS(CPhidgetTextLCD_setBrightness);
    VELMORANT_BIND_PHIDGETS(CPhidgetTextLCD_setScreen);
    VELMORANT_BIND_PHIDGETS(CPhidgetTextLCD_setScreenSize);

    VELMORANT_BIND_PHIDGETS(CPhidgetSpatial_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetSpatial_set_OnSpatialData_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetSpatial_getAccelerationAxisCount);
    VELMORANT_BIND_PHIDGETS(CPhidgetSpatial_getGyroAxisCount);
    VELMORANT_BIND_PHIDGETS(CPhidgetSpatial_getCompassAxisCount);
    VELMORANT_BIND_PHIDGETS(CPhidgetSpatial_setDataRate);
    VELMORANT_BIND_PHIDGETS(CPhidgetSpatial_zeroGyro);

    VELMORANT_BIND_PHIDGETS(CPhidgetAccelerometer_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetAccelerometer_set_OnAccelerationChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetAccelerometer_setAccelerationChangeTrigger);

    VELMORANT_BIND_PHIDGETS(CPhidgetTemperatureSensor_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetTemperatureSensor_setTemperatureChangeTrigger);
    VELMORANT_BIND_PHIDGETS(CPhidgetTemperatureSensor_setThermocoupleType);
    VELMORANT_BIND_PHIDGETS(CPhidgetTemperatureSensor_getAmbientTemperature);

    VELMORANT_BIND_PHIDGETS(CPhidgetBridge_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetBridge_set_OnBridgeData_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetBridge_setDataRate);
    VELMORANT_BIND_PHIDGETS(CPhidgetBridge_setEnabled);
    VELMORANT_BIND_PHIDGETS(CPhidgetBridge_setGain);

    VELMORANT_BIND_PHIDGETS(CPhidgetAnalog_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetAnalog_setEnabled);
    VELMORANT_BIND_PHIDGETS(CPhidgetAnalog_setVoltage);

    VELMORANT_BIND_PHIDGETS(CPhidgetLED_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetLED_getLEDCount);
    VELMORANT_BIND_PHIDGETS(CPhidgetLED_getBrightness);
    VELMORANT_BIND_PHIDGETS(CPhidgetLED_setBrightness);
    VELMORANT_BIND_PHIDGETS(CPhidgetLED_setVoltage);
    VELMORANT_BIND_PHIDGETS(CPhidgetLED_setCurrentLimit);

    VELMORANT_BIND_PHIDGETS(CPhidgetIR_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetIR_set_OnCode_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetIR_set_OnLearn_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetIR_Transmit);
}

#undef VELMORANT_BIND_PHIDGETS

CVendorLibrary<Library>& TheLibrary()
{
    static CVendorLibrary<Library>& library = *new CVendorLibrary<Library>(
        DriverCheck::Phidgets, platform::DriverLibrarySet::Phidgets, BindAll);
    return library;
}

} // namespace

const Library* LibraryIfPresent()
{
    return TheLibrary().IfPresent();
}

const Library* BoundLibrary()
{
    return TheLibrary().Bound();
}

} // namespace phidgets
