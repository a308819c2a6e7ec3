#pragma once

#include "engine/EngineSettings.h"

// Sets the engine's refreshing-properties flag for its lifetime and puts back what it found,
// so nested refreshes leave the outer one marked. Null settings do nothing.
class CRefreshingPropertiesScope
{
public:
    explicit CRefreshingPropertiesScope(CEngineSettings* settings)
        : m_settings(settings), m_before(settings != nullptr && settings->m_refreshingProperties)
    {
        if (m_settings != nullptr)
            m_settings->m_refreshingProperties = true;
    }
    ~CRefreshingPropertiesScope()
    {
        if (m_settings != nullptr)
            m_settings->m_refreshingProperties = m_before;
    }
    CRefreshingPropertiesScope(const CRefreshingPropertiesScope&) = delete;
    CRefreshingPropertiesScope& operator=(const CRefreshingPropertiesScope&) = delete;

private:
    CEngineSettings* const m_settings;
    const bool m_before;
};
