/*
 * Applies edits to the connectors of one component through its handle and reverses them from what
 * the previous call left in the members. Adding finds its new connector again by position,
 * deleting keeps the removed connector with its links, and moving keeps its index current. Each
 * undo relies on the state its own do or redo left, so the calls must alternate. A counterpart
 * repeats the edit on the matching component and starts with nothing held.
 */
#include "editor/support/undo/SchematicConnectorActions.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"

// Add --------------------------------------------------------------------------------------------

CSchematicActionAddConnector::CSchematicActionAddConnector(CSchematicCanvas* canvas,
                                                           const CInstHandle& component, int index)
    : CSchematicAction(canvas), m_component(component.Get()), m_index(index)
{
}

CSchematicActionAddConnector::~CSchematicActionAddConnector()
{
    // Once applied, the connector belongs to the component; otherwise an undone one may be held
    // here, and deleting a null member does nothing.
    if (m_applied)
        return;
    delete m_heldInput;
    delete m_heldOutput;
}

std::unique_ptr<CSchematicAction>
CSchematicActionAddConnector::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    return std::make_unique<CSchematicActionAddConnector>(
        m_canvas, m_component.FindCounterpart(source, target), m_index);
}

void CSchematicActionAddConnector::Do()
{
    // With inputs 0 and 1 and outputs 2 and 3, index 1 adds an input at 2, while index 2 adds an
    // output at 3.
    if (m_index == -1 || m_component.IsValidInputIndex(m_index))
        m_component.InsertInput(m_index);
    else
        m_component.InsertOutput(m_index);
}

void CSchematicActionAddConnector::Undo()
{
    // The added connector sits one past m_index: after an insertion in front of all inputs, -1 + 1
    // gives input 0.
    if (m_component.IsValidInputIndex(m_index + 1))
        m_heldInput = m_component.RemoveInput(m_index + 1);
    else
        m_heldOutput = m_component.RemoveOutput(m_index == -2 ? -1 : m_index + 1);
}

void CSchematicActionAddConnector::Redo()
{
    // With nothing held there is no object to put back, so a fresh connector is inserted.
    if (m_heldInput == nullptr && m_heldOutput == nullptr)
    {
        Do();
        return;
    }
    m_component.ReinsertInput(m_heldInput);
    m_component.ReinsertOutput(m_heldOutput);
    m_heldInput = nullptr;
    m_heldOutput = nullptr;
}

// Delete -----------------------------------------------------------------------------------------

CSchematicActionDeleteConnector::CSchematicActionDeleteConnector(CSchematicCanvas* canvas,
                                                                 const CInstHandle& component,
                                                                 int index)
    : CSchematicAction(canvas), m_component(component.Get()), m_index(index)
{
}

CSchematicActionDeleteConnector::~CSchematicActionDeleteConnector()
{
    // Applied means here that the connector is out, the reverse of the add action.
    if (!m_applied)
        return;
    delete m_heldInput;
    delete m_heldOutput;
}

std::unique_ptr<CSchematicAction>
CSchematicActionDeleteConnector::MakeCounterpart(const CInstHandle& source,
                                                 const CInstHandle& target)
{
    return std::make_unique<CSchematicActionDeleteConnector>(
        m_canvas, m_component.FindCounterpart(source, target), m_index);
}

void CSchematicActionDeleteConnector::Do()
{
    // Links and places are read before the removal, while m_index still names this connector.
    m_heldLinks = m_component.GetConnectorLinks(m_index);
    m_heldPlaces = GetLinkListPlaces(m_heldLinks);
    if (m_component.IsValidInputIndex(m_index))
        m_heldInput = m_component.RemoveInput(m_index);
    else
        m_heldOutput = m_component.RemoveOutput(m_index);
}

void CSchematicActionDeleteConnector::Undo()
{
    if (m_heldInput != nullptr)
        m_component.ReinsertInput(m_heldInput);
    else
        m_component.ReinsertOutput(m_heldOutput);
    // The places are restored after the connector is back, and m_heldPlaces runs parallel to
    // m_heldLinks.
    RestoreLinkListPlaces(m_heldLinks, m_heldPlaces);
    m_heldInput = nullptr;
    m_heldOutput = nullptr;
}

// Move -------------------------------------------------------------------------------------------

CSchematicActionMoveConnector::CSchematicActionMoveConnector(CSchematicCanvas* canvas,
                                                             const CInstHandle& component,
                                                             int index, bool up)
    : CSchematicAction(canvas), m_component(component.Get()), m_index(index), m_up(up)
{
}

std::unique_ptr<CSchematicAction>
CSchematicActionMoveConnector::MakeCounterpart(const CInstHandle& source, const CInstHandle& target)
{
    // m_index is passed as it stands, so a counterpart made after Do would start from the moved
    // position.
    return std::make_unique<CSchematicActionMoveConnector>(
        m_canvas, m_component.FindCounterpart(source, target), m_index, m_up);
}

void CSchematicActionMoveConnector::Do()
{
    m_component.MoveConnector(m_index, m_up);
    // Moving connector 3 up leaves it at 2; Undo moves connector 2 down and returns the index to
    // 3, so Redo can simply run Do.
    m_index += m_up ? -1 : 1;
}

void CSchematicActionMoveConnector::Undo()
{
    m_component.MoveConnector(m_index, !m_up);
    m_index += m_up ? 1 : -1;
}
