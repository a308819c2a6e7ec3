/*
 * Gives the Phidgets components one shared table of the vendor library's functions. BindAll fills
 * the members of a Library from the loaded library by their exported names; TheLibrary makes the
 * one CVendorLibrary, which is given BindAll, and LibraryIfPresent and BoundLibrary are the two
 * ways to reach its table. Components call the functions through that table, so a function that a
 * component calls needs both a member in Library and a line in BindAll.
 */
#include "hardware/phidgets/PhidgetsLibrary.h"

namespace phidgets
{

namespace
{

// The name serves twice, as the member and, through #name, as the text to look up: CPhidget_open
// becomes library.CPhidget_open.Bind(handle, "CPhidget_open"). A member must therefore be spelled
// exactly like the exported function. The macro also relies on variables called library and handle
// where it is used.
#define VELMORANT_BIND_PHIDGETS(name) library.name.Bind(handle, #name)

// Handed to CVendorLibrary as a function and not called directly here. A member of Library without
// a line below is not bound by it. The order of the lines does not matter, as each one names its
// own function; they are grouped by device class. It returns nothing, so its caller learns nothing
// from it about a name that was not found.
void BindAll(Library& library, platform::LibraryHandle handle)
{
    // Shared by all device classes. The three open functions match the three kinds of
    // PhidgetsAddress: local, by server id, and by IP address and port.
    VELMORANT_BIND_PHIDGETS(CPhidget_open);
    VELMORANT_BIND_PHIDGETS(CPhidget_openRemote);
    VELMORANT_BIND_PHIDGETS(CPhidget_openRemoteIP);
    VELMORANT_BIND_PHIDGETS(CPhidget_close);
    VELMORANT_BIND_PHIDGETS(CPhidget_delete);
    VELMORANT_BIND_PHIDGETS(CPhidget_getDeviceID);
    VELMORANT_BIND_PHIDGETS(CPhidget_set_OnAttach_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidget_set_OnDetach_Handler);

    // The interface kit reports through two handlers. No function that reads a sensor or an input
    // is bound, so reading one on request would take a further member and line.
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

    // CInstPhidgetsSpatial uses the create and handler functions while setting up, the axis counts
    // when a board attaches, and the last two when an input is triggered.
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

    // The ambient temperature is the one value bound with a getter; the other temperatures arrive
    // through the change handler.
    VELMORANT_BIND_PHIDGETS(CPhidgetTemperatureSensor_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetTemperatureSensor_setTemperatureChangeTrigger);
    VELMORANT_BIND_PHIDGETS(CPhidgetTemperatureSensor_setThermocoupleType);
    VELMORANT_BIND_PHIDGETS(CPhidgetTemperatureSensor_getAmbientTemperature);

    // Bridge values come only through the data handler; the functions after it set the board up.
    VELMORANT_BIND_PHIDGETS(CPhidgetBridge_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetBridge_set_OnBridgeData_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetBridge_setDataRate);
    VELMORANT_BIND_PHIDGETS(CPhidgetBridge_setEnabled);
    VELMORANT_BIND_PHIDGETS(CPhidgetBridge_setGain);

    // No handler is bound for the analog board or for the LED board below: they are only written
    // to, apart from the LED count and brightness.
    VELMORANT_BIND_PHIDGETS(CPhidgetAnalog_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetAnalog_setEnabled);
    VELMORANT_BIND_PHIDGETS(CPhidgetAnalog_setVoltage);

    VELMORANT_BIND_PHIDGETS(CPhidgetLED_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetLED_getLEDCount);
    VELMORANT_BIND_PHIDGETS(CPhidgetLED_getBrightness);
    VELMORANT_BIND_PHIDGETS(CPhidgetLED_setBrightness);
    VELMORANT_BIND_PHIDGETS(CPhidgetLED_setVoltage);
    VELMORANT_BIND_PHIDGETS(CPhidgetLED_setCurrentLimit);

    // Transmit needs a code together with its record; ParseIrLearnedText makes both from a learned
    // code's text.
    VELMORANT_BIND_PHIDGETS(CPhidgetIR_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetIR_set_OnCode_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetIR_set_OnLearn_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetIR_Transmit);

    // The position limits have both getters and setters, unlike the velocity and acceleration
    // limits, whose minimum and maximum can only be read.
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_set_OnPositionChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_set_OnVelocityChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_getMotorCount);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_getStopped);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_getVelocityMin);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_getVelocityMax);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_getAccelerationMin);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_getAccelerationMax);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_getPositionMin);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_getPositionMax);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_setServoType);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_setEngaged);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_setSpeedRampingOn);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_setPosition);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_setVelocityLimit);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_setAcceleration);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_setPositionMin);
    VELMORANT_BIND_PHIDGETS(CPhidgetAdvancedServo_setPositionMax);

    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_set_OnVelocityChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_set_OnInputChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_set_OnSensorUpdate_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_set_OnEncoderPositionChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_set_OnBackEMFUpdate_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_getMotorCount);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_getVelocity);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_getAccelerationMin);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_getAccelerationMax);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_getEncoderPosition);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_setVelocity);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_setAcceleration);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_setBraking);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_setEncoderPosition);
    VELMORANT_BIND_PHIDGETS(CPhidgetMotorControl_setBackEMFSensingState);

    // setTargetPosition asks for a move, while setCurrentPosition only redefines where the motor
    // counts itself to be.
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_set_OnPositionChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_set_OnVelocityChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_set_OnInputChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_getMotorCount);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_getStopped);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_getCurrentPosition);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_getVelocity);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_getVelocityMin);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_getVelocityMax);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_getAccelerationMin);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_getAccelerationMax);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_getCurrentMin);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_getCurrentMax);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_getPositionMin);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_getPositionMax);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_setEngaged);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_setTargetPosition);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_setVelocityLimit);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_setAcceleration);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_setCurrentLimit);
    VELMORANT_BIND_PHIDGETS(CPhidgetStepper_setCurrentPosition);

    VELMORANT_BIND_PHIDGETS(CPhidgetEncoder_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetEncoder_set_OnPositionChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetEncoder_set_OnInputChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetEncoder_getEncoderCount);
    VELMORANT_BIND_PHIDGETS(CPhidgetEncoder_getInputCount);
    VELMORANT_BIND_PHIDGETS(CPhidgetEncoder_getPosition);
    VELMORANT_BIND_PHIDGETS(CPhidgetEncoder_getIndexPosition);
    VELMORANT_BIND_PHIDGETS(CPhidgetEncoder_setEnabled);
    VELMORANT_BIND_PHIDGETS(CPhidgetEncoder_setPosition);

    VELMORANT_BIND_PHIDGETS(CPhidgetFrequencyCounter_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetFrequencyCounter_set_OnCount_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetFrequencyCounter_getFrequency);
    VELMORANT_BIND_PHIDGETS(CPhidgetFrequencyCounter_getTotalCount);
    VELMORANT_BIND_PHIDGETS(CPhidgetFrequencyCounter_getTotalTime);
    VELMORANT_BIND_PHIDGETS(CPhidgetFrequencyCounter_setEnabled);
    VELMORANT_BIND_PHIDGETS(CPhidgetFrequencyCounter_setFilter);
    VELMORANT_BIND_PHIDGETS(CPhidgetFrequencyCounter_setTimeout);
    VELMORANT_BIND_PHIDGETS(CPhidgetFrequencyCounter_reset);

    VELMORANT_BIND_PHIDGETS(CPhidgetGPS_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetGPS_set_OnPositionChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetGPS_set_OnPositionFixStatusChange_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetGPS_getHeading);
    VELMORANT_BIND_PHIDGETS(CPhidgetGPS_getVelocity);

    VELMORANT_BIND_PHIDGETS(CPhidgetRFID_create);
    VELMORANT_BIND_PHIDGETS(CPhidgetRFID_set_OnTag2_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetRFID_set_OnTagLost2_Handler);
    VELMORANT_BIND_PHIDGETS(CPhidgetRFID_getAntennaOn);
    VELMORANT_BIND_PHIDGETS(CPhidgetRFID_setAntennaOn);
    VELMORANT_BIND_PHIDGETS(CPhidgetRFID_setLEDOn);
    VELMORANT_BIND_PHIDGETS(CPhidgetRFID_setOutputState);
}

#undef VELMORANT_BIND_PHIDGETS

CVendorLibrary<Library>& TheLibrary()
{
    // The object is made on the first call, and C++ lets just one thread make it when several
    // arrive together. It is allocated and never deleted, so its destructor does not run at
    // program exit, and a component or library thread that is still active then finds it intact.
    static CVendorLibrary<Library>& library = *new CVendorLibrary<Library>(
        DriverCheck::Phidgets, platform::DriverLibrarySet::Phidgets, BindAll);
    return library;
}

} // namespace

// Callers test the result: CInstPhidgetsSpatial::OnSyncEvent skips reading the axis counts when it
// is null.
const Library* LibraryIfPresent()
{
    return TheLibrary().IfPresent();
}

// Callers such as CInstPhidgetsSpatial::CreateHandle use the result without a null test, so it
// belongs only on paths that run once the library has been found; elsewhere LibraryIfPresent is
// the one to use.
const Library* BoundLibrary()
{
    return TheLibrary().Bound();
}

} // namespace phidgets
