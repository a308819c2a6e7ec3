// The module's GUI list: which module GUI gives the module its size and panel, and the
// questions the editor asks of them.

#include "editor/schematic/GuiItemHandle.h"
#include "editor/schematic/MouseEventInfo.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"

#include <algorithm>

// Keeps the module GUIs attached to a module and decides which of them answers for it. Panels and
// GUIs of the properties kind share one list, but adding one makes it current only if it is a
// panel. Size, view area, background and mouse input go to the current GUI, with a fallback when
// there is none, while panel visibility goes to the first panel in the list. Adding a panel also
// lays out the GUI and the pins again; removing one leaves the pins as they are.
int32_t CInstCustom::GetGridWidth() const
{
    if (m_currentGui != nullptr)
        return static_cast<int32_t>(m_currentGui->GetBodyWidth());
    return m_gridWidth;
}

// The GUI's size is a float and is cut towards zero, so a body 7.9 units high reports 7.
int32_t CInstCustom::GetGridHeight() const
{
    if (m_currentGui != nullptr)
        return static_cast<int32_t>(m_currentGui->GetBodyHeight());
    return m_gridHeight;
}

// Writes to the same place the getters read. While a GUI is current the module's own size stays
// untouched, and it applies again once that GUI is gone.
void CInstCustom::StoreGridSize(int32_t width, int32_t height)
{
    if (m_currentGui != nullptr)
        m_currentGui->SetBodySize(static_cast<float>(width), static_cast<float>(height));
    else
    {
        m_gridWidth = width;
        m_gridHeight = height;
    }
}

void CInstCustom::AddModuleGui(CInstModuleGui* gui)
{
    if (gui == nullptr)
    {
        // Null clears the current GUI and the panel but leaves the list alone, so the Find methods
        // still return its entries.
        m_currentGui = nullptr;
        m_panelGui = nullptr;
        ArrangePins();
        return;
    }
    // A GUI already in the list (attached twice) joins once.
    if (std::find(m_guiList.begin(), m_guiList.end(), gui) != m_guiList.end())
        return;
    // Runs before the GUI joins the list; RemoveModuleGui calls the counterpart while the GUI is
    // still in it.
    DisplaceAutoHookUp(gui);
    m_guiList.push_back(gui);
    if (gui->IsPropertiesKind())
        return;
    // The latest panel takes over even if the list holds earlier ones, whereas FindPanelGui
    // returns the earliest.
    m_currentGui = gui;
    m_panelGui = gui;
    RelayoutAfterGuiChange();
}

CInstModuleGui* CInstCustom::RemoveModuleGui(CInstModuleGui* gui)
{
    // A GUI that is not in the list (detached before it is deleted) does not leave again.
    if (std::find(m_guiList.begin(), m_guiList.end(), gui) == m_guiList.end())
        return m_panelGui;
    RestoreAutoHookUp(gui);
    if (gui == m_currentGui)
        m_currentGui = nullptr;
    // Removes only the pointer; the GUI object itself is not deleted here.
    std::erase(m_guiList, gui);
    // When the panel leaves, no other panel from the list takes its place. When any other GUI
    // leaves, the remembered panel becomes current again.
    if (gui == m_panelGui)
        m_panelGui = nullptr;
    else
        m_currentGui = m_panelGui;
    return m_panelGui;
}

CInstModuleGui* CInstCustom::FindPanelGui()
{
    for (CInstModuleGui* gui : m_guiList)
        if (!gui->IsPropertiesKind())
            return gui;
    return nullptr;
}

CInstModuleGui* CInstCustom::FindPropertiesGui()
{
    for (CInstModuleGui* gui : m_guiList)
        if (gui->IsPropertiesKind())
            return gui;
    return nullptr;
}

int32_t CInstCustom::CountPanelGuis()
{
    return static_cast<int32_t>(std::count_if(m_guiList.begin(), m_guiList.end(),
                                              [](CInstModuleGui* gui)
                                              { return !gui->IsPropertiesKind(); }));
}

bool CInstCustom::IsGuiPropertiesKind()
{
    return m_currentGui != nullptr && m_currentGui->IsPropertiesKind();
}

platform::RectF CInstCustom::GetGuiArea()
{
    return m_currentGui != nullptr ? m_currentGui->GetViewRect() : platform::RectF{};
}

void CInstCustom::SetGuiArea(const platform::RectF& rect)
{
    if (m_currentGui != nullptr)
        m_currentGui->SetViewRect(rect, true);
}

namespace
{

// The panel wins if both flags are set; with neither, the current GUI is used. The result may be
// null, which callers turn into false without touching their output arguments.
CInstModuleGui* ChooseGui(CInstCustom& module, bool usePanel, bool useProperties)
{
    if (usePanel)
        return module.FindPanelGui();
    if (useProperties)
        return module.FindPropertiesGui();
    return module.m_currentGui;
}

} // namespace

bool CInstCustom::GetGuiItems(std::vector<CGuiItemHandle>& items, bool usePanel, bool useProperties)
{
    CInstModuleGui* gui = ChooseGui(*this, usePanel, useProperties);
    return gui != nullptr && gui->CollectGuiItems(items);
}

bool CInstCustom::GetGuiWirelessIns(std::vector<CInstWirelessIn*>& ins, CInstWirelessOut*& out,
                                    bool usePanel, bool useProperties)
{
    CInstModuleGui* gui = ChooseGui(*this, usePanel, useProperties);
    return gui != nullptr && gui->CollectWirelessIns(ins, out);
}

bool CInstCustom::IsPanelVisible()
{
    CInstModuleGui* gui = FindPanelGui();
    return gui != nullptr && gui->IsVisible();
}

void CInstCustom::SetPanelVisible(bool visible)
{
    if (CInstModuleGui* gui = FindPanelGui())
        gui->SetVisible(visible);
}

bool CInstCustom::HasGuiBackground()
{
    // Without a GUI the answer is true, in line with DrawModuleBody, which fills the body in that
    // case.
    return m_currentGui == nullptr || m_currentGui->HasBodyBackground();
}

bool CInstCustom::TestGuiFitEdges(uint8_t mask)
{
    // One common bit is enough: edges 5 and mask 4 give true, edges 5 and mask 2 false.
    return m_currentGui != nullptr && (m_currentGui->GetFitEdges() & mask) != 0;
}

bool CInstCustom::HitTestPanel(platform::PointF point, float zoom)
{
    return m_currentGui != nullptr && m_currentGui->HitTestPanel(point, zoom);
}

void CInstCustom::OnMouse(CMouseEventInfo& event)
{
    if (m_currentGui != nullptr)
        m_currentGui->OnMouse(event);
}

CMouseTarget* CInstCustom::GetMouseTarget(platform::PointF point)
{
    if (m_currentGui == nullptr)
        return nullptr;
    const platform::RectF view = m_currentGui->GetViewRect();
    if (!view.Contains(point))
        return nullptr;
    // The panel expects a point relative to its own corner: (5, 4) with a view at (1, 2) becomes
    // (4, 2).
    return m_currentGui->GetMousePositionInfoAt({point.X - view.X, point.Y - view.Y});
}

void CInstCustom::RelayoutAfterGuiChange()
{
    // The GUI's layout comes before the pins because the module's grid size is read from the GUI.
    if (m_currentGui != nullptr)
        m_currentGui->UpdateLayout();
    ArrangePins();
}
