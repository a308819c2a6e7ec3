#include "engine/CpuLoadMeter.h"

#include <thread>

CCpuLoadMeter::CCpuLoadMeter()
{
    unsigned processors = std::thread::hardware_concurrency();
    m_processorReciprocal = 1.0f / static_cast<float>(processors ? processors : 1);
}

void CCpuLoadMeter::Reset()
{
    m_processingTime = 0.0f;
    m_audioTime = 0.0f;
    m_load = -1.0f;
}

void CCpuLoadMeter::Update(float processingSeconds, float audioSeconds)
{
    m_processingTime += processingSeconds;
    m_audioTime += audioSeconds;
    if (m_audioTime > 0.5f)
    {
        m_load = m_processingTime / m_audioTime * m_processorReciprocal;
        m_processingTime = 0.0f;
        m_audioTime = 0.0f;
    }
}
