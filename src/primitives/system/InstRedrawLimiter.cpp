#include "primitives/system/InstRedrawLimiter.h"

#include "engine/EngineSettings.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "platform/ProcessState.h"

#include <mutex>

CInstRedrawLimiter::CInstRedrawLimiter(CInstCustom* parent, platform::PointF position)
    : CInstTicker10(kTypeId, parent, position)
{
}

std::string CInstRedrawLimiter::GetName()
{
    return ComponentText(25027, "Redraw Limiter");
}

std::string CInstRedrawLimiter::GetHelpText()
{
    return ComponentText(25028, "Lets at most one trigger through per 10 ms.");
}

bool CInstRedrawLimiter::IsInputLinked(int)
{
    return false;
}

void CInstRedrawLimiter::L2R_TriggerId(int32_t, int)
{
    CSynth* synth = GetSynth();
    // While the preset manager switches programs every trigger passes, and none is held.
    if (synth != nullptr && synth->m_settings && synth->m_settings->m_programChanging)
    {
        Pass();
        return;
    }
    if (platform::GetProcessState().hostEvent.load(std::memory_order_relaxed))
        m_blocked.store(true, std::memory_order_relaxed);
    if (synth == nullptr)
    {
        m_blocked.store(false, std::memory_order_relaxed);
        return;
    }
    if (m_blocked.load(std::memory_order_relaxed))
        m_pending.store(true, std::memory_order_relaxed);
    else
    {
        Pass();
        m_pending.store(false, std::memory_order_relaxed);
    }
    m_blocked.store(synth->m_batchNesting == 0, std::memory_order_relaxed);
}

void CInstRedrawLimiter::Tick()
{
    if (!m_blocked.load(std::memory_order_relaxed))
        return;
    CSynth* synth = GetSynth();
    if (synth != nullptr && m_pending.load(std::memory_order_relaxed))
    {
        // A trigger held over a batch update is dropped: the update redraws everything.
        if (synth->m_batchNesting == 0)
            Pass();
        m_pending.store(false, std::memory_order_relaxed);
    }
    m_blocked.store(false, std::memory_order_relaxed);
}

void CInstRedrawLimiter::Pass()
{
    // Without the drawing mutex: what the trigger reaches may take the audio mutex, which comes
    // before it, and the repaint components it feeds take the drawing mutex themselves.
    TriggerOutput(*this, 0, NewPassId());
}
