/*
 * Asks upstream for the view's area and answers it as a rectangle or as two numbers, and on a
 * trigger writes a new size to the module panel that hosts the view. The two measuring components
 * pull the area at each request and keep no size to refresh; a view change only fires their
 * outputs, so that readers ask again. The resizing component goes the other way, from the found
 * host to its panel and then to the repaints.
 */
#include "primitives/gui/InstViewMeasures.h"

#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/OutputTrigger.h"
#include "primitives/gui/InputValues.h"

namespace
{

// The measuring components derive from CInst, not CInstViewBase, so they ask input 0 through this
// helper.
platform::RectF* ViewAreaOf(CInst& component, int32_t passId)
{
    CConnectorIn* input = component.GetInput(0);
    return input != nullptr ? input->R2L_GetViewArea(passId) : nullptr;
}

} // namespace

// CInstViewArea ----------------------------------------------------------------------------------

CInstViewArea::CInstViewArea(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

platform::RectF* CInstViewArea::R2L_GetArea(int32_t passId, int)
{
    platform::RectF* view = ViewAreaOf(*this, passId);
    if (view == nullptr)
        return nullptr;
    // The view's position is dropped: a view at (5, 7, 20, 10) answers (0, 0, 20, 10).
    platform::RectF area{0, 0, view->Width, view->Height};
    // The caller receives a pointer, so the local rectangle is handed to m_areas, whose answer
    // outlives this call.
    return m_areas.Keep(GetSynth(), area);
}

void CInstViewArea::L2R_ViewAreaChanged(int32_t passId, int)
{
    TriggerOutput(*this, 0, passId);
}

// CInstViewSize ----------------------------------------------------------------------------------

CInstViewSize::CInstViewSize(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstViewSize::GetName()
{
    return ComponentText(25375, "View Size");
}

std::string CInstViewSize::GetHelpText()
{
    return ComponentText(25376, "The width and height of a view.");
}

float CInstViewSize::R2L_GetFloat(int32_t passId, int index)
{
    platform::RectF* view = ViewAreaOf(*this, passId);
    // Without a view both outputs read 0, which a reader cannot tell from an empty view.
    if (view == nullptr)
        return 0;
    switch (index)
    {
    case 0:
        return view->Width;
    case 1:
        return view->Height;
    default:
        return 0;
    }
}

void CInstViewSize::L2R_ViewAreaChanged(int32_t, int)
{
    // Each output fires under a pass id of its own, not the incoming one, so the two triggers do
    // not share a pass.
    TriggerOutput(*this, 0, NewPassId());
    TriggerOutput(*this, 1, NewPassId());
}

// CInstViewResize --------------------------------------------------------------------------------

CInstViewResize::CInstViewResize(CInstCustom* parent, platform::PointF position)
    : CInstViewBase(kTypeId, parent, position)
{
}

std::string CInstViewResize::GetName()
{
    return ComponentText(20048, "View Resize");
}

std::string CInstViewResize::GetHelpText()
{
    return ComponentText(20049, "Resizes the module panel that hosts the view.");
}

bool CInstViewResize::IsInputLinked(int)
{
    // Answers false for every input, whatever is connected.
    return false;
}

void CInstViewResize::L2R_TriggerId(int32_t, int index)
{
    // The index is tested first, so only input 3 can reach the hand-over. When Defer takes the
    // trigger, nothing more may happen in this call.
    if (index != 3 || m_handOver.Defer(*this, index))
        return;
    const int32_t passId = NewPassId();
    CConnectorIn* input = GetInput(0);
    // The cast narrows the view to a module panel; a view of another kind gives null and the
    // trigger has no effect.
    auto* host =
        dynamic_cast<CInstModuleGui*>(input != nullptr ? input->R2L_GetView(passId) : nullptr);
    if (host == nullptr)
        return;
    const float width = InputFloat(*this, 1, passId);
    const float height = InputFloat(*this, 2, passId);
    // The current panel is read only for its position, so the resize keeps the top left corner in
    // place.
    const platform::RectF panel = host->GetPanelArea();
    host->SetPanelArea(false, {panel.X, panel.Y, width, height});
    // This invalidates the view the host itself is linked to, upstream of the panel, because a
    // changed panel size affects what surrounds it.
    if (CConnectorIn* hostInput = host->GetInput(0))
        hostInput->R2L_InvalidateView(passId);
    CInstCustom* module = host->GetParent();
    CSynth* synth = module != nullptr ? module->GetSynth() : nullptr;
    // The synth's module rectangle is invalidated only for a module placed directly in the root
    // container.
    if (synth != nullptr && module->GetParent() == synth->m_rootContainer)
        synth->InvalidateModuleRect(nullptr, {}, false);
}
