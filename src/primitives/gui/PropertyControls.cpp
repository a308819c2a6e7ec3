/*
 * Builds five small control modules in code and registers a builder function for each. The
 * builders share one path: make the pins, a panel and its view area, add the components that draw
 * or react to a press, link them between the pins, and return the module's record as bytes. A
 * user's choice leaves through the output pin, while what the panel shows comes from the input
 * pins, so the owner has to send a changed value back in for the panel to follow.
 */
#include "primitives/gui/PropertyControls.h"

#include "graph/InstModuleGui.h"
#include "primitives/flow/InstAllTriggerGate.h"
#include "primitives/flow/InstNot.h"
#include "primitives/gui/ControlModuleBuilder.h"
#include "primitives/gui/InstColorDialog.h"
#include "primitives/gui/InstGuiDropList.h"
#include "primitives/gui/InstGuiEdit.h"
#include "primitives/gui/InstViewShapes.h"
#include "registry/ConnectorTypes.h"

namespace
{

// A one-line panel in grid units: 96 x 16 pixels at 100 %.
constexpr platform::RectF kLinePanel{0, 0, 12, 2};
// The colour swatch's panel.
constexpr platform::RectF kSwatchPanel{0, 0, 4, 2};

// Input and output indexes of the components the controls are made of.
constexpr int kPaintIn = 2;
// These must match the connector order of the components' own classes. A wrong index still
// compiles but links or fetches another connector.
constexpr int kEditTextIn = 5;
constexpr int kDialogOpenIn = 0;
constexpr int kDialogColourIn = 2;
constexpr int kEditTextOut = 1;
constexpr int kListItemsIn = 3;
constexpr int kListOpenIn = 4;
constexpr int kListIndexIn = 5;
constexpr int kListIndexOut = 1;

std::vector<uint8_t> BuildEditControl()
{
    CControlModuleBuilder module("editcontrol");
    // This pin is linked to nothing inside the module; it makes the value the second input. The
    // check box and the colour control do the same.
    module.AddInputPin(2, kCtString);
    CInst* valuePin = module.AddInputPin(6, kCtString);
    CInst* outputPin = module.AddOutputPin(6);
    CInstModuleGui* panel = module.AddPanel(kLinePanel);
    CConnectorOut* area = module.AddViewArea(panel, 16, 14);

    CInst* edit = module.AddOnView(panel, area, CInstGuiEdit::kTypeId, 16, 2);
    // The value pin fills the edit field and the field's own output feeds the output pin. The two
    // pins are not linked directly, so the owner's value does not pass straight through.
    module.Connect(valuePin->GetOutput(0), edit->GetInput(kEditTextIn));
    module.Connect(edit->GetOutput(kEditTextOut), outputPin->GetInput(0));
    module.AddRepaint(panel, valuePin->GetOutput(0), 16, 20);
    return module.Record();
}

std::vector<uint8_t> BuildCheckBox()
{
    CControlModuleBuilder module("checkbox");
    module.AddInputPin(2, kCtString);
    CInst* valuePin = module.AddInputPin(6, kCtBoolean);
    CInst* outputPin = module.AddOutputPin(6);
    CInstModuleGui* panel = module.AddPanel(kLinePanel);
    CConnectorOut* area = module.AddViewArea(panel, 16, 14);
    // The text drawn is the value itself, taken from the boolean pin.
    module.AddText(panel, area, valuePin->GetOutput(0), 16, 2);

    // The owner's value reaches the output pin without its triggers: only a press reports.
    CInst* blocker = module.Add(CInstAllTriggerBlocker::kTypeId, 20, 6);
    // Both sides of the blocker are made boolean before anything is linked to them.
    blocker->SetInputType(0, kCtBoolean);
    blocker->SetOutputType(0, kCtBoolean);
    CInst* opposite = module.Add(CInstBoolNot::kTypeId, 24, 6);
    module.Connect(valuePin->GetOutput(0), blocker->GetInput(0));
    module.Connect(blocker->GetOutput(0), opposite->GetInput(0));
    // The output pin's input takes two links: this one supplies the opposite value and the press
    // below supplies the trigger. With the owner's value true, the pin reads false, and a press
    // makes the owner fetch that false.
    module.Connect(opposite->GetOutput(0), outputPin->GetInput(0));
    module.Connect(module.AddPress(panel, area, 24, 14), outputPin->GetInput(0));
    module.AddRepaint(panel, valuePin->GetOutput(0), 16, 20);
    return module.Record();
}

std::vector<uint8_t> BuildColourControl()
{
    CControlModuleBuilder module("colourcontrol");
    module.AddInputPin(2, kCtString);
    CInst* colourPin = module.AddInputPin(6, kCtColour);
    CInst* outputPin = module.AddOutputPin(6);
    CInstModuleGui* panel = module.AddPanel(kSwatchPanel);
    CConnectorOut* area = module.AddViewArea(panel, 16, 14);

    CInst* swatch = module.AddOnView(panel, area, CInstViewDrawRect::kTypeId, 16, 2);
    // The swatch is painted from the pin, not from the dialog, so a newly chosen colour shows once
    // the owner has sent it back.
    module.Connect(colourPin->GetOutput(0), swatch->GetInput(kPaintIn));

    CInst* dialog = module.Add(CInstColorDialog::kTypeId, 24, 2);
    module.Connect(module.AddPress(panel, area, 24, 14), dialog->GetInput(kDialogOpenIn));
    // The dialog gets the current colour from the same pin as the swatch.
    module.Connect(colourPin->GetOutput(0), dialog->GetInput(kDialogColourIn));
    module.Connect(dialog->GetOutput(0), outputPin->GetInput(0));
    module.AddRepaint(panel, colourPin->GetOutput(0), 16, 20);
    return module.Record();
}

std::vector<uint8_t> BuildPushButton()
{
    CControlModuleBuilder module("pushbutton");
    CInst* labelPin = module.AddInputPin(2, kCtString);
    CInst* outputPin = module.AddOutputPin(6);
    CInstModuleGui* panel = module.AddPanel(kLinePanel);
    CConnectorOut* area = module.AddViewArea(panel, 16, 14);
    module.AddText(panel, area, labelPin->GetOutput(0), 16, 2);
    // There is no value to carry: the press goes straight to the output pin, and the label is used
    // for drawing alone.
    module.Connect(module.AddPress(panel, area, 24, 14), outputPin->GetInput(0));
    module.AddRepaint(panel, labelPin->GetOutput(0), 16, 20);
    return module.Record();
}

// The index selector's drop list: the selected option's text on the panel; a press opens the
// options as a menu, checked at the selection, and the index chosen answers the owner.
std::vector<uint8_t> BuildDropList()
{
    CControlModuleBuilder module("droplist");
    module.AddInputPin(2, kCtString);
    CInst* selectionPin = module.AddInputPin(6, kCtInt);
    CInst* textPin = module.AddInputPin(10, kCtString);
    CInst* optionsPin = module.AddInputPin(14, kCtString);
    CInst* outputPin = module.AddOutputPin(6);
    CInstModuleGui* panel = module.AddPanel(kLinePanel);
    CConnectorOut* area = module.AddViewArea(panel, 16, 14);
    // The selected text arrives on a pin of its own; it is not looked up in the options here.
    module.AddText(panel, area, textPin->GetOutput(0), 16, 2);

    CInst* list = module.Add(CInstGuiDropList::kTypeId, 24, 2);
    module.Connect(panel->GetOutput(0), list->GetInput(0));
    module.Connect(optionsPin->GetOutput(0), list->GetInput(kListItemsIn));
    module.Connect(selectionPin->GetOutput(0), list->GetInput(kListIndexIn));
    module.Connect(module.AddPress(panel, area, 24, 14), list->GetInput(kListOpenIn));
    // The chosen index goes out to the owner and not to the selection pin, so the menu's check
    // mark moves when the owner sends the new selection.
    module.Connect(list->GetOutput(kListIndexOut), outputPin->GetInput(0));
    module.AddRepaint(panel, selectionPin->GetOutput(0), 16, 20);
    // A second repaint link, since the options can change while the selection stays the same.
    module.AddRepaint(panel, optionsPin->GetOutput(0), 16, 24);
    return module.Record();
}

} // namespace

void RegisterEditControlResource()
{
    // The builder is passed as a function and not called here; the four registrations below work
    // alike.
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

void RegisterDropListResource()
{
    // The list must be registered under this name before a module that refers to it can be made.
    RegisterControlResourceOnce(kDropListResource, BuildDropList);
}
