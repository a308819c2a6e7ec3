#include "primitives/gui/InputValues.h"

#include "graph/ConnectorIn.h"

float InputFloat(CInst& component, int input, int32_t passId)
{
    CConnectorIn* connector = component.GetInput(input);
    return connector != nullptr ? connector->GetFloat(passId) : 0.0f;
}

int32_t InputInt(CInst& component, int input, int32_t passId)
{
    CConnectorIn* connector = component.GetInput(input);
    return connector != nullptr ? connector->GetInt(passId) : 0;
}

std::string InputString(CInst& component, int input, int32_t passId)
{
    CConnectorIn* connector = component.GetInput(input);
    return connector != nullptr ? connector->GetString(passId) : std::string();
}

platform::RectF* InputArea(CInst& component, int input, int32_t passId)
{
    CConnectorIn* connector = component.GetInput(input);
    return connector != nullptr ? connector->GetArea(passId) : nullptr;
}

platform::Bitmap* InputBitmap(CInst& component, int input, int32_t passId)
{
    CConnectorIn* connector = component.GetInput(input);
    return connector != nullptr ? connector->GetBitmap(passId) : nullptr;
}

bool IsInputConnected(CInst& component, int input)
{
    CConnectorIn* connector = component.GetInput(input);
    return connector != nullptr && connector->HasLinks();
}
