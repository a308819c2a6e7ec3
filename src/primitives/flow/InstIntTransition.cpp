/*
 * Remembers the value last read at its input and, on each trigger there, passes the trigger on
 * when the remembered and the new value match the two given ones.
 */
#include "primitives/flow/InstIntTransition.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"

CInstIntTransition::CInstIntTransition(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

std::string CInstIntTransition::GetName()
{
    return ComponentText(22616, "Transition");
}

std::string CInstIntTransition::GetHelpText()
{
    return ComponentText(22617, "Fires when its value goes from one given value to another.");
}

void CInstIntTransition::UpdateOutputs()
{
    if (CConnectorIn* input = GetInput(kValue))
        m_last = input->GetInt(NewPassId());
}

void CInstIntTransition::L2R_TriggerId(int32_t passId, int index)
{
    if (index != kValue)
        return;
    auto read = [this](int input)
    {
        CConnectorIn* connector = GetInput(input);
        return connector != nullptr ? connector->GetInt(NewPassId()) : 0;
    };
    const int32_t from = read(kFrom);
    const int32_t to = read(kTo);
    const int32_t value = read(kValue);
    // With 1 and 3 given, the values 1, 3 fire, but 1, 2, 3 do not, as the 2 is remembered in
    // between.
    if (m_last == from && value == to)
        if (CConnectorOut* output = GetOutput(0))
            output->L2R_TriggerId(passId);
    // Stored whether or not it fired.
    m_last = value;
}
