#include "registry/FactoryTable.h"

// Factories of the hardware I/O components; the factory table calls this once when it fills itself.
void RegisterHardwareFactories(CFactoryTable&)
{
    // No component class of this subsystem is built yet: its ids create nothing.
}
