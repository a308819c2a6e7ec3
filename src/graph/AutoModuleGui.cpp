#include "graph/AutoModuleGui.h"

#include "graph/InstCustom.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"

CAutoModuleGui::~CAutoModuleGui()
{
    delete m_wirelessOut;
    delete m_wirelessIn;
    delete m_gui;
}

CAutoPropertiesGui::~CAutoPropertiesGui()
{
    delete m_wirelessOut;
    delete m_gui;
}

// The module's queries of its hook-ups -----------------------------------------------------------

bool CInstCustom::IsAutoGuiEnabled()
{
    return m_autoModuleGui != nullptr && m_autoModuleGui->IsEnabled();
}

bool CInstCustom::IsAutoPropertiesEnabled()
{
    return m_autoPropertiesGui != nullptr && m_autoPropertiesGui->IsEnabled();
}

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
