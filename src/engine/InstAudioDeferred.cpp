/*
 * Collects triggers as bits of one atomic mask on the calling thread and delivers them from Tick,
 * which needs no lock between the two.
 */
#include "engine/InstAudioDeferred.h"

#include "engine/GuiThreadHandOver.h"

CInstAudioDeferred::CInstAudioDeferred(int16_t typeCode, CInstCustom* parent,
                                       platform::PointF position)
    : CInstTicker<10>(typeCode, parent, position)
{
}

bool CInstAudioDeferred::DeferToGuiThread(int index)
{
    if (HoldsGuiState())
        return false;
    Mark(index);
    return true;
}

bool CInstAudioDeferred::HoldsGuiState()
{
    return HoldsGuiThreadState();
}

void CInstAudioDeferred::Mark(int index)
{
    // The mark carries no data: the inputs are read when the trigger is delivered.
    if (index >= 0 && index < 32)
        m_deferredInputs.fetch_or(1u << index, std::memory_order_relaxed);
}

void CInstAudioDeferred::Tick()
{
    // Taking the whole mask at once leaves a mark set during delivery for the next tick. Marks for
    // inputs 0 and 3 give mask 9, delivered as 0, then 3.
    uint32_t inputs = m_deferredInputs.exchange(0, std::memory_order_relaxed);
    for (int input = 0; inputs != 0; ++input, inputs >>= 1)
        if ((inputs & 1u) != 0)
            L2R_TriggerId(NewPassId(), input);
}
