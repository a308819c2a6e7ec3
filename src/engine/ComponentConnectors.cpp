/*
 * Builds connectors from two lists of type codes and appends them to a component, inputs in column
 * -1 and outputs in column 5.
 */
#include "engine/ComponentConnectors.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/Inst.h"

namespace
{

constexpr int16_t kInputX = -1;
constexpr int16_t kOutputX = 5;

// Connectors take the odd rows: index 0 lies at row 1, index 2 at row 5.
int16_t RowOf(int index)
{
    return static_cast<int16_t>(2 * index + 1);
}

} // namespace

void AddComponentConnectors(CInst& component, std::initializer_list<ConnectorTypeCode> inputs,
                            std::initializer_list<ConnectorTypeCode> outputs)
{
    for (ConnectorTypeCode type : inputs)
    {
        // Counted before the append, so connectors already present keep their indexes and rows.
        const int index = static_cast<int>(component.m_inputs.size());
        auto* input = new CConnectorIn(&component, index, kInputX, RowOf(index));
        input->SetType(type);
        component.m_inputs.push_back(input);
    }
    for (ConnectorTypeCode type : outputs)
    {
        const int index = static_cast<int>(component.m_outputs.size());
        auto* output = new CConnectorOut(&component, index, kOutputX, RowOf(index));
        output->SetType(type);
        component.m_outputs.push_back(output);
    }
}
