#include "graph/GraphEngineSeam.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/Inst.h"

CSynth* GraphEngineSeam::GetEngine(CInst* component)
{
    return component != nullptr ? component->GetSynth() : nullptr;
}

int32_t GraphEngineSeam::GetTypeId(CInst* component)
{
    return component != nullptr ? component->GetTypeId() : -1;
}

int32_t GraphEngineSeam::NewPassId(CInst* component)
{
    return component != nullptr ? component->NewPassId() : 0;
}

void GraphEngineSeam::DeliverEvent(CInst* component, CTimedEventBase* event, uint16_t tag)
{
    if (component != nullptr)
        component->T_Event(event, tag);
}

CInst* GraphEngineSeam::GetOwner(CConnectorOut* output)
{
    return output != nullptr ? output->GetOwner() : nullptr;
}

int32_t GraphEngineSeam::GetType(CConnectorOut* output)
{
    return output != nullptr ? output->GetType() : 0;
}

int32_t GraphEngineSeam::GetIndex(CConnectorOut* output)
{
    return output != nullptr ? output->GetIndex() : 0;
}

void GraphEngineSeam::DeliverEvent(CConnectorOut* output, CTimedEventBase* event)
{
    if (output != nullptr)
        output->T_Event(event);
}

void GraphEngineSeam::Trigger(CConnectorOut* output, int32_t passId)
{
    if (output != nullptr)
        output->L2R_TriggerId(passId);
}

CInst* GraphEngineSeam::GetOwner(CConnectorIn* input)
{
    return input != nullptr ? input->GetOwner() : nullptr;
}

void GraphEngineSeam::Trigger(CConnectorIn* input, int32_t passId)
{
    if (input != nullptr)
        input->L2R_TriggerId(passId);
}

CInst* GraphEngineSeam::GetView(CConnectorIn* input, int32_t)
{
    return input != nullptr ? input->R2L_GetView(input->NewPassId()) : nullptr;
}

IEngineGraphSeam& GetComponentGraphSeam()
{
    static GraphEngineSeam seam;
    return seam;
}
