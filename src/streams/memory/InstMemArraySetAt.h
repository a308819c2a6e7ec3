#pragma once
// An editable array of waves that the component owns and stores with the schematic; every
// wave has the array's channel count (1 or 2), and waves set into it are converted to it.
//
// Inputs: 0 Int count, 1 Trigger resize, 2 Trigger clear, 3 Int index, 4 Mem wave, 5 Trigger
// set, 6 Boolean mono. Outputs: 0 MemArray waves, 1 IntArray samples per wave, 2 Int channels.

#include "graph/Inst.h"
#include "graph/MemAnswers.h"
#include "graph/RequestLock.h"
#include "streams/memory/OwnedWave.h"

#include <vector>

class CInstMemArraySetAt : public CInst
{
public:
    static constexpr int16_t kTypeId = 537;
    CInstMemArraySetAt(CInstCustom* parent, platform::PointF position);
    ~CInstMemArraySetAt() override;

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    MemArray* R2L_GetMemArray(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;

private:
    void Set(int32_t passId);
    void ResizeArray(int32_t passId);
    void Clear(int32_t passId);
    void ChangeChannels(int32_t passId);
    // The wave's floats in the channel count; empty when there are none or no memory.
    static OwnedWave Convert(const CMemBlock& source, int32_t channels, int32_t& frames);
    // The array's channel count, read under the request's lock.
    int32_t Channels();
    // Puts the wave in the slot and hands back what it held.
    OwnedWave Swap(size_t slot, OwnedWave wave);
    static void Release(std::vector<OwnedWave>& waves);
    // The array as text; the caller holds the audio mutex.
    std::string Text() const;

    // Owned by the holder of the audio mutex: a trigger of any thread converts a wave outside
    // and puts it in place under the mutex, and requests answer under it; a thread that does
    // not hold it is answered copies of its own (MemAnswers.h, RequestLock.h).
    std::vector<OwnedWave> m_slots;
    MemArray m_waves; // the blocks of the slots, as the output gives them
    IntArray m_samples;
    int32_t m_channels = 2;
    CThreadAnswers<CMemBlocksCopy> m_waveAnswers;
    CThreadAnswers<IntArray> m_sampleAnswers;
    CPaintKept<int32_t> m_paintedChannels;
    CPaintKept<std::string> m_paintedText;
};
