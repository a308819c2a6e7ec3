#pragma once
// One style table with its settings objects: the entry list built from rows of data, the
// defaults object over it (built-in defaults, references resolved), and the user object whose
// values come from the user's settings file, read once per process in run mode 0. Built on
// first use; reading a value is a bounds check and an index, without allocation.

#include "primitives/system/ConfigFile.h"
#include "style/ConfigValue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

// One row of a style table: a colour or a size with its default, or a reference naming the
// entry whose value it takes.
struct StyleRow
{
    int32_t id;
    const char* name;
    int32_t kind;
    uint32_t colour;
    float size;
    int32_t referenceId;
};

constexpr StyleRow ColourRow(int32_t id, const char* name, uint32_t argb)
{
    return {id, name, kConfigKindColour, argb, 0, -1};
}

constexpr StyleRow SizeRow(int32_t id, const char* name, float size)
{
    return {id, name, kConfigKindFloat, 0, size, -1};
}

constexpr StyleRow ReferenceRow(int32_t id, const char* name, int32_t referenceId)
{
    return {id, name, kConfigKindReference, 0, 0, referenceId};
}

class CStyleSettings
{
public:
    // The table of the rows, in their order; the user file is fileName in the settings folder.
    CStyleSettings(std::span<const StyleRow> rows, const char* fileName);
    CStyleSettings(const CStyleSettings&) = delete;
    CStyleSettings& operator=(const CStyleSettings&) = delete;

    // The user's value of the id, else the built-in one, else the zero record; never null.
    // The first call in run mode 0 reads the user file.
    const CConfigValue* Get(int32_t id)
    {
        if (!m_loaded.load(std::memory_order_acquire))
            Load();
        return &m_settings->GetValue(id, true);
    }

    // Reads the user file into the user object, once per process and only in run mode 0;
    // in every other run mode it returns at once and the next call asks again. A missing or
    // partly failing file is taken as far as it goes.
    void Load();
    // GetSettingsFolder() + "/" + the file name.
    std::string GetPath() const;

    // The entries in the order of the rows.
    const std::vector<CConfigEntry>& GetTable() const { return m_table; }
    const CConfigFile& GetDefaults() const { return m_defaults; }
    const CConfigFile& GetSettings() const { return *m_settings; }

    // Forgets the user's values so that the next call in run mode 0 reads the file again;
    // for tests.
    void ResetForTest();

private:
    std::vector<CConfigEntry> m_table;
    CConfigFile m_defaults;
    std::unique_ptr<CConfigFile> m_settings;
    const char* m_fileName;
    std::atomic<bool> m_loaded{false};
    std::mutex m_loadMutex;
};
