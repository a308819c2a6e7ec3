/*
 * Builds a control's module in code and turns it into the bytes of a module resource. One root
 * module is filled component by component: Add places each one and Connect links them. Helpers
 * such as AddFloat and AddArea return output connectors, so a caller passes one helper's result on
 * to the next. Record saves the finished module to memory, and RegisterControlResourceOnce runs
 * such a build function the first time its id is given.
 */
#include "primitives/gui/ControlModuleBuilder.h"

#include "engine/FileVersion.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/InstWirelessOut.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "graph/ModuleResources.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "primitives/gui/EditStateData.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstArea.h"
#include "primitives/gui/InstColor.h"
#include "primitives/gui/InstDrawInvalidate.h"
#include "primitives/gui/InstDrawText.h"
#include "primitives/gui/InstMouseArea.h"
#include "primitives/gui/InstViewMeasures.h"
#include "registry/ConnectorTypes.h"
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
constexpr int16_t kTypeIdLeftPress = 634;

// Input indexes of the components the controls are made of.
constexpr int kViewIn = 0;
// Input 1 is the area on the components placed by AddOnView but the trigger on the repaint
// component, so AddRepaint makes its own links instead of going through AddOnView.
constexpr int kAreaIn = 1;
constexpr int kTextColourIn = 2;
constexpr int kTextIn = 3;
constexpr int kRepaintTriggerIn = 1;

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
    // The panel takes its view from a wireless input with the properties bus label, not from a
    // pin, so the control's pins stay free for the label and the value.
    CInst* properties = Add(kTypeIdWirelessIn, 4, 2);
    properties->SetOutputType(0, kCtView);
    properties->SetLabel(kPropertiesBusLabel);
    Connect(properties->GetOutput(0), panel->GetInput(0));
    return panel;
}

void CControlModuleBuilder::Connect(CConnectorOut* output, CConnectorIn* input)
{
    CLink* link = m_module->AddLink(output, input);
    link->Disconnect(false);
    link->Connect(true);
}

CConnectorOut* CControlModuleBuilder::AddViewArea(CInstModuleGui* panel, float x, float y)
{
    CInst* area = Add(CInstViewArea::kTypeId, x, y);
    Connect(panel->GetOutput(0), area->GetInput(kViewIn));
    return area->GetOutput(0);
}

CInst* CControlModuleBuilder::AddOnView(CInstModuleGui* panel, CConnectorOut* area, int16_t typeId,
                                        float x, float y)
{
    CInst* component = Add(typeId, x, y);
    Connect(panel->GetOutput(0), component->GetInput(kViewIn));
    Connect(area, component->GetInput(kAreaIn));
    return component;
}

// The mouse area limits where a press counts and the left press component, placed 4 units below
// it, turns its output into the trigger returned here.
CConnectorOut* CControlModuleBuilder::AddPress(CInstModuleGui* panel, CConnectorOut* area, float x,
                                               float y)
{
    CInst* region = AddOnView(panel, area, CInstMouseRectArea::kTypeId, x, y);
    CInst* press = Add(kTypeIdLeftPress, x, y + 4);
    Connect(region->GetOutput(0), press->GetInput(0));
    return press->GetOutput(0);
}

void CControlModuleBuilder::AddRepaint(CInstModuleGui* panel, CConnectorOut* trigger, float x,
                                       float y)
{
    CInst* repaint = Add(CInstDrawInvalidate::kTypeId, x, y);
    Connect(panel->GetOutput(0), repaint->GetInput(kViewIn));
    Connect(trigger, repaint->GetInput(kRepaintTriggerIn));
}

void CControlModuleBuilder::AddText(CInstModuleGui* panel, CConnectorOut* area, CConnectorOut* text,
                                    float x, float y)
{
    CInst* draw = AddOnView(panel, area, CInstDrawText::kTypeId, x, y);
    // A colour component starts opaque black.
    CInst* colour = Add(CInstColor::kTypeId, x - 8, y);
    Connect(colour->GetOutput(0), draw->GetInput(kTextColourIn));
    Connect(text, draw->GetInput(kTextIn));
}

CConnectorOut* CControlModuleBuilder::AddFloat(float value, float x, float y)
{
    // The number travels as text: 2 becomes "2" and 0.5 becomes "0.5". %g keeps six significant
    // digits, so a value such as 0.1234567 would be stored as "0.123457".
    return AddEdit(CInstAllEdit::kFloatTypeId, platform::Format("%g", double(value)), x, y);
}

CConnectorOut* CControlModuleBuilder::AddString(const std::string& value, float x, float y)
{
    return AddEdit(CInstAllEdit::kStringTypeId, value, x, y);
}

CConnectorOut* CControlModuleBuilder::AddEdit(int16_t typeId, const std::string& text, float x,
                                              float y)
{
    CInst* edit = Add(typeId, x, y);
    // The edit component's value is set through its saved-state data, the text being read
    // according to the type id chosen by AddFloat or AddString.
    CEditStateData state(text);
    edit->SetData(&state);
    return edit->GetOutput(0);
}

CConnectorOut* CControlModuleBuilder::AddArea(CConnectorOut* x, CConnectorOut* y,
                                              CConnectorOut* width, CConnectorOut* height,
                                              float atX, float atY)
{
    CInst* area = Add(CInstAreaFromFloat::kTypeId, atX, atY);
    CConnectorOut* parts[] = {x, y, width, height};
    // A null part leaves its input unlinked, which callers use for 0. The caption of row 1 in the
    // attribute controls passes null, 2, 5, 2: input 0 stays unlinked, and the area starts at the
    // left edge, 2 units down, 5 wide and 2 high.
    for (int i = 0; i < 4; ++i)
        if (parts[i] != nullptr)
            Connect(parts[i], area->GetInput(i));
    return area->GetOutput(0);
}

std::vector<uint8_t> CControlModuleBuilder::Record()
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    // The bytes are a snapshot: components or links added after this call are not in them, so
    // callers finish the wiring first.
    m_module->SaveCommon(archive);
    return file.Detach();
}

void RegisterControlResourceOnce(int resourceId, std::vector<uint8_t> (*build)())
{
    // Both objects are allocated once and never freed, so they stay usable even while other
    // statics are being destroyed at exit.
    static std::mutex& mutex = *new std::mutex;
    static std::set<int>& registered = *new std::set<int>;
    std::lock_guard lock(mutex);
    // The insert both tests and marks the id, so a repeated id returns before anything is built.
    // The lock is held while build runs, so a build function must not call this function itself:
    // the mutex is not recursive.
    if (!registered.insert(resourceId).second)
        return;
    RegisterModuleResource(resourceId, MakeModuleResource(uint16_t(kCurrentFileVersion), build()));
}
