#include "registry/FactoryTable.h"

// Factories of the DSP code translator's components; the factory table calls this once when it
// fills itself.
void RegisterDspFactories(CFactoryTable&)
{
    // No component class of this subsystem is built yet: its ids create nothing.
}
