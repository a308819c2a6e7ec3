#include "primitives/gui/AttributeControls.h"

#include "graph/InstModuleGui.h"
#include "primitives/flow/InstAllLSwitch.h"
#include "primitives/flow/InstAllTriggerGate.h"
#include "primitives/gui/ControlModuleBuilder.h"
#include "primitives/gui/InstColorConvert.h"
#include "primitives/gui/InstColorDialog.h"
#include "primitives/gui/InstFont.h"
#include "primitives/gui/InstGuiDropList.h"
#include "primitives/gui/InstGuiEdit.h"
#include "primitives/gui/InstViewShapes.h"
#include "primitives/system/InstStringFormat.h"
#include "primitives/system/InstSystemFonts.h"
#include "primitives/system/InstTriggerDiv.h"
#include "registry/ConnectorTypes.h"

#include <array>
#include <memory>

namespace
{

constexpr int kFontControlResource = CInstFont::kControlResource;
constexpr int kPenControlResource = CInstPen::kControlResource;
constexpr int kStringFormatControlResource = 4007;

// Three rows of two grid units: a caption of five units, then the attribute over nine.
constexpr platform::RectF kRowsPanel{0, 0, 14, 6};
constexpr float kRowHeight = 2;
constexpr float kCaptionWidth = 5;
constexpr float kFieldWidth = 9;
constexpr int kRowCount = 3;

// Input and output indexes of the components the rows are made of.
constexpr int kEditTextIn = 5;
constexpr int kEditTextOut = 1;
constexpr int kListXIn = 1;
constexpr int kListYIn = 2;
constexpr int kListItemsIn = 3;
constexpr int kListOpenIn = 4;
constexpr int kListTextOut = 0;
constexpr int kPaintIn = 2;
constexpr int kDialogOpenIn = 0;
constexpr int kDialogAlphaIn = 1;
constexpr int kDialogColourIn = 2;
constexpr int kDialogColourOut = 0;
constexpr int kDialogOkOut = 1;

// A row whose attribute is chosen: its value, and the trigger of a choice, which carries no
// value of its own (an empty text, no colour), so that it can join the value's link into the
// builder's input.
struct ChosenRow
{
    CConnectorOut* value;
    CConnectorOut* chosen;
};

// What a chosen row holds: the value sent or the one chosen, whichever came last, answered
// without a trigger (so that a value the owner sends does not come back to it).
CConnectorOut* AddHeld(CControlModuleBuilder& module, int type, CConnectorOut* sent,
                       CConnectorOut* chosen, float x, float y)
{
    CInst* latest = module.Add(CInstAllLSwitch::kTypeId, x, y);
    for (int input = 0; input < 2; ++input)
        latest->SetInputType(input, type);
    latest->SetOutputType(0, type);
    module.Connect(sent, latest->GetInput(0));
    module.Connect(chosen, latest->GetInput(1));
    CInst* quiet = module.Add(CInstAllTriggerBlocker::kTypeId, x + 8, y);
    quiet->SetInputType(0, type);
    quiet->SetOutputType(0, type);
    module.Connect(latest->GetOutput(0), quiet->GetInput(0));
    return quiet->GetOutput(0);
}

// The panel of three rows, with the areas of each row's caption and field.
class CRowPanel
{
public:
    explicit CRowPanel(CControlModuleBuilder& module)
        : m_module(module), m_panel(module.AddPanel(kRowsPanel))
    {
        CConnectorOut* height = module.AddFloat(kRowHeight, 40, 2);
        m_fieldX = module.AddFloat(kCaptionWidth, 40, 6);
        CConnectorOut* fieldWidth = module.AddFloat(kFieldWidth, 40, 10);
        // The first row's top is an unlinked 0.
        m_rowY = {nullptr, height, module.AddFloat(2 * kRowHeight, 40, 14)};
        for (int row = 0; row < kRowCount; ++row)
        {
            const float y = 2 + 8.0f * float(row);
            m_captions[row] = module.AddArea(nullptr, m_rowY[row], m_fieldX, height, 48, y);
            m_fields[row] = module.AddArea(m_fieldX, m_rowY[row], fieldWidth, height, 48, y + 4);
        }
    }

    CInstModuleGui* GetPanel() const { return m_panel; }
    CConnectorOut* GetField(int row) const { return m_fields[row]; }

    void AddCaption(int row, const char* text)
    {
        m_module.AddText(m_panel, m_captions[row], m_module.AddString(text, 56, Y(row)), 64,
                         Y(row));
    }

    // An attribute the user types: the field shows the value's text; its output gives that
    // text, or the one typed, and fires at every keystroke.
    CConnectorOut* AddTypedRow(int row, CConnectorOut* value)
    {
        CInst* edit = m_module.AddOnView(m_panel, m_fields[row], CInstGuiEdit::kTypeId, 72, Y(row));
        m_module.Connect(value, edit->GetInput(kEditTextIn));
        return edit->GetOutput(kEditTextOut);
    }

    // An attribute chosen among the items: the field shows the value's text, a press on it
    // opens the items as a menu at the field's corner, and the entry chosen becomes the row's
    // value before the choice fires.
    ChosenRow AddChosenRow(int row, CConnectorOut* value, CConnectorOut* items)
    {
        CInst* list = m_module.Add(CInstGuiDropList::kTypeId, 88, Y(row));
        m_module.Connect(m_panel->GetOutput(0), list->GetInput(0));
        m_module.Connect(m_fieldX, list->GetInput(kListXIn));
        if (m_rowY[row] != nullptr)
            m_module.Connect(m_rowY[row], list->GetInput(kListYIn));
        m_module.Connect(items, list->GetInput(kListItemsIn));
        m_module.Connect(m_module.AddPress(m_panel, m_fields[row], 96, Y(row)),
                         list->GetInput(kListOpenIn));
        // The entry is held first, then the choice fires.
        CConnectorOut* held =
            AddHeld(m_module, kCtString, value, list->GetOutput(kListTextOut), 72, Y(row));
        m_module.AddText(m_panel, m_fields[row], held, 80, Y(row));
        CInst* relay = m_module.Add(CInstTriggerDiv::kTypeId, 104, Y(row));
        m_module.Connect(list->GetOutput(kListTextOut), relay->GetInput(0));
        return {held, relay->GetOutput(0)};
    }

private:
    static float Y(int row) { return 2 + 8.0f * float(row); }

    CControlModuleBuilder& m_module;
    CInstModuleGui* m_panel;
    CConnectorOut* m_fieldX;
    std::array<CConnectorOut*, kRowCount> m_rowY;
    std::array<CConnectorOut*, kRowCount> m_captions{};
    std::array<CConnectorOut*, kRowCount> m_fields{};
};

// An attribute control: the owner's value (pin 1) taken apart by the attributes component,
// shown in the rows, and put together again from the rows by a component of the owner's kind,
// whose output the output pin answers.
class CAttributeControl
{
public:
    CAttributeControl(const char* label, int valueType, int16_t attributesTypeId,
                      int16_t builderTypeId)
        : m_module(label)
    {
        m_module.AddInputPin(2, kCtString);
        m_valuePin = m_module.AddInputPin(6, valueType);
        m_outputPin = m_module.AddOutputPin(6);
        m_rows = std::make_unique<CRowPanel>(m_module);
        m_attributes = m_module.Add(attributesTypeId, 8, 10);
        m_module.Connect(m_valuePin->GetOutput(0), m_attributes->GetInput(0));
        m_builder = m_module.Add(builderTypeId, 24, 10);
    }

    CControlModuleBuilder& GetModule() { return m_module; }
    CRowPanel& GetRows() { return *m_rows; }
    CConnectorOut* GetAttribute(int index) { return m_attributes->GetOutput(index); }

    // The attribute typed in the row goes into the builder's input.
    void AddTypedRow(int row, const char* caption, int attribute, int builderInput)
    {
        m_rows->AddCaption(row, caption);
        m_module.Connect(m_rows->AddTypedRow(row, GetAttribute(attribute)),
                         m_builder->GetInput(builderInput));
    }
    // The attribute chosen among the items in the row goes into the builder's input.
    void AddChosenRow(int row, const char* caption, int attribute, CConnectorOut* items,
                      int builderInput)
    {
        m_rows->AddCaption(row, caption);
        ConnectChosen(m_rows->AddChosenRow(row, GetAttribute(attribute), items), builderInput);
    }
    // The row's value into the builder's input, then the trigger of a choice.
    void ConnectChosen(const ChosenRow& row, int builderInput)
    {
        m_module.Connect(row.value, m_builder->GetInput(builderInput));
        m_module.Connect(row.chosen, m_builder->GetInput(builderInput));
    }

    std::vector<uint8_t> Record()
    {
        m_module.Connect(m_builder->GetOutput(0), m_outputPin->GetInput(0));
        m_module.AddRepaint(m_rows->GetPanel(), m_valuePin->GetOutput(0), 16, 20);
        return m_module.Record();
    }

private:
    CControlModuleBuilder m_module;
    CInst* m_valuePin = nullptr;
    CInst* m_outputPin = nullptr;
    std::unique_ptr<CRowPanel> m_rows;
    CInst* m_attributes = nullptr;
    CInst* m_builder = nullptr;
};

std::vector<uint8_t> BuildFontControl()
{
    CAttributeControl control("fontcontrol", kCtFont, CInstFontAttributes::kTypeId,
                              CInstFont::kTypeId);
    CInst* families = control.GetModule().Add(CInstSystemFonts::kTypeId, 8, 14);
    control.AddChosenRow(0, "Family", 0, families->GetOutput(0), 0);
    control.AddTypedRow(1, "Size", 1, 1);
    control.AddTypedRow(2, "Style", 2, 2);
    return control.Record();
}

// The colour row: a swatch of the colour; a press opens the colour chooser on it, and the
// colour chosen (with the alpha kept) becomes the row's value before the choice fires.
ChosenRow AddColourRow(CControlModuleBuilder& module, const CRowPanel& rows, CConnectorOut* colour)
{
    CInst* dialog = module.Add(CInstColorDialog::kTypeId, 112, 2);
    CConnectorOut* held =
        AddHeld(module, kCtColour, colour, dialog->GetOutput(kDialogColourOut), 112, 10);
    CInst* swatch =
        module.AddOnView(rows.GetPanel(), rows.GetField(0), CInstViewDrawRect::kTypeId, 72, 2);
    module.Connect(held, swatch->GetInput(kPaintIn));
    CInst* channels = module.Add(CInstColorToARGB::kTypeId, 128, 2);
    module.Connect(held, channels->GetInput(0));
    module.Connect(module.AddPress(rows.GetPanel(), rows.GetField(0), 96, 2),
                   dialog->GetInput(kDialogOpenIn));
    module.Connect(channels->GetOutput(0), dialog->GetInput(kDialogAlphaIn));
    module.Connect(held, dialog->GetInput(kDialogColourIn));
    return {held, dialog->GetOutput(kDialogOkOut)};
}

std::vector<uint8_t> BuildPenControl()
{
    CAttributeControl control("pencontrol", kCtPaintTool, CInstPenAttributes::kTypeId,
                              CInstPen::kTypeId);
    control.GetRows().AddCaption(0, "Colour");
    control.ConnectChosen(
        AddColourRow(control.GetModule(), control.GetRows(), control.GetAttribute(0)), 0);
    control.AddTypedRow(1, "Width", 1, 1);
    control.AddChosenRow(
        2, "Dash", 2, control.GetModule().AddString("solid,dash,dot,dashdot,dashdotdot", 8, 14), 2);
    return control.Record();
}

// The attributes answer flags, alignment and line alignment, and the builder takes them in
// that order; the rows show the alignments first.
std::vector<uint8_t> BuildStringFormatControl()
{
    CAttributeControl control("stringformatcontrol", kCtStringFormat,
                              CInstStringFormatAttributes::kTypeId, CInstStringFormat::kTypeId);
    control.AddChosenRow(0, "Align", 1, control.GetModule().AddString("left,center,right", 8, 14),
                         1);
    control.AddChosenRow(1, "Line", 2, control.GetModule().AddString("top,center,bottom", 8, 18),
                         2);
    control.AddTypedRow(2, "Flags", 0, 0);
    return control.Record();
}

} // namespace

void RegisterFontControlResource()
{
    RegisterControlResourceOnce(kFontControlResource, BuildFontControl);
}

void RegisterPenControlResource()
{
    RegisterControlResourceOnce(kPenControlResource, BuildPenControl);
}

void RegisterStringFormatControlResource()
{
    RegisterControlResourceOnce(kStringFormatControlResource, BuildStringFormatControl);
}
