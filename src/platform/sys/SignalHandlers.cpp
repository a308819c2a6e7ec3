#include "platform/sys/SignalHandlers.h"

namespace platform
{

void HostSignalHandlers::Save()
{
    for (size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], nullptr, &m_actions[i]);
    m_saved = true;
}

void HostSignalHandlers::Restore() const
{
    if (!m_saved)
        return;
    for (size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &m_actions[i], nullptr);
}

} // namespace platform
