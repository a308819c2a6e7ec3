/*
 * Keeps one random number that is drawn ahead and handed out on request. A trigger at input 0
 * draws the next number and passes the trigger on; until the next draw, readers get the stored
 * number, so asking twice gives the same answer. A trigger at input 1 only reseeds the sequence:
 * the stored number stays and nothing fires.
 */
#include "primitives/flow/InstFloatRand.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "platform/Random.h"

#include <ctime>

CInstFloatRand::CInstFloatRand(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_value(platform::Rand())
{
}

std::string CInstFloatRand::GetName()
{
    return ComponentText(21862, "Random");
}

std::string CInstFloatRand::GetHelpText()
{
    return ComponentText(21861, "A random integer from 0 to 32767 at each trigger.");
}

void CInstFloatRand::Load(platform::Archive& archive, int)
{
    m_value = archive.Get<int32_t>();
}

void CInstFloatRand::Save(platform::Archive& archive)
{
    archive << m_value.load(std::memory_order_relaxed);
}

int32_t CInstFloatRand::R2L_GetInt(int32_t, int)
{
    return m_value.load(std::memory_order_relaxed);
}

void CInstFloatRand::L2R_TriggerId(int32_t passId, int index)
{
    if (index == 1)
    {
        CConnectorIn* seedInput = GetInput(1);
        int32_t seed = seedInput != nullptr ? seedInput->GetInt(passId) : 0;
        if (seed == 0)
            seed = static_cast<int32_t>(std::time(nullptr));
        platform::SeedRand(static_cast<unsigned>(seed));
        return;
    }
    if (index != 0 || !IsNewPass(passId, m_lastPassId))
        return;
    m_lastPassId = RenewPassId(passId);
    m_value = platform::Rand();
    // The new number is stored before the output fires, so a component that reads it back during
    // the trigger gets the new one.
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(m_lastPassId);
}
