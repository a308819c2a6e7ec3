#include "engine/HostPace.h"

#include <algorithm>

void CHostPace::OnBlock(int64_t now, double blockSeconds, bool continuous)
{
    if (m_started && continuous)
    {
        const double passed = double(now - m_lastStart) * 1e-9;
        // Faded by the audio, not the time: a wait spends the lead, and only that.
        const double kept = m_lead * std::max(0.0, 1.0 - m_lastSeconds / kFadeSeconds);
        // More than a block may wait is of no use, and would only take longer to fade.
        m_lead = std::min(kept + m_lastSeconds - passed, kMostWaitSeconds + kLiveBufferingSeconds);
    }
    else
    {
        m_lead = 0.0;
    }
    m_started = true;
    m_lastStart = now;
    m_lastSeconds = std::max(blockSeconds, 0.0);
}

int64_t CHostPace::GetWait(double blockSeconds) const
{
    const double ahead = std::min(m_lead - kLiveBufferingSeconds, kMostWaitSeconds);
    return int64_t(std::max(kLiveWaitShare * blockSeconds, ahead) * 1e9);
}
