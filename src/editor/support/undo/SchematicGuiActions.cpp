/*
 * Changes panel items through their handles, with each action storing enough to run in both
 * directions: an offset for a move, old and new values for a resize or an alignment flag. The
 * constructors record the old values and look up the view that hosts the panel, so an action has
 * to be built before its change is made. Do and Undo leave the items alone when there is no
 * canvas. Counterparts map each item to the synced copy and are not made when the tested handle
 * comes back null.
 */
#include "editor/support/undo/SchematicGuiActions.h"

#include "editor/schematic/SchematicCanvas.h"
#include "graph/InstModuleGui.h"

namespace
{

// The item's module GUI at the same path in the synced copy, with an empty chain; the null
// handle when the copy has none.
CGuiItemHandle MapGuiItem(const CGuiItemHandle& item, const CInstHandle& source,
                          const CInstHandle& target)
{
    const CInstHandle mapped =
        CInstHandle(static_cast<CInst*>(item.GetModuleGui())).FindCounterpart(source, target);
    // The cast yields null both for a missing counterpart and for one that is not a module GUI, so
    // callers need only test the handle with IsNull.
    return CGuiItemHandle(dynamic_cast<CInstModuleGui*>(mapped.Get()));
}

} // namespace

// Move ------------------------------------------------------------------------------------------

CSchematicGuiActionMoveItems::CSchematicGuiActionMoveItems(CSchematicCanvas* canvas,
                                                           std::vector<CGuiItemHandle> items,
                                                           platform::PointF offset)
    : CSchematicGuiAction(canvas), m_items(std::move(items))
{
    // An offset of 40, 20 pixels at zoom 2 becomes 20, 10 units; without a canvas the pixels count
    // as units.
    const float zoom = canvas != nullptr ? canvas->GetZoom() : 1.0f;
    m_units = {offset.X / zoom, offset.Y / zoom};
    // The first item stands for the whole list when the host view is looked up.
    if (!m_items.empty())
        m_panelView = FindHostView(static_cast<CInst*>(m_items.front().GetModuleGui()));
    // This happens on construction, not in Do, so it also runs for the mapped items when a
    // counterpart is built.
    for (const CGuiItemHandle& item : m_items)
        CInstHandle(static_cast<CInst*>(item.GetModuleGui())).FlagRootPanelPin();
}

std::unique_ptr<CSchematicAction>
CSchematicGuiActionMoveItems::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    std::vector<CGuiItemHandle> mapped;
    for (const CGuiItemHandle& item : m_items)
        mapped.push_back(MapGuiItem(item, source, target));
    if (mapped.empty() || mapped.front().IsNull())
        return nullptr;
    auto copy = std::make_unique<CSchematicGuiActionMoveItems>(m_canvas, std::move(mapped),
                                                               platform::PointF{});
    // The units are copied past the constructor, which would divide them by the zoom a second
    // time: 20, 10 at zoom 2 would shrink to 10, 5.
    copy->m_units = m_units;
    return copy;
}

void CSchematicGuiActionMoveItems::Do()
{
    if (m_canvas != nullptr)
        MoveGuiItems(m_items, m_units);
}

void CSchematicGuiActionMoveItems::Undo()
{
    if (m_canvas != nullptr)
        MoveGuiItems(m_items, {-m_units.X, -m_units.Y});
}

// Resize ----------------------------------------------------------------------------------------

CSchematicGuiActionResizeItem::CSchematicGuiActionResizeItem(CSchematicCanvas* canvas,
                                                             const CGuiItemHandle& item,
                                                             const platform::RectF& rect)
    : CSchematicGuiAction(canvas), m_item(item), m_newRect(rect), m_oldRect(item.GetRect())
{
    // m_oldRect has been read from the item by now; a later Do overwrites the rectangle, and this
    // value is the only record for Undo.
    m_panelView = FindHostView(static_cast<CInst*>(m_item.GetModuleGui()));
}

std::unique_ptr<CSchematicAction>
CSchematicGuiActionResizeItem::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    const CGuiItemHandle mapped = MapGuiItem(m_item, source, target);
    if (mapped.IsNull())
        return nullptr;
    // The constructor reads the old rectangle from the mapped item, so an undo there returns to
    // the copy's own rectangle, not to this item's.
    return std::make_unique<CSchematicGuiActionResizeItem>(m_canvas, mapped, m_newRect);
}

void CSchematicGuiActionResizeItem::Do()
{
    if (m_canvas != nullptr)
        m_item.SetRect(m_newRect);
}

void CSchematicGuiActionResizeItem::Undo()
{
    if (m_canvas != nullptr)
        m_item.SetRect(m_oldRect);
}

// Alignment -------------------------------------------------------------------------------------

CSchematicGuiActionChangeItemAlignment::CSchematicGuiActionChangeItemAlignment(
    CSchematicCanvas* canvas, const CGuiItemHandle& item, uint8_t flag, bool state)
    : CSchematicGuiAction(canvas), m_item(item), m_flag(flag), m_newState(state),
      m_oldState(item.HasAlignmentFlag(flag))
{
    m_panelView = FindHostView(static_cast<CInst*>(m_item.GetModuleGui()));
}

std::unique_ptr<CSchematicAction>
CSchematicGuiActionChangeItemAlignment::MakeCounterpart(const CInstHandle& source,
                                                        const CInstHandle& target)
{
    const CGuiItemHandle mapped = MapGuiItem(m_item, source, target);
    if (mapped.IsNull())
        return nullptr;
    // Only the new state is handed over; the old one is read from the mapped item.
    return std::make_unique<CSchematicGuiActionChangeItemAlignment>(m_canvas, mapped, m_flag,
                                                                    m_newState);
}

void CSchematicGuiActionChangeItemAlignment::Do()
{
    if (m_canvas != nullptr)
        m_item.SetAlignmentFlag(m_flag, m_newState);
}

void CSchematicGuiActionChangeItemAlignment::Undo()
{
    // The recorded state is set instead of inverting the new one: switching on a flag that was
    // already on leaves it on after an undo.
    if (m_canvas != nullptr)
        m_item.SetAlignmentFlag(m_flag, m_oldState);
}
