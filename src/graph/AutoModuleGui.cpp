/*
 * Builds the hidden panels that stand in for a module GUI, and switches them on and off. The
 * constructors make the parts and join them with links kept out of the module's link list.
 * SetEnabled and Displace decide when to switch, and each class supplies the steps. Save and Load
 * run through the parts in the same order, with version checks for data that older records lack.
 */
#include "graph/AutoModuleGui.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"
#include "registry/ConnectorTypes.h"

namespace
{

// Both constants name the last version without the data, as the tests use "greater than": a record
// of version 60 has no order index, one of version 61 has.
constexpr int kOrderIndexVersion = 60;
constexpr int kWirelessOutDataVersion = 100;

CInstModuleGui* MakeHiddenGui(int16_t typeId, CInstCustom* module)
{
    auto* gui = new CInstModuleGui(typeId, module, {0, 0}, true);
    gui->SetMouseMoveDefault(true);
    return gui;
}

// A link of the module that stays out of the module's link list.
CLink* MakeHiddenLink(CInstCustom* module, CConnectorOut* output, CConnectorIn* input)
{
    auto* link = new CLink(module);
    link->SetOutConnector(output);
    link->SetInConnector(input);
    return link;
}

// Back into both ends, but not into the module's link list.
void ReconnectHidden(CLink* link, CInstCustom* module)
{
    link->Connect(true);
    module->m_content->RemoveLink(link);
}

} // namespace

// Both hook-ups -----------------------------------------------------------------------------------

void CAutoGuiHookUp::SetEnabled(bool on)
{
    // A call that changes nothing runs no switching but still clears the displaced mark. After a
    // Displace, SetEnabled(false) leaves the parts off and forgets why they went off.
    if (on != m_enabled)
    {
        if (on)
            SwitchOn();
        else
            SwitchOff();
        m_enabled = on;
    }
    m_displaced = false;
}

void CAutoGuiHookUp::Displace()
{
    // A hook-up that is already off gets no mark, so the mark means that it was on until a module
    // GUI took its place.
    if (!m_enabled)
        return;
    SwitchOff();
    m_enabled = false;
    m_displaced = true;
}

// The automatic panel -------------------------------------------------------------------------------

CAutoModuleGui::CAutoModuleGui(CInstCustom* module) : CAutoGuiHookUp(module)
{
    // The parts are made here but not attached. As m_enabled starts true, a first SetEnabled(true)
    // does not call SwitchOn.
    m_gui = MakeHiddenGui(kTypeIdModuleGuiPanel, module);
    m_wirelessIn = new CInstWirelessIn(kTypeIdWirelessIn, module, {0, 0});
    m_wirelessOut = new CInstWirelessOut(kTypeIdWirelessOut, module, {0, 0});
    m_inLink = MakeHiddenLink(module, m_wirelessIn->GetOutput(0), m_gui->GetInput(0));
    m_outLink = MakeHiddenLink(module, m_gui->GetOutput(0), m_wirelessOut->GetInput(0));
    m_wirelessOut->SetInputType(0, kCtView);
    m_wirelessIn->SetOutputType(0, kCtView);
}

CAutoModuleGui::~CAutoModuleGui()
{
    // The links let go while the connectors at their ends still exist; the parts that own those
    // connectors are deleted next.
    m_inLink->Disconnect(false);
    m_outLink->Disconnect(false);
    // The parts go first: the GUI leaves the module's list as it goes.
    delete m_gui;
    m_gui = nullptr;
    delete m_wirelessIn;
    m_wirelessIn = nullptr;
    delete m_wirelessOut;
    m_wirelessOut = nullptr;
    delete m_inLink;
    delete m_outLink;
}

void CAutoModuleGui::SwitchOn()
{
    // The parts are attached before their links reconnect, and the wireless ends look for partners
    // last, when the chain between them is complete.
    m_gui->Attach();
    m_wirelessIn->Attach();
    m_wirelessOut->Attach();
    ReconnectHidden(m_inLink, m_module);
    ReconnectHidden(m_outLink, m_module);
    m_module->RelinkWireless(m_wirelessIn, kCtView, "");
    m_module->RelinkWireless(m_wirelessOut, kCtView, "");
}

void CAutoModuleGui::SwitchOff()
{
    // Undoes SwitchOn from the links inwards, so the links are cut while the parts are still
    // attached.
    m_inLink->Disconnect(true);
    m_outLink->Disconnect(true);
    m_gui->Detach();
    m_wirelessIn->Detach();
    m_wirelessOut->Detach();
}

void CAutoModuleGui::Save(platform::Archive& archive)
{
    m_gui->Save(archive);
    // The wireless in stores nothing but its order index. Load takes it as 16 bits, so the width
    // written here must not change.
    archive << m_wirelessIn->GetOrderIndex();
    m_wirelessOut->Save(archive);
}

void CAutoModuleGui::Load(platform::Archive& archive, int version)
{
    m_gui->Load(archive, version);
    // A record of version 80 yields the GUI and the order index, and the wireless out stays as it
    // was made.
    if (version > kOrderIndexVersion)
        m_wirelessIn->SetOrderIndex(archive.Get<int16_t>());
    if (version > kWirelessOutDataVersion)
        m_wirelessOut->Load(archive, version);
}

// The automatic properties panel ---------------------------------------------------------------------

CAutoPropertiesGui::CAutoPropertiesGui(CInstCustom* module) : CAutoGuiHookUp(module)
{
    // This panel has no wireless in, so one link is enough: from the GUI's output to the labelled
    // wireless out.
    m_gui = MakeHiddenGui(kTypeIdModuleGuiProperties, module);
    m_wirelessOut = new CInstWirelessOut(kTypeIdWirelessOut, module, {0, 0});
    m_link = MakeHiddenLink(module, m_gui->GetOutput(0), m_wirelessOut->GetInput(0));
    m_wirelessOut->SetInputType(0, kCtView);
    m_wirelessOut->SetLabel(kPropertiesBusLabel);
}

CAutoPropertiesGui::~CAutoPropertiesGui()
{
    // As in the other panel, the link is cut before either part is deleted.
    m_link->Disconnect(false);
    delete m_gui;
    m_gui = nullptr;
    delete m_wirelessOut;
    m_wirelessOut = nullptr;
    delete m_link;
}

void CAutoPropertiesGui::SwitchOn()
{
    m_gui->Attach();
    m_wirelessOut->Attach();
    ReconnectHidden(m_link, m_module);
}

void CAutoPropertiesGui::SwitchOff()
{
    // Here the parts detach first and the link is cut afterwards, the reverse of the automatic
    // panel's order.
    m_gui->Detach();
    m_wirelessOut->Detach();
    m_link->Disconnect(true);
}

void CAutoPropertiesGui::Save(platform::Archive& archive)
{
    m_gui->Save(archive);
    m_wirelessOut->Save(archive);
}

void CAutoPropertiesGui::Load(platform::Archive& archive, int version)
{
    m_gui->Load(archive, version);
    // Up to version 100 nothing is read for the wireless out, so it keeps the label from the
    // constructor.
    if (version > kWirelessOutDataVersion)
        m_wirelessOut->Load(archive, version);
}
