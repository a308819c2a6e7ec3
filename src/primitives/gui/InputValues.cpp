/*
 * Reads one input of a component as a given type, so that callers need not test whether the input
 * exists. Each reader looks the connector up by index and passes the request, with its pass id, on
 * to it; a missing connector gives the neutral value instead. Nothing is stored between calls.
 */
#include "primitives/gui/InputValues.h"

#include "graph/ConnectorIn.h"
#include "platform/draw/Color.h"

// An index the component has no input for gives 0, which a caller cannot tell from an input that
// answers 0; IsInputConnected helps where that matters.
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

// The pointer is handed on as the connector gave it, without a copy. Null has to be expected, both
// for a missing input and for one that answers no area.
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

platform::PointF InputPoint(CInst& component, int input, int32_t passId)
{
    CConnectorIn* connector = component.GetInput(input);
    return connector != nullptr ? connector->GetPoint(passId) : platform::PointF{};
}

// The short-circuit keeps a missing input from being asked and makes it count as false.
bool InputBoolean(CInst& component, int input, int32_t passId)
{
    CConnectorIn* connector = component.GetInput(input);
    return connector != nullptr && connector->GetBoolean(passId);
}

// As with the area, the array is not copied, and null is different from an array with no elements,
// so test the pointer before asking for a size.
CInst::FloatArray* InputFloatArray(CInst& component, int input, int32_t passId)
{
    CConnectorIn* connector = component.GetInput(input);
    return connector != nullptr ? connector->GetFloatArray(passId) : nullptr;
}

CInst::IntArray* InputIntArray(CInst& component, int input, int32_t passId)
{
    CConnectorIn* connector = component.GetInput(input);
    return connector != nullptr ? connector->GetIntArray(passId) : nullptr;
}

CInst::PointArray* InputPointArray(CInst& component, int input, int32_t passId)
{
    CConnectorIn* connector = component.GetInput(input);
    return connector != nullptr ? connector->GetPointArray(passId) : nullptr;
}

CInst::StringArray* InputStringArray(CInst& component, int input, int32_t passId)
{
    CConnectorIn* connector = component.GetInput(input);
    return connector != nullptr ? connector->GetStringArray(passId) : nullptr;
}

// The fallback covers two cases, no such input and an input that answers no colour. A colour that
// is answered with the value 0 is still returned as 0, not replaced.
uint32_t InputColour(CInst& component, int input, int32_t passId, uint32_t fallback)
{
    CConnectorIn* connector = component.GetInput(input);
    platform::Color* colour = connector != nullptr ? connector->GetColor(passId) : nullptr;
    return colour != nullptr ? colour->GetValue() : fallback;
}

// An input that exists but has no link gives false, just like one that does not exist.
bool IsInputConnected(CInst& component, int input)
{
    CConnectorIn* connector = component.GetInput(input);
    return connector != nullptr && connector->HasLinks();
}
