/*
 * Moves components in and out of the schematic as whole objects, with their links, and brings the
 * wireless connections up to date afterwards. CHeldItems does the taking out and putting back for
 * the add, delete and make-module actions, and m_applied tells their destructors which set is out
 * and has to be freed. RelinkAfterEdit and RefreshComponents work on the result of the edit, so
 * they belong after Do, Undo or Redo. Moving is simpler: it keeps the components in place in the
 * module and only applies an offset or its negative.
 */
#include "editor/support/undo/SchematicItemActions.h"

#include "editor/schematic/ItemSets.h"
#include "editor/schematic/SchematicCanvas.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"

namespace
{

// The wireless inputs that wireless senders among the items may have fed, or now feed, send
// their values again with one fresh pass id of the edited module.
void RetriggerWirelessInsOf(const CInstHandle& editedModule, const std::vector<CInstHandle>& items)
{
    if (!editedModule.IsModule())
        return;
    std::vector<CInst*> ins;
    CollectWirelessInsToRelink(editedModule.Get(), items, ins);
    // Returning here avoids drawing a pass id when no input has to send.
    if (ins.empty())
        return;
    const int32_t passId = editedModule.Get()->NewPassId();
    // An input without a first output has nothing to send and is skipped.
    for (CInst* in : ins)
        if (CConnectorOut* output = in->GetOutput(0))
            output->L2R_TriggerId(passId);
}

// Each item searches its wireless links again and tells its module of its pin.
void RelinkItems(const std::vector<CInstHandle>& items)
{
    for (const CInstHandle& item : items)
    {
        item.RelinkWireless();
        item.RelinkWirelessAfterTypeChange();
    }
}

void RefreshItems(const std::vector<CInstHandle>& items)
{
    for (const CInstHandle& item : items)
        item.RefreshInputs();
}

std::vector<CInstHandle> MapItems(const std::vector<CInstHandle>& items, const CInstHandle& source,
                                  const CInstHandle& target)
{
    std::vector<CInstHandle> mapped;
    mapped.reserve(items.size());
    // The result has one entry for each item in the same order; an item without a counterpart
    // leaves a null handle in its position.
    for (const CInstHandle& item : items)
        mapped.push_back(item.FindCounterpart(source, target));
    return mapped;
}

} // namespace

// Held items ----------------------------------------------------------------------------------

void CHeldItems::TakeOut(CSchematicCanvas& canvas)
{
    // Links are collected afresh on each removal, since they may have changed while the items were
    // in the schematic.
    m_links.clear();
    for (const CLinkHandle& link : CollectLinksOfItems(m_items))
        m_links.push_back(link.Get());
    // The places must be read before RemoveItems, while the links are still in their module lists;
    // each place belongs to the link at the same position in m_links.
    m_linkPlaces = GetLinkListPlaces(m_links);
    canvas.RemoveItems(m_items);
}

void CHeldItems::PutBack(CSchematicCanvas& canvas)
{
    canvas.ReinsertItems(m_items);
    // Reinsertion comes first, because the links need to be in the lists again before they can be
    // moved to their old places.
    RestoreLinkListPlaces(m_links, m_linkPlaces);
}

void CHeldItems::DeleteAll()
{
    // Only components out of the schematic are the holder's; one still in it (an action that
    // never ran without a canvas) belongs to its module.
    for (const CInstHandle& item : m_items)
        if (!item.IsInModule())
            item.DeleteInst();
    // With the lists emptied, a second call finds nothing to delete.
    m_items.clear();
    m_links.clear();
}

// Add items -----------------------------------------------------------------------------------

CSchematicActionAddItems::CSchematicActionAddItems(CSchematicCanvas* canvas,
                                                   std::vector<CInstHandle> items)
    : CSchematicAction(canvas), m_items(std::move(items))
{
    // From here until Do the action holds the items. Without a canvas they stay in their module,
    // and DeleteAll then passes over them.
    if (m_canvas != nullptr)
        m_items.TakeOut(*m_canvas);
}

CSchematicActionAddItems::~CSchematicActionAddItems()
{
    // Items that were never put in, or were taken out by an undo, have no other holder.
    if (!m_applied)
        m_items.DeleteAll();
}

std::unique_ptr<CSchematicAction>
CSchematicActionAddItems::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    // The items are new, so the synced copy has nothing to map them to; they are cloned into the
    // matching module instead. If that module is not found, the counterpart is made with an empty
    // list.
    const CInstHandle module = m_editedModule.FindCounterpart(source, target);
    std::vector<CInstHandle> copies;
    if (module.IsModule())
        for (const CInstHandle& item : m_items.Get())
            copies.push_back(item.CloneInto(module));
    // The copies are taken out again by the counterpart's constructor, as the originals were.
    return std::make_unique<CSchematicActionAddItems>(m_canvas, std::move(copies));
}

bool CSchematicActionAddItems::NeedsAudioRebuild()
{
    // One module among the items is enough to ask for a rebuild; an addition of plain components
    // does not.
    for (const CInstHandle& item : m_items.Get())
        if (item.IsModule())
            return true;
    return false;
}

void CSchematicActionAddItems::Do()
{
    if (m_canvas == nullptr)
        return;
    // The items have to be back in the module before their properties and parent are consulted
    // below.
    m_items.PutBack(*m_canvas);
    const std::vector<CInstHandle>& items = m_items.Get();
    bool refreshParent = false;
    for (const CInstHandle& item : items)
    {
        // The cast to CInstCustom relies on IsModule; for other components the pointer stays null
        // and the module tests are skipped.
        auto* module = item.IsModule() ? static_cast<CInstCustom*>(item.Get()) : nullptr;
        if (module != nullptr && module->IsGuiPropertiesKind())
            item.RefreshProperties();
        else if (item.IsInPropertyPanel() || (module != nullptr && !module->HasPropertiesGui()))
            refreshParent = true;
    }
    // The parent is refreshed once after the loop, however many items asked for it: three items in
    // a property panel cause one refresh, not three.
    if (refreshParent && !items.empty())
        items.front().GetParent().RefreshProperties();
}

void CSchematicActionAddItems::Undo()
{
    if (m_canvas != nullptr)
        m_items.TakeOut(*m_canvas);
}

void CSchematicActionAddItems::Redo()
{
    if (m_canvas != nullptr)
        m_items.PutBack(*m_canvas);
}

bool CSchematicActionAddItems::RelinkAfterEdit(int type)
{
    // After an undo the items are out, so the inputs they may have fed must send again; after a do
    // or redo the items are in and look for their own links.
    if (type == kActionUndo)
        RetriggerWirelessInsOf(m_editedModule, m_items.Get());
    else
        RelinkItems(m_items.Get());
    return true;
}

void CSchematicActionAddItems::RefreshComponents(int type)
{
    // An undo leaves the items outside the schematic, so there is nothing to refresh.
    if (type != kActionUndo)
        RefreshItems(m_items.Get());
}

// Delete items --------------------------------------------------------------------------------

CSchematicActionDeleteItems::CSchematicActionDeleteItems(CSchematicCanvas* canvas,
                                                         std::vector<CInstHandle> items)
    : CSchematicAction(canvas), m_items(std::move(items))
{
}

CSchematicActionDeleteItems::~CSchematicActionDeleteItems()
{
    // The ownership test is the reverse of the add action's: a delete that is applied has its
    // items out, while an undone one has returned them to the module.
    if (m_applied)
        m_items.DeleteAll();
}

std::unique_ptr<CSchematicAction>
CSchematicActionDeleteItems::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    return std::make_unique<CSchematicActionDeleteItems>(m_canvas,
                                                         MapItems(m_items.Get(), source, target));
}

void CSchematicActionDeleteItems::Do()
{
    if (m_canvas != nullptr)
        m_items.TakeOut(*m_canvas);
}

void CSchematicActionDeleteItems::Undo()
{
    if (m_canvas != nullptr)
        m_items.PutBack(*m_canvas);
}

bool CSchematicActionDeleteItems::RelinkAfterEdit(int type)
{
    const std::vector<CInstHandle>& items = m_items.Get();
    if (type == kActionUndo)
    {
        // All restored items search for their links, but the further step is limited to wireless
        // senders and items with a wireless output in the grandparent.
        for (const CInstHandle& item : items)
        {
            item.RelinkWireless();
            if (item.HasGrandparentWirelessOut() || item.IsWirelessSender())
                item.RelinkWirelessAfterTypeChange();
        }
    }
    else
        RetriggerWirelessInsOf(m_editedModule, items);
    // This runs in both directions and covers both ends of each link, since a wireless component
    // at the far end may not be among the items. A component with several links is relinked once
    // for each of them.
    for (const CLinkHandle& link : CollectLinksOfItems(items))
        for (const CInstHandle& end : {link.GetOutComponent(), link.GetInComponent()})
            if (end.IsWireless())
                end.RelinkWirelessAfterTypeChange();
    return true;
}

void CSchematicActionDeleteItems::RefreshComponents(int type)
{
    if (type == kActionUndo)
        RefreshItems(m_items.Get());
}

// Make module ---------------------------------------------------------------------------------

CSchematicActionMakeModule::CSchematicActionMakeModule(CSchematicCanvas* canvas)
    : CSchematicActionMakeModule(canvas, canvas != nullptr ? canvas->GetSelection()
                                                           : std::vector<CInstHandle>())
{
}

// Takes the components explicitly, which lets a counterpart name mapped ones instead of reading
// the canvas's selection.
CSchematicActionMakeModule::CSchematicActionMakeModule(CSchematicCanvas* canvas,
                                                       std::vector<CInstHandle> replaced)
    : CSchematicAction(canvas), m_replaced(std::move(replaced))
{
}

CSchematicActionMakeModule::~CSchematicActionMakeModule()
{
    // Exactly one side is freed: the replaced components while the module stands in for them,
    // otherwise the module. Before any Do the module list is empty, so nothing is deleted.
    if (m_applied)
        m_replaced.DeleteAll();
    else
        m_module.DeleteAll();
}

std::unique_ptr<CSchematicAction>
CSchematicActionMakeModule::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    return std::make_unique<CSchematicActionMakeModule>(m_canvas,
                                                        MapItems(m_replaced.Get(), source, target));
}

void CSchematicActionMakeModule::Do()
{
    if (m_canvas == nullptr)
        return;
    // The module is built once and kept; later rounds go through Redo, which reinserts the same
    // object so that later actions naming it stay valid.
    if (m_module.Get().empty())
    {
        // The components are still in the schematic at this point, as the module is made from
        // them; they are taken out only afterwards.
        const CInstHandle module = m_canvas->MakeModule(m_replaced.Get());
        if (!module.IsNull())
            m_module.Get().push_back(module);
    }
    // Without a new module the components stay.
    if (!m_module.Get().empty())
        m_replaced.TakeOut(*m_canvas);
}

void CSchematicActionMakeModule::Undo()
{
    if (m_canvas == nullptr)
        return;
    // The order mirrors Redo step for step. The replaced links return while the module is still
    // in, as when their places were recorded, and the module's places are then read with the
    // replaced components in. Swapping the two calls would apply the places to lists with other
    // contents.
    m_replaced.PutBack(*m_canvas);
    m_module.TakeOut(*m_canvas);
}

void CSchematicActionMakeModule::Redo()
{
    if (m_canvas == nullptr)
        return;
    // The module goes in before the components leave, matching the list contents Undo saw when it
    // recorded the module's link places.
    m_module.PutBack(*m_canvas);
    m_replaced.TakeOut(*m_canvas);
}

bool CSchematicActionMakeModule::RelinkAfterEdit(int type)
{
    if (type == kActionUndo)
    {
        RelinkItems(m_replaced.Get());
        return true;
    }
    // The list is empty when MakeModule returned a null handle, and then there is no module to
    // relink.
    if (!m_module.Get().empty())
        RelinkItems({m_module.Get().front()});
    // Senders among the replaced components are out now, so inputs they may have fed are made to
    // send again.
    RetriggerWirelessInsOf(m_editedModule, m_replaced.Get());
    return true;
}

void CSchematicActionMakeModule::RefreshComponents(int type)
{
    // Only the side that is now in the schematic is refreshed.
    RefreshItems(type == kActionUndo ? m_replaced.Get() : m_module.Get());
}

// Move items ----------------------------------------------------------------------------------

CSchematicActionMoveItems::CSchematicActionMoveItems(CSchematicCanvas* canvas,
                                                     std::vector<CInstHandle> items,
                                                     platform::PointF offset)
    : CSchematicAction(canvas), m_items(std::move(items))
{
    // An offset of 30, -15 pixels at zoom 1.5 becomes 20, -10 units; without a canvas the factor
    // is 1.
    const float zoom = canvas != nullptr ? canvas->GetZoom() : 1.0f;
    m_units = {offset.X / zoom, offset.Y / zoom};
}

std::unique_ptr<CSchematicAction>
CSchematicActionMoveItems::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    auto copy = std::make_unique<CSchematicActionMoveItems>(
        m_canvas, MapItems(m_items, source, target), platform::PointF{});
    // The constructor got a zero offset, and the units are set directly, so they are not divided
    // by the zoom again.
    copy->m_units = m_units;
    return copy;
}

void CSchematicActionMoveItems::Do()
{
    if (m_canvas != nullptr)
        m_canvas->MoveItemsByUnits(m_items, m_units);
}

void CSchematicActionMoveItems::Undo()
{
    // Adding the negated units reverses the move relative to where the items are now; no earlier
    // positions are stored.
    if (m_canvas != nullptr)
        m_canvas->MoveItemsByUnits(m_items, {-m_units.X, -m_units.Y});
}
