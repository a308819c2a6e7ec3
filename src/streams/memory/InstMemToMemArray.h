#pragma once
// Cuts one Mem block into equal waves without copying: each wave of the output is a view into
// the source's data. The component holds the source as a dependant and drops its views when
// the source is deleted.
//
// Inputs: 0 Mem, 1 Int samples per wave. Output: 0 MemArray.

#include "graph/Inst.h"
#include "graph/MemAnswers.h"
#include "graph/MemBlock.h"
#include "graph/RequestLock.h"
#include "streams/memory/MemViews.h"

class CInstMemToMemArray : public CInst, public IMemDependent
{
public:
    static constexpr int16_t kTypeId = 362;
    CInstMemToMemArray(CInstCustom* parent, platform::PointF position);
    ~CInstMemToMemArray() override;

    void Detach() override;
    void Attach() override;
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    MemArray* R2L_GetMemArray(int32_t passId, int index) override;
    void OnMemBlockDeleted(CMemBlock* block) override;

private:
    void Rebuild(int32_t passId);
    // Rebuilds, announces the new views, then deletes the previous ones.
    void Update(int32_t passId);
    void LeaveSource();

    // Owned by the holder of the audio mutex: a rebuild on any thread makes the views aside and
    // puts them and the source in place under it, and requests answer under it; a thread that
    // does not hold it is answered copies of its own (MemAnswers.h).
    CMemViews m_views;
    CMemBlock* m_source = nullptr;
    CThreadAnswers<CMemBlocksCopy> m_viewAnswers;
};

// The holder of one selected wave of a MemArray.
//
// Inputs: 0 MemArray, 1 Int index, 2 Trigger. Outputs: 0 Mem, 1 Trigger.
class CInstMemArrayGetAt : public CInst, public IMemDependent
{
public:
    static constexpr int16_t kTypeId = 346;
    CInstMemArrayGetAt(CInstCustom* parent, platform::PointF position);
    ~CInstMemArrayGetAt() override;

    void L2R_TriggerId(int32_t passId, int index) override;
    CMemBlock* R2L_GetMem(int32_t passId, int index) override;
    void OnMemBlockDeleted(CMemBlock* block) override;

private:
    // Owned by the holder of the audio mutex, as the blocks it selects from.
    CMemBlock* m_selected = nullptr;
    CThreadAnswers<CMemBlocksCopy> m_selectedAnswers;
};
