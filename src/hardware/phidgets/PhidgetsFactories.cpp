/*
 * Enters the Phidgets component classes in the factory table that the caller passes, one call for
 * each class. No id is written here: RegisterOwnId gets just the class, and the classes carry
 * their ids themselves, such as 570 in CInstPhidgetsAccel and 579 in CInstPhidgetsSpatial.
 */
#include "hardware/phidgets/PhidgetsFactories.h"

#include "hardware/phidgets/InstPhidgets8_8_8LCD.h"
#include "hardware/phidgets/InstPhidgetsFreqCtr.h"
#include "hardware/phidgets/InstPhidgetsGPS.h"
#include "hardware/phidgets/InstPhidgetsIR.h"
#include "hardware/phidgets/InstPhidgetsIfKit.h"
#include "hardware/phidgets/InstPhidgetsMotion.h"
#include "hardware/phidgets/InstPhidgetsOutputBoards.h"
#include "hardware/phidgets/InstPhidgetsRFID.h"
#include "hardware/phidgets/InstPhidgetsSensorBoards.h"
#include "hardware/phidgets/InstPhidgetsSpatial.h"
#include "registry/FactoryTable.h"

// A new component needs its header included above, so that the class can be named as the template
// argument, and one call below. The groups are for reading only; no call uses the result of
// another.
void RegisterPhidgetsFactories(CFactoryTable& table)
{
    // Interface kits and touch sensors.
    table.RegisterOwnId<CInstPhidgets0_0_4>();
    table.RegisterOwnId<CInstPhidgets0_0_8>();
    table.RegisterOwnId<CInstPhidgets0_16_16>();
    table.RegisterOwnId<CInstPhidgets2_2_2>();
    table.RegisterOwnId<CInstPhidgets8_8_8>();
    table.RegisterOwnId<CInstPhidgetsTouch>();

    // The text LCD.
    table.RegisterOwnId<CInstPhidgets8_8_8LCD>();

    // Sensor and output boards.
    table.RegisterOwnId<CInstPhidgetsAccel>();
    table.RegisterOwnId<CInstPhidgetsTemp>();
    table.RegisterOwnId<CInstPhidgetsBridge>();
    table.RegisterOwnId<CInstPhidgetsAnalog>();
    table.RegisterOwnId<CInstPhidgetsLED>();
    table.RegisterOwnId<CInstPhidgetsFreqCtr>();
    table.RegisterOwnId<CInstPhidgetsGPS>();
    table.RegisterOwnId<CInstPhidgetsRFID>();

    // The infrared transceiver and the spatial sensor.
    table.RegisterOwnId<CInstPhidgetsIR>();
    table.RegisterOwnId<CInstPhidgetsSpatial>();

    // The motion controllers.
    table.RegisterOwnId<CInstPhidgetsAdvServo>();
    table.RegisterOwnId<CInstPhidgetsMotorControl>();
    table.RegisterOwnId<CInstPhidgetsStepper>();
    table.RegisterOwnId<CInstPhidgetsEncoder>();
}
