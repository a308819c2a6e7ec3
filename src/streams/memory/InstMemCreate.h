#pragma once
// Makes a zeroed Mem block of a given size, mono or stereo, and stores its bytes with the
// schematic.
//
// Inputs: 0 Int size in bytes, 1 Trigger create, 2 Trigger free, 3 Boolean stereo.
// Output: 0 Mem.

#include "graph/Inst.h"
#include "graph/MemAnswers.h"
#include "streams/memory/OwnedWave.h"

class CInstMemCreate : public CInst
{
public:
    static constexpr int16_t kTypeId = 344;
    CInstMemCreate(CInstCustom* parent, platform::PointF position);
    ~CInstMemCreate() override;

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    CMemBlock* R2L_GetMem(int32_t passId, int index) override;

private:
    void Replace(OwnedWave next, int32_t passId);

    OwnedWave m_wave;
    // The answers of the threads that do not hold the audio mutex (MemAnswers.h).
    CThreadAnswers<CMemBlocksCopy> m_memAnswers;
};
