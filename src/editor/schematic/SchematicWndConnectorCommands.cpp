// CSchematicWnd: the connector-list commands that components and the connector editor send.

#include "editor/schematic/SchematicWnd.h"
#include "editor/support/undo/SchematicConnectorActions.h"

void CSchematicWnd::OnConnectorCommand(const CInstHandle& component, int number,
                                       const std::string& command)
{
    std::unique_ptr<CSchematicAction> action;
    if (command.find("*Delete") != std::string::npos)
        action = std::make_unique<CSchematicActionDeleteConnector>(&m_canvas, component, number);
    else if (command.find("*Add") != std::string::npos)
        action = std::make_unique<CSchematicActionAddConnector>(&m_canvas, component, number);
    else if (command == "*MoveUp" || command == "*MoveDn")
    {
        const bool up = command == "*MoveUp";
        if (component.CanMoveConnector(number, up))
            RunAction(
                std::make_unique<CSchematicActionMoveConnector>(&m_canvas, component, number, up));
        return;
    }
    if (action == nullptr)
        return;
    if (command.find('$') != std::string::npos)
        action->SetInvalid(true);
    RunAction(std::move(action));
}
