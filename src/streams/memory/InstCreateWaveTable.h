#pragma once
// Turns one cycle of a waveform into a band-limited wave table: K waves of N samples, wave j the
// cycle rebuilt from its spectrum with harmonics 1 to h(j) only (h from the harmonic list, or
// h(j) = j without one).
//
// Inputs: 0 FloatArray cycle, 1 Boolean keep DC, 2 IntArray harmonic limits, 3 Trigger.
// Outputs: 0 Mem table, 1 Trigger.

#include "graph/Inst.h"
#include "graph/MemAnswers.h"
#include "streams/memory/OwnedWave.h"

class CInstCreateWaveTable : public CInst
{
public:
    static constexpr int16_t kTypeId = 1178;
    // The longest cycle used; longer ones are cut.
    static constexpr uint32_t kMaxCycle = 16384;

    CInstCreateWaveTable(CInstCustom* parent, platform::PointF position);
    ~CInstCreateWaveTable() override;

    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    CMemBlock* R2L_GetMem(int32_t passId, int index) override;

private:
    void Build(int32_t passId);

    OwnedWave m_wave;
    // The answers of the threads that do not hold the audio mutex (MemAnswers.h).
    CThreadAnswers<CMemBlocksCopy> m_memAnswers;
};
