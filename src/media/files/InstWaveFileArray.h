#pragma once
// Keeps a list of waves in slots, all mono or all stereo, and offers them as a MemArray with
// their sample rates and frame counts. The schematic stores the waves unless told not to.
//
// Inputs: 0 Int slot count, 1 Trigger apply the count, 2 Trigger clear the slot of input 3,
// 3 Int slot index, 4 String path, 5 Trigger load the file into the slot of input 3, 6 Boolean
// mono, 7 Trigger clear all slots, 8 Boolean do not store the waves. Outputs: 0 MemArray (null
// for an empty slot), 1 IntArray sample rates, 2 IntArray frames, 3 Int channels (1 or 2).
//
// The audio thread reads the slots while a trigger of another thread (a file load, a timer)
// changes them: the slots change under the audio mutex, files are read and converted before
// it is taken, and the requests answer under it; a thread that does not hold it is answered
// copies of its own (MemAnswers.h, RequestLock.h).

#include "graph/Inst.h"
#include "graph/MemAnswers.h"
#include "graph/MemBlock.h"
#include "graph/RequestLock.h"
#include "graph/SampleBuffer.h"

#include <memory>
#include <vector>

class CInstWaveFileArray : public CInst
{
public:
    static constexpr int16_t kTypeId = 364;
    // The most slots input 0 or a stored schematic makes: far more waves than any schematic
    // holds, and a few megabytes of empty slots.
    static constexpr int32_t kMostSlots = 65536;
    CInstWaveFileArray(CInstCustom* parent, platform::PointF position);
    ~CInstWaveFileArray() override;

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    MemArray* R2L_GetMemArray(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;

private:
    void ApplySlotCount(int32_t passId);
    void ClearSlot(int32_t passId);
    void ClearAll(int32_t passId);
    void LoadSlot(int32_t passId);
    void ChangeMode(int32_t passId);
    bool IsValidSlot(int32_t slot) const { return slot >= 0 && size_t(slot) < m_blocks.size(); }
    // Takes the slot's block and samples out, leaving it empty.
    void TakeSlot(size_t slot, std::vector<std::unique_ptr<CMemBlock>>& blocks,
                  std::vector<SampleBuffer>& samples);
    void FireArrays(int32_t passId);

    // One entry per slot in each list; the blocks are owned (null for an empty slot).
    MemArray m_blocks;
    std::vector<SampleBuffer> m_samples;
    IntArray m_rates;
    IntArray m_frames;
    int32_t m_mode = 2; // channels of every slot
    // The answers of the threads that read without the audio mutex.
    CThreadAnswers<CMemBlocksCopy> m_waveAnswers;
    CThreadAnswers<IntArray> m_rateAnswers;
    CThreadAnswers<IntArray> m_frameAnswers;
    CPaintKept<int32_t> m_paintedMode;
};
