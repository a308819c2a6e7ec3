/*
 * Triggers a component's outputs by passing a pass id to L2R_TriggerId, either the caller's or a
 * new one per output.
 */
#include "graph/OutputTrigger.h"

#include "graph/ConnectorOut.h"
#include "graph/Inst.h"

void TriggerOutput(CInst& component, int index, int32_t passId)
{
    if (CConnectorOut* output = component.GetOutput(index))
        output->L2R_TriggerId(passId);
}

void TriggerAllOutputs(CInst& component, int32_t passId)
{
    for (CConnectorOut* output : component.m_outputs)
        output->L2R_TriggerId(passId);
}

void TriggerOutputsFresh(CInst& component, int first, int last)
{
    // The last index is included; nothing happens when first exceeds last.
    for (int index = first; index <= last; ++index)
        TriggerOutput(component, index, component.NewPassId());
}
