#pragma once
// Reading a component's inputs by index for the drawing-value components: an input that is
// missing or unlinked answers the given default (0, or a colour the caller names).

#include "graph/ConnectorIn.h"
#include "graph/Inst.h"
#include "platform/draw/Color.h"

#include <cstdint>
#include <string>

namespace gui_detail
{

inline bool IsLinked(CInst& component, int index)
{
    CConnectorIn* input = component.GetInput(index);
    return input != nullptr && input->HasLinks();
}

inline int32_t InputInt(CInst& component, int index, int32_t passId)
{
    CConnectorIn* input = component.GetInput(index);
    return input != nullptr ? input->GetInt(passId) : 0;
}

inline float InputFloat(CInst& component, int index, int32_t passId)
{
    CConnectorIn* input = component.GetInput(index);
    return input != nullptr ? input->GetFloat(passId) : 0.0f;
}

inline std::string InputString(CInst& component, int index, int32_t passId)
{
    CConnectorIn* input = component.GetInput(index);
    return input != nullptr ? input->GetString(passId) : std::string();
}

// The ARGB value of the Colour input; the fallback when it answers none.
inline uint32_t InputColour(CInst& component, int index, int32_t passId, uint32_t fallback)
{
    CConnectorIn* input = component.GetInput(index);
    platform::Color* colour = input != nullptr ? input->GetColor(passId) : nullptr;
    return colour != nullptr ? colour->GetValue() : fallback;
}

inline platform::RectF* InputArea(CInst& component, int index, int32_t passId)
{
    CConnectorIn* input = component.GetInput(index);
    return input != nullptr ? input->GetArea(passId) : nullptr;
}

inline platform::PointF InputPoint(CInst& component, int index, int32_t passId)
{
    CConnectorIn* input = component.GetInput(index);
    return input != nullptr ? input->GetPoint(passId) : platform::PointF{};
}

} // namespace gui_detail
