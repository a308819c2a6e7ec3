/*
 * Turns a Boolean input into a trigger by comparing each newly read value with the stored state,
 * which is saved so that a reload does not forget which side the input was on.
 */
#include "primitives/flow/InstBoolEdge.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"

CInstBoolEdge::CInstBoolEdge(int16_t typeId, bool firesOn, CInstCustom* parent,
                             platform::PointF position)
    : CInst(typeId, parent, position), m_firesOn(firesOn)
{
}

std::string CInstBoolEdge::GetName()
{
    return m_firesOn ? ComponentText(20599, "To True") : ComponentText(20597, "To False");
}

std::string CInstBoolEdge::GetHelpText()
{
    return m_firesOn ? ComponentText(20598, "Triggers when its input turns true.")
                     : ComponentText(20596, "Triggers when its input turns false.");
}

void CInstBoolEdge::Load(platform::Archive& archive, int version)
{
    if (version >= 40)
        m_state = archive.Get<uint8_t>() != 0;
}

void CInstBoolEdge::Save(platform::Archive& archive)
{
    archive << uint8_t(m_state ? 1 : 0);
}

void CInstBoolEdge::L2R_TriggerId(int32_t passId, int)
{
    CConnectorIn* input = GetInput(0);
    const bool old = m_state;
    // The new state is stored before the trigger leaves, and a missing input counts as false. With
    // m_firesOn true, the readings false, true, true, false fire once, at the first true.
    m_state = input != nullptr && input->GetBoolean(passId);
    if (old != m_firesOn && m_state == m_firesOn)
        if (CConnectorOut* output = GetOutput(0))
            output->L2R_TriggerId(passId);
}
