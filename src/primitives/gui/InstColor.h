#pragma once
// A colour value shown as a swatch with an alpha slider on its body: a click on the swatch
// opens the colour chooser (a question for the user, ModalAsk.h: shown after the click's pass,
// its choice applied in a pass of its own), a drag along the slider changes the alpha, and the
// module's property panel can show it through the colour control.

#include "editor/schematic/StateData.h"
#include "graph/InstProperty.h"
#include "platform/draw/Color.h"
#include "primitives/gui/ModalAsk.h"
#include "primitives/gui/draw/MouseTarget.h"

// The colour of a colour component, for undo and the property control.
class CColorEditStateData final : public CStateData
{
public:
    explicit CColorEditStateData(uint32_t argb) : m_colour(argb) {}
    CStateData* Clone() override { return new CColorEditStateData(*this); }

    uint32_t m_colour;
};

class CInstColor final : public CInstProperty
{
public:
    static constexpr int16_t kTypeId = 403;
    // Tool-tip string ids of the swatch and the slider.
    static constexpr unsigned kSwatchTipId = 20508;
    static constexpr unsigned kSliderTipId = 20509;

    CInstColor(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // The property part, then alpha, red, green, blue bytes.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // Takes the input's colour (opaque black without one), tells the control, fires.
    void L2R_TriggerId(int32_t passId, int index) override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    // The control's colour on its first output.
    void OnPropertyValue(int32_t passId, int index) override;
    void SetData(CStateData* stateData) override;
    CStateData* GetData() override;
    void CreatePropertyControl() override;
    // The swatch over a checker board and the alpha slider.
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;
    // Points relative to the component.
    CMouseTarget* GetMouseTarget(platform::PointF point) override;
    void OnMouse(CMouseEventInfo& event) override;

    platform::Color m_colour{0xFF000000u};
    int32_t m_controlPassId = -1;
    CMouseTarget m_mouseTarget;
    platform::PointF m_dragStart;
    uint32_t m_dragStartColour = 0;
    bool m_dragging = false;

private:
    void ForwardToControl();
    void RedrawWindowWhenShown();
    void RedrawComponentWhenShown();

    CModalAsk m_ask;
};
