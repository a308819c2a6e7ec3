#pragma once
// Components that take a range of a Mem block.
//
// CInstMemSection: inputs 0 Mem, 1 Int start, 2 Int length, 3 Trigger; output 0 Mem, a copy of
// the bytes from start on.
// CInstMemToFloatArray: inputs 0 Mem, 1 Int start, 2 Int count (in floats), 3 Trigger; output 0
// FloatArray, the floats as stored.
//
// Both put a new value in place under the audio mutex, so that the audio thread never reads a
// value another thread's trigger is replacing; the float array is answered under it too.

#include "graph/Inst.h"
#include "graph/MemAnswers.h"
#include "graph/RequestLock.h"
#include "streams/memory/OwnedWave.h"

class CInstMemSection : public CInst
{
public:
    static constexpr int16_t kTypeId = 1180;
    CInstMemSection(CInstCustom* parent, platform::PointF position);
    ~CInstMemSection() override;

    void L2R_TriggerId(int32_t passId, int index) override;
    CMemBlock* R2L_GetMem(int32_t passId, int index) override;

private:
    OwnedWave m_wave;
    // The answers of the threads that do not hold the audio mutex (MemAnswers.h).
    CThreadAnswers<CMemBlocksCopy> m_memAnswers;
};

class CInstMemToFloatArray : public CInst
{
public:
    static constexpr int16_t kTypeId = 1179;
    CInstMemToFloatArray(CInstCustom* parent, platform::PointF position);

    void L2R_TriggerId(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;

private:
    FloatArray m_values;
    // The array answered to threads other than the audio thread (RequestLock.h).
    CThreadAnswers<FloatArray> m_answers;
    // Counts the changes of the array, so that a reader copies it again only after one.
    uint64_t m_version = 1;
};
