#include "engine/InstDrawRedraw.h"

#include "engine/Synth.h"
#include "platform/ProcessState.h"

#include <mutex>

bool CInstDrawRedraw::IsRedrawDeferred() const
{
    CSynth* engine = GetComponentEngine();
    return engine && engine->m_batchNesting == 0 &&
           platform::GetProcessState().hostEvent.load(std::memory_order_relaxed);
}

void CInstDrawRedraw::RequestRedraw()
{
    CSynth* engine = GetComponentEngine();
    if (engine && engine->m_batchNesting == 0)
    {
        if (IsRedrawDeferred())
        {
            m_redrawPending.store(true, std::memory_order_relaxed);
            return;
        }
        m_redrawPending.store(false, std::memory_order_relaxed);
        Redraw();
        return;
    }
    m_redrawPending.store(false, std::memory_order_relaxed);
}

void CInstDrawRedraw::Tick()
{
    if (!m_redrawPending.load(std::memory_order_relaxed))
        return;
    CSynth* engine = GetComponentEngine();
    // A batch change (a host's program switch, maybe on another thread) keeps its nesting
    // readable without the audio mutex, which the tick leaves to the audio thread.
    const bool batch = engine && engine->m_batchNesting.load() != 0;
    m_redrawPending.store(false, std::memory_order_relaxed);
    if (engine && !batch && (GetRunMode() == 0 || GetRunMode() == 1 || engine->m_editorOpen))
        Redraw();
}
