#pragma once
// A button on the component's body, and a push button in the module's property panel, that
// fires a trigger.

#include "graph/InstProperty.h"
#include "primitives/gui/draw/MouseTarget.h"

class CInstButtonTrigger final : public CInstProperty
{
public:
    static constexpr int16_t kTypeId = 17;
    CInstButtonTrigger(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // A left press fires the output with a fresh pass id.
    void OnMouse(CMouseEventInfo& event) override;
    // The target inside the descriptor's button (point relative to the component).
    CMouseTarget* GetMouseTarget(platform::PointF point) override;
    void OnPropertyValue(int32_t passId, int index) override;
    void CreatePropertyControl() override;

    CMouseTarget m_mouseTarget;
};
