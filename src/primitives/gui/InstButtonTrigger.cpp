/*
 * Fires output 0 from two places: a left press on the button drawn on the body, and a value
 * arriving from the push button in the property panel. GetMouseTarget does the hit test for the
 * body, while OnMouse looks only at the kind of event.
 */
#include "primitives/gui/InstButtonTrigger.h"

#include "editor/schematic/MouseEventInfo.h"
#include "editor/support/graphics/GOTriggerPrimitiveButton.h"
#include "graph/ComponentTexts.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstCustom.h"
#include "graph/OutputTrigger.h"
#include "primitives/gui/PropertyControls.h"
#include "registry/PrimitiveSymbol.h"

CInstButtonTrigger::CInstButtonTrigger(CInstCustom* parent, platform::PointF position)
    : CInstProperty(kTypeId, parent, position)
{
}

std::string CInstButtonTrigger::GetName()
{
    return ComponentText(20958, "Trigger Button");
}

std::string CInstButtonTrigger::GetHelpText()
{
    return ComponentText(20957, "A button that fires a trigger when pressed.");
}

void CInstButtonTrigger::OnMouse(CMouseEventInfo& event)
{
    // The point is not tested here, so a left press that reaches this method fires wherever it
    // lies.
    if (event.m_kind == kMouseLeftDown)
        TriggerOutput(*this, 0, NewPassId());
}

CMouseTarget* CInstButtonTrigger::GetMouseTarget(platform::PointF point)
{
    CPrimitiveSymbol* symbol = GetSymbol();
    CGOPrimitiveElement* button =
        symbol != nullptr ? symbol->FindGraphic(CGOTriggerPrimitiveButton::kKind) : nullptr;
    if (button == nullptr)
        return nullptr;
    // The button's rectangle is in the same component-relative units as the point.
    if (!button->GetRect().Contains(point))
        return nullptr;
    m_mouseTarget.m_code = -1;
    return &m_mouseTarget;
}

void CInstButtonTrigger::OnPropertyValue(int32_t passId, int)
{
    // The panel's own pass id is handed on, unlike a press on the body, which starts a new pass.
    if (m_propertyItem != nullptr)
        TriggerOutput(*this, 0, passId);
}

void CInstButtonTrigger::CreatePropertyControl()
{
    if (m_propertyItem == nullptr || m_propertyItem->GetModule() != nullptr)
        return;
    // The resource must be registered before LoadFromResource asks for it by name.
    RegisterPushButtonResource();
    auto* module = new CInstCustom(1, nullptr, {0, 0}, GetSynth());
    module->LoadFromResource(kPushButtonResource);
    m_propertyItem->SetModule(module);
}
