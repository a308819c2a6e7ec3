// CSchematicWnd: the edits of items and of the selection that the window's gestures share.

#include "editor/schematic/ItemSets.h"
#include "editor/schematic/SchematicToolbox.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/support/undo/SchematicItemActions.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/InstCustom.h"

void CSchematicWnd::AddItems(const std::vector<CInstHandle>& items)
{
    if (items.empty())
        return;
    // Pending automatic links are dropped before the schematic changes under them.
    m_autoLinks.Cancel();
    RenumberSyncIdsAfterPaste(items);
    RunAction(std::make_unique<CSchematicActionAddItems>(&m_canvas, items));
    // The old selection goes first, so that afterwards just the new items are selected.
    m_canvas.ClearSelection(true);
    m_canvas.SelectItems(items, true);
    if (m_toolbox != nullptr)
        for (const CInstHandle& item : items)
            if (!item.IsModule())
                m_toolbox->MarkTypeUsed(item.GetTypeId());
    RedrawAll(true);
    m_canvas.RefreshSidePanels(0, true);
    RedrawToolboxList();
}

void CSchematicWnd::RedrawToolboxList()
{
    if (m_toolbox != nullptr)
        m_toolbox->RedrawList();
}

bool CSchematicWnd::MoveSelectionAsAction(platform::PointF offset)
{
    // A copy, so the list given to the action does not change with the canvas's selection.
    const std::vector<CInstHandle> selection = m_canvas.GetSelection();
    if (selection.empty())
        return false;
    RunAction(std::make_unique<CSchematicActionMoveItems>(&m_canvas, selection, offset));
    return true;
}

bool CSchematicWnd::DeleteSelectionAsAction()
{
    const std::vector<CInstHandle> selection = m_canvas.GetSelection();
    if (selection.empty())
        return false;
    // Cancelled before the delete, as a pending link could belong to an item about to go. An empty
    // selection returns earlier and leaves pending links alone.
    m_autoLinks.Cancel();
    RunAction(std::make_unique<CSchematicActionDeleteItems>(&m_canvas, selection));
    return true;
}

void CSchematicWnd::DeselectAll()
{
    // Following wireless links or sync is ended together with the selection.
    m_canvas.ClearSelection(true);
    m_canvas.ClearFollowWireless();
    m_canvas.ClearFollowSync();
}

bool CSchematicWnd::IsPanelBeingEdited(const CInstHandle& module) const
{
    return module.IsModule() && m_canvas.IsSelected(module.Get()) && !module.IsPanelFixed();
}

void CSchematicWnd::RunGuiEventsNow()
{
    if (m_engine != nullptr)
        m_engine->m_scheduler->RunDueGuiEvents();
}

void CSchematicWnd::SetToolbox(ISchematicToolbox* toolbox)
{
    // Setting the same toolbox again does not attach the window a second time. Null is allowed and
    // leaves the window without a toolbox, which the other methods here check for.
    if (toolbox == m_toolbox)
        return;
    m_toolbox = toolbox;
    if (m_toolbox != nullptr)
        m_toolbox->AttachSchematicWnd(this);
}
