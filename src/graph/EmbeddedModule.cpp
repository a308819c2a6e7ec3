/*
 * Carries requests from the property pins of a hosted control to the component that owns the host.
 * Boolean, integer, float, string and paint tool requests go to the owner's output at the index
 * first and to the owner's own handler when there is no such output; the other value types go
 * straight to the handler. An edit travels the same way through NotifyOwner. Without an owner each
 * request ends in a neutral value. FindPropertyPinHost goes the other way round, from a control
 * module back to its host through a property pin.
 */
#include "graph/EmbeddedModule.h"

#include "graph/ConnectorOut.h"
#include "graph/InstAllInProp.h"
#include "graph/InstAllOutProp.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "graph/ModulePinRules.h"

CEmbeddedModule::CEmbeddedModule(CInst* owner) : m_owner(owner) {}

CEmbeddedModule::~CEmbeddedModule()
{
    // The host owns the control it still holds. One already released through SetModule(nullptr) is
    // not reached here, and deleting null does nothing.
    delete m_module;
    m_module = nullptr;
}

namespace
{

// The owner's output for the index; null for a negative index or beyond the outputs.
CConnectorOut* OwnerOutput(CInst* owner, int index)
{
    return owner != nullptr ? owner->GetOutput(static_cast<int16_t>(index)) : nullptr;
}

bool IsNegative(int index)
{
    // The index is narrowed as for GetOutput, so both agree on the sign: 40000 becomes -25536 and
    // counts as negative, while 65538 becomes 2 and does not.
    return static_cast<int16_t>(index) < 0;
}

} // namespace

bool CEmbeddedModule::GetOwnerBoolean(int32_t passId, int index)
{
    if (m_owner == nullptr || IsNegative(index))
        return false;
    // A null output here means the index lies beyond the outputs, since a missing owner and a
    // negative index have already returned.
    CConnectorOut* output = OwnerOutput(m_owner, index);
    return output != nullptr ? output->GetBoolean(passId) : m_owner->R2L_GetBoolean(passId, index);
}

int32_t CEmbeddedModule::GetOwnerInt(int32_t passId, int index)
{
    if (m_owner == nullptr || IsNegative(index))
        return 0;
    CConnectorOut* output = OwnerOutput(m_owner, index);
    return output != nullptr ? output->GetInt(passId) : m_owner->R2L_GetInt(passId, index);
}

float CEmbeddedModule::GetOwnerFloat(int32_t passId, int index)
{
    if (m_owner == nullptr || IsNegative(index))
        return 0.0f;
    CConnectorOut* output = OwnerOutput(m_owner, index);
    return output != nullptr ? output->GetFloat(passId) : m_owner->R2L_GetFloat(passId, index);
}

std::string CEmbeddedModule::GetOwnerString(int32_t passId, int index)
{
    if (m_owner == nullptr || IsNegative(index))
        return {};
    CConnectorOut* output = OwnerOutput(m_owner, index);
    return output != nullptr ? output->GetString(passId) : m_owner->R2L_GetString(passId, index);
}

CPaintTool* CEmbeddedModule::GetOwnerPaintTool(int32_t passId, int index)
{
    if (m_owner == nullptr || IsNegative(index))
        return nullptr;
    CConnectorOut* output = OwnerOutput(m_owner, index);
    return output != nullptr ? output->R2L_GetPaintTool(passId)
                             : m_owner->R2L_GetPaintTool(passId, index);
}

// Colour, bitmap, string format and font come from the owner's handler for the index.
platform::StringFormat* CEmbeddedModule::GetOwnerStringFormat(int32_t passId, int index)
{
    if (m_owner == nullptr || IsNegative(index))
        return nullptr;
    return m_owner->R2L_GetStringFormat(passId, index);
}

platform::Color* CEmbeddedModule::GetOwnerColor(int32_t passId, int index)
{
    if (m_owner == nullptr || IsNegative(index))
        return nullptr;
    return m_owner->R2L_GetColor(passId, index);
}

platform::Font* CEmbeddedModule::GetOwnerFont(int32_t passId, float zoom, int index)
{
    if (m_owner == nullptr || IsNegative(index))
        return nullptr;
    return m_owner->R2L_GetFont(passId, zoom, index);
}

platform::Bitmap* CEmbeddedModule::GetOwnerBitmap(int32_t passId, int index)
{
    if (m_owner == nullptr || IsNegative(index))
        return nullptr;
    return m_owner->R2L_GetBitmap(passId, index);
}

std::string CEmbeddedModule::GetOwnerLabel()
{
    return m_owner != nullptr ? m_owner->GetLabel() : std::string();
}

void CEmbeddedModule::NotifyOwner(int32_t passId, int index)
{
    // Unlike the getters, this passes a negative index on to the owner unchanged.
    if (m_owner != nullptr)
        m_owner->OnPropertyValue(passId, index);
}

CEmbeddedModule* FindPropertyPinHost(CInstCustom* module)
{
    if (module == nullptr)
        return nullptr;
    for (CInst* component : module->m_content->m_components)
    {
        if (component == nullptr)
            continue;
        // The type id alone does not identify a property pin, because a converted pin keeps the id
        // of the pin it replaced. The cast and IsPropertyPin decide.
        int16_t typeId = component->GetTypeId();
        if (typeId == kInputPinTypeId)
        {
            auto* pin = dynamic_cast<CInstAllInProp*>(component);
            // The first match is enough, as ConvertPins gives the same host to each pin it
            // creates.
            if (pin != nullptr && pin->IsPropertyPin())
                return pin->m_host;
        }
        else if (typeId == kOutputPinTypeId)
        {
            auto* pin = dynamic_cast<CInstAllOutProp*>(component);
            if (pin != nullptr && pin->IsPropertyPin())
                return pin->m_host;
        }
    }
    return nullptr;
}
