#pragma once
// The results that a component's requests build, kept for the pass id they were built for
// (CMathsCache), and the lock a request finds or builds them under. The audio thread reads a
// result through its block while another thread's request (a timer's, a script's) may build
// the next: every request holds the audio mutex while it finds or builds (the audio thread
// holds it already), so that two threads never build at once, and each requesting thread has
// a cache of its own, so that the result one thread was answered stays whole while it reads it
// after its request, whatever other threads ask meanwhile. A thread that paints holds the
// engine's drawing mutex, which comes after the audio mutex: it takes nothing and builds into
// a cache of its own, which only the holder of the drawing mutex touches.

#include "graph/MathsCache.h"
#include "graph/RequestLock.h"
#include "graph/ThreadRecords.h"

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
                          : caches.OfThisThread())
        {
        }

        CRequestLock m_lock;
        CMathsCache& m_cache;
    };

    // What the calling thread's cache holds.
    uint32_t GetKind() { return OfThisThread().GetKind(); }
    int32_t GetPassId() { return OfThisThread().GetPassId(); }

private:
    // Under the request's lock. Once more than kMostRequestingThreads threads have asked, the
    // cache of the one that asked least recently goes.
    CMathsCache& OfThisThread() { return RecordOfThisThread(m_byThread, kMostRequestingThreads); }

    static constexpr size_t kMostRequestingThreads = 32;
    ThreadRecordList<CMathsCache> m_byThread;
    CMathsCache m_painting;
};
