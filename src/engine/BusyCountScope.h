#pragma once

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"

// Raises the engine's busy count (its batch nesting) while it lives, so that the components of a
// copy or a re-insertion do not ask for redraws one by one and the engine's listeners take the
// changes as one. Other threads read the count under the audio mutex, so it changes under it.
// A null engine does nothing.
class CBusyCountScope
{
public:
    explicit CBusyCountScope(CSynth* synth) : m_synth(synth)
    {
        if (m_synth == nullptr)
            return;
        AudioEngineGuard lock;
        ++m_synth->m_batchNesting;
    }
    ~CBusyCountScope()
    {
        if (m_synth == nullptr)
            return;
        AudioEngineGuard lock;
        --m_synth->m_batchNesting;
    }
    CBusyCountScope(const CBusyCountScope&) = delete;
    CBusyCountScope& operator=(const CBusyCountScope&) = delete;

private:
    CSynth* const m_synth;
};
