#include "engine/InstDrawRedraw.h"

#include "engine/AudioEngineLock.h"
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
    bool batch = false;
    if (engine)
    {
        // A batch change runs under the audio mutex, maybe on another thread (a host's program
        // switch): the nesting is read under it. While the mutex is busy the redraw stays owed
        // to the next tick rather than waiting for the mutex.
        std::unique_lock<AudioEngineMutex> audio(GetAudioEngineMutex(), std::try_to_lock);
        if (!audio.owns_lock())
            return;
        batch = engine->m_batchNesting != 0;
    }
    m_redrawPending.store(false, std::memory_order_relaxed);
    if (engine && !batch && (GetRunMode() == 0 || GetRunMode() == 1 || engine->m_editorOpen))
        Redraw();
}
