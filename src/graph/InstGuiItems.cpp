// The front-panel items of a component: the module GUIs that its first output leads to.

#include "editor/schematic/GuiItemHandle.h"
#include "graph/ConnectorOut.h"
#include "graph/Inst.h"
#include "graph/InstModuleGui.h"

#include <algorithm>

namespace
{

std::vector<CGuiItemHandle> CollectItems(CInst& component)
{
    std::vector<CGuiItemHandle> items;
    if (CConnectorOut* output = component.GetOutput(0))
        output->L2R_GetGuiItems(component.NewPassId(), items);
    return items;
}

// Widens the bounds to hold the area; an area without extent still counts with its corner.
void Widen(platform::RectF& bounds, const platform::RectF& area)
{
    const float left = std::min(bounds.X, area.X);
    const float top = std::min(bounds.Y, area.Y);
    const float right = std::max(bounds.X + bounds.Width, area.X + area.Width);
    const float bottom = std::max(bounds.Y + bounds.Height, area.Y + area.Height);
    bounds = {left, top, right - left, bottom - top};
}

} // namespace

void CInst::GetGuiItemAreas(std::vector<platform::RectF>& areas)
{
    for (const CGuiItemHandle& item : CollectItems(*this))
        if (CInstModuleGui* gui = item.GetModuleGui())
            areas.push_back(gui->GetPanelArea());
}

void CInst::GetGuiItemBounds(platform::RectF& bounds)
{
    std::vector<platform::RectF> areas;
    GetGuiItemAreas(areas);
    bounds = {};
    if (areas.empty())
        return;
    bounds = areas.front();
    for (size_t i = 1; i < areas.size(); ++i)
        Widen(bounds, areas[i]);
}

bool CInst::HasGuiItem(CInstModuleGui* moduleGui)
{
    std::vector<CGuiItemHandle> items = CollectItems(*this);
    return std::any_of(items.begin(), items.end(),
                       [moduleGui](const CGuiItemHandle& item)
                       { return item.GetModuleGui() == moduleGui; });
}
