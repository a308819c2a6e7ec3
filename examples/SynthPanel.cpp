#include "SynthPanel.h"

#include "SchematicBuilder.h"

#include "engine/InstPresetFloat.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/Link.h"
#include "platform/Format.h"
#include "primitives/flow/InstAllArithmetic.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstArea.h"
#include "primitives/gui/InstBackgroundColor.h"
#include "primitives/gui/InstBrush.h"
#include "primitives/gui/InstColor.h"
#include "primitives/gui/InstDrawInvalidate.h"
#include "primitives/gui/InstDrawText.h"
#include "primitives/gui/InstMouseArea.h"
#include "primitives/gui/InstMouseDrag.h"
#include "primitives/gui/InstPoint.h"
#include "primitives/gui/InstViewShapes.h"
#include "primitives/system/InstFormatString.h"

namespace
{

using Layout = SynthPanelLayout;

// The float preset's inputs and output the panel uses.
constexpr int kPresetValueInput = 1;
constexpr int kPresetNameInput = 2;
constexpr int kPresetValueOutput = 0;
constexpr int kPresetTouchInput = 8;
// The drag accumulator's gain and set inputs, its value output and its dragging flag.
constexpr int kDragGainInput = 3;
constexpr int kDragSetInput = 4;
constexpr int kDragValueOutput = 1;
constexpr int kDragDraggingOutput = 3;
// The pie's start and sweep inputs.
constexpr int kPieStartInput = 3;
constexpr int kPieSweepInput = 4;
// The text component's area, colour and text inputs.
constexpr int kTextAreaInput = 1;
constexpr int kTextColourInput = 2;
constexpr int kTextInput = 3;

// The components the panel's controls share, and where the panel puts the next component
// of the schematic's picture.
class PanelBuilder
{
public:
    explicit PanelBuilder(SchematicBuilder& schematic) : m_schematic(schematic) {}

    // A Float edit showing the number.
    CConnectorOut* Number(float value)
    {
        auto* edit =
            static_cast<CInstAllEdit*>(m_schematic.Add(CInstAllEdit::kFloatTypeId, m_x, Place()));
        edit->SetDisplayText(platform::Format("%g", double(value)));
        return edit->GetOutput(0);
    }
    CConnectorOut* Text(const char* text)
    {
        auto* edit =
            static_cast<CInstAllEdit*>(m_schematic.Add(CInstAllEdit::kStringTypeId, m_x, Place()));
        edit->SetDisplayText(text);
        return edit->GetOutput(0);
    }
    CConnectorOut* Colour(uint32_t argb)
    {
        auto* colour = m_schematic.Add<CInstColor>(m_x, Place());
        colour->m_colour = platform::Color(argb);
        return colour->GetOutput(0);
    }
    // A solid brush of the colour, built as the colour's change would build it.
    CConnectorOut* Brush(uint32_t argb)
    {
        CConnectorOut* colour = Colour(argb);
        auto* brush = m_schematic.Add<CInstBrushSolid>(m_x, Place());
        Link(colour, brush, 0);
        brush->L2R_TriggerId(brush->NewPassId(), 0);
        return brush->GetOutput(0);
    }
    // The area at the x of the control's cell; y, width and height are shared.
    CConnectorOut* Area(const platform::RectF& cellArea, size_t control)
    {
        const platform::RectF area = Layout::InCell(cellArea, control);
        CInst* component = Add(CInstAreaFromFloat::kTypeId);
        Link(Number(area.X), component, 0);
        Link(Shared(area.Y), component, 1);
        Link(Shared(area.Width), component, 2);
        Link(Shared(area.Height), component, 3);
        return component->GetOutput(0);
    }
    // One Float edit per number for everything that uses it.
    CConnectorOut* Shared(float value)
    {
        for (const auto& [number, output] : m_shared)
            if (number == value)
                return output;
        m_shared.emplace_back(value, Number(value));
        return m_shared.back().second;
    }

    CInst* Add(int32_t typeId) { return m_schematic.Add(typeId, m_x, Place()); }
    template <typename T> T* Add() { return m_schematic.Add<T>(m_x, Place()); }
    void Link(CConnectorOut* output, CInst* component, int input)
    {
        m_schematic.Link(output, component->GetInput(input));
    }
    // The next column of the schematic's picture.
    void NextColumn()
    {
        m_x += 8.0f;
        m_y = kTop;
    }

private:
    static constexpr float kTop = 50.0f;

    float Place()
    {
        const float y = m_y;
        m_y += 4.0f;
        return y;
    }

    SchematicBuilder& m_schematic;
    std::vector<std::pair<float, CConnectorOut*>> m_shared;
    float m_x = 2.0f;
    float m_y = kTop;
};

// The String edit that names the preset's host parameter.
CConnectorOut* NameOf(CInst* preset)
{
    const std::vector<CLink*>& links = preset->GetInput(kPresetNameInput)->GetLinks();
    return links.empty() ? nullptr : links.front()->GetOutput();
}

} // namespace

void AddSynthPanel(SchematicBuilder& schematic, const std::vector<CInst*>& presets)
{
    PanelBuilder panel(schematic);
    auto* gui = static_cast<CInstModuleGui*>(panel.Add(kTypeIdModuleGuiPanel));
    gui->SetPanelArea(false, Layout::PanelArea(presets.size()));
    panel.Add<CInstBackgroundColor>()->m_colour = platform::Color(Layout::kBackground);

    CConnectorOut* track = panel.Brush(Layout::kTrack);
    CConnectorOut* valueBrush = panel.Brush(Layout::kValueColour);
    CConnectorOut* textColour = panel.Colour(Layout::kText);
    CConnectorOut* start = panel.Shared(Layout::kStartAngle);
    CConnectorOut* sweep = panel.Shared(Layout::kSweep);
    CConnectorOut* format = panel.Text("%.2f");
    auto* gainPoint = panel.Add<CInstPointFromFloat>();
    panel.Link(panel.Shared(0.0f), gainPoint, 0);
    panel.Link(panel.Shared(Layout::kDragGain), gainPoint, 1);

    // The view chain runs from the panel through every control's drawing in turn.
    CConnectorOut* view = gui->GetOutput(0);
    auto draw = [&](CInst* component)
    {
        panel.Link(view, component, 0);
        view = component->GetOutput(0);
    };
    for (size_t control = 0; control < presets.size(); ++control)
    {
        panel.NextColumn();
        CInst* preset = presets[control];
        CConnectorOut* value = preset->GetOutput(kPresetValueOutput);
        CConnectorOut* dial = panel.Area(Layout::kDial, control);

        // The dial: the whole track, then the value's part of it.
        CInst* trackPie = panel.Add(CInstViewDrawPie::kTypeId);
        draw(trackPie);
        panel.Link(dial, trackPie, 1);
        panel.Link(track, trackPie, 2);
        panel.Link(start, trackPie, kPieStartInput);
        panel.Link(sweep, trackPie, kPieSweepInput);
        CInst* angle = panel.Add(CInstAllMultiply::kMember.typeId);
        panel.Link(value, angle, 0);
        panel.Link(sweep, angle, 1);
        CInst* valuePie = panel.Add(CInstViewDrawPie::kTypeId);
        draw(valuePie);
        panel.Link(dial, valuePie, 1);
        panel.Link(valueBrush, valuePie, 2);
        panel.Link(start, valuePie, kPieStartInput);
        panel.Link(angle->GetOutput(0), valuePie, kPieSweepInput);

        // The name and the value as text.
        auto* name = panel.Add<CInstDrawText>();
        draw(name);
        panel.Link(panel.Area(Layout::kName, control), name, kTextAreaInput);
        panel.Link(textColour, name, kTextColourInput);
        panel.Link(NameOf(preset), name, kTextInput);
        auto* valueText = panel.Add<CInstFormatString>();
        panel.Link(value, valueText, 0);
        panel.Link(format, valueText, 1);
        auto* number = panel.Add<CInstDrawText>();
        draw(number);
        panel.Link(panel.Area(Layout::kValue, control), number, kTextAreaInput);
        panel.Link(textColour, number, kTextColourInput);
        panel.Link(valueText->GetOutput(0), number, kTextInput);

        // A new value, from the host or a drag, repaints the panel.
        auto* redraw = panel.Add<CInstDrawInvalidate>();
        draw(redraw);
        panel.Link(value, redraw, 1);

        // A drag on the dial sets the preset; the preset sets the drag's value back.
        auto* area = panel.Add<CInstMouseRectArea>();
        panel.Link(view, area, 0);
        panel.Link(dial, area, 1);
        auto* drag = panel.Add<CInstMouseDragAccu>();
        panel.Link(area->GetOutput(0), drag, 0);
        panel.Link(gainPoint->GetOutput(0), drag, kDragGainInput);
        drag->m_value = {0.0f, float(static_cast<CInstPresetFloat*>(preset)->GetValue())};
        auto* dragged = panel.Add<CInstPointToFloat>();
        panel.Link(drag->GetOutput(kDragValueOutput), dragged, 0);
        panel.Link(dragged->GetOutput(1), preset, kPresetValueInput);
        // The drag touches the preset, so the host hears where the edit begins and ends.
        panel.Link(drag->GetOutput(kDragDraggingOutput), preset, kPresetTouchInput);
        auto* setDrag = panel.Add<CInstPointFromFloat>();
        panel.Link(value, setDrag, 1);
        panel.Link(setDrag->GetOutput(0), drag, kDragSetInput);
    }
}
