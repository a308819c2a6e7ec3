/*
 * Applies and reverts edits of component values such as labels, types, data, sync ids and sizes,
 * and switches module panels. Where the constructor reads the old value from the component, the
 * action must be built before the edit is made; Do then writes the new value and Undo the old one.
 * The panel and property switches toggle instead, so their runs must alternate. Renaming or
 * retyping a wireless component also relinks its partners under the former label or type, and the
 * canvas's memory of the last wireless label and type is saved for the undo. MakeCounterpart aims
 * the same edit at the matching component of a copy.
 */
#include "editor/support/undo/SchematicPropertyActions.h"

#include "editor/schematic/SchematicCanvas.h"
#include "editor/schematic/StateData.h"
#include "graph/ConnectorBase.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "graph/InstCustom.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"

namespace
{

// Room kept for the wireless inputs a renamed wireless output looks through.
constexpr size_t kWirelessInsReserved = 256;

// The canvas's memory of the last wireless label and type, for a wireless component.
WirelessMemory RememberWireless(CSchematicCanvas* canvas, const CInstHandle& component)
{
    // An ordinary component gets an empty memory, which is never written back because
    // RestoreWireless makes the same test.
    if (canvas == nullptr || !component.IsWireless())
        return {};
    return {canvas->m_wirelessLabel, canvas->m_wirelessType};
}

// Puts back what RememberWireless read. Without the matching test, undoing the rename of an
// ordinary component would overwrite the canvas's memory with the empty default.
void RestoreWireless(CSchematicCanvas* canvas, const CInstHandle& component,
                     const WirelessMemory& memory)
{
    if (canvas == nullptr || !component.IsWireless())
        return;
    canvas->m_wirelessLabel = memory.label;
    canvas->m_wirelessType = memory.type;
}

// The label a connector carries itself. A module's is its pin's label together with the pin's
// caption, as the pin takes them back in one text, so that neither is lost or swapped.
std::string GetConnectorLabel(const CInstHandle& component, int index)
{
    // The cast is tried only for a component that reports itself as a module. If it fails, the
    // label of the plain connector is used.
    if (auto* module = component.IsModule() ? dynamic_cast<CInstCustom*>(component.Get()) : nullptr)
    {
        CInst* pin = nullptr;
        // Connector indices count the inputs first and the outputs after them, while each pin
        // lookup starts at zero. With 3 inputs, index 1 is input pin 1 and index 4 is output pin 4
        // - 3 = 1. An index in neither range leaves the pin null and gives an empty label.
        if (component.IsValidInputIndex(index))
            pin = module->GetInputPin(index);
        else if (component.IsValidOutputIndex(index))
            pin = module->GetOutputPin(index - component.GetInputCount());
        return pin != nullptr ? CInstHandle(pin).GetCaption() : std::string();
    }
    CConnectorBase* connector = component.GetConnector(index);
    return connector != nullptr ? connector->m_label : std::string();
}

} // namespace

// Rename item -----------------------------------------------------------------------------------

// The old text is the caption as the rename edit shows it, so that for a module pin an undo
// gives back the pin's caption with its label.

CSchematicActionRenameItem::CSchematicActionRenameItem(CSchematicCanvas* canvas,
                                                       const CInstHandle& component,
                                                       const std::string& label)
    : CSchematicAction(canvas), m_component(component.Get()), m_newLabel(label),
      m_oldLabel(component.GetCaption()), m_wireless(RememberWireless(canvas, component))
{
}

// The constructor reads the old label from the mapped component, so an undo gives the copy back
// its own former caption, even where it differed from the original's.
std::unique_ptr<CSchematicAction>
CSchematicActionRenameItem::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    auto copy = std::make_unique<CSchematicActionRenameItem>(
        m_canvas, m_component.FindCounterpart(source, target), m_newLabel);
    // The wireless memory belongs to the canvas, not to a component. If Do has already run, the
    // copy's constructor has read the new label from the canvas, so the memory saved by this
    // action replaces it.
    copy->m_wireless = m_wireless;
    return copy;
}

void CSchematicActionRenameItem::Do()
{
    m_component.SetLabel(m_newLabel);
    // The canvas follows the latest wireless label; the one it held before stays in m_wireless.
    if (m_canvas != nullptr && m_component.IsWireless())
        m_canvas->m_wirelessLabel = m_newLabel;
}

void CSchematicActionRenameItem::Undo()
{
    m_component.SetLabel(m_oldLabel);
    // This is the label and type the canvas remembered when the action was built, which may have
    // come from another component than the one renamed here.
    RestoreWireless(m_canvas, m_component, m_wireless);
}

// Works on the label that the run has just removed. After a rename from "a" to "b", a do or redo
// looks for partners under "a" and an undo under "b".
bool CSchematicActionRenameItem::RelinkAfterEdit(int type)
{
    if (!m_component.IsWireless())
        return true;
    // The label before this run: the partners under it are matched again, and the inputs that
    // heard the sender under it send their values again (the partners under the new label hear
    // it in the refresh of phase 2).
    const std::string& before = type == kActionUndo ? m_newLabel : m_oldLabel;
    // The component already carries its other label by now, so the former one has to be passed in
    // as text.
    m_component.RelinkWirelessWithText(before);
    auto* out = dynamic_cast<CInstWirelessOut*>(m_component.Get());
    auto* module = dynamic_cast<CInstCustom*>(m_editedModule.Get());
    // The rest is for a sender only: a wireless output inside a known edited module. A renamed
    // wireless input needs no more than the relinking above.
    if (out == nullptr || !m_component.IsWirelessOut() || module == nullptr)
        return true;
    std::vector<CInst*> ins;
    ins.reserve(kWirelessInsReserved);
    module->CollectComponentsOfType(ins, kTypeIdWirelessIn, 0);
    // One id is taken for the whole loop, so the triggers of all the inputs count as a single
    // pass.
    const int32_t passId = module->NewPassId();
    for (CInst* component : ins)
    {
        auto* in = dynamic_cast<CInstWirelessIn*>(component);
        // An input qualifies if it has the sender's type and still carries the former label. The
        // output is tested for null because the trigger is sent through it.
        if (in != nullptr && in->MatchesTypeAndLabel(out->GetInputType(), before) &&
            in->GetOutput(0) != nullptr)
            in->GetOutput(0)->L2R_TriggerId(passId);
    }
    return true;
}

void CSchematicActionRenameItem::RefreshComponents(int)
{
    // A rename of an ordinary component changes no wireless link, so there is nothing to send
    // again.
    if (m_component.IsWireless())
        m_component.RefreshInputs();
}

// Rename connector ------------------------------------------------------------------------------

CSchematicActionRenameConnector::CSchematicActionRenameConnector(CSchematicCanvas* canvas,
                                                                 const CInstHandle& component,
                                                                 int index,
                                                                 const std::string& label)
    : CSchematicAction(canvas), m_component(component.Get()), m_index(index), m_newLabel(label),
      m_oldLabel(GetConnectorLabel(component, index))
{
}

std::unique_ptr<CSchematicAction>
CSchematicActionRenameConnector::MakeCounterpart(const CInstHandle& source,
                                                 const CInstHandle& target)
{
    auto copy = std::make_unique<CSchematicActionRenameConnector>(
        m_canvas, m_component.FindCounterpart(source, target), m_index, m_newLabel);
    // The constructor has read the label of the copy's connector. This action's old label replaces
    // it, so an undo writes the same text to the original and to the copy, unlike the item rename,
    // where the copy keeps its own.
    copy->m_oldLabel = m_oldLabel;
    return copy;
}

// Change connector type --------------------------------------------------------------------------

CSchematicActionChangeConnectorType::CSchematicActionChangeConnectorType(
    CSchematicCanvas* canvas, const CInstHandle& component, int index, int type)
    : CSchematicAction(canvas), m_component(component.Get()), m_index(index), m_newType(type),
      m_oldType(component.GetConnectorType(index)), m_wireless(RememberWireless(canvas, component))
{
}

std::unique_ptr<CSchematicAction>
CSchematicActionChangeConnectorType::MakeCounterpart(const CInstHandle& source,
                                                     const CInstHandle& target)
{
    // The constructor reads the old type and the wireless memory through the component it is
    // handed, here this action's own. The mapped component is put in afterwards and its type is
    // not read.
    auto copy = std::make_unique<CSchematicActionChangeConnectorType>(m_canvas, m_component,
                                                                      m_index, m_newType);
    copy->m_component = m_component.FindCounterpart(source, target);
    return copy;
}

bool CSchematicActionChangeConnectorType::NeedsAudioRebuild()
{
    // Either side is enough, in both directions: leaving a stream or bus type changes the audio
    // code as much as taking one on.
    return IsStreamOrBusType(m_oldType) || IsStreamOrBusType(m_newType);
}

void CSchematicActionChangeConnectorType::Do()
{
    m_component.SetConnectorType(m_index, m_newType);
    // Kept in step with the edit, as the label is by a rename; Undo puts the former pair back from
    // m_wireless.
    if (m_canvas != nullptr && m_component.IsWireless())
        m_canvas->m_wirelessType = m_newType;
}

void CSchematicActionChangeConnectorType::Undo()
{
    m_component.SetConnectorType(m_index, m_oldType);
    RestoreWireless(m_canvas, m_component, m_wireless);
}

bool CSchematicActionChangeConnectorType::RelinkAfterEdit(int type)
{
    // Partners are sought by the type the component had before this run. For a change from type 1
    // to type 4, a do or redo passes 1 and an undo passes 4.
    if (m_component.IsWireless())
        m_component.RelinkWirelessPartners(type == kActionUndo ? m_newType : m_oldType);
    return true;
}

void CSchematicActionChangeConnectorType::RefreshComponents(int)
{
    if (m_component.IsWireless())
        m_component.RefreshInputs();
}

// Change data ------------------------------------------------------------------------------------

CSchematicActionChangeData::CSchematicActionChangeData(CSchematicCanvas* canvas,
                                                       const CInstHandle& component,
                                                       std::unique_ptr<CStateData> oldData,
                                                       std::unique_ptr<CStateData> newData,
                                                       bool audioRebuild)
    : CSchematicAction(canvas), m_component(component.Get()), m_oldData(std::move(oldData)),
      m_newData(std::move(newData)), m_audioRebuild(audioRebuild)
{
}

// Defined here because the header only declares CStateData, and destroying the unique_ptr members
// needs the complete type from StateData.h.
CSchematicActionChangeData::~CSchematicActionChangeData() = default;

std::unique_ptr<CSchematicAction>
CSchematicActionChangeData::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    const CInstHandle mapped = m_component.FindCounterpart(source, target);
    // Data is applied only to a component of the type it was made for. Callers must be ready for a
    // null result, which means that the copy gets no such action.
    if (mapped.IsNull() || mapped.GetTypeId() != m_component.GetTypeId())
        return nullptr;
    // Each action owns its two data objects, so the counterpart needs clones; sharing the pointers
    // would free them twice. A null stays null.
    std::unique_ptr<CStateData> oldData(m_oldData != nullptr ? m_oldData->Clone() : nullptr);
    std::unique_ptr<CStateData> newData(m_newData != nullptr ? m_newData->Clone() : nullptr);
    return std::make_unique<CSchematicActionChangeData>(m_canvas, mapped, std::move(oldData),
                                                        std::move(newData), m_audioRebuild);
}

void CSchematicActionChangeData::Do()
{
    // SetData is lent the object through get() and ownership stays here, so a redo can apply the
    // same data again. Without new data, or with a null component, nothing happens.
    if (!m_component.IsNull() && m_newData != nullptr)
        m_component.Get()->SetData(m_newData.get());
}

void CSchematicActionChangeData::Undo()
{
    // An action built without old data has an undo that changes nothing.
    if (!m_component.IsNull() && m_oldData != nullptr)
        m_component.Get()->SetData(m_oldData.get());
}

// Change sync -----------------------------------------------------------------------------------

CSchematicActionChangeSync::CSchematicActionChangeSync(CSchematicCanvas* canvas,
                                                       const std::vector<CInstHandle>& modules,
                                                       int16_t id, bool keepWindowState)
    : CSchematicAction(canvas), m_modules(modules), m_id(id), m_keepWindowState(keepWindowState)
{
    // All the ids are read before any is changed, and in the order of the modules, so m_oldIds[i]
    // belongs to m_modules[i]. Both lists must keep the same length and order.
    for (const CInstHandle& module : m_modules)
        m_oldIds.push_back(int16_t(module.GetSyncId()));
}

void CSchematicActionChangeSync::Do()
{
    for (const CInstHandle& module : m_modules)
        module.SetSync(m_id);
}

void CSchematicActionChangeSync::Undo()
{
    // Do gives every module the same id, but here each gets its own back. Modules with ids 3 and 0
    // that were both set to 7 return to 3 and 0.
    for (size_t i = 0; i < m_modules.size(); ++i)
        m_modules[i].SetSync(m_oldIds[i]);
}

// Resizes ---------------------------------------------------------------------------------------

CSchematicActionResizeItem::CSchematicActionResizeItem(CSchematicCanvas* canvas,
                                                       const CInstHandle& component,
                                                       platform::PointF oldSize,
                                                       platform::PointF newSize)
    : CSchematicAction(canvas), m_component(component.Get()), m_oldSize(oldSize), m_newSize(newSize)
{
}

std::unique_ptr<CSchematicAction>
CSchematicActionResizeItem::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    // Both sizes are carried over as they are, so an undo gives the copy the original's old size,
    // not one measured on the copy.
    return std::make_unique<CSchematicActionResizeItem>(
        m_canvas, m_component.FindCounterpart(source, target), m_oldSize, m_newSize);
}

void CSchematicActionResizeItem::Do()
{
    // Do and Undo make the same test, so without a canvas neither of them changes the body.
    if (m_canvas != nullptr)
        m_component.ResizeBody(m_newSize);
}

void CSchematicActionResizeItem::Undo()
{
    if (m_canvas != nullptr)
        m_component.ResizeBody(m_oldSize);
}

CSchematicActionResizeFrontPanel::CSchematicActionResizeFrontPanel(CSchematicCanvas* canvas,
                                                                   const CInstHandle& module,
                                                                   const platform::RectF& oldRect,
                                                                   const platform::RectF& newRect)
    : CSchematicAction(canvas), m_module(module.Get()), m_oldRect(oldRect), m_newRect(newRect),
      m_zoom(canvas != nullptr ? canvas->GetZoom() : 1.0f)
{
}

std::unique_ptr<CSchematicAction>
CSchematicActionResizeFrontPanel::MakeCounterpart(const CInstHandle& source,
                                                  const CInstHandle& target)
{
    auto copy = std::make_unique<CSchematicActionResizeFrontPanel>(
        m_canvas, m_module.FindCounterpart(source, target), m_oldRect, m_newRect);
    // The rectangles are in pixels at this action's zoom, but the constructor has just read the
    // canvas's present one. A panel 200 pixels wide at zoom 2 is 100 wide at zoom 1, so the pixels
    // must travel with the zoom they were measured at.
    copy->m_zoom = m_zoom;
    return copy;
}

void CSchematicActionResizeFrontPanel::Do()
{
    if (m_canvas != nullptr)
        m_module.ResizeFrontPanel(m_newRect, m_zoom);
}

void CSchematicActionResizeFrontPanel::Undo()
{
    if (m_canvas != nullptr)
        m_module.ResizeFrontPanel(m_oldRect, m_zoom);
}

// Panel states ----------------------------------------------------------------------------------

CSchematicActionChangeFrontPanelState::CSchematicActionChangeFrontPanelState(
    CSchematicCanvas* canvas, const CInstHandle& module, bool oldState, bool newState)
    : CSchematicAction(canvas), m_module(module.Get()), m_oldState(oldState), m_newState(newState)
{
}

std::unique_ptr<CSchematicAction>
CSchematicActionChangeFrontPanelState::MakeCounterpart(const CInstHandle& source,
                                                       const CInstHandle& target)
{
    return std::make_unique<CSchematicActionChangeFrontPanelState>(
        m_canvas, m_module.FindCounterpart(source, target), m_oldState, m_newState);
}

// The type is not needed: Do and Undo both toggle the panel, so the same relinking serves each
// direction.
bool CSchematicActionChangeFrontPanelState::RelinkAfterEdit(int)
{
    m_module.RelinkWireless();
    // The panel's parts may hold wireless ins that the module's parent feeds.
    m_module.RelinkWirelessAfterTypeChange();
    return true;
}

CSchematicActionChangePropertyPanelState::CSchematicActionChangePropertyPanelState(
    CSchematicCanvas* canvas, const CInstHandle& module, bool oldState, bool newState)
    : CSchematicAction(canvas), m_module(module.Get()), m_oldState(oldState), m_newState(newState)
{
}

std::unique_ptr<CSchematicAction>
CSchematicActionChangePropertyPanelState::MakeCounterpart(const CInstHandle& source,
                                                          const CInstHandle& target)
{
    return std::make_unique<CSchematicActionChangePropertyPanelState>(
        m_canvas, m_module.FindCounterpart(source, target), m_oldState, m_newState);
}

// The order matters: the wireless links of the properties are remade before the panel is toggled,
// and the refresh comes last so that it meets the panel in its new state.
void CSchematicActionChangePropertyPanelState::Do()
{
    m_module.RelinkPropertiesWireless();
    m_module.TogglePropertyPanel();
    m_module.RefreshProperties();
}

bool CSchematicActionChangePropertyPanelState::RelinkAfterEdit(int)
{
    // As with the front panel, the relinking is the same whichever way the panel was switched.
    m_module.RelinkWireless();
    return true;
}

CSchematicActionMakeProperty::CSchematicActionMakeProperty(CSchematicCanvas* canvas,
                                                           const CInstHandle& component)
    : CSchematicAction(canvas), m_component(component.Get())
{
}

std::unique_ptr<CSchematicAction>
CSchematicActionMakeProperty::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    // Only the mapped component is passed on, as a toggle has no old or new value. Two runs in the
    // same direction would cancel out, so an undo must follow exactly one do or redo.
    return std::make_unique<CSchematicActionMakeProperty>(
        m_canvas, m_component.FindCounterpart(source, target));
}
