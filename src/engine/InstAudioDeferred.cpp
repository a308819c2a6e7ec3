#include "engine/InstAudioDeferred.h"

#include "platform/AudioThread.h"
#include "platform/sys/GuiThread.h"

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
    // The audio thread asks the GUI thread's state nothing: it only marks. The GUI thread, and
    // any holder of the GUI lock (the host's editor calls, the load's after-load triggers),
    // runs apart from the GUI thread's other work, as that work itself.
    platform::GuiThread& gui = platform::GuiThread::Get();
    return !platform::IsAudioThread() &&
           (gui.GetGuiMutex().IsHeldByThisThread() || gui.IsGuiThread());
}

void CInstAudioDeferred::Mark(int index)
{
    // The mark carries no data: the inputs are read when the trigger is delivered.
    if (index >= 0 && index < 32)
        m_deferredInputs.fetch_or(1u << index, std::memory_order_relaxed);
}

void CInstAudioDeferred::Tick()
{
    uint32_t inputs = m_deferredInputs.exchange(0, std::memory_order_relaxed);
    for (int input = 0; inputs != 0; ++input, inputs >>= 1)
        if ((inputs & 1u) != 0)
            L2R_TriggerId(NewPassId(), input);
}
