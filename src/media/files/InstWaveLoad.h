#pragma once
// Loads one audio file (WAV, or any kind a reader accepts) into a Mem value of interleaved
// float samples, optionally reduced to one channel. The schematic stores the samples.
//
// Inputs: 0 String path, 1 Trigger load, 2 Trigger clear, 3 Int channel selection (0: all; n:
// channel n; below 0: the mean of all). Outputs: 0 Mem wave, 1 Int sample rate, 2 Int channels,
// 3 Int frames, 4 Int status (WaveLoadStatus).
//
// The file is read and converted outside every pass (on the GUI thread after the pass, holding
// no lock), and the wave is put in place, and the outputs triggered, in a later pass; a load or
// clear of the audio thread is handed to the GUI thread first.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "graph/Inst.h"
#include "graph/MemAnswers.h"
#include "graph/MemBlock.h"
#include "graph/RequestLock.h"
#include "graph/SampleBuffer.h"
#include "media/files/MediaComponentSupport.h"

#include <array>
#include <memory>
#include <string>

enum WaveLoadStatus : int32_t
{
    kWaveEmpty = 0,
    kWaveLoading = 1, // the file has been opened
    kWaveLoaded = 2,
    kWaveNoSamples = 3,
    kWaveNotOpened = 4,
};

class CInstWaveLoad : public CInst
{
public:
    static constexpr int16_t kTypeId = 340;
    CInstWaveLoad(CInstCustom* parent, platform::PointF position);
    ~CInstWaveLoad() override;

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    CMemBlock* R2L_GetMem(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;

private:
    struct WaveRequest
    {
        std::string path;
        int32_t selection = 0;
    };
    // A file read, its channels selected.
    struct WaveRead
    {
        AudioReadResult result = AudioReadResult::kNotOpened;
        bool opened = false;
        bool converted = true;
        LoadedAudio audio;
    };
    static WaveRead ReadWave(WaveRequest& request);
    // The wave read in place and the outputs triggered, as the status goes: loading when the
    // file opened, then the wave's values with one pass id, then the status.
    void TakeWave(WaveRead& read);
    // What the Int outputs answer, from the state below, which the holder of the audio mutex
    // owns.
    int32_t IntOutput(int index) const;
    void LoadFile(int32_t passId);
    void Clear(int32_t passId);
    // Puts the samples in place with a new block over them and hands the old ones back.
    void Replace(SampleBuffer& samples, uint32_t count, int32_t channels,
                 std::unique_ptr<CMemBlock>& oldBlock);

    int32_t m_sampleRate = 0;
    int32_t m_channels = 0;
    uint32_t m_sampleCount = 0;
    SampleBuffer m_samples;
    std::unique_ptr<CMemBlock> m_block;
    // The answers of the threads that do not hold the audio mutex (MemAnswers.h).
    CThreadAnswers<CMemBlocksCopy> m_memAnswers;
    int32_t m_status = kWaveEmpty;
    CGuiThreadHandOver m_handOver;
    COutsidePassWork<WaveRequest, WaveRead> m_read;
    std::array<CPaintKept<int32_t>, 5> m_paintedInts;
};
