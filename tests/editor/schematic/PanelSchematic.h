#pragma once
// A module m in the shown root with a front panel in edit mode and three items on it: the
// panels of sub-modules a (2, 2, 6, 4), b (4, 3, 6, 4) over it, and c (14, 8, 4, 4); a itself
// shows one item a1 (1, 1, 3, 3) on its own panel. The panel is 24 by 16 squares. A window
// that shows the root at zoom 8 from origin (0, 0) has client and canvas pixels the same.

#include "HandleFixture.h"

#include "editor/schematic/GuiEditor.h"
#include "graph/InstModuleGui.h"
#include "platform/ui/WindowTypes.h"

#include <cmath>
#include <string>
#include <vector>

// The schematic: built into a test schematic by the fixtures that show it.
class PanelSchematic
{
public:
    static constexpr float kZoom = 8;

    explicit PanelSchematic(HandleSchematic& schematic) : m_schematic(schematic)
    {
        m = new CInstCustom(1, schematic.root, {10, 5}, nullptr);
        m->m_label = "panel";
        schematic.root->m_content->AddComponent(m);
        view = AddView(m, {0, 0, 24, 16});
        a = AddItem(m, view, "a", {2, 2, 6, 4});
        b = AddItem(m, view, "b", {4, 3, 6, 4});
        c = AddItem(m, view, "c", {14, 8, 4, 4});
        a1 = AddItem(a->GetParent(), a, "a1", {1, 1, 3, 3});
        m->m_panelEditing = true;
    }

    // A module GUI registered with its module, with the panel area.
    static CInstModuleGui* AddView(CInstCustom* module, const platform::RectF& area)
    {
        auto* gui = new CInstModuleGui(kTypeIdModuleGuiPanel, module, {0, 0}, true);
        module->m_content->AddComponent(gui);
        gui->SetPanelArea(false, area);
        return gui;
    }
    // A sub-module of the module whose panel the view (or another view source) shows as an
    // item.
    CInstModuleGui* AddItem(CInstCustom* module, CInst* parentView, const std::string& label,
                            const platform::RectF& area)
    {
        auto* sub = new CInstCustom(1, module, {30, 30}, nullptr);
        sub->m_label = label;
        module->m_content->AddComponent(sub);
        CInstModuleGui* gui = AddView(sub, area);
        m_schematic.Link(parentView, 0, gui, 0);
        return gui;
    }

    // The panel's origin in canvas pixels: two squares right of the module's rounded corner.
    platform::PointF Origin() const
    {
        const platform::RectF box = H(m).GetRect(1);
        return {(box.X + 2) * kZoom, (box.Y) * kZoom};
    }
    // A point in panel squares as a canvas (and client) point.
    platform::PointF At(float x, float y) const
    {
        const platform::PointF origin = Origin();
        return {origin.X + x * kZoom, origin.Y + y * kZoom};
    }
    platform::WindowPoint Client(float x, float y) const
    {
        const platform::PointF point = At(x, y);
        return {int32_t(std::lround(point.X)), int32_t(std::lround(point.Y))};
    }
    static std::vector<CInstModuleGui*> ViewsOf(const std::vector<CGuiItemHandle>& items)
    {
        std::vector<CInstModuleGui*> views;
        for (const CGuiItemHandle& item : items)
            views.push_back(item.GetModuleGui());
        return views;
    }

    CInstCustom* m = nullptr;
    CInstModuleGui* view = nullptr;
    CInstModuleGui* a = nullptr;
    CInstModuleGui* b = nullptr;
    CInstModuleGui* c = nullptr;
    CInstModuleGui* a1 = nullptr;

private:
    HandleSchematic& m_schematic;
};
