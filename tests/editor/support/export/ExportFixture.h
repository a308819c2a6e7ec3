#pragma once
// A module to export and an application folder of its own holding small stand-in templates;
// user folders, preferences and the offscreen answers fresh for each test.

#include "SchematicBuilder.h"
#include "engine/ContainerEntry.h"
#include "engine/ContainerReader.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/ScopedUserFolders.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/ui/OffscreenResponder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace exporttest
{

// The bytes every stand-in template holds.
inline const std::string kTemplateBytes = "template bytes";

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Entry
{
    std::string name;
    int32_t type;
    int32_t kind;
    bool operator<(const Entry& other) const { return name < other.name; }
    bool operator==(const Entry& other) const = default;
};

// The container's directory, by name.
inline std::set<Entry> ReadEntries(const std::string& path)
{
    platform::DiskFile file(path, platform::DiskFile::kRead);
    std::vector<CContainerEntry> directory;
    EXPECT_TRUE(ReadContainerDirectory(file, directory));
    std::set<Entry> entries;
    for (const CContainerEntry& entry : directory)
        entries.insert({entry.m_name, entry.m_type, entry.m_kind});
    return entries;
}

// The place an export test works in; a fixture of any kind holds one.
class ExportPlace
{
protected:
    ExportPlace() : m_previousAppFolder(SetAppFolder(app.Path()))
    {
        ResetPreferences();
        platform::OffscreenResponder::Get().Reset();
        platform::TakeRecordedMessageBoxes();
        for (bool is64Bit : {false, true})
            WriteFile(GetVst2TemplatePath(is64Bit), kTemplateBytes);
    }
    ~ExportPlace()
    {
        platform::OffscreenResponder::Get().Reset();
        platform::TakeRecordedMessageBoxes();
        SetAppFolder(m_previousAppFolder);
        ResetPreferences();
    }

    // Settings that carry nothing but the module, into the output folder.
    CExportVstSettings PlainSettings(bool is64Bit) const
    {
        CExportVstSettings settings(is64Bit);
        settings.m_pluginName = "Exported";
        settings.m_pluginId = "VmEx";
        settings.m_pluginsFolder = output.Path();
        settings.m_embedRubyLibs = 0;
        settings.m_export = true;
        settings.m_launchHostOnCompletion = false;
        return settings;
    }

    std::vector<std::string> MessageTexts()
    {
        std::vector<std::string> texts;
        for (const platform::RecordedMessageBox& box : platform::TakeRecordedMessageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    // Made before the user folders move the temp folder.
    TempFolder app;
    TempFolder output;
    ScopedUserFolders folders;
    SchematicBuilder schematic{"Exported Module"};

private:
    std::string m_previousAppFolder;
};

class ExportTest : public ::testing::Test, protected ExportPlace
{
};

} // namespace exporttest
