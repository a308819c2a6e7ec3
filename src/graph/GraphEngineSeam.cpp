#include "graph/GraphEngineSeam.h"

#include "engine/InstPresetManager.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/InstWirelessOut.h"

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

CInstCustom* GraphEngineSeam::CreateRootContainer(CSynth* engine)
{
    return new CInstCustom(0, nullptr, {10, 10}, engine);
}

void GraphEngineSeam::DeleteRootContainer(CInstCustom* root)
{
    delete root;
}

bool GraphEngineSeam::IsModuleSyncIdUsed(int16_t id, CInstCustom* module, CInstCustom* excluded)
{
    return CInstCustom::ContainsSharedId(id, module, excluded);
}

void GraphEngineSeam::ClearSharedIds(CInstCustom* root)
{
    if (root != nullptr)
        root->ClearSharedId();
}

void GraphEngineSeam::CollectComponentsOfType(CInstCustom* module, int32_t typeId,
                                              std::vector<CInst*>& result)
{
    if (module != nullptr)
        module->CollectComponentsOfType(result, static_cast<int16_t>(typeId), 0);
}

void GraphEngineSeam::UnlinkAll(CInstWirelessOut* wirelessOut)
{
    if (wirelessOut != nullptr)
        wirelessOut->UnlinkAll();
}

void GraphEngineSeam::RelinkWireless(CInstWirelessOut* wirelessOut)
{
    if (wirelessOut != nullptr)
        wirelessOut->UpdateLinks();
}

void GraphEngineSeam::ResolveSavedLinks(CInstWirelessOut* wirelessOut)
{
    if (wirelessOut != nullptr)
        wirelessOut->ResolveSavedLinks();
}

IEngineGraphSeam& GetComponentGraphSeam()
{
    static GraphEngineSeam seam;
    return seam;
}

void GraphEngineSeam::ReapplyPrograms(CInstPresetManager* manager)
{
    manager->ReapplyPrograms(true);
}
