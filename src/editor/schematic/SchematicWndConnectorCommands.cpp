// CSchematicWnd: the connector-list commands that components and the connector editor send.

#include "editor/schematic/SchematicWnd.h"
#include "editor/support/undo/SchematicActionSequence.h"
#include "editor/support/undo/SchematicConnectorActions.h"
#include "editor/support/undo/SchematicPropertyActions.h"

namespace
{

// The add or delete edit of a command text; none for other texts. A "$" spares the edit the
// engine refresh.
std::unique_ptr<CSchematicAction> MakeConnectorListAction(CSchematicCanvas* canvas,
                                                          const CInstHandle& component, int number,
                                                          const std::string& command)
{
    std::unique_ptr<CSchematicAction> action;
    // Both words are looked for anywhere in the command, and "*Delete" is tested first, so a text
    // holding both deletes. "*Add$" gives an add edit that is then marked invalid; a text with
    // neither word leaves the pointer empty.
    if (command.find("*Delete") != std::string::npos)
        action = std::make_unique<CSchematicActionDeleteConnector>(canvas, component, number);
    else if (command.find("*Add") != std::string::npos)
        action = std::make_unique<CSchematicActionAddConnector>(canvas, component, number);
    if (action != nullptr && command.find('$') != std::string::npos)
        action->SetInvalid(true);
    return action;
}

} // namespace

void CSchematicWnd::OnConnectorCommand(const CInstHandle& component, int number,
                                       const std::string& command)
{
    // The move and name texts are compared whole, unlike the add and delete texts, so a move text
    // with a "$" after it does not match here and goes on to MakeConnectorListAction.
    if (command == "*MoveUp" || command == "*MoveDn")
    {
        const bool up = command == "*MoveUp";
        // The component is asked before the action exists, so a move it refuses leaves no undo
        // step. The command still counts as handled.
        if (component.CanMoveConnector(number, up))
            RunAction(
                std::make_unique<CSchematicActionMoveConnector>(&m_canvas, component, number, up));
        return;
    }
    if (command == "*Name")
    {
        // BeginRename takes no arguments: the component and connector number have to be set as the
        // name target first.
        SetNameTarget(component, number);
        BeginRename();
        return;
    }
    RunAction(MakeConnectorListAction(&m_canvas, component, number, command));
}

void CSchematicWnd::OnChangeConnectorType(const CInstHandle& component, int number, int type)
{
    RunAction(
        std::make_unique<CSchematicActionChangeConnectorType>(&m_canvas, component, number, type));
}

void CSchematicWnd::OnConnectorCommands(const CInstHandle& component,
                                        const std::vector<std::pair<int, std::string>>& commands)
{
    std::vector<std::unique_ptr<CSchematicAction>> steps;
    // Only add and delete texts become steps; others are dropped. For {2, "*Delete"}, {3,
    // "*Name"}, {0, "*Add"} the sequence holds two steps, in that order. The steps are all built
    // before RunAction gets them, with each number passed on as given.
    for (const auto& [number, command] : commands)
        if (std::unique_ptr<CSchematicAction> step =
                MakeConnectorListAction(&m_canvas, component, number, command))
            steps.push_back(std::move(step));
    // One sequence goes to RunAction rather than one action for each command. With no usable
    // command, no empty sequence is run.
    if (!steps.empty())
        RunAction(std::make_unique<CSchematicActionSequence>(&m_canvas, std::move(steps)));
}
