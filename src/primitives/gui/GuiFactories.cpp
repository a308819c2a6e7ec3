#include "registry/FactoryTable.h"

// Factories of the GUI and drawing primitives; the factory table calls this once when it fills
// itself.
void RegisterGuiFactories(CFactoryTable&)
{
    // No component class of this subsystem is built yet: its ids create nothing.
}
