// The edits of CInstHandle: connectors, links, components, module panels and view state, sync
// ids, properties and wireless links.

#include "editor/schematic/InstHandle.h"

#include "engine/BusyCountScope.h"
#include "engine/EngineSettings.h"
#include "engine/RefreshingPropertiesScope.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorListLock.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int16_t kScriptComponentTypeId = 1110;
// The label of the wireless bus that feeds the properties panels.
constexpr const char* kPropertiesWirelessLabel = "Properties";

// Connector k of a side sits at index k, 2 k + 3 units down (2 k + 1 on the script component).
template <typename Connector> void Renumber(CInst* component, std::vector<Connector*>& side)
{
    // Both values are derived from the place in the vector, so this must run after every insert,
    // erase or swap. The third connector, k = 2, gets offset 7, or 5 on the script component.
    const int16_t top = component->GetTypeId() == kScriptComponentTypeId ? 1 : 3;
    for (size_t k = 0; k < side.size(); ++k)
    {
        side[k]->SetIndex(int(k));
        side[k]->m_yOffset = int16_t(2 * k + top);
    }
}

// Puts a removed connector back at its index (appended past the end), renumbers the side and
// reattaches the connector's links.
template <typename Connector, typename Notify>
void Reinsert(CInst* component, std::vector<Connector*>& side, Connector* connector,
              Notify notifyInsert)
{
    if (connector == nullptr)
        return;
    // A removed connector still carries the index it had, because Renumber touches only connectors
    // in the list. If it was at 4 and only two remain, the clamp gives 2, which appends it.
    const int at = std::clamp(connector->GetIndex(), 0, int(side.size()));
    // The component hears of the insertion while its list still has the old size.
    notifyInsert(at);
    {
        std::lock_guard lock(ConnectorListLock());
        side.insert(side.begin() + at, connector);
        Renumber(component, side);
    }
    // Undoes the DetachLinks of the removal, once the connector is back in its list with its final
    // index and offset.
    connector->AttachLinks();
}

// The type of a component's first connector (first input, else first output); 0 for none.
CConnectorBase* FirstConnector(CInst* component)
{
    // Hands back the connector itself, from which callers read the type, and null when the
    // component has neither inputs nor outputs.
    if (!component->m_inputs.empty())
        return component->m_inputs.front();
    if (!component->m_outputs.empty())
        return component->m_outputs.front();
    return nullptr;
}

// The wireless outs that feed the properties panels, found from the module outwards.
std::vector<CInstWirelessOut*> PropertiesWirelessOuts(CInstCustom* module)
{
    std::vector<CInstWirelessOut*> outs;
    module->FindMatchingWirelessOuts(nullptr, outs, kCtView, kPropertiesWirelessLabel);
    return outs;
}

} // namespace

// Connectors -----------------------------------------------------------------------------------

CConnectorIn* CInstHandle::InsertInput(int index) const
{
    // The index names the input after which the new one goes; -1 stands for the top. Index 2
    // therefore inserts at 3, and -1 at 0.
    if (m_component == nullptr || (index != -1 && !IsValidInputIndex(index)))
        return nullptr;
    const int at = index + 1;
    m_component->OnInsertInput(at);
    // Read before the insertion. The new input takes the type of the one above it, or string when
    // it goes to the top.
    const int type = index >= 0 ? GetInputType(index) : kCtString;
    auto* input = new CConnectorIn(m_component, 0, 0, int16_t(2 * at + 3));
    std::vector<CConnectorIn*>& inputs = m_component->m_inputs;
    {
        std::lock_guard lock(ConnectorListLock());
        inputs.insert(inputs.begin() + at, input);
    }
    // Goes by index and ignores an invalid one, so the input must already be in the list. The lock
    // is released around this call and taken again for the renumbering.
    SetConnectorType(at, type);
    std::lock_guard lock(ConnectorListLock());
    // Moves the inputs below the new one down, and corrects the offset given to the constructor on
    // the script component, whose connectors start higher.
    Renumber(m_component, inputs);
    return input;
}

CConnectorOut* CInstHandle::InsertOutput(int number) const
{
    // Outputs are numbered after the inputs, and -2 asks for a new first output. With three
    // inputs, number 4 is output 1, so the new output lands at 2 and copies the type of output 1.
    if (m_component == nullptr || (number != -2 && !IsValidOutputIndex(number)))
        return nullptr;
    const int k = number == -2 ? -1 : number - GetInputCount();
    const int at = k + 1;
    const int type = k >= 0 ? m_component->m_outputs[size_t(k)]->GetType() : kCtString;
    m_component->OnInsertOutput(at);
    // Places the output two units inside the right edge of the component's rectangle.
    const int16_t x = int16_t(GetRect(1).Width - 2);
    auto* output = new CConnectorOut(m_component, 0, x, int16_t(2 * at + 3));
    std::vector<CConnectorOut*>& outputs = m_component->m_outputs;
    {
        std::lock_guard lock(ConnectorListLock());
        outputs.insert(outputs.begin() + at, output);
    }
    // SetConnectorType expects the joint numbering, hence the input count is added back.
    SetConnectorType(GetInputCount() + at, type);
    std::lock_guard lock(ConnectorListLock());
    Renumber(m_component, outputs);
    return output;
}

// The input is taken out but not deleted: the caller receives it, with its old index intact, and
// can give it to ReinsertInput.
CConnectorIn* CInstHandle::RemoveInput(int index) const
{
    if (!IsValidInputIndex(index))
        return nullptr;
    std::vector<CConnectorIn*>& inputs = m_component->m_inputs;
    CConnectorIn* input = inputs[size_t(index)];
    // Links are detached and the component is told while the input is still in the list, so the
    // index still refers to it.
    input->DetachLinks();
    m_component->OnRemoveInput(index);
    std::lock_guard lock(ConnectorListLock());
    inputs.erase(inputs.begin() + index);
    Renumber(m_component, inputs);
    return input;
}

CConnectorOut* CInstHandle::RemoveOutput(int number) const
{
    // -1 is shorthand for the first output, whose joint number equals the input count. On a
    // component without outputs the check below then rejects it.
    if (number == -1)
        number = GetInputCount();
    if (!IsValidOutputIndex(number))
        return nullptr;
    // From here on the output's own index is used, as the vector and OnRemoveOutput count from
    // zero.
    const int k = number - GetInputCount();
    std::vector<CConnectorOut*>& outputs = m_component->m_outputs;
    CConnectorOut* output = outputs[size_t(k)];
    output->DetachLinks();
    m_component->OnRemoveOutput(k);
    std::lock_guard lock(ConnectorListLock());
    outputs.erase(outputs.begin() + k);
    Renumber(m_component, outputs);
    return output;
}

void CInstHandle::ReinsertInput(CConnectorIn* input) const
{
    if (m_component != nullptr)
        Reinsert(m_component, m_component->m_inputs, input,
                 [this](int index) { m_component->OnInsertInput(index); });
}

void CInstHandle::ReinsertOutput(CConnectorOut* output) const
{
    if (m_component != nullptr)
        Reinsert(m_component, m_component->m_outputs, output,
                 [this](int index) { m_component->OnInsertOutput(index); });
}

void CInstHandle::MoveConnector(int number, bool up) const
{
    // This check also has to guarantee that a neighbour exists in the chosen direction, since
    // number + step is used below without a range test.
    if (!CanMoveConnector(number, up))
        return;
    const int step = up ? -1 : 1;
    if (IsValidInputIndex(number))
    {
        // The component is told of the move before the two entries are swapped.
        m_component->OnMoveInput(number, number + step);
        std::lock_guard lock(ConnectorListLock());
        std::swap(m_component->m_inputs[size_t(number)],
                  m_component->m_inputs[size_t(number + step)]);
        // After the swap each of the two connectors still holds the other's index and offset until
        // this call.
        Renumber(m_component, m_component->m_inputs);
        return;
    }
    const int k = number - GetInputCount();
    m_component->OnMoveOutput(k, k + step);
    std::lock_guard lock(ConnectorListLock());
    std::swap(m_component->m_outputs[size_t(k)], m_component->m_outputs[size_t(k + step)]);
    Renumber(m_component, m_component->m_outputs);
}

void CInstHandle::RenameConnector(int number, const std::string& text) const
{
    // A connector of a module stands for a pin component inside it, so the name is set on that pin
    // and not on the connector.
    if (CInstCustom* module = AsModule())
    {
        CInst* pin = nullptr;
        if (IsValidInputIndex(number))
            pin = module->GetInputPin(number);
        else if (IsValidOutputIndex(number))
            pin = module->GetOutputPin(number - GetInputCount());
        if (pin != nullptr)
            pin->SetLabel(text);
        // Modules end here even when no pin was found; the connector's own label is left alone.
        return;
    }
    if (CConnectorBase* connector = GetConnector(number))
    {
        std::lock_guard lock(ConnectorListLock());
        connector->m_label = text;
    }
}

void CInstHandle::SetConnectorType(int number, int type) const
{
    // Accepts the joint numbering, inputs first, and does nothing for a number that is neither.
    if (IsValidInputIndex(number))
        m_component->SetInputType(number, type);
    else if (IsValidOutputIndex(number))
        m_component->SetOutputType(number - GetInputCount(), type);
}

// Links ----------------------------------------------------------------------------------------

CLink* CInstHandle::LinkTo(int number, const CInstHandle& target, int targetIndex, bool notify,
                           int outPosition, int inPosition) const
{
    // Makes a link from this component's output, given by joint number, to an input of the target,
    // given by plain index. A negative position leaves the placing to the connector; otherwise the
    // link takes that place in the end's order.
    if (!IsValidOutputIndex(number) || !target.IsValidInputIndex(targetIndex))
        return nullptr;
    auto* output = static_cast<CConnectorOut*>(GetConnector(number));
    CConnectorIn* input = target.m_component->m_inputs[size_t(targetIndex)];
    CInstCustom* module = m_component->m_parent;
    auto* link = new CLink(module);
    if (outPosition < 0)
    {
        link->SetOutConnector(output);
    }
    else
    {
        link->m_output = output;
        // The order must be set before InsertLinkAtOrder, which receives nothing but the link. It
        // is stored in eight bits, so positions above 255 would wrap.
        link->m_outOrder = uint8_t(outPosition);
        output->InsertLinkAtOrder(link);
    }
    if (inPosition < 0)
    {
        link->SetInConnector(input);
    }
    else
    {
        link->m_input = input;
        link->m_inOrder = uint8_t(inPosition);
        input->InsertLinkAtOrder(link);
    }
    // The link is listed in the module that holds the source component; a source without a parent
    // leaves it unlisted.
    if (module != nullptr)
        module->m_content->AddLink(link);
    // One notice to each end, the output's first, as a redone link gives them: telling the
    // input twice would trigger it twice, so a counter fed by it would count a hand-made link
    // as two.
    if (notify)
    {
        output->OnLinksChanged();
        input->OnLinksChanged();
    }
    return link;
}

bool CInstHandle::MoveLink(int index, int from, int to) const
{
    // Positions run from 0, and -1 means the last link for both arguments. Moving 0 to 2 in a, b,
    // c first leaves b, c, then appends a, giving b, c, a.
    if (!IsValidInputIndex(index))
        return false;
    CConnectorIn* input = m_component->m_inputs[size_t(index)];
    std::vector<CLink*>& links = input->m_links;
    const int count = int(links.size());
    if (count == 0 || from < -1 || from >= count || to < -1 || to > count)
        return false;
    // Nothing moves, so the input is not notified either, yet the call counts as a success.
    if (to == from)
        return true;
    const int taken = from == -1 ? count - 1 : from;
    CLink* link = links[size_t(taken)];
    links.erase(links.begin() + taken);
    // A position past the shortened list (the old count) also means the end.
    if (to == -1 || to >= int(links.size()))
        links.push_back(link);
    else
        links.insert(links.begin() + to, link);
    // The stored order numbers must equal the places in the vector, so all are rewritten after the
    // move.
    for (size_t position = 0; position < links.size(); ++position)
        links[position]->m_inOrder = uint8_t(position);
    input->OnLinksChanged();
    return true;
}

bool CInstHandle::MoveLastLinkTo(int index, const CInstHandle& target, int targetIndex) const
{
    // Dropping a link on the input it already uses is refused before anything is changed or
    // notified.
    if (target.m_component == m_component && targetIndex == index)
        return false;
    if (!IsValidInputIndex(index) || !target.IsValidInputIndex(targetIndex))
        return false;
    CConnectorIn* from = m_component->m_inputs[size_t(index)];
    CConnectorIn* to = target.m_component->m_inputs[size_t(targetIndex)];
    if (!from->HasLinks())
        return false;
    CLink* link = from->m_links.back();
    // The link keeps its place in its output's link order, so that the output's order numbers
    // stay distinct in the saved schematic.
    if (m_component->m_parent != nullptr)
        m_component->m_parent->m_content->RemoveLink(link);
    // Done between leaving the old module's list and joining the new one, so the link is listed by
    // the module of the component it now enters.
    link->SetInConnector(to);
    link->m_module = target.m_component->m_parent;
    if (link->m_module != nullptr)
        link->m_module->m_content->AddLink(link);
    // Three connectors are affected: the input that lost the link, the one that gained it, and the
    // output whose link now leads elsewhere.
    from->OnLinksChanged();
    to->OnLinksChanged();
    if (link->m_output != nullptr)
        link->m_output->OnLinksChanged();
    return true;
}

// Components -----------------------------------------------------------------------------------

void CInstHandle::SetLabel(const std::string& text) const
{
    if (m_component != nullptr)
        m_component->SetLabel(text);
}

bool CInstHandle::MoveBy(platform::PointF offset) const
{
    return m_component != nullptr && m_component->MoveBy(offset);
}

bool CInstHandle::ResizeBody(platform::PointF size) const
{
    return m_component != nullptr && m_component->Resize(size);
}

void CInstHandle::ApplyPropertyEdit() const
{
    if (m_component != nullptr)
        m_component->ApplyPropertyEdit();
}

void CInstHandle::RefreshPropertyItem() const
{
    if (m_component != nullptr)
        m_component->RefreshPropertyItem();
}

CSynth* CInstHandle::RefreshInputs() const
{
    if (m_component == nullptr)
        return nullptr;
    CSynth* synth = m_component->GetSynth();
    // A named object, so the scope lasts until the function returns and covers the whole of
    // UpdateAll. Without a synth it is given null.
    CRefreshingPropertiesScope refreshing(synth != nullptr ? synth->m_settings.get() : nullptr);
    m_component->UpdateAll();
    return synth;
}

// Returns an empty handle when there is nothing to copy or the target is not a module, so callers
// can test the result.
CInstHandle CInstHandle::CloneInto(const CInstHandle& module) const
{
    CInstCustom* target = module.AsModule();
    if (m_component == nullptr || target == nullptr)
        return CInstHandle();
    // Held while the copy is made and released on return.
    CBusyCountScope busy(target->GetSynth());
    return CInstHandle(CloneInst(m_component, target));
}

// Takes the component out without deleting it, so that ReinsertIntoModule can put it back later.
void CInstHandle::RemoveFromModule() const
{
    if (m_component == nullptr || m_component->m_parent == nullptr)
        return;
    CInstCustom* parent = m_component->m_parent;
    // Saved beforehand and written back below, so that the removal can't lose the place the
    // component had.
    const int16_t index = m_component->m_index;
    parent->m_content->RemoveComponent(m_component);
    // The component keeps its parent and its place for ReinsertIntoModule.
    m_component->m_parent = parent;
    m_component->m_index = index;
    // The removed component may have been a pin, so the module's pins are laid out again before
    // its size is worked out from the grid.
    parent->ArrangePins();
    parent->Resize({float(parent->GetGridWidth() + 2), float(parent->GetGridHeight())});
}

void CInstHandle::ReinsertIntoModule() const
{
    // Relies on the parent and index that RemoveFromModule left in the component; a component
    // without a parent has nowhere to return to.
    if (m_component == nullptr || m_component->m_parent == nullptr)
        return;
    CInstCustom* parent = m_component->m_parent;
    parent->m_content->InsertComponent(m_component);
    parent->ArrangePins();
}

void CInstHandle::RefreshParentPins() const
{
    if (m_component == nullptr || m_component->m_parent == nullptr)
        return;
    CInstCustom* parent = m_component->m_parent;
    // Pins are arranged first, then their types are resolved for both sides.
    parent->ArrangePins();
    parent->ResolveInputPinTypes();
    parent->ResolveOutputPinTypes();
}

void CInstHandle::DeleteInst() const
{
    if (m_component == nullptr)
        return;
    // Fetched before the deletion, because the component is not read again after DeleteComponent.
    CSynth* synth = m_component->GetSynth();
    // The earlier value is kept and restored, so a deletion that runs inside another one does not
    // clear the flag for the outer one.
    const bool before = synth != nullptr && synth->m_deleting;
    if (synth != nullptr)
        synth->m_deleting = true;
    DeleteComponent(m_component);
    if (synth != nullptr)
        synth->m_deleting = before;
}

bool CInstHandle::ShowInside() const
{
    CInstCustom* module = AsModule();
    if (module == nullptr)
        return false;
    // A module without a synth still returns true; the result only tells whether the handle is on
    // a module.
    if (CSynth* synth = module->GetSynth())
        synth->SetCurrentModule(module);
    return true;
}

// Module panels and view state
// ---------------------------------------------------------------------

void CInstHandle::ToggleFrontPanel() const
{
    CInstCustom* module = AsModule();
    // Both switches do nothing unless the module builds the panel in question automatically.
    if (module == nullptr || !module->UsesAutoGui())
        return;
    // The enabled state picks the direction: an enabled panel is disabled, otherwise the update
    // call builds it again.
    if (module->IsAutoGuiEnabled())
        module->DisableAutoModuleGui();
    else
        module->UpdateAutoModuleGui();
}

void CInstHandle::TogglePropertyPanel() const
{
    CInstCustom* module = AsModule();
    if (module == nullptr || !module->UsesAutoProperties())
        return;
    if (module->IsAutoPropertiesEnabled())
        module->DisableAutoPropertiesGui();
    else
        module->UpdateAutoPropertiesGui();
}

void CInstHandle::ResizeFrontPanel(const platform::RectF& rect, float zoom) const
{
    CInstCustom* module = AsModule();
    if (module == nullptr || module->m_currentGui == nullptr)
        return;
    // All four values are divided by the zoom, as the area is kept unzoomed: a width of 300 at
    // zoom 1.5 is stored as 200.
    module->SetGuiArea({rect.X / zoom, rect.Y / zoom, rect.Width / zoom, rect.Height / zoom});
}

void CInstHandle::TogglePanelView() const
{
    if (CInstCustom* module = AsModule())
        module->TogglePanelView();
}

void CInstHandle::RefreshPanelView() const
{
    CInstCustom* module = AsModule();
    if (module == nullptr || !module->HasPropertiesGui())
        return;
    // The module's own switch makes or destroys the property controls and relinks the
    // "Properties" wireless outs with the view.
    module->TogglePropertiesView();
}

void CInstHandle::SetPropertiesPinned(bool pinned) const
{
    CInstCustom* module = AsModule();
    if (module != nullptr && module->HasPropertiesGui())
        module->m_propertyViewPinned = pinned;
}

void CInstHandle::TogglePanelEdit() const
{
    if (CInstCustom* module = AsModule())
        module->m_panelEditing = !module->m_panelEditing;
}

void CInstHandle::SetShownInParent(bool shown) const
{
    CInstCustom* module = AsModule();
    if (module == nullptr)
        return;
    // Only the first view that isn't of the properties kind is changed; the list may contain null
    // entries.
    for (CInstModuleGui* view : module->m_guiList)
        if (view != nullptr && !view->IsPropertiesKind())
        {
            view->SetVisible(shown);
            return;
        }
}

void CInstHandle::SetZoom(float zoom) const
{
    // Zoom never goes below 1: 0.5 is stored as 1, while 2.5 is kept.
    if (CInstCustom* module = AsModule())
        module->m_zoom = zoom <= 1 ? 1.0f : zoom;
}

void CInstHandle::SetViewOrigin(platform::PointF origin) const
{
    if (CInstCustom* module = AsModule())
    {
        module->m_viewOriginX = origin.X;
        module->m_viewOriginY = origin.Y;
    }
}

void CInstHandle::HideSyncMark() const
{
    if (CInstCustom* module = AsModule())
        module->m_syncMarkerSuppressed = true;
}

void CInstHandle::ShowSyncMark() const
{
    if (CInstCustom* module = AsModule())
        module->m_syncMarkerSuppressed = false;
}

void CInstHandle::SetSync(int16_t id) const
{
    if (CInstCustom* module = AsModule())
        module->SetSharedId(id);
}

void CInstHandle::EnsureSyncId() const
{
    CInstCustom* module = AsModule();
    // A positive id means the module already has one and must keep it, or it would fall out of its
    // sync group. New ids come from the synth, so without one none is given.
    if (module == nullptr || module->m_sharedId > 0 || module->GetSynth() == nullptr)
        return;
    module->SetSharedId(module->GetSynth()->NewModuleSyncId());
}

// Properties and wireless links
// --------------------------------------------------------------------

void CInstHandle::RefreshProperties() const
{
    CInstCustom* module = AsModule();
    if (module == nullptr)
        return;
    // The components in the panel keep their place there and get their controls.
    module->RefreshPropertiesRecursive();
    // The wireless outs are relinked between the two recursive passes, so the links that feed the
    // panels are renewed before the controls are updated.
    RelinkPropertiesWireless();
    module->UpdatePropertyControlsRecursive();
}

// The outs are looked up afresh on each call, so no list of them has to be kept up to date.
void CInstHandle::RelinkPropertiesWireless() const
{
    if (CInstCustom* module = AsModule())
        for (CInstWirelessOut* out : PropertiesWirelessOuts(module))
            out->UpdateLinks();
}

void CInstHandle::UnlinkPropertiesWireless() const
{
    if (CInstCustom* module = AsModule())
        for (CInstWirelessOut* out : PropertiesWirelessOuts(module))
            out->UnlinkAll();
}

void CInstHandle::RelinkWireless() const
{
    if (CInstCustom* module = AsModule())
        module->RefreshAllWirelessLinks();
}

void CInstHandle::RelinkWirelessPartners(int type) const
{
    // The caption serves as the text to match; RelinkWirelessWithText does the same job with a
    // text given by the caller.
    if (m_component != nullptr && m_component->m_parent != nullptr)
        m_component->m_parent->RelinkWireless(m_component, type, GetCaption());
}

void CInstHandle::RelinkWirelessAfterTypeChange() const
{
    if (m_component == nullptr || !m_component->IsInSchematic())
        return;
    // The first connector stands for the component's type, with an input preferred over an output.
    CConnectorBase* first = FirstConnector(m_component);
    if (first == nullptr)
        return;
    const int previous = first->GetPreviousType();
    // When the type has changed, the old type is passed so that partners matched under it are
    // reconsidered. When it has not, 0 is passed.
    RelinkWirelessPartners(previous != first->GetType() ? previous : 0);
}

void CInstHandle::RelinkWirelessWithText(const std::string& text) const
{
    if (m_component == nullptr || m_component->m_parent == nullptr)
        return;
    CConnectorBase* first = FirstConnector(m_component);
    // A component without connectors has no type to give, so 0 is passed.
    m_component->m_parent->RelinkWireless(m_component, first != nullptr ? first->GetType() : 0,
                                          text);
}

void CInstHandle::RetriggerWirelessIn() const
{
    if (GetTypeId() != kTypeIdWirelessIn || m_component->m_outputs.empty())
        return;
    CConnectorOut* output = m_component->m_outputs.front();
    // Triggers onwards from the first output under a new pass id, and only if something is linked
    // to it.
    if (output->HasLinks())
        output->L2R_TriggerId(m_component->NewPassId());
}

void CInstHandle::RetriggerWirelessOut() const
{
    if (GetTypeId() != kTypeIdWirelessOut || m_component->m_inputs.empty())
        return;
    // Here the trigger goes to the component itself, as if it came in at input 0, because a
    // wireless out passes its signal on from its input.
    if (m_component->m_inputs.front()->HasLinks())
        m_component->L2R_TriggerId(m_component->NewPassId(), 0);
}
