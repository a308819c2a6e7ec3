#include "registry/FactoryTable.h"

// Factories of the media, vision and sequencer components; the factory table calls this once when
// it fills itself.
void RegisterMediaFactories(CFactoryTable&)
{
    // No component class of this subsystem is built yet: its ids create nothing.
}
