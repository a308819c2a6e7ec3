/*
 * Turns constant rows into entries, lays a defaults object over them and a user object over the
 * defaults, then fills the user object from disk on demand. Get checks m_loaded without a lock and
 * Load checks it again under m_loadMutex, so threads racing on first use read the file once.
 */
#include "style/StyleSettings.h"

#include "engine/Paths.h"
#include "platform/ProcessState.h"

namespace
{

std::vector<CConfigEntry> MakeEntries(std::span<const StyleRow> rows)
{
    std::vector<CConfigEntry> entries;
    entries.reserve(rows.size());
    for (const StyleRow& row : rows)
    {
        if (row.kind == kConfigKindReference)
            entries.emplace_back(row.id, row.name, row.referenceId);
        else if (row.kind == kConfigKindFloat)
            entries.emplace_back(row.id, row.name, row.kind, CConfigValue::FromFloat(row.size));
        else
            entries.emplace_back(row.id, row.name, row.kind, CConfigValue::FromColour(row.colour));
    }
    return entries;
}

} // namespace

// Members initialise in declaration order, so m_table must stay declared before m_defaults, and
// m_defaults before m_settings.
CStyleSettings::CStyleSettings(std::span<const StyleRow> rows, const char* fileName)
    : m_table(MakeEntries(rows)), m_defaults(m_table),
      m_settings(std::make_unique<CConfigFile>(&m_defaults)), m_fileName(fileName)
{
}

void CStyleSettings::Load()
{
    if (GetRunMode() != 0)
        return;
    std::lock_guard lock(m_loadMutex);
    if (m_loaded.load(std::memory_order_relaxed))
        return;
    m_settings->Load(GetPath());
    // Set after the read, so a thread that sees true in Get also sees the loaded values.
    m_loaded.store(true, std::memory_order_release);
}

std::string CStyleSettings::GetPath() const
{
    return GetSettingsFolder() + "/" + m_fileName;
}

void CStyleSettings::ResetForTest()
{
    std::lock_guard lock(m_loadMutex);
    m_settings = std::make_unique<CConfigFile>(&m_defaults);
    m_loaded.store(false, std::memory_order_release);
}
