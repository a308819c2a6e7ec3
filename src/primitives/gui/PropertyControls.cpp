#include "primitives/gui/PropertyControls.h"

#include "graph/InstModuleGui.h"
#include "primitives/flow/InstAllTriggerGate.h"
#include "primitives/flow/InstNot.h"
#include "primitives/gui/ControlModuleBuilder.h"
#include "primitives/gui/InstColor.h"
#include "primitives/gui/InstColorDialog.h"
#include "primitives/gui/InstDrawInvalidate.h"
#include "primitives/gui/InstDrawText.h"
#include "primitives/gui/InstGuiEdit.h"
#include "primitives/gui/InstMouseArea.h"
#include "primitives/gui/InstViewMeasures.h"
#include "primitives/gui/InstViewShapes.h"
#include "registry/ConnectorTypes.h"

namespace
{

// A one-line panel in grid units: 96 x 16 pixels at 100 %.
constexpr platform::RectF kLinePanel{0, 0, 12, 2};
// The colour swatch's panel.
constexpr platform::RectF kSwatchPanel{0, 0, 4, 2};
constexpr int16_t kTypeIdLeftPress = 634;

// Input indexes of the components the controls are made of.
constexpr int kViewIn = 0;
constexpr int kAreaIn = 1;
constexpr int kPaintIn = 2;
constexpr int kTextColourIn = 2;
constexpr int kTextIn = 3;
constexpr int kEditTextIn = 5;
constexpr int kRepaintTriggerIn = 1;
constexpr int kDialogOpenIn = 0;
constexpr int kDialogColourIn = 2;
constexpr int kEditTextOut = 1;

// The panel's view area and the panel itself, shared by every control.
struct PanelParts
{
    CInstModuleGui* panel;
    CInst* area;
};

PanelParts AddPanel(CControlModuleBuilder& module, const platform::RectF& panelArea)
{
    PanelParts parts{module.AddPanel(panelArea), module.Add(CInstViewArea::kTypeId, 16, 14)};
    module.Connect(parts.panel->GetOutput(0), parts.area->GetInput(kViewIn));
    return parts;
}

// A component on the panel's view that takes the whole panel as its area (input 1).
CInst* AddOnPanel(CControlModuleBuilder& module, const PanelParts& parts, int16_t typeId, float x,
                  float y)
{
    CInst* component = module.Add(typeId, x, y);
    module.Connect(parts.panel->GetOutput(0), component->GetInput(kViewIn));
    module.Connect(parts.area->GetOutput(0), component->GetInput(kAreaIn));
    return component;
}

// A left press anywhere on the panel fires the returned component's output 0.
CInst* AddPanelPress(CControlModuleBuilder& module, const PanelParts& parts)
{
    CInst* region = AddOnPanel(module, parts, CInstMouseRectArea::kTypeId, 24, 14);
    CInst* press = module.Add(kTypeIdLeftPress, 24, 20);
    module.Connect(region->GetOutput(0), press->GetInput(0));
    return press;
}

// A trigger of the pin repaints the panel.
void AddRepaint(CControlModuleBuilder& module, const PanelParts& parts, CInst* pin)
{
    CInst* repaint = module.Add(CInstDrawInvalidate::kTypeId, 16, 20);
    module.Connect(parts.panel->GetOutput(0), repaint->GetInput(kViewIn));
    module.Connect(pin->GetOutput(0), repaint->GetInput(kRepaintTriggerIn));
}

// The text of the source's output 0 in opaque black, centred on the panel.
void AddPanelText(CControlModuleBuilder& module, const PanelParts& parts, CInst* source)
{
    CInst* text = AddOnPanel(module, parts, CInstDrawText::kTypeId, 16, 2);
    CInst* colour = module.Add(CInstColor::kTypeId, 8, 20);
    module.Connect(colour->GetOutput(0), text->GetInput(kTextColourIn));
    module.Connect(source->GetOutput(0), text->GetInput(kTextIn));
}

std::vector<uint8_t> BuildEditControl()
{
    CControlModuleBuilder module("editcontrol");
    module.AddInputPin(2, kCtString);
    CInst* valuePin = module.AddInputPin(6, kCtString);
    CInst* outputPin = module.AddOutputPin(6);
    const PanelParts parts = AddPanel(module, kLinePanel);

    CInst* edit = AddOnPanel(module, parts, CInstGuiEdit::kTypeId, 16, 2);
    module.Connect(valuePin->GetOutput(0), edit->GetInput(kEditTextIn));
    module.Connect(edit->GetOutput(kEditTextOut), outputPin->GetInput(0));
    AddRepaint(module, parts, valuePin);
    return module.Record();
}

std::vector<uint8_t> BuildCheckBox()
{
    CControlModuleBuilder module("checkbox");
    module.AddInputPin(2, kCtString);
    CInst* valuePin = module.AddInputPin(6, kCtBoolean);
    CInst* outputPin = module.AddOutputPin(6);
    const PanelParts parts = AddPanel(module, kLinePanel);
    AddPanelText(module, parts, valuePin);

    // The owner's value reaches the output pin without its triggers: only a press reports.
    CInst* blocker = module.Add(CInstAllTriggerBlocker::kTypeId, 20, 6);
    blocker->SetInputType(0, kCtBoolean);
    blocker->SetOutputType(0, kCtBoolean);
    CInst* opposite = module.Add(CInstBoolNot::kTypeId, 24, 6);
    module.Connect(valuePin->GetOutput(0), blocker->GetInput(0));
    module.Connect(blocker->GetOutput(0), opposite->GetInput(0));
    module.Connect(opposite->GetOutput(0), outputPin->GetInput(0));
    module.Connect(AddPanelPress(module, parts)->GetOutput(0), outputPin->GetInput(0));
    AddRepaint(module, parts, valuePin);
    return module.Record();
}

std::vector<uint8_t> BuildColourControl()
{
    CControlModuleBuilder module("colourcontrol");
    module.AddInputPin(2, kCtString);
    CInst* colourPin = module.AddInputPin(6, kCtColour);
    CInst* outputPin = module.AddOutputPin(6);
    const PanelParts parts = AddPanel(module, kSwatchPanel);

    CInst* swatch = AddOnPanel(module, parts, CInstViewDrawRect::kTypeId, 16, 2);
    module.Connect(colourPin->GetOutput(0), swatch->GetInput(kPaintIn));

    CInst* dialog = module.Add(CInstColorDialog::kTypeId, 24, 2);
    module.Connect(AddPanelPress(module, parts)->GetOutput(0), dialog->GetInput(kDialogOpenIn));
    module.Connect(colourPin->GetOutput(0), dialog->GetInput(kDialogColourIn));
    module.Connect(dialog->GetOutput(0), outputPin->GetInput(0));
    AddRepaint(module, parts, colourPin);
    return module.Record();
}

std::vector<uint8_t> BuildPushButton()
{
    CControlModuleBuilder module("pushbutton");
    CInst* labelPin = module.AddInputPin(2, kCtString);
    CInst* outputPin = module.AddOutputPin(6);
    const PanelParts parts = AddPanel(module, kLinePanel);
    AddPanelText(module, parts, labelPin);
    module.Connect(AddPanelPress(module, parts)->GetOutput(0), outputPin->GetInput(0));
    AddRepaint(module, parts, labelPin);
    return module.Record();
}

} // namespace

void RegisterEditControlResource()
{
    RegisterControlResourceOnce(kEditControlResource, BuildEditControl);
}

void RegisterColourControlResource()
{
    RegisterControlResourceOnce(kColourControlResource, BuildColourControl);
}

void RegisterPushButtonResource()
{
    RegisterControlResourceOnce(kPushButtonResource, BuildPushButton);
}

void RegisterCheckBoxResource()
{
    RegisterControlResourceOnce(kCheckBoxResource, BuildCheckBox);
}
