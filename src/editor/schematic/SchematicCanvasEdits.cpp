// CSchematicCanvas: placing new items, moving items, taking items out of the schematic and
// putting them back, and making a module from items.

#include "editor/schematic/ItemSets.h"
#include "editor/schematic/SchematicCanvas.h"
#include "editor/schematic/TriggerOnLink.h"
#include "editor/schematic/ViewportPanelWnd.h"
#include "editor/support/graphics/GOToolboxItem.h"
#include "editor/support/toolbox/Module.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "registry/FactoryTable.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{

// Turns pixel positions and offsets from the canvas into units by dividing them by a module's
// zoom, and applies them to the component graph. Both creation paths clamp the point, make the
// component in the target or shown module, let the parent rearrange its pins and then pull the
// newcomer back inside the extent. Taking out and putting back change the graph under
// AudioEngineGuard. MakeModule builds on the other paths: CreateComponent makes the module and its
// pins, MoveItems shifts the copies, and links that cross the edge of the items are rebuilt
// through the pins. It does not take the originals out.
constexpr int16_t kModuleTypeId = 1;
constexpr int16_t kInputPinTypeId = 138;
constexpr int16_t kOutputPinTypeId = 139;
// Components of this type need a second step after creation: CreateToolboxItem passes them to the
// toolbox item's InitialiseSdkComponent.
constexpr int16_t kSdkModuleTypeId = 700;
// New items go this many units right of what was moved last.
constexpr float kPlacementGap = 4;

// Type ids allowed only below the top module: module pins and wireless to the grandparent.
constexpr std::array<int16_t, 29> kBelowTopOnly{2,   3,   4,   5,   23,  24,  60,  61,  73,  74,
                                                75,  76,  80,  81,  82,  83,  91,  92,  112, 113,
                                                114, 115, 122, 123, 135, 136, 138, 139, 419};
// Type ids of which a module below the top holds one.
constexpr std::array<int16_t, 3> kOnePerModule{190, 453, 607};
constexpr int kModuleHelpTypeId = 170;

// Where a new module's content and pins go, in units of the parent module's zoom.
constexpr float kContentLeft = 20;
constexpr float kContentTop = 3;
constexpr float kInputPinGap = 16;
constexpr float kOutputPinGap = 10;
constexpr float kOutputPinLimit = 1000;
// Subtracted from the centre of the items, so that a new module stands centred above where they
// are rather than starting at their centre.
constexpr float kModuleHalfWidth = 4;

// Keeps the trigger-on-link switch off for a scope, on again at its end.
class CQuietLinking
{
public:
    CQuietLinking() { SetTriggerOnLink(false); }
    ~CQuietLinking() { SetTriggerOnLink(true); }
    // Copying is barred because a copy's destructor would turn the switch on while the first
    // object's scope is still running.
    CQuietLinking(const CQuietLinking&) = delete;
    CQuietLinking& operator=(const CQuietLinking&) = delete;
};

// Compares by component pointer, not by content. A null component would match a null handle, which
// is one reason MakeModule drops null handles before it builds its lists.
bool Contains(const std::vector<CInstHandle>& items, CInst* component)
{
    return std::any_of(items.begin(), items.end(),
                       [&](const CInstHandle& item) { return item.Get() == component; });
}

} // namespace

// Placing ------------------------------------------------------------------------------------

platform::RectF CSchematicCanvas::GetExtentRect() const
{
    // The extent is a constant number of units, scaled here to pixels at the canvas zoom. The
    // creation methods clamp against its width on both axes, which works because the rectangle is
    // square.
    const float extent = float(kSchematicExtent) * GetZoom();
    return {0, 0, extent, extent};
}

// Places a component of the given type at a pixel position, in the given module or, for a null
// handle, in the shown one. It does not ask GetTypeAvailability, so a caller that must respect the
// limits has to check CanAddType first. MakeModule relies on this when it creates module pins. The
// answer is a null handle when the target is no module or the type cannot be created.
CInstHandle CSchematicCanvas::CreateComponent(platform::PointF point, int typeId,
                                              const CInstHandle& module)
{
    const CInstHandle target = module.IsNull() ? GetCurrentModule() : module;
    if (!target.IsModule())
        return CInstHandle();
    auto* parent = static_cast<CInstCustom*>(target.Get());
    const float zoom = target.GetZoom();
    const float extent = GetExtentRect().Width;
    // The lower bound of one zoom keeps the component at unit 1 or further right, while y may be
    // 0. At zoom 8 a point at X 3 is raised to 8 and becomes unit 1; a point at X 100 gives 12.5
    // and rounds to unit 13.
    const float x = std::max(std::min(point.X, extent), zoom);
    const float y = std::max(std::min(point.Y, extent), 0.0f);
    CInst* component = CreateInstById(typeId, parent, {std::round(x / zoom), std::round(y / zoom)});
    if (component == nullptr)
        return CInstHandle();
    // The component joins the content before anything else is done with it, so that ArrangePins
    // and KeepInExtent below work on a module that already holds it.
    parent->m_content->AddComponent(component);
    const CInstHandle made(component);
    if (made.IsWireless())
    {
        // A new wireless takes over the label and connector type the canvas remembers. This
        // happens before the parent arranges its pins.
        made.SetLabel(m_wirelessLabel);
        made.SetConnectorType(0, m_wirelessType);
    }
    parent->ArrangePins();
    KeepInExtent(made);
    return made;
}

CInstHandle CSchematicCanvas::CreateLibraryModule(platform::PointF point, CModule* entry,
                                                  const CInstHandle& module)
{
    const CInstHandle target = module.IsNull() ? GetCurrentModule() : module;
    if (!target.IsModule() || entry == nullptr)
        return CInstHandle();
    auto* parent = static_cast<CInstCustom*>(target.Get());
    const float zoom = target.GetZoom();
    const float extent = GetExtentRect().Width;
    // The left bound is two units here, against one in CreateComponent. The point stays in pixels,
    // because CreateInstance is given the zoom along with it.
    const float x = std::max(std::min(point.X, extent), 2 * zoom);
    const float y = std::max(std::min(point.Y, extent), 0.0f);
    const CInstHandle made(entry->CreateInstance(parent, int(x), int(y), zoom));
    if (made.IsNull())
        return made;
    parent->ArrangePins();
    KeepInExtent(made);
    return made;
}

CInstHandle CSchematicCanvas::CreateToolboxItem(platform::PointF point, CGOToolboxItem* item,
                                                const CInstHandle& module)
{
    if (item == nullptr)
        return CInstHandle();
    // An item that carries a library module is placed as a copy of that module; the type id is
    // read only when there is none.
    if (CModule* entry = item->GetModule())
        return CreateLibraryModule(point, entry, module);
    const int16_t typeId = int16_t(item->GetTypeId());
    const CInstHandle made = CreateComponent(point, typeId, module);
    if (typeId == kSdkModuleTypeId && !made.IsNull())
        item->InitialiseSdkComponent(made.Get());
    return made;
}

// Shifts the component left and up by as much as its right and bottom edges overshoot. Each axis
// is treated by itself, so an overshoot on the right alone leaves the vertical position as it was.
void CSchematicCanvas::KeepInExtent(const CInstHandle& component) const
{
    // The rectangle in units is held against the extent in pixels at the shown module's zoom:
    // above zoom 1 a new component stays where it was put.
    const float extent = GetExtentRect().Width;
    const platform::RectF rect = component.GetRect(1);
    const float right = rect.X + rect.Width - extent;
    const float bottom = rect.Y + rect.Height - extent;
    if (right > 0 || bottom > 0)
        component.MoveBy({-std::max(right, 0.0f), -std::max(bottom, 0.0f)});
}

// Answers how many more components of the type the shown module can take: -1 for no limit, 0 for
// none, 1 for one more. The order of the checks is the list of below-top types, then the types
// tied to an engine slot or to the module's panels, then those a module holds once. Types that
// match none of these are unlimited.
int CSchematicCanvas::GetTypeAvailability(int typeId) const
{
    if (m_engine == nullptr)
        return 0;
    const CInstHandle shown = GetCurrentModule();
    auto* module = shown.IsModule() ? static_cast<CInstCustom*>(shown.Get()) : nullptr;
    // The top module has no parent, so this is false for it and also when no module is shown.
    // Later conditions test it first, which keeps them from reading a null module pointer.
    const bool belowTop = module != nullptr && module->m_parent != nullptr;
    const auto listed = [typeId](const auto& ids)
    { return std::find(ids.begin(), ids.end(), typeId) != ids.end(); };
    if (listed(kBelowTopOnly))
        return belowTop ? -1 : 0;
    // These slots belong to the engine, not to the shown module, so a component in use in one
    // module blocks the type in all of them.
    const auto oneIfFree = [](const void* slot) { return slot == nullptr ? 1 : 0; };
    switch (typeId)
    {
    case 6:
        return oneIfFree(m_engine->m_vstMidiInput);
    case 158:
        return oneIfFree(m_engine->m_asioInput);
    case 160:
        return oneIfFree(m_engine->m_asioOutput);
    case 169:
        return oneIfFree(m_engine->m_directSoundOutput);
    case 552:
        return oneIfFree(m_engine->m_directSoundInput);
    case 1072:
        // Offered only while the engine's goal progress slot holds a component.
        return m_engine->m_goalProgress != nullptr ? 1 : 0;
    // Types 1191 and 1192 are offered while the module lacks the matching interface, and also
    // while the one it has is the automatic one.
    case 1191:
        return belowTop && (!module->HasPanelGui() || module->IsAutoGuiEnabled()) ? 1 : 0;
    case 1192:
        return belowTop && (!module->HasPropertiesGui() || module->IsAutoPropertiesEnabled()) ? 1
                                                                                              : 0;
    default:
        break;
    }
    // The module help counts only in the module's own content: a sub-module's help is its own.
    if (typeId == kModuleHelpTypeId)
        return belowTop && module->FindHelpComponent() == nullptr ? 1 : 0;
    if (listed(kOnePerModule))
        return belowTop && module->FindComponentByType(int16_t(typeId)) == nullptr ? 1 : 0;
    return -1;
}

bool CSchematicCanvas::CanAddType(int typeId) const
{
    const int availability = GetTypeAvailability(typeId);
    // The -1 for "no limit" has to be tested by itself, since a plain test for a positive number
    // would refuse it.
    return availability == -1 || availability > 0;
}

int CSchematicCanvas::GetToolboxItemAvailability(CGOToolboxItem* item) const
{
    return item != nullptr ? GetTypeAvailability(item->GetTypeId()) : 0;
}

// Moving --------------------------------------------------------------------------------------

bool CSchematicCanvas::MoveItems(const std::vector<CInstHandle>& items, platform::PointF offset)
{
    // Converts pixels to units without rounding; MoveItemsByUnits rounds. At zoom 8 a move of 20
    // pixels is 2.5 units and becomes a step of 3, while 3 pixels are 0.375 units and give a step
    // of 0.
    const float zoom = GetZoom();
    return MoveItemsByUnits(items, {offset.X / zoom, offset.Y / zoom});
}

bool CSchematicCanvas::MoveItemsByUnits(const std::vector<CInstHandle>& items,
                                        platform::PointF units)
{
    if (items.empty())
        return false;
    // Components stand on whole units: their links' bend points move by the same whole step.
    const platform::PointF step{std::round(units.X), std::round(units.Y)};
    bool moved = false;
    // MoveBy stands before the "or" on purpose: with the operands swapped, the first successful
    // move would short-circuit the expression and leave the remaining items where they are.
    for (const CInstHandle& item : items)
        moved = item.MoveBy(step) || moved;
    if (!moved)
        return false;
    for (const CLinkHandle& link : CollectInternalLinks(items))
        link.OffsetPoints(step);
    const float zoom = GetZoom();
    // The bounds are taken after the move and divided by the zoom, as the placement point is kept
    // in units. Bounds with X 80, width 40 and Y 24 at zoom 8 give the point 19, 3: 120 / 8 plus
    // the gap of 4, and 24 / 8.
    const platform::RectF bounds = GetItemsBounds(items, false, false, false);
    m_placementPoint = {(bounds.X + bounds.Width) / zoom + kPlacementGap, bounds.Y / zoom};
    // One refresh, through the first item, serves the whole list, so the items are expected to lie
    // in the same module.
    items.front().RefreshParentPins();
    return true;
}

bool CSchematicCanvas::MoveSelection(platform::PointF offset, bool refreshPanels)
{
    // An empty selection or a move that shifted nothing answers false before the side panels are
    // refreshed.
    if (m_selection.empty() || !MoveItems(m_selection, offset))
        return false;
    if (refreshPanels)
        RefreshSidePanels(1, true);
    return true;
}

bool CSchematicCanvas::ResizeSelectedItem(platform::PointF delta)
{
    if (m_selection.empty())
        return false;
    // Only the first selected item is resized. Its size is read in units, so the pixel delta is
    // divided by the zoom: a width of 10 units dragged by 16 pixels at zoom 8 becomes 12.
    const CInstHandle& item = m_selection.front();
    const float zoom = GetZoom();
    const platform::RectF size = item.GetRect(1);
    return item.ResizeBody({size.Width + delta.X / zoom, size.Height + delta.Y / zoom});
}

// Taking out and putting back --------------------------------------------------------------------

namespace
{

// True when the component is the item itself or lies in it at any depth.
bool IsSelfOrInside(const CInstHandle& component, const CInstHandle& item)
{
    // Climbs the parent pointers until the item is met or the top is passed. A null component
    // never enters the loop and answers false, so remembered handles that are already empty are
    // left alone.
    for (const CInst* up = component.Get(); up != nullptr; up = up->m_parent)
        if (up == item.Get())
            return true;
    return false;
}

} // namespace

void CSchematicCanvas::RemoveItems(const std::vector<CInstHandle>& items)
{
    {
        // The audio thread stays out while the graph changes.
        AudioEngineGuard lock;
        for (const CInstHandle& item : items)
        {
            // Remembered components go with the item or the module that holds them, so the
            // badges and Tab never read a removed one.
            for (CInstHandle* remembered : {&m_followWirelessStart, &m_followWirelessCurrent,
                                            &m_followSyncStart, &m_followSyncCurrent})
                if (IsSelfOrInside(*remembered, item))
                    *remembered = CInstHandle();
            // Navigator entries and bookmarks can point into a module's content, so these are
            // dropped for modules only, and before the module leaves its parent.
            if (item.IsModule())
            {
                RemoveNavigatorEntriesFrom(item);
                RemoveBookmarksInside(item);
                if (IsSelfOrInside(m_bookmarkList.m_return, item))
                    m_bookmarkList.m_return = CInstHandle();
            }
            // An item that is already out of its module is passed over, so a list with such items
            // can still be processed to its end.
            if (item.IsInModule())
                item.RemoveFromModule();
        }
    }
    // The lock has ended with the block above, so the selection and the panels are updated without
    // holding up the audio thread.
    ClearSelection(true);
    if (m_navigatorPanel != nullptr)
        m_navigatorPanel->UpdateLayout();
    RefreshSidePanels(0, true);
}

void CSchematicCanvas::ReinsertItems(const std::vector<CInstHandle>& items)
{
    if (items.empty())
        return;
    // The engine counts a batch change for the whole re-insertion, as a library module's copy
    // does: no component repaints a module that is only partly put back; the edit's own
    // refresh repaints it afterwards.
    CSynth* engine = GetEngine();
    // The raise here and the lowering at the end must stay paired. A return added between them
    // would leave the engine counting a batch change that is over.
    if (engine != nullptr)
        engine->RaiseBatchCount();
    {
        AudioEngineGuard lock;
        // Runs from the last item to the first, the reverse of RemoveItems: if A and then B were
        // taken out, B returns first and finds the module as it was when B left. Items already in
        // a module are skipped.
        for (auto item = items.rbegin(); item != items.rend(); ++item)
            if (!item->IsInModule())
                item->ReinsertIntoModule();
        items.front().RefreshParentPins();
    }
    if (engine != nullptr)
        engine->LowerBatchCount();
}

// Making a module --------------------------------------------------------------------------------

CInstHandle CSchematicCanvas::MakeModule(const std::vector<CInstHandle>& given)
{
    std::vector<CInstHandle> items;
    for (const CInstHandle& item : given)
        if (!item.IsNull())
            items.push_back(item);
    // The first item's parent becomes the parent of the new module. Items without a parent, such
    // as the top module, cannot be gathered into one.
    if (items.empty() || items.front().GetParent().IsNull())
        return CInstHandle();
    const CInstHandle parent = items.front().GetParent();
    const float z = GetZoom();
    const platform::RectF b0 = GetItemsBounds(items, false, false, false);
    CInstHandle module;
    {
        // Covers the creation of the module, its copies and their links. The switch is on again at
        // the closing brace, before the module is resized.
        CQuietLinking quiet;
        // The point is in canvas pixels. With the items at X 100, 60 wide, and zoom 8, it is 100 +
        // 30 - 32 = 98, level with their top edge; CreateComponent then rounds it to units.
        module = CreateComponent({b0.X + b0.Width / 2 - kModuleHalfWidth * z, b0.Y}, kModuleTypeId,
                                 parent);
        if (module.IsNull())
            return module;
        auto* inner = static_cast<CInstCustom*>(module.Get());
        // Positions inside the new module are converted at its own zoom.
        const float innerScale = module.GetZoom() / z;
        // Sorted by index in the parent, so the cloning does not depend on the order in which the
        // items were given. From here on this list and the copies run in parallel, and neither may
        // be reordered alone.
        std::vector<CInstHandle> ordered(items);
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const CInstHandle& a, const CInstHandle& b)
                         { return a.Get()->GetIndex() < b.Get()->GetIndex(); });
        const std::vector<CInstHandle> copies = CloneItemsInto(ordered, module);
        const platform::RectF b1 = GetItemsBounds(ordered, true, false, false);
        const platform::RectF b2 = GetItemsBounds(copies, false, false, false);
        // Brings the copies' left edge to 20 units and their top to 3, plus the difference between
        // the two bounds of the originals. With zoom 8, b0.X 100, b1.X 92 and b2.X 304 the shift
        // is 8 - 304 + 160 = -136, which puts the left edge at 168.
        MoveItems(copies, {(b0.X - b1.X) - b2.X + kContentLeft * z,
                           (b0.Y - b1.Y) - b2.Y + kContentTop * z});
        // Measured again because MoveItems rounds to whole units, so the copies may not stand
        // exactly where the offset asked.
        const platform::RectF b3 = GetItemsBounds(copies, false, false, false);
        // Input pins stand in a column 16 units left of the copies, but not left of unit 1; output
        // pins 10 units right of them, at unit 1000 at most. Copies starting at unit 20 get their
        // input pins at unit 4.
        const float inX = std::max(b3.X - kInputPinGap * z, z);
        const float outX = std::min(b3.X + b3.Width + kOutputPinGap * z, kOutputPinLimit * z);
        // The copy of a component of the items, found by its place in the ordered list.
        const auto copyOf = [&](const CInstHandle& original)
        {
            // Gives a null handle for a component that is not among the items or has no copy at
            // its place.
            const int at = IndexOfHandle(original, ordered);
            return at >= 0 && size_t(at) < copies.size() ? copies[size_t(at)] : CInstHandle();
        };
        const std::vector<CLinkHandle> boundary = CollectBoundaryLinks(ordered, true);
        size_t i = 0;
        while (i < boundary.size())
        {
            const CLinkHandle first = boundary[i];
            const bool incoming = !Contains(ordered, first.GetOutComponent().Get());
            // The links from i up to, but not including, end share one pin. Only neighbours in the
            // list are joined, so links that belong together must follow each other in it.
            size_t end = i + 1;
            // Incoming links are grouped by the outside output they come from, outgoing ones by
            // the outside input they reach. An outside output that feeds three of the items thus
            // gets one pin, with three links inside the module and one outside.
            while (end < boundary.size() &&
                   (incoming ? boundary[end].Get()->m_output == first.Get()->m_output
                             : boundary[end].Get()->m_input == first.Get()->m_input) &&
                   incoming == !Contains(ordered, boundary[end].GetOutComponent().Get()))
                ++end;
            if (incoming)
            {
                // The first link of the group decides the pin's height and label; the others only
                // add links.
                const CInstHandle inside = copyOf(first.GetInComponent());
                const int number = first.GetInIndex();
                const float y = inside.GetConnectorPosition(number, z).Y;
                // CreateComponent divides by the new module's zoom, and innerScale makes up for
                // that. With a canvas zoom of 8 and a module zoom of 4, 160 pixels become 80 and
                // then unit 20, the same as 160 / 8.
                const CInstHandle pin = CreateComponent({inX * innerScale, (y - z) * innerScale},
                                                        kInputPinTypeId, module);
                auto* pinComponent = dynamic_cast<CInstAllIn*>(pin.Get());
                if (pinComponent != nullptr)
                {
                    pin.SetLabel(inside.GetConnectorDisplayName(number));
                    for (size_t k = i; k < end; ++k)
                        pin.LinkTo(pin.GetInputCount(), copyOf(boundary[k].GetInComponent()),
                                   boundary[k].GetInIndex(), true, -1, -1);
                    // The module's own connector is looked up through the pin, so the pin has to
                    // exist first. Without a connector the links inside stay and the outer link is
                    // left out.
                    CConnectorIn* moduleInput = inner->GetInputForPin(pinComponent);
                    if (moduleInput != nullptr)
                        first.GetOutComponent().LinkTo(first.GetOutIndex(), module,
                                                       moduleInput->GetIndex(), true, -1, -1);
                }
            }
            else
            {
                const CInstHandle inside = copyOf(first.GetOutComponent());
                const int number = first.GetOutIndex();
                const float y = inside.GetConnectorPosition(number, z).Y;
                const CInstHandle pin = CreateComponent({outX * innerScale, (y - z) * innerScale},
                                                        kOutputPinTypeId, module);
                auto* pinComponent = dynamic_cast<CInstAllOut*>(pin.Get());
                if (pinComponent != nullptr)
                {
                    pin.SetLabel(inside.GetConnectorDisplayName(number));
                    for (size_t k = i; k < end; ++k)
                        copyOf(boundary[k].GetOutComponent())
                            .LinkTo(boundary[k].GetOutIndex(), pin, 0, true, -1, -1);
                    // Mirrors the incoming side: the copies feed the pin, and a single link leads
                    // from the module to the outside input that the group shares.
                    CConnectorOut* moduleOutput = inner->GetOutputForPin(pinComponent);
                    // LinkTo counts a component's inputs before its outputs, so the output's index
                    // is raised by the number of inputs: output 1 of a module with 3 inputs is
                    // connector 4.
                    if (moduleOutput != nullptr)
                        module.LinkTo(module.GetInputCount() + moduleOutput->GetIndex(),
                                      first.GetInComponent(), first.GetInIndex(), true, -1, -1);
                }
            }
            // Moves past the whole group even when its pin could not be made, so the loop always
            // advances.
            i = end;
        }
    }
    auto* made = static_cast<CInstCustom*>(module.Get());
    // Done last, when the module has its content and pins. The width is the grid width plus two
    // units, 10 for a grid of 8.
    module.ResizeBody({float(made->GetGridWidth() + 2), 0});
    return module;
}

// Panel helpers --------------------------------------------------------------------------------

void CSchematicCanvas::SetPropertiesPinnedForItems(const std::vector<CInstHandle>& items,
                                                   bool pinned) const
{
    for (const CInstHandle& item : items)
        item.SetPropertiesPinned(pinned);
}

void CSchematicCanvas::RefreshPanelViewForItems(const std::vector<CInstHandle>& items) const
{
    for (const CInstHandle& item : items)
        item.RefreshPanelView();
}
