#pragma once
// The lock of a value request that answers from state its component's triggers change under the
// audio mutex (a stored array, a detector's results, a request's answer): the request takes the
// audio mutex too, so that it never meets a change of another thread. The audio thread holds it
// for its block already (it is recursive).
//
// A thread that paints holds the engine's drawing mutex, which comes after the audio mutex in the
// lock order: it takes nothing, and reads as a paint reads a single link's array.

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ThreadRecords.h"
#include "platform/AudioThread.h"

#include <cstdint>
#include <memory>
#include <utility>

class CRequestLock
{
public:
    // Nothing is taken without an engine: no audio thread reaches the component then.
    explicit CRequestLock(CSynth* engine)
        : m_lock(engine != nullptr && !engine->m_redrawMutex.IsHeldByThisThread())
    {
    }

private:
    OptionalAudioEngineGuard m_lock;
};

// The answers that a component's requests build, one for each requesting thread: a requester
// reads the one it was answered until it asks again, whatever other threads ask meanwhile. A
// paint's goes into one of its own, which only the holder of the drawing mutex touches; any
// other thread's is put in place under the audio mutex, which guards the list of threads (the
// audio thread holds it while it reads its answer).
template <typename A> class CThreadAnswers
{
public:
    // Puts what the request built in place of the calling thread's answer, and answers it.
    // built leaves with the answer held before, which goes with it after the lock.
    A* Keep(CSynth* engine, A& built)
    {
        using std::swap;
        if (engine != nullptr && engine->m_redrawMutex.IsHeldByThisThread())
        {
            swap(m_painting, built);
            return &m_painting;
        }
        CRequestLock lock(engine);
        A& mine = RecordOfThisThread(m_byThread, kMostRequestingThreads);
        swap(mine, built);
        return &mine;
    }

    // Answers value, which its owner replaces under the audio mutex: the audio thread, which
    // holds that mutex through its block, reads it where it is; any other thread reads a copy
    // of its own, kept until it asks again.
    A* Answer(CSynth* engine, A& value)
    {
        CRequestLock lock(engine);
        if (platform::IsAudioThread())
            return &value;
        A copy = value;
        return Keep(engine, copy);
    }

    // The calling thread's answer, made when it has none; the caller holds the request's lock
    // (or the drawing mutex, for a paint's).
    A& OfThisThread(CSynth* engine)
    {
        if (engine != nullptr && engine->m_redrawMutex.IsHeldByThisThread())
            return m_painting;
        return RecordOfThisThread(m_byThread, kMostRequestingThreads);
    }

    // Applies edit to every thread's answer: the caller holds the audio mutex, and the GUI
    // lock, under which the paints run.
    template <typename Edit> void ForEach(const Edit& edit)
    {
        for (auto& record : m_byThread)
            edit(record.second);
        edit(m_painting);
    }

private:
    // Once more threads than this have asked, the answer of the one that asked least recently
    // goes.
    static constexpr size_t kMostRequestingThreads = 32;
    ThreadRecordList<A> m_byThread;
    A m_painting;
};

// An answer built from a value that its owner changes under the audio mutex, with the value's
// version it was built from (0: never built).
template <typename A> struct CVersionedAnswer
{
    uint64_t version = 0;
    std::unique_ptr<A> answer;
};

// The calling thread's answer: built again by build(copy of source), outside the lock, when the
// version (read with the source under the request's lock, counted from 1) changed since.
template <typename A, typename S, typename Build>
A* VersionedAnswer(CSynth* engine, CThreadAnswers<CVersionedAnswer<A>>& answers,
                   const uint64_t& version, const S& source, const Build& build)
{
    uint64_t built = 0;
    S copy;
    {
        CRequestLock lock(engine);
        const CVersionedAnswer<A>& mine = answers.OfThisThread(engine);
        built = version;
        if (mine.version == built)
            return mine.answer.get();
        copy = source;
    }
    std::unique_ptr<A> answer = build(copy);
    CRequestLock lock(engine);
    CVersionedAnswer<A>& mine = answers.OfThisThread(engine);
    mine.answer.swap(answer);
    mine.version = built;
    return mine.answer.get();
}
