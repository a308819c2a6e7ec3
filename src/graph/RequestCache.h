#pragma once
// The results that a component's requests build, kept for the pass id they were built for
// (CMathsCache), and the lock a request finds or builds them under. The audio thread reads a
// result through its block while another thread's request (a timer's, a script's) may build the
// next into the same cache: every request holds the audio mutex while it finds or builds (the
// audio thread holds it already), so that two threads never build at once. A thread that paints
// holds the engine's drawing mutex, which comes after the audio mutex: it takes nothing and
// builds into a cache of its own, which only the holder of the drawing mutex touches.

#include "graph/MathsCache.h"
#include "graph/RequestLock.h"

class CRequestCache
{
public:
    // The cache of the calling thread's request, and the request's lock while it lives.
    class Scope
    {
    public:
        Scope(CRequestCache& caches, CInst& owner) : Scope(caches, owner.GetSynth()) {}
        CMathsCache* operator->() const { return &m_cache; }
        CMathsCache& operator*() const { return m_cache; }

    private:
        Scope(CRequestCache& caches, CSynth* engine)
            : m_lock(engine),
              m_cache(engine != nullptr && engine->m_redrawMutex.IsHeldByThisThread()
                          ? caches.m_painting
                          : caches.m_shared)
        {
        }

        CRequestLock m_lock;
        CMathsCache& m_cache;
    };

    // What the shared cache holds.
    uint32_t GetKind() const { return m_shared.GetKind(); }
    int32_t GetPassId() const { return m_shared.GetPassId(); }

private:
    CMathsCache m_shared;
    CMathsCache m_painting;
};
