#include "engine/InstDrawRedraw.h"

#include "engine/Synth.h"
#include "platform/ProcessState.h"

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
            m_redrawPending = true;
            return;
        }
        m_redrawPending = false;
        Redraw();
        return;
    }
    m_redrawPending = false;
}

void CInstDrawRedraw::Tick()
{
    if (!m_redrawPending)
        return;
    CSynth* engine = GetComponentEngine();
    if (engine && engine->m_batchNesting == 0 &&
        (GetRunMode() == 0 || GetRunMode() == 1 || engine->m_editorOpen))
        Redraw();
    m_redrawPending = false;
}
