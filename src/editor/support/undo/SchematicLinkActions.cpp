/*
 * Applies, reverts and repeats edits of links between connectors, and builds the matching action
 * for a synced copy. The add and delete actions share a reference to the link's two ends, the end
 * types before and after the edit, and the link object while it is out of the graph. They must be
 * built before the edit, since the constructor reads the earlier types, and Do must run before
 * Undo, since it records the later types for relinking. A disconnected link belongs to its action;
 * connecting it again clears the held pointer.
 */
#include "editor/support/undo/SchematicLinkActions.h"

#include "editor/schematic/SchematicCanvas.h"
#include "editor/schematic/StateData.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/Inst.h"
#include "graph/Link.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>
#include <array>

namespace
{

// The edit components whose data an added link replaces; an undo gives it back.
constexpr std::array<int16_t, 5> kEditTypeIds{11, 29, 88, 406, 236};

bool KeepsDataOnLink(const CInstHandle& component)
{
    return std::find(kEditTypeIds.begin(), kEditTypeIds.end(), component.GetTypeId()) !=
           kEditTypeIds.end();
}

} // namespace

// Shared phase work ----------------------------------------------------------------------------

CSchematicLinkAction::CSchematicLinkAction(CSchematicCanvas* canvas, const CLinkRef& link)
    : CSchematicAction(canvas), m_link(link),
      m_inTypeBefore(link.m_inComponent.GetInputType(link.m_inIndex)),
      m_outTypeBefore(link.m_outComponent.GetOutputType(link.GetOutNumber()))
{
}

// Picks the type each end had before the run that has just ended. If an input went from type 1 to
// type 4, a do or redo relinks the partners of type 1 and an undo those of type 4, so
// m_inTypeAfter must already have been filled by Do.
bool CSchematicLinkAction::RelinkAfterEdit(int type)
{
    if (m_link.m_inComponent.IsWireless())
        m_link.m_inComponent.RelinkWirelessPartners(type == kActionUndo ? m_inTypeAfter
                                                                        : m_inTypeBefore);
    if (m_link.m_outComponent.IsWireless())
        m_link.m_outComponent.RelinkWirelessPartners(type == kActionUndo ? m_outTypeAfter
                                                                         : m_outTypeBefore);
    return true;
}

void CSchematicLinkAction::RefreshComponents(int)
{
    // The calls are crosswise on purpose: the output end of a link can be a wireless input, which
    // has an output connector, and the input end can be a wireless output.
    m_link.m_outComponent.RetriggerWirelessIn();
    m_link.m_inComponent.RetriggerWirelessOut();
}

// Add --------------------------------------------------------------------------------------------

CSchematicActionAddLink::CSchematicActionAddLink(CSchematicCanvas* canvas, const CLinkRef& link,
                                                 bool quiet)
    : CSchematicLinkAction(canvas, link), m_quiet(quiet)
{
    // The data has to be read here, before Do makes the link that replaces it. For other component
    // types m_savedData stays null and Undo leaves their data alone.
    if (KeepsDataOnLink(link.m_inComponent))
        m_savedData.reset(link.m_inComponent.Get()->GetData());
}

CSchematicActionAddLink::~CSchematicActionAddLink()
{
    // The action owns the link only between an undo and a redo. While the edit is applied the link
    // belongs to the graph.
    if (!m_applied)
        delete m_heldLink;
}

bool CSchematicActionAddLink::NeedsAudioRebuild()
{
    CConnectorOut* output = m_link.GetOutConnector();
    CConnectorIn* input = m_link.GetInConnector();
    // A missing connector counts as needing a rebuild, and testing for it first keeps GetType from
    // being called on null. One end of a stream or bus type is enough.
    return output == nullptr || input == nullptr || IsStreamOrBusType(output->GetType()) ||
           IsStreamOrBusType(input->GetType());
}

std::unique_ptr<CSchematicAction>
CSchematicActionAddLink::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    return std::make_unique<CSchematicActionAddLink>(m_canvas, m_link.ToPath(source, target),
                                                     m_quiet);
}

void CSchematicActionAddLink::Do()
{
    // An action applied ahead of its group (automatic links during a move) is reverted and run
    // again: the link it took back returns as the same object.
    if (m_heldLink != nullptr)
        Redo();
    else
        m_link.m_outComponent.LinkTo(m_link.GetOutNumber(), m_link.m_inComponent, m_link.m_inIndex,
                                     true, -1, -1);
    // Read after linking, because the new link can change the type of either end; an undo relinks
    // wireless partners with these.
    m_inTypeAfter = m_link.m_inComponent.GetInputType(m_link.m_inIndex);
    m_outTypeAfter = m_link.m_outComponent.GetOutputType(m_link.GetOutNumber());
}

void CSchematicActionAddLink::Undo()
{
    m_heldLink = m_link.FindLink();
    // The place must be taken while the link is still listed, so before Disconnect.
    m_heldPlace = GetLinkListPlaces({m_heldLink});
    if (m_heldLink != nullptr)
        m_heldLink->Disconnect(true);
    // The data goes back after the link is out. It is only lent to SetData through get(), so the
    // action still has it for a later undo.
    if (m_savedData != nullptr && !m_link.m_inComponent.IsNull())
        m_link.m_inComponent.Get()->SetData(m_savedData.get());
}

void CSchematicActionAddLink::Redo()
{
    if (m_heldLink == nullptr)
        return;
    // The link has to be connected before its place can be restored. Clearing the pointer then
    // hands it back to the graph, so the destructor won't delete it.
    m_heldLink->Connect(true);
    RestoreLinkListPlaces({m_heldLink}, m_heldPlace);
    m_heldLink = nullptr;
}

// Delete -----------------------------------------------------------------------------------------

CSchematicActionDeleteLink::CSchematicActionDeleteLink(CSchematicCanvas* canvas,
                                                       const CLinkRef& link)
    : CSchematicLinkAction(canvas, link)
{
}

CSchematicActionDeleteLink::~CSchematicActionDeleteLink()
{
    // The reverse of the add action: here the link is out of the graph while the edit is applied,
    // and Undo clears the pointer when it goes back.
    if (m_applied)
        delete m_heldLink;
}

bool CSchematicActionDeleteLink::NeedsAudioRebuild()
{
    CConnectorIn* input = m_link.GetInConnector();
    return input == nullptr || IsStreamOrBusType(input->GetType());
}

std::unique_ptr<CSchematicAction>
CSchematicActionDeleteLink::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    return std::make_unique<CSchematicActionDeleteLink>(m_canvas, m_link.ToPath(source, target));
}

void CSchematicActionDeleteLink::Do()
{
    // Looked up on each run, so a redo finds the link that Undo reconnected. If none is found,
    // Undo has nothing to put back.
    m_heldLink = m_link.FindLink();
    m_heldPlace = GetLinkListPlaces({m_heldLink});
    if (m_heldLink != nullptr)
        m_heldLink->Disconnect(true);
    m_inTypeAfter = m_link.m_inComponent.GetInputType(m_link.m_inIndex);
    m_outTypeAfter = m_link.m_outComponent.GetOutputType(m_link.GetOutNumber());
}

void CSchematicActionDeleteLink::Undo()
{
    if (m_heldLink == nullptr)
        return;
    m_heldLink->Connect(true);
    RestoreLinkListPlaces({m_heldLink}, m_heldPlace);
    m_heldLink = nullptr;
}

// Move -------------------------------------------------------------------------------------------

CSchematicActionMoveLink::CSchematicActionMoveLink(CSchematicCanvas* canvas,
                                                   const CInstHandle& source, int sourceIndex,
                                                   const CInstHandle& target, int targetIndex)
    : CSchematicAction(canvas), m_source(source.Get()), m_target(target.Get()),
      m_sourceIndex(sourceIndex), m_targetIndex(targetIndex)
{
}

// Do and Undo both branch on this, so a reorder is reverted as a reorder and a transfer as a
// transfer.
bool CSchematicActionMoveLink::IsSameInput() const
{
    return m_source.IsSame(m_target) && m_sourceIndex == m_targetIndex;
}

bool CSchematicActionMoveLink::NeedsAudioRebuild()
{
    return IsStreamOrBusType(m_source.GetConnectorType(m_sourceIndex)) ||
           IsStreamOrBusType(m_target.GetConnectorType(m_targetIndex));
}

std::unique_ptr<CSchematicAction>
CSchematicActionMoveLink::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    return std::make_unique<CSchematicActionMoveLink>(
        m_canvas, m_source.FindCounterpart(source, target), m_sourceIndex,
        m_target.FindCounterpart(source, target), m_targetIndex);
}

void CSchematicActionMoveLink::Do()
{
    m_moved = m_source.GetNewestInputLink(m_sourceIndex);
    m_movedPlace = GetLinkListPlaces({m_moved});
    // Index -1 stands for the last link and 0 for the first. On one input, links first, second,
    // third become third, first, second; Undo moves 0 to -1 and gets the old order back.
    if (IsSameInput())
        m_source.MoveLink(m_sourceIndex, -1, 0);
    else
        m_source.MoveLastLinkTo(m_sourceIndex, m_target, m_targetIndex);
}

void CSchematicActionMoveLink::Undo()
{
    // Between different inputs this takes the last link of the target, so the moved link must
    // still be the newest there.
    if (IsSameInput())
        m_source.MoveLink(m_sourceIndex, 0, -1);
    else
        m_target.MoveLastLinkTo(m_targetIndex, m_source, m_sourceIndex);
    // Moving back settles the order at the input; the place in the module's link list is restored
    // separately.
    RestoreLinkListPlaces({m_moved}, m_movedPlace);
}

bool CSchematicActionMoveLink::RelinkAfterEdit(int)
{
    for (const CInstHandle* end : {&m_source, &m_target})
        if (end->IsWireless())
            end->RelinkWirelessAfterTypeChange();
    return true;
}

void CSchematicActionMoveLink::RefreshComponents(int)
{
    // Both ends of a move are inputs, so only wireless outputs can be affected.
    m_source.RetriggerWirelessOut();
    m_target.RetriggerWirelessOut();
}

// Bend points
// --------------------------------------------------------------------------------------

CSchematicActionChangeLinkPoints::CSchematicActionChangeLinkPoints(
    CSchematicCanvas* canvas, const CLinkHandle& link, std::vector<platform::PointF> oldPoints,
    std::vector<platform::PointF> newPoints)
    : CSchematicAction(canvas), m_link(link), m_oldPoints(std::move(oldPoints)),
      m_newPoints(std::move(newPoints)), m_zoom(canvas != nullptr ? canvas->GetZoom() : 1.0f)
{
}

std::unique_ptr<CSchematicAction>
CSchematicActionChangeLinkPoints::MakeCounterpart(const CInstHandle& source,
                                                  const CInstHandle& target)
{
    // The link is turned into a reference to its ends, the ends are mapped to the copy, and the
    // link joining them there is looked up.
    const CLinkRef mapped = CLinkRef(m_link.Get()).ToPath(source, target);
    return std::make_unique<CSchematicActionChangeLinkPoints>(
        m_canvas, CLinkHandle(mapped.FindLink()), m_oldPoints, m_newPoints);
}
