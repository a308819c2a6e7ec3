#pragma once
// What inputs and wireless ins share when they combine the values of several sources: how
// numbers add and strings join, how arrays combine, the locks taken while a combined array is
// rebuilt and where each reading thread keeps its combined arrays.

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/Inst.h"
#include "graph/ThreadRecords.h"
#include "platform/draw/Geometry.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace valuecombination
{

// Rebuilding a shared combined array: the audio mutex first, then the engine's value lock, in
// the process's lock order. A request made on the audio thread holds the audio mutex already,
// and an upstream array handler may take it too; taking it first here means no thread ever
// holds the value lock while it waits for the audio mutex. Without an engine nothing is locked.
class CombinationLock
{
public:
    explicit CombinationLock(CSynth* synth) : m_synth(synth)
    {
        if (m_synth == nullptr)
            return;
        LockAudioEngine();
        m_synth->m_valueMutex.lock();
    }
    ~CombinationLock()
    {
        if (m_synth == nullptr)
            return;
        m_synth->m_valueMutex.unlock();
        UnlockAudioEngine();
    }
    CombinationLock(const CombinationLock&) = delete;
    CombinationLock& operator=(const CombinationLock&) = delete;

private:
    CSynth* m_synth;
};

// The records of combined arrays of every combining input (or wireless in), one for each thread
// that reads it: a reader uses the array it was answered after its request, so no other
// thread's request may rebuild it meanwhile. A record is touched only by its thread; the map
// by any, under its own lock, which is the last a thread takes and under which nothing waits.
template <typename Record> class ThreadRecords
{
public:
    static ThreadRecords& Instance()
    {
        // Never destroyed: inputs may still go while the process unloads.
        static auto* records = new ThreadRecords();
        return *records;
    }

    // The calling thread's record for the input. It lives until the input goes, or until
    // kMostReadingThreads other threads have read the input after this one.
    Record& OfThisThread(const void* input)
    {
        std::lock_guard lock(m_lock);
        return RecordOfThisThread(m_records[input], kMostReadingThreads);
    }

    // The input goes: its records with it.
    void Forget(const void* input)
    {
        Readers gone;
        {
            std::lock_guard lock(m_lock);
            auto found = m_records.find(input);
            if (found == m_records.end())
                return;
            gone = std::move(found->second);
            m_records.erase(found);
        }
    }

private:
    static constexpr size_t kMostReadingThreads = 32;
    using Readers = ThreadRecordList<Record>;
    std::mutex m_lock;
    std::unordered_map<const void*, Readers> m_records;
};

inline void AddInt(int32_t& into, int32_t value)
{
    // 32-bit wrap-around.
    into = static_cast<int32_t>(static_cast<uint32_t>(into) + static_cast<uint32_t>(value));
}

inline void AddFloat(float& into, float value)
{
    into += value;
}

inline void AddPoint(platform::PointF& into, const platform::PointF& value)
{
    into.X += value.X;
    into.Y += value.Y;
}

inline void AppendString(std::string& into, const std::string& value)
{
    into += value;
}

// Combines the arrays that ask() gives for the sources into the cached array, emptied first.
template <typename Source, typename Array, typename Ask, typename Combine>
Array* CombineInto(const std::vector<Source*>& sources, std::unique_ptr<Array>& result, Ask ask,
                   Combine combine)
{
    if (!result)
        result = std::make_unique<Array>();
    result->clear();
    for (Source* source : sources)
    {
        Array* values = ask(source);
        if (values == nullptr)
            continue;
        if (result->size() < values->size())
            result->resize(values->size());
        for (size_t i = 0; i < values->size(); ++i)
            combine((*result)[i], (*values)[i]);
    }
    return result.get();
}

// The arrays of several sources combined element by element, in source order: null without
// sources, the one source's own array, or else a cached array, rebuilt. A longer array
// lengthens the result; a shorter one adds to its start only. slot(drawing) gives the cache:
// - a thread that holds the owner engine's drawing mutex (painting) may take neither the audio
//   mutex nor the value lock, which come before it: it combines into a cache of its own that
//   only the holder of the drawing mutex touches, reading the sources' arrays as a paint reads
//   the array of a single link;
// - any other thread rebuilds its own cache (ThreadRecords) under the combination lock,
//   walking a copy of the list taken under it: the answer stays the reader's until it reads
//   the input again, whatever other threads read once the lock is released.
template <typename Source, typename Slot, typename Ask, typename Combine>
auto CombineArrays(const std::vector<Source*>& sources, CInst* owner, Slot slot, Ask ask,
                   Combine combine) -> decltype(ask(sources.front()))
{
    if (sources.empty())
        return nullptr;
    if (sources.size() == 1)
        return ask(sources.front());
    CSynth* synth = owner != nullptr ? owner->GetSynth() : nullptr;
    if (synth != nullptr && synth->m_redrawMutex.IsHeldByThisThread())
        return CombineInto(sources, slot(true), ask, combine);
    CombinationLock lock(synth);
    // Copied under the lock: an edit may change the list meanwhile.
    const std::vector<Source*> snapshot = sources;
    return CombineInto(snapshot, slot(false), ask, combine);
}

} // namespace valuecombination
