#pragma once
// Connectors that an engine component adds itself when its descriptor names none.

#include "registry/ConnectorTypes.h"

#include <initializer_list>

class CInst;

// Appends inputs on the left edge and outputs on the right, one per type in order, each at the
// next index and row.
void AddComponentConnectors(CInst& component, std::initializer_list<ConnectorTypeCode> inputs,
                            std::initializer_list<ConnectorTypeCode> outputs);
