#pragma once
// The engine's sequencer core of tracks and clips. It is told the sample rate and brackets
// every device block; tracks and clips are not built yet, so the steps only keep count.

#include <cstdint>

class CSynth;

class CSequencer
{
public:
    explicit CSequencer(CSynth* synth) : m_synth(synth) {}
    CSequencer(const CSequencer&) = delete;
    CSequencer& operator=(const CSequencer&) = delete;

    // Before and after every ASIO or DirectSound block.
    void PrepareBlock(int32_t sampleCount);
    void FinishBlock();
    void SetSampleRate(float rate) { m_sampleRate = rate; }
    float GetSampleRate() const { return m_sampleRate; }
    CSynth* GetSynth() const { return m_synth; }

private:
    CSynth* m_synth;
    float m_sampleRate = 44100.0f;
    int32_t m_blockSampleCount = 0;
};
