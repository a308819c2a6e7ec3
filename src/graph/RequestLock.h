#pragma once
// How a component's value requests read state that its triggers change under the audio mutex
// (a stored array, a held value, a text, a detector's results, a request's answer).
//
// A thread that does not paint takes the audio mutex for the read (CRequestLock), so that it
// never meets a change of another thread; the audio thread holds it for its block already (it
// is recursive). What such a thread is answered by pointer is a copy of its own, kept until it
// asks again (CThreadAnswers), unless it is the audio thread, which holds the mutex throughout.
//
// A paint holds the engine's drawing mutex, which comes after the audio mutex in the lock
// order: it never waits for the audio mutex and never reads the owner's state without it. It
// only tries the mutex and, when it has it, copies the state into a copy of its own, which only
// the holder of the drawing mutex touches; while the mutex is busy it answers the copy an
// earlier paint took (CThreadAnswers for answers by pointer, CPaintKept for answers by value),
// and the view is drawn again after a later GUI pass (TryAudioMutexForPaint).
// A paint never computes what a trigger would.

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/PaintCopy.h"
#include "graph/ThreadRecords.h"
#include "platform/AudioThread.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// Takes the audio mutex for a request of a thread that does not paint; a paint's takes nothing
// (it reads only its own copies).
class CRequestLock
{
public:
    // Nothing is taken without an engine: no audio thread reaches the component then.
    explicit CRequestLock(CSynth* engine) : m_lock(engine != nullptr && !IsPaintingFor(engine)) {}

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
        if (IsPaintingFor(engine))
        {
            swap(m_painting.answer, built);
            m_painting.version = kNoVersion;
            return &m_painting.answer;
        }
        CRequestLock lock(engine);
        Record& mine = RecordOfThisThread(m_byThread, kMostRequestingThreads);
        swap(mine.answer, built);
        mine.version = kNoVersion;
        return &mine.answer;
    }

    // Answers value, which its owner changes under the audio mutex: the audio thread, which
    // holds that mutex through its block, reads it where it is; any other thread reads a copy
    // of its own, kept until it asks again (a paint's is taken only while the mutex is free).
    A* Answer(CSynth* engine, A& value) { return Answer(engine, value, kNoVersion); }

    // As Answer, for a value whose owner counts its changes in version (from 1, under the audio
    // mutex): a thread's copy is taken again only after a change.
    A* Answer(CSynth* engine, A& value, const uint64_t& version)
    {
        const auto take = [&](Record& mine)
        {
            if (version != kNoVersion && mine.version == version)
                return;
            mine.answer = value;
            mine.version = version;
        };
        if (IsPaintingFor(engine))
            return &PaintCopy(engine, m_painting, take).answer;
        CRequestLock lock(engine);
        if (platform::IsAudioThread())
            return &value;
        Record& mine = RecordOfThisThread(m_byThread, kMostRequestingThreads);
        take(mine);
        return &mine.answer;
    }

    // Answers the calling thread's own answer, which take(answer) fills from the owner's state
    // under the audio mutex: a request takes it; a paint only tries it and, while it is busy,
    // answers what take gave an earlier paint.
    template <typename Take> A* Copy(CSynth* engine, const Take& take)
    {
        const auto fill = [&](Record& mine)
        {
            take(mine.answer);
            mine.version = kNoVersion;
        };
        if (IsPaintingFor(engine))
            return &PaintCopy(engine, m_painting, fill).answer;
        CRequestLock lock(engine);
        Record& mine = RecordOfThisThread(m_byThread, kMostRequestingThreads);
        fill(mine);
        return &mine.answer;
    }

    // The calling thread's answer, made when it has none; the caller holds the request's lock
    // (or the drawing mutex, for a paint's).
    A& OfThisThread(CSynth* engine)
    {
        if (IsPaintingFor(engine))
            return m_painting.answer;
        return RecordOfThisThread(m_byThread, kMostRequestingThreads).answer;
    }

    // Applies edit to every thread's answer: the caller holds the audio mutex, and the GUI
    // lock, under which the paints run.
    template <typename Edit> void ForEach(const Edit& edit)
    {
        for (auto& record : m_byThread)
            edit(record.second.answer);
        edit(m_painting.answer);
    }

private:
    // The version of an answer that was not copied from a counted value.
    static constexpr uint64_t kNoVersion = 0;
    struct Record
    {
        A answer{};
        uint64_t version = kNoVersion;
    };

    // Once more threads than this have asked, the answer of the one that asked least recently
    // goes.
    static constexpr size_t kMostRequestingThreads = 32;
    ThreadRecordList<Record> m_byThread;
    Record m_painting;
};

// The calling thread's own copy of value, which its owner changes under the audio mutex, read
// as Copy reads it; null while present() is false (both read under that mutex).
template <typename A, typename Present>
A* OptionalAnswer(CSynth* engine, CThreadAnswers<std::optional<A>>& answers, const A& value,
                  const Present& present)
{
    std::optional<A>* mine =
        answers.Copy(engine, [&](std::optional<A>& kept)
                     { kept = present() ? std::optional<A>(value) : std::nullopt; });
    return mine->has_value() ? &**mine : nullptr;
}

// A request's answer by value, read from state that its owner changes under the audio mutex: a
// request reads under that mutex; a paint only tries it and, while it is busy, answers what an
// earlier paint read, kept here (only the holder of the drawing mutex touches it).
template <typename T> class CPaintKept
{
public:
    // read() gives the answer from the owner's state.
    template <typename Reader> T Read(CSynth* engine, const Reader& read)
    {
        if (IsPaintingFor(engine))
            return PaintCopy(engine, m_painting, [&read](T& kept) { kept = read(); });
        CRequestLock lock(engine);
        return read();
    }

private:
    T m_painting{};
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
        // A paint reads the source only while it has the mutex; else its earlier answer stands.
        std::unique_lock<AudioEngineMutex> tried;
        if (IsPaintingFor(engine))
        {
            tried = TryAudioMutexForPaint(engine);
            if (!tried.owns_lock())
                return answers.OfThisThread(engine).answer.get();
        }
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
