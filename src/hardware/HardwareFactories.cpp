#include "hardware/InstComPortString.h"
#include "hardware/InstExternalDll.h"
#include "hardware/InstHID.h"
#include "hardware/controllers/InstWiiNunchuck.h"
#include "hardware/controllers/InstWiimote.h"
#include "hardware/controllers/InstWiimoteIR.h"
#include "hardware/controllers/InstXBox360.h"
#include "hardware/dmx/InstDMX.h"
#include "hardware/emacsys/InstEmacsys.h"
#include "hardware/emacsys/InstEmacsysGSM.h"
#include "hardware/labjack/InstLabJack.h"
#include "hardware/mcdaq/InstMCDAQ.h"
#include "hardware/netvox/InstNetvox.h"
#include "hardware/netvox/InstNetvoxUSB.h"
#include "hardware/owl/InstOWL.h"
#include "hardware/phidgets/PhidgetsFactories.h"
#include "hardware/quillbox/InstQbxModules.h"
#include "hardware/quillbox/InstQuillbox.h"
#include "hardware/ximea/InstXimea.h"
#include "registry/FactoryTable.h"

// Factories of the hardware I/O components; the factory table calls this once when it fills itself.
void RegisterHardwareFactories(CFactoryTable& table)
{
    // The serial port and the HID devices.
    table.RegisterOwnId<CInstComPortString>();
    table.RegisterOwnId<CInstHID>();

    // The Emacsys board and its GSM modem.
    table.RegisterOwnId<CInstEmacsys>();
    table.RegisterOwnId<CInstEmacsysGSM>();

    // The Quillbox board and the modules of its claws.
    table.RegisterOwnId<CInstQuillbox>();
    table.RegisterOwnId<CInstQbxDigitalIO>();
    table.RegisterOwnId<CInstQbxTempIR>();
    table.RegisterOwnId<CInstQbxCapSense>();
    table.RegisterOwnId<CInstQbxRelay>();
    table.RegisterOwnId<CInstQbx7SegLED>();
    table.RegisterOwnId<CInstQbxBuzzer>();
    table.RegisterOwnId<CInstQbx8x8LED>();
    table.RegisterOwnId<CInstQbxProximity>();
    table.RegisterOwnId<CInstQbxAccel>();
    table.RegisterOwnId<CInstQbxSpeakup>();
    table.RegisterOwnId<CInstQbxGyro>();
    table.RegisterOwnId<CInstQbxRFID>();
    table.RegisterOwnId<CInstQbxSegway>();
    table.RegisterOwnId<CInstQbxLEDStrip>();

    // The game controllers.
    table.RegisterOwnId<CInstWiimote>();
    table.RegisterOwnId<CInstWiimoteIR>();
    table.RegisterOwnId<CInstWiiNunchuck>();
    table.RegisterOwnId<CInstXBox360>();

    // The external DLL.
    table.RegisterOwnId<CInstExternalDll>();

    // The Measurement Computing boards.
    table.RegisterOwnId<CInstMCDAQ1208FS>();
    table.RegisterOwnId<CInstMCDAQ1608FS>();
    table.RegisterOwnId<CInstMCDAQUSBTEMP>();

    // The Netvox ZigBee network and its devices.
    table.RegisterOwnId<CInstNetvoxUSB>();
    table.RegisterOwnId<CInstNetvoxPowerOutlet>();
    table.RegisterOwnId<CInstNetvoxTempSensor>();
    table.RegisterOwnId<CInstNetvoxAlarmSecurity>();
    table.RegisterOwnId<CInstNetvoxLightSensor>();

    // The OWL energy monitor.
    table.RegisterOwnId<CInstOWL>();

    // The Phidgets boards.
    RegisterPhidgetsFactories(table);

    // The DMX output, the LabJack boards and the Ximea camera.
    table.RegisterOwnId<CInstDMX>();
    table.RegisterOwnId<CInstLabJack>();
    table.RegisterOwnId<CInstLabJackLV>();
    table.RegisterOwnId<CInstXimea>();
}
