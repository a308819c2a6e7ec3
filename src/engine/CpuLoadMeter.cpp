/*
 * Sums processing time and audio time block by block and, once enough audio has gone by, turns the
 * two sums into one load figure and starts them over.
 */
#include "engine/CpuLoadMeter.h"

#include <thread>

CCpuLoadMeter::CCpuLoadMeter()
{
    unsigned processors = std::thread::hardware_concurrency();
    // The standard library may report 0 processors when it cannot tell; counting that as 1 avoids
    // a division by zero.
    m_processorReciprocal = 1.0f / static_cast<float>(processors ? processors : 1);
}

void CCpuLoadMeter::Reset()
{
    m_processingTime.store(0.0f, std::memory_order_relaxed);
    m_audioTime.store(0.0f, std::memory_order_relaxed);
    m_load.store(-1.0f, std::memory_order_relaxed);
}

void CCpuLoadMeter::Update(float processingSeconds, float audioSeconds)
{
    const float processing = m_processingTime.load(std::memory_order_relaxed) + processingSeconds;
    const float audio = m_audioTime.load(std::memory_order_relaxed) + audioSeconds;
    if (audio > 0.5f)
    {
        // With 0.3 s of processing over 0.6 s of audio on 4 processors the load is 0.3 / 0.6 *
        // 0.25 = 0.125.
        m_load.store(processing / audio * m_processorReciprocal, std::memory_order_relaxed);
        m_processingTime.store(0.0f, std::memory_order_relaxed);
        m_audioTime.store(0.0f, std::memory_order_relaxed);
        return;
    }
    m_processingTime.store(processing, std::memory_order_relaxed);
    m_audioTime.store(audio, std::memory_order_relaxed);
}
