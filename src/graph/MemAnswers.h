#pragma once
// What a component answers of the Mem blocks it holds (a wave, a wave array, views into a
// block), which its triggers replace and free under the audio mutex.
//
// A thread that holds the audio mutex (the audio thread in its block, a pass, a rebuild binding
// the code) reads the blocks themselves: they stay while it holds the mutex, and one that keeps
// a block beyond its hold registers as the block's dependant and is told when it goes. Any
// other thread (a paint, or a request that takes the mutex only for the request) is answered
// blocks of its own over a copy of the data, kept until it asks again, so that it never reads
// memory the owner frees or replaces; a paint's copy is taken only while the mutex is free
// (RequestLock.h). The copies are plain blocks that nothing else holds.

#include "graph/Inst.h"
#include "graph/MemBlock.h"
#include "graph/RequestLock.h"
#include "graph/SampleBuffer.h"

#include <memory>
#include <vector>

// A thread's own copy of Mem blocks: blocks over data of its own, in the owner's order, an empty
// slot (or a block whose copy cannot be had) empty here too.
class CMemBlocksCopy
{
public:
    CMemBlocksCopy() = default;
    CMemBlocksCopy(CMemBlocksCopy&&) = default;
    CMemBlocksCopy& operator=(CMemBlocksCopy&&) = default;
    ~CMemBlocksCopy();

    // Copies the blocks (none for null), replacing what was copied before.
    void Take(const CInst::MemArray* blocks);
    void Take(const CMemBlock* block);
    // The copied blocks; null when none were given.
    CInst::MemArray* Get() { return m_present ? &m_array : nullptr; }
    // The first copied block; null when there is none.
    CMemBlock* GetFirst() { return m_array.empty() ? nullptr : m_array.front(); }

private:
    void Release();

    bool m_present = false;
    CInst::MemArray m_array;
    std::vector<std::unique_ptr<CMemBlock>> m_blocks;
    std::vector<SampleBuffer> m_data;
};

// The blocks live() gives, for the calling thread as above.
template <typename Live>
CInst::MemArray* ThreadMemArrayAnswer(CSynth* engine, CThreadAnswers<CMemBlocksCopy>& answers,
                                      const Live& live)
{
    if (engine == nullptr || GetAudioEngineMutex().IsHeldByThisThread())
        return live();
    return answers.Copy(engine, [&](CMemBlocksCopy& mine) { mine.Take(live()); })->Get();
}

// The block live() gives, for the calling thread as above.
template <typename Live>
CMemBlock* ThreadMemAnswer(CSynth* engine, CThreadAnswers<CMemBlocksCopy>& answers,
                           const Live& live)
{
    if (engine == nullptr || GetAudioEngineMutex().IsHeldByThisThread())
        return live();
    return answers.Copy(engine, [&](CMemBlocksCopy& mine) { mine.Take(live()); })->GetFirst();
}
