#pragma once
// The engine's processor-load meter: processing time over audio time per processor,
// measured over at least half a second of audio.

class CCpuLoadMeter
{
public:
    CCpuLoadMeter();

    void Reset();
    // Adds one block's processing time and audio length, both in seconds.
    void Update(float processingSeconds, float audioSeconds);
    // The last measured load, or -1.0 until one has been measured.
    float GetLoad() const { return m_load; }

private:
    float m_processingTime = 0.0f;
    float m_audioTime = 0.0f;
    float m_load = -1.0f;
    float m_processorReciprocal = 1.0f;
};
