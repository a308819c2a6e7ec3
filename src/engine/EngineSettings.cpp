#include "engine/EngineSettings.h"

namespace
{

constexpr TriggerLimits kNormalTriggerLimits{20, 1};
constexpr TriggerLimits kHighTriggerLimits{1000, 10};

} // namespace

TriggerLimits GetTriggerLimitsForMode(int32_t mode)
{
    return mode == kHighTriggerLimitMode ? kHighTriggerLimits : kNormalTriggerLimits;
}

CEngineSettings::CEngineSettings(int32_t triggerMode) : m_triggerMode(triggerMode) {}

void CEngineSettings::SetTriggerMode(int32_t mode)
{
    m_triggerMode.store(mode, std::memory_order_relaxed);
}
