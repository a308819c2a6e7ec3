#include "registry/FactoryTable.h"

// Factories of the audio stream and device components; the factory table calls this once when it
// fills itself.
void RegisterStreamFactories(CFactoryTable&)
{
    // No component class of this subsystem is built yet: its ids create nothing.
}
