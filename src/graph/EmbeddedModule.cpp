#include "graph/EmbeddedModule.h"

#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"

namespace
{

constexpr int16_t kInputPinTypeId = 138;
constexpr int16_t kOutputPinTypeId = 139;

} // namespace

CEmbeddedModule::~CEmbeddedModule()
{
    delete m_module;
}

CEmbeddedModule* FindPropertyPinHost(CInstCustom* module)
{
    if (module == nullptr)
        return nullptr;
    for (CInst* component : module->m_content->m_components)
    {
        if (component == nullptr)
            continue;
        int16_t typeId = component->GetTypeId();
        if (typeId != kInputPinTypeId && typeId != kOutputPinTypeId)
            continue;
        auto* pin = dynamic_cast<IPropertyPin*>(component);
        if (pin != nullptr && pin->IsPropertyPin())
            return pin->GetPropertyHost();
    }
    return nullptr;
}
