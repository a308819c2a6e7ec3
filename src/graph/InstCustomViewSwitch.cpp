// The editor's view switches of a module: its property panel, its front panel or no panel,
// with the optional animation of the size.

#include "editor/schematic/SchematicWnd.h"
#include "engine/EngineSettings.h"
#include "engine/Preferences.h"
#include "engine/RefreshingPropertiesScope.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"
#include "primitives/gui/draw/DrawGeometry.h"

#include <algorithm>

namespace
{

// A module pushed aside to show its property panel remembers at most this far.
constexpr int32_t kMaxViewShift = 255;
// Animation steps grow with the area in these grid units.
constexpr int32_t kAnimationArea = 400;

// One value moved towards the goal by the step, never past it.
int32_t StepTowards(int32_t value, int32_t goal, int32_t step)
{
    // With step 8, going from 10 to 25 gives 18 and then 25, and going back gives 17 and then 10.
    // The clamp lets the loops in ChangeView end on an exact match.
    return value < goal ? std::min(value + step, goal) : std::max(value - step, goal);
}

} // namespace

void CInstCustom::ForEachPropertyComponent(void (CInst::*operation)())
{
    // Iterates over a copy, because the operation makes or removes controls and may change the
    // component list meanwhile.
    for (CInst* component : std::vector<CInst*>(m_content->m_components))
    {
        if (component == nullptr)
            continue;
        // A component shown in the panel gets the operation itself and is not searched further. A
        // nested module is entered only if it has no property panel of its own, since otherwise
        // its components belong to that panel.
        if (component->IsInPropertyPanel())
            (component->*operation)();
        else if (component->IsCustom())
        {
            auto* module = static_cast<CInstCustom*>(component);
            if (!module->HasPropertiesGui())
                module->ForEachPropertyComponent(operation);
        }
    }
}

void CInstCustom::RefreshPropertiesRecursive()
{
    // Modules loaded or saved while the controls are made do not step the progress counter.
    CRefreshingPropertiesScope refreshing(m_synth != nullptr ? m_synth->m_settings.get() : nullptr);
    ForEachPropertyComponent(&CInst::CreatePropertyControl);
}

void CInstCustom::DestroyPropertyControlsRecursive()
{
    ForEachPropertyComponent(&CInst::DestroyPropertyControl);
}

void CInstCustom::TogglePropertiesView()
{
    if (m_synth == nullptr)
        return;
    m_propertyViewPinned = false;
    const bool showsProperties = m_currentGui != nullptr && m_currentGui->IsPropertiesKind();
    // Leaving the property panel returns to the front panel remembered in m_panelGui, or to no
    // panel if that is null. This method leaves m_panelGui alone, so toggling twice restores the
    // earlier view.
    CInstModuleGui* target = showsProperties ? m_panelGui : FindPropertiesGui();
    if (target != nullptr && target->IsPropertiesKind())
    {
        // The controls must exist before they can be relinked and updated, and all this is done
        // before ChangeView lays out and draws the panel.
        RefreshPropertiesRecursive();
        RelinkPropertiesWirelessOuts();
        UpdatePropertyControlsRecursive();
    }
    if (showsProperties)
    {
        DestroyPropertyControlsRecursive();
        RelinkPropertiesWirelessOuts();
    }
    ChangeView(target);
}

void CInstCustom::TogglePanelView()
{
    if (m_synth == nullptr)
        return;
    CInstModuleGui* target = nullptr;
    if (m_currentGui != nullptr && m_currentGui->IsPropertiesKind())
    {
        m_propertyViewPinned = false;
        DestroyPropertyControlsRecursive();
        RelinkPropertiesWirelessOuts();
        // From the property panel, the front panel opens if it was not the view underneath; if it
        // was, the module closes to no panel. The old m_panelGui is read here before it is
        // overwritten below.
        target = m_panelGui == nullptr ? FindPanelGui() : nullptr;
    }
    else if (m_currentGui == nullptr)
    {
        target = FindPanelGui();
    }
    m_panelGui = target;
    ChangeView(target);
}

void CInstCustom::ApplyAnimationSize(CInstModuleGui* target, int32_t width, int32_t height)
{
    StoreGridSize(width, height);
    if (target != nullptr)
        target->SetViewRect(target->GetViewRect(), false);
}

void CInstCustom::ChangeView(CInstModuleGui* target)
{
    CSchematicWnd* window = m_synth != nullptr ? m_synth->m_schematicWnd : nullptr;
    // The module is drawn in its parent's view, so distances on screen are converted with the
    // parent's zoom; a module without a parent uses its own.
    const float parentZoom = m_parent != nullptr ? m_parent->m_zoom : m_zoom;
    auto selection = [&]
    { return window != nullptr ? window->GetSelectionRect() : platform::RectF{}; };
    // The union of the selection before and after a change, redrawn at once.
    auto redraw = [&](const platform::RectF& before)
    {
        if (window != nullptr)
            window->RedrawArea(InflateRectF(UnionRectF(before, selection()), parentZoom / 2), 0);
    };

    const CPreferences& preferences = GetPreferences();
    if (!preferences.m_animateModules)
    {
        const platform::RectF before = selection();
        m_currentGui = target;
        RelayoutAfterGuiChange();
        redraw(before);
        return;
    }

    // The grid size depends on the current GUI, so the start size has to be read before
    // m_currentGui changes and the goal size after it.
    const int32_t startWidth = GetGridWidth();
    const int32_t startHeight = GetGridHeight();
    m_currentGui = target;
    const int32_t goalWidth = GetGridWidth();
    const int32_t goalHeight = GetGridHeight();
    const int32_t area = std::max(startWidth * startHeight, goalWidth * goalHeight);
    // Larger modules move in larger steps. An area of 1200 gives 1200 / 400 = 3, and with speed 2
    // the step is 6. Both factors are at least 1, because a step of 0 would keep the loops below
    // from ending.
    const int32_t step =
        std::max(1, preferences.m_moduleAnimationSpeed) * std::max(1, area / kAnimationArea);
    const bool growing = target != nullptr && target->IsPropertiesKind();
    const platform::WindowRect client =
        window != nullptr ? window->GetClientRect() : platform::WindowRect{};

    // Pushes the module away from the window's edge while it grows towards its property
    // panel, and back by up to a step at a time while it returns.
    auto shift = [&](bool horizontal)
    {
        uint8_t& shifted = horizontal ? m_xShift : m_yShift;
        if (growing)
        {
            if (window == nullptr)
                return;
            const platform::RectF rect = selection();
            const float edge = horizontal ? rect.X + rect.Width : rect.Y + rect.Height;
            const float limit = float(horizontal ? client.Width() : client.Height());
            // Nothing moves while the module still fits in the window. The zoom must be positive,
            // as it divides the overhang next.
            if (!(edge > limit) || !(parentZoom > 0))
                return;
            // The overhang in whole grid units plus one: an edge at 830 with a limit of 800 and
            // zoom 10 gives 3 + 1 = 4. If the move would bring the position to 0 or below, the
            // module stays where it is.
            const int32_t n = int32_t((edge - limit) / parentZoom) + 1;
            const int32_t position = horizontal ? m_x : m_y;
            if (position <= n)
                return;
            MoveBy(horizontal ? platform::PointF{-float(n), 0} : platform::PointF{0, -float(n)});
            // The remembered distance is capped to fit its byte: 250 plus a move of 10 is stored
            // as 255, so at most 255 units are moved back later.
            shifted = uint8_t(std::min(int32_t(shifted) + n, kMaxViewShift));
        }
        else if (shifted > 0)
        {
            const int32_t back = std::min<int32_t>(step, shifted);
            MoveBy(horizontal ? platform::PointF{float(back), 0}
                              : platform::PointF{0, float(back)});
            shifted = uint8_t(shifted - back);
        }
    };
    auto applyStep = [&](int32_t width, int32_t height, bool horizontal)
    {
        const platform::RectF before = selection();
        // The size comes first, because the shift measures the module's new edge. The redraw comes
        // last and covers the old and new areas together.
        ApplyAnimationSize(target, width, height);
        shift(horizontal);
        RelayoutAfterGuiChange();
        redraw(before);
    };

    int32_t width = startWidth;
    int32_t height = startHeight;
    bool stepped = false;
    // The width reaches its goal before the height starts to change, so horizontal and vertical
    // shifts do not mix within a step.
    while (width != goalWidth)
    {
        width = StepTowards(width, goalWidth, step);
        applyStep(width, height, true);
        stepped = true;
    }
    while (height != goalHeight)
    {
        height = StepTowards(height, goalHeight, step);
        applyStep(width, height, false);
        stepped = true;
    }
    // Two views of equal size run neither loop; this one step still lays out and draws the new
    // view.
    if (!stepped)
        applyStep(goalWidth, goalHeight, true);
}
