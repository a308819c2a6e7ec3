#include "registry/FactoryTable.h"

// Factories of the data-flow primitives; the factory table calls this once when it fills itself.
void RegisterFlowFactories(CFactoryTable&)
{
    // No component class of this subsystem is built yet: its ids create nothing.
}
