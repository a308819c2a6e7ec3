#include "hardware/InstComPortString.h"
#include "hardware/InstExternalDll.h"
#include "hardware/InstHID.h"
#include "hardware/phidgets/PhidgetsFactories.h"
#include "registry/FactoryTable.h"

// Factories of the hardware I/O components; the factory table calls this once when it fills itself.
void RegisterHardwareFactories(CFactoryTable& table)
{
    // The serial port and the HID devices.
    table.RegisterOwnId<CInstComPortString>();
    table.RegisterOwnId<CInstHID>();

    // The external DLL.
    table.RegisterOwnId<CInstExternalDll>();

    // The Phidgets boards.
    RegisterPhidgetsFactories(table);
}
