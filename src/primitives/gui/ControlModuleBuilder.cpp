#include "primitives/gui/ControlModuleBuilder.h"

#include "engine/FileVersion.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "graph/ModuleResources.h"
#include "platform/Archive.h"
#include "registry/FactoryTable.h"

#include <mutex>
#include <set>

namespace
{

constexpr int16_t kTypeIdModule = 1;
constexpr int16_t kTypeIdInputPin = 2;
constexpr int16_t kTypeIdOutputPin = 4;
constexpr float kInputPinX = 0;
constexpr float kOutputPinX = 30;

} // namespace

CControlModuleBuilder::CControlModuleBuilder(const char* label)
    : m_module(
          std::make_unique<CInstCustom>(kTypeIdModule, nullptr, platform::PointF{0, 0}, nullptr))
{
    m_module->SetLabel(label);
}

CControlModuleBuilder::~CControlModuleBuilder() = default;

CInst* CControlModuleBuilder::Add(int16_t typeId, float x, float y)
{
    CInst* component = CreateInstById(typeId, m_module.get(), {x, y});
    m_module->m_content->AddComponent(component);
    return component;
}

CInst* CControlModuleBuilder::AddInputPin(float y, int type)
{
    CInst* pin = Add(kTypeIdInputPin, kInputPinX, y);
    pin->SetOutputType(0, type);
    return pin;
}

CInst* CControlModuleBuilder::AddOutputPin(float y)
{
    return Add(kTypeIdOutputPin, kOutputPinX, y);
}

CInstModuleGui* CControlModuleBuilder::AddPanel(const platform::RectF& area)
{
    auto* panel = static_cast<CInstModuleGui*>(Add(kTypeIdModuleGuiPanel, 8, 2));
    panel->SetPanelArea(false, area);
    return panel;
}

void CControlModuleBuilder::Connect(CConnectorOut* output, CConnectorIn* input)
{
    CLink* link = m_module->AddLink(output, input);
    link->Disconnect(false);
    link->Connect(true);
}

std::vector<uint8_t> CControlModuleBuilder::Record()
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    m_module->SaveCommon(archive);
    return file.Detach();
}

void RegisterControlResourceOnce(int resourceId, std::vector<uint8_t> (*build)())
{
    static std::mutex& mutex = *new std::mutex;
    static std::set<int>& registered = *new std::set<int>;
    std::lock_guard lock(mutex);
    if (!registered.insert(resourceId).second)
        return;
    RegisterModuleResource(resourceId, MakeModuleResource(uint16_t(kCurrentFileVersion), build()));
}
