/*
 * Runs groups of undoable edits phase by phase and brings engine and view up to date afterwards.
 * RunActionGroup calls each action's Dispatch, which turns the phase into a call of the subclass's
 * Do, Undo or Redo, then of its relinking and refreshing, and ends with the shared refresh in
 * phase 4. Front-panel actions add the clearing of cached previews. The link list helpers let an
 * edit note link positions before it removes links and restore them after putting the links back.
 */
#include "editor/support/undo/Action.h"

#include "editor/schematic/SchematicCanvas.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>

void RunActionGroup(const CActionGroup& group, int type)
{
    // Phases form the outer loop, so relinking in any action already finds the changes of the
    // whole group.
    for (int phase = 0; phase < kActionPhaseCount; ++phase)
        for (size_t i = 0; i < group.size(); ++i)
            group[i]->Dispatch(type, phase);
}

// The result has one entry per link, -1 included, so that it can be paired with the same links by
// index later. It must be taken before the links are removed.
std::vector<int> GetLinkListPlaces(const std::vector<CLink*>& links)
{
    std::vector<int> places;
    for (CLink* link : links)
    {
        int place = -1;
        if (link != nullptr && link->m_module != nullptr)
        {
            const std::vector<CLink*>& list = link->m_module->m_content->m_links;
            const auto found = std::find(list.begin(), list.end(), link);
            if (found != list.end())
                place = int(found - list.begin());
        }
        places.push_back(place);
    }
    return places;
}

void RestoreLinkListPlaces(const std::vector<CLink*>& links, const std::vector<int>& places)
{
    // Lowest place first, so that each link lands where it was.
    std::vector<size_t> order;
    for (size_t i = 0; i < links.size() && i < places.size(); ++i)
        if (places[i] >= 0 && links[i] != nullptr && links[i]->m_module != nullptr)
            order.push_back(i);
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return places[a] < places[b]; });
    // With A, X, B, Y wanted and A, B, Y, X present, X (place 1) goes first and gives A, X, B, Y;
    // Y (place 3) is then taken out and put back at 3. Starting with a higher place would let
    // later insertions shift it. A place past the end of a shortened list becomes the end.
    for (size_t i : order)
    {
        std::vector<CLink*>& list = links[i]->m_module->m_content->m_links;
        const auto found = std::find(list.begin(), list.end(), links[i]);
        if (found == list.end())
            continue;
        list.erase(found);
        list.insert(list.begin() + std::min<size_t>(size_t(places[i]), list.size()), links[i]);
    }
}

bool IsStreamOrBusType(int type)
{
    return IsConnectorTypeInCategory(type, kCategoryStream) || type == kCtBus;
}

CSchematicAction::CSchematicAction(CSchematicCanvas* canvas)
    : m_canvas(canvas),
      m_editedModule(canvas != nullptr ? canvas->GetCurrentModule() : CInstHandle())
{
}

std::unique_ptr<CSchematicAction> CSchematicAction::MakeCounterpart(const CInstHandle&,
                                                                    const CInstHandle&)
{
    return nullptr;
}

bool CSchematicAction::RelinkAfterEdit(int)
{
    return false;
}

void CSchematicAction::RefreshComponents(int) {}

void CSchematicAction::Dispatch(int type, int phase)
{
    switch (phase)
    {
    case 0:
        if (type == kActionDo)
            Do();
        else if (type == kActionUndo)
            Undo();
        else if (type == kActionRedo)
            Redo();
        // Set after the change has run, so Do, Undo and Redo still see the state from before it.
        m_applied = type != kActionUndo;
        return;
    case 1:
        RelinkAfterEdit(type);
        return;
    case 2:
        RefreshComponents(type);
        return;
    case 4:
        break;
    default:
        return;
    }
    // Counterparts stop here, so a group refreshes the engine once, through the action the editor
    // made.
    if (IsObsolete() || m_canvas == nullptr)
        return;
    CSynth* engine = m_canvas->GetEngine();
    if (type != kActionDo)
    {
        // Undo and redo show the module they change, even when it is shown already: the
        // selection, the front-panel editor and the side panels start afresh from the result.
        m_canvas->OpenModule(m_editedModule, false);
    }
    else if (!KeepsWindowState())
    {
        if (engine == nullptr)
            return;
        if (CSchematicWnd* window = engine->m_schematicWnd)
            window->OnSchematicEdited();
    }
    // Undo and redo get here even without an engine, as opening the module needs only the canvas.
    if (engine != nullptr)
        engine->RefreshSchematic(NeedsAudioRebuild(), false, true);
}

CInst* CSchematicGuiAction::FindHostView(CInst* item)
{
    CConnectorIn* input = item != nullptr ? item->GetInput(0) : nullptr;
    return input != nullptr ? input->R2L_GetView(item->NewPassId()) : nullptr;
}

void CSchematicGuiAction::Dispatch(int type, int phase)
{
    // The base returns early from phase 4 for counterparts, but the previews below are still
    // cleared for them.
    CSchematicAction::Dispatch(type, phase);
    if (phase != 4)
        return;
    // Views hosting each other in a ring are walked once.
    std::vector<CInst*> walked;
    for (CInst* view = m_panelView;
         view != nullptr && std::find(walked.begin(), walked.end(), view) == walked.end();
         view = FindHostView(view))
    {
        walked.push_back(view);
        // Views of other kinds have no preview cache here, yet the walk goes on through them to
        // their hosts.
        if (auto* moduleGui = dynamic_cast<CInstModuleGui*>(view))
            moduleGui->ClearPreviewCache();
    }
}
