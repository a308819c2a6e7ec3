#include "registry/FactoryTable.h"

// Factories of the script host's components; the factory table calls this once when it fills
// itself.
void RegisterScriptFactories(CFactoryTable&)
{
    // No component class of this subsystem is built yet: its ids create nothing.
}
