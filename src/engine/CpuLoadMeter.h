#pragma once
// The engine's processor-load meter: processing time over audio time per processor,
// measured over at least half a second of audio.
//
// The device thread that renders updates it; a reset comes from the GUI thread and the load may
// be read anywhere, so each value is an atomic of its own (relaxed: nothing is published
// through them).

#include <atomic>

class CCpuLoadMeter
{
public:
    CCpuLoadMeter();

    void Reset();
    // Adds one block's processing time and audio length, both in seconds.
    void Update(float processingSeconds, float audioSeconds);
    // The last measured load, or -1.0 until one has been measured.
    float GetLoad() const { return m_load.load(std::memory_order_relaxed); }

private:
    std::atomic<float> m_processingTime{0.0f};
    std::atomic<float> m_audioTime{0.0f};
    std::atomic<float> m_load{-1.0f};
    float m_processorReciprocal = 1.0f;
};
