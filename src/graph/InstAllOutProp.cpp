/*
 * Replaces the base pin's forwarding of triggers: the host gets the pin's index, and without a
 * host the trigger ends here.
 */
#include "graph/InstAllOutProp.h"

#include "graph/EmbeddedModule.h"

CInstAllOutProp::CInstAllOutProp(int16_t typeId, CInstCustom* module, platform::PointF position,
                                 CEmbeddedModule* host)
    : CInstAllOut(typeId, module, position), m_host(host)
{
}

void CInstAllOutProp::L2R_TriggerId(int32_t passId, int)
{
    if (m_host != nullptr)
        m_host->NotifyOwner(passId, m_outIndex);
}
