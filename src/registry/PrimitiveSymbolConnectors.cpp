// The connectors that a descriptor makes for a component of its type.

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "registry/PrimitiveSymbol.h"

#include <cmath>

namespace
{

// Drops the fraction toward zero: 2.9 becomes 2 and -2.9 becomes -2. NaN and infinity become 0,
// since converting them to an integer is undefined.
int16_t ToOffset(float value)
{
    return static_cast<int16_t>(std::isfinite(value) ? static_cast<int32_t>(value) : 0);
}

template <typename Connector>
void CreateConnectors(CInst* component, const CPrimitiveSymbol::Connectors& descriptions,
                      std::vector<Connector*>& connectors)
{
    // Reserving first means push_back need not reallocate, and so cannot throw, while the new
    // connector is held only by a raw pointer.
    connectors.reserve(connectors.size() + descriptions.size());
    for (size_t i = 0; i < descriptions.size(); ++i)
    {
        const CSymbolConnector& description = *descriptions[i];
        // The index is the position among the descriptions, so it starts at 0 even when the list
        // already has entries.
        auto* connector = new Connector(component, static_cast<int>(i),
                                        ToOffset(description.GetX()), ToOffset(description.GetY()));
        // The previous type stays 0: the descriptor gives the first type.
        connector->SetTypeRecord(description.GetTypeRecord());
        connectors.push_back(connector);
    }
}

} // namespace

void CPrimitiveSymbol::CreateInputs(CInst* component, std::vector<CConnectorIn*>& inputs) const
{
    CreateConnectors(component, m_inputs, inputs);
}

void CPrimitiveSymbol::CreateOutputs(CInst* component, std::vector<CConnectorOut*>& outputs) const
{
    CreateConnectors(component, m_outputs, outputs);
}
