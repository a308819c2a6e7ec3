// The module's automatic hook-ups: when they exist, when they are on, and their part of the
// module record.

#include "engine/Synth.h"
#include "graph/AutoModuleGui.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"

#include <algorithm>

namespace
{

// An in read into a running schematic sorts after the ins already there.
constexpr int32_t kPastedOrderOffset = 10000;
// The largest value an int16_t holds, the type the shifted index is cast to in LoadAutoHookUps; a
// larger sum would not survive that cast.
constexpr int32_t kMaxOrderIndex = 32767;

} // namespace

// The gui passed in just selects the hook-up: a properties GUI acts on m_autoPropertiesGui,
// another kind on m_autoModuleGui. A hook-up that is absent or not enabled is left alone.
void CInstCustom::DisplaceAutoHookUp(CInstModuleGui* gui)
{
    if (gui->IsPropertiesKind())
    {
        if (IsAutoPropertiesEnabled())
            m_autoPropertiesGui->Displace();
    }
    else if (IsAutoGuiEnabled())
        m_autoModuleGui->Displace();
}

// Counterpart of DisplaceAutoHookUp. It re-enables a hook-up that reports itself displaced, not
// one that is merely off.
void CInstCustom::RestoreAutoHookUp(CInstModuleGui* gui)
{
    if (gui->IsPropertiesKind())
    {
        // The null test has to come first, as the later tests dereference the hook-up. Comparing
        // with m_gui keeps the hook-up's own GUI component from switching it back on.
        if (m_autoPropertiesGui != nullptr && gui != m_autoPropertiesGui->m_gui &&
            m_autoPropertiesGui->IsDisplaced())
            m_autoPropertiesGui->SetEnabled(true);
    }
    else if (m_autoModuleGui != nullptr && gui != m_autoModuleGui->m_gui &&
             m_autoModuleGui->IsDisplaced())
        m_autoModuleGui->SetEnabled(true);
}

// The object is created on first need and re-enabled after that, so later calls keep the same
// components. When the module has a panel GUI nothing happens, and m_autoModuleGui can still be
// null on return.
void CInstCustom::UpdateAutoModuleGui()
{
    if (HasPanelGui())
        return;
    if (m_autoModuleGui == nullptr)
        m_autoModuleGui = new CAutoModuleGui(this);
    else
        m_autoModuleGui->SetEnabled(true);
}

void CInstCustom::UpdateAutoPropertiesGui()
{
    if (HasPropertiesGui())
        return;
    if (m_autoPropertiesGui == nullptr)
        m_autoPropertiesGui = new CAutoPropertiesGui(this);
    else
        m_autoPropertiesGui->SetEnabled(true);
}

void CInstCustom::DisableAutoModuleGui()
{
    // Leaving early avoids a needless relayout and also guards the dereference below, since an
    // enabled hook-up is never null.
    if (!IsAutoGuiEnabled())
        return;
    m_autoModuleGui->SetEnabled(false);
    RelayoutAfterGuiChange();
}

void CInstCustom::DisableAutoPropertiesGui()
{
    if (!IsAutoPropertiesEnabled())
        return;
    // The hook-up is switched off but not deleted, so UpdateAutoPropertiesGui can enable the same
    // object again.
    m_autoPropertiesGui->SetEnabled(false);
    RelayoutAfterGuiChange();
}

// Also true when no hook-up has been created yet, as long as there is no panel GUI;
// IsAutoGuiEnabled answers false in that case.
bool CInstCustom::UsesAutoGui()
{
    return IsAutoGuiEnabled() || !HasPanelGui();
}

bool CInstCustom::UsesAutoProperties()
{
    return IsAutoPropertiesEnabled() || !HasPropertiesGui();
}

void CInstCustom::RelinkPropertiesWirelessOuts()
{
    // The loop walks a copy of the list, so a change to m_components during UpdateLinks cannot
    // invalidate the iteration.
    for (CInst* component : std::vector<CInst*>(m_content->m_components))
        if (component != nullptr && component->IsWirelessOut() &&
            component->GetLabel() == kPropertiesBusLabel)
            static_cast<CInstWirelessOut*>(component)->UpdateLinks();
    if (IsAutoPropertiesEnabled())
        m_autoPropertiesGui->m_wirelessOut->UpdateLinks();
}

// The record is a flag followed by the hook-up's data if the flag is true, panel first, then
// properties. LoadAutoHookUps must read in exactly this order. A hook-up that is not enabled
// writes false and no data.
void CInstCustom::SaveAutoHookUps(platform::Archive& archive)
{
    const bool panel = IsAutoGuiEnabled();
    archive << panel;
    if (panel)
        m_autoModuleGui->Save(archive);
    const bool properties = IsAutoPropertiesEnabled();
    archive << properties;
    if (properties)
        m_autoPropertiesGui->Save(archive);
}

void CInstCustom::LoadAutoHookUps(platform::Archive& archive, int version)
{
    if (archive.Get<bool>())
    {
        UpdateAutoModuleGui();
        // A record that holds a hook-up beside a panel GUI still carries the hook-up's data:
        // it is read into a hook-up that the panel GUI displaces.
        if (m_autoModuleGui == nullptr)
        {
            m_autoModuleGui = new CAutoModuleGui(this);
            m_autoModuleGui->Displace();
        }
        // The pointer is set by now, and Load must run even for a displaced hook-up: skipping its
        // data would leave the archive in the wrong place for the properties flag.
        m_autoModuleGui->Load(archive, version);
        if (m_synth != nullptr && !m_synth->m_loading)
        {
            CInstWirelessIn* in = m_autoModuleGui->m_wirelessIn;
            // An index of 3 becomes 10003, while 30000 would give 40000 and is held at 32767.
            in->SetOrderIndex(static_cast<int16_t>(
                std::min(in->GetOrderIndex() + kPastedOrderOffset, kMaxOrderIndex)));
        }
    }
    if (archive.Get<bool>())
    {
        UpdateAutoPropertiesGui();
        if (m_autoPropertiesGui == nullptr)
        {
            m_autoPropertiesGui = new CAutoPropertiesGui(this);
            m_autoPropertiesGui->Displace();
        }
        m_autoPropertiesGui->Load(archive, version);
    }
}

// Queries of the hook-ups ------------------------------------------------------------------------

bool CInstCustom::IsAutoGuiEnabled()
{
    return m_autoModuleGui != nullptr && m_autoModuleGui->IsEnabled();
}

bool CInstCustom::IsAutoPropertiesEnabled()
{
    return m_autoPropertiesGui != nullptr && m_autoPropertiesGui->IsEnabled();
}

// Answers the component even while the hook-up is off; null means that no hook-up was ever
// created.
CInst* CInstCustom::GetAutoGui()
{
    return m_autoModuleGui != nullptr ? m_autoModuleGui->m_gui : nullptr;
}

CInstWirelessIn* CInstCustom::GetAutoGuiWirelessIn()
{
    return m_autoModuleGui != nullptr ? m_autoModuleGui->m_wirelessIn : nullptr;
}

CInstWirelessOut* CInstCustom::GetAutoGuiWirelessOut()
{
    return m_autoModuleGui != nullptr ? m_autoModuleGui->m_wirelessOut : nullptr;
}

CInst* CInstCustom::GetAutoPropertiesGui()
{
    return m_autoPropertiesGui != nullptr ? m_autoPropertiesGui->m_gui : nullptr;
}

CInstWirelessOut* CInstCustom::GetAutoPropertiesWirelessOut()
{
    return m_autoPropertiesGui != nullptr ? m_autoPropertiesGui->m_wirelessOut : nullptr;
}

bool CInstCustom::IsAutoGui(CInst* component)
{
    // Without the null test a null component would equal the null that GetAutoGui returns when
    // there is no hook-up.
    return component != nullptr && component == GetAutoGui();
}

bool CInstCustom::IsAutoGuiWirelessIn(CInst* component)
{
    return component != nullptr && component == GetAutoGuiWirelessIn();
}

bool CInstCustom::IsAutoGuiWirelessOut(CInst* component)
{
    return component != nullptr && component == GetAutoGuiWirelessOut();
}

bool CInstCustom::IsAutoPropertiesGui(CInst* component)
{
    return component != nullptr && component == GetAutoPropertiesGui();
}

bool CInstCustom::IsAutoPropertiesWirelessOut(CInst* component)
{
    return component != nullptr && component == GetAutoPropertiesWirelessOut();
}
