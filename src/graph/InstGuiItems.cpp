// The front-panel items of a component: the module GUIs that its first output leads to.

#include "editor/schematic/GuiItemHandle.h"
#include "graph/ConnectorOut.h"
#include "graph/Inst.h"
#include "graph/InstModuleGui.h"
#include "primitives/gui/draw/DrawGeometry.h"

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
        bounds = UnionRectF(bounds, areas[i]);
}

bool CInst::HasGuiItem(CInstModuleGui* moduleGui)
{
    std::vector<CGuiItemHandle> items = CollectItems(*this);
    return std::any_of(items.begin(), items.end(),
                       [moduleGui](const CGuiItemHandle& item)
                       { return item.GetModuleGui() == moduleGui; });
}
