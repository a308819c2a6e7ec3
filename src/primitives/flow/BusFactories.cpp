/*
 * Registers the bus create, bus extract and multiplexer classes, each under its own type id, as
 * one step of RegisterFlowFactories.
 */
#include "primitives/flow/InstBusCreate.h"
#include "primitives/flow/InstBusExtract.h"
#include "primitives/flow/InstMultiplexer.h"
#include "registry/FactoryTable.h"

void RegisterBusFactories(CFactoryTable& table)
{
    table.Register<CInstBusCreate>(CInstBusCreate::kTypeId);
    table.Register<CInstBusExtract>(CInstBusExtract::kTypeId);
    table.Register<CInstMultiplexer>(CInstMultiplexer::kTypeId);
}
