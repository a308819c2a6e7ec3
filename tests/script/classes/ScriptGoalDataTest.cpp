// extractGoalData: the goal entries of the module files in a folder tree.

#include "engine/ScopedUserFolders.h"

#include "engine/Paths.h"
#include "platform/Archive.h"
#include "script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

// A module file holding goal entries: a name and a number each, and the seconds behind a 1.
void WriteGoalModule(const std::string& path,
                     const std::vector<std::pair<std::string, int32_t>>& entries)
{
    // The archive is declared after the file it stores into, so it is destroyed first, while the
    // file still exists.
    platform::DiskFile file(path, platform::DiskFile::kWrite);
    platform::Archive archive(file, platform::Archive::kStore);
    archive << uint16_t{5170} << int32_t(entries.size());
    for (const auto& [name, number] : entries)
    {
        archive.WriteString(name);
        // A negative number is stored as a 0 flag with nothing behind it: {"Stop", -1} writes the
        // name and 0, {"Play", 42} writes the name, 1 and 42.
        archive << (number >= 0 ? 1 : 0);
        if (number >= 0)
            archive << number;
    }
}

class ScriptGoalData : public testing::Test
{
protected:
    std::string Extract(const std::string& folder)
    {
        // The path is pasted into a single-quoted Ruby string, so it must not contain a quote.
        return EvaluateScript("extractGoalData('" + folder + "').inspect");
    }
    ScopedUserFolders m_folders;
};

TEST_F(ScriptGoalData, AMissingFolderGivesItsNameWithAnEmptyHash)
{
    // The folder is not created here; the key comes from the last part of the path alone.
    EXPECT_EQ(Extract(m_folders.Root() + "/Lessons"), R"({"Lessons"=>{}})");
}

TEST_F(ScriptGoalData, ModuleFilesGiveTheirAchievedSecondsOrMinusOne)
{
    const std::string root = m_folders.Root() + "/Lessons";
    CreateFolderPath(root);
    WriteGoalModule(root + "/Intro.vqm", {{"Play", 42}, {"Stop", -1}});
    // This file holds valid goal data, so its absence from the result shows that files are chosen
    // by their extension.
    WriteGoalModule(root + "/notes.txt", {{"Ignored", 1}});
    EXPECT_EQ(Extract(root), R"({"Lessons"=>{"Intro"=>{"Play"=>42, "Stop"=>-1}}})");
}

TEST_F(ScriptGoalData, SubfoldersWithModulesJoinTheTopLevel)
{
    const std::string root = m_folders.Root() + "/Course";
    CreateFolderPath(root + "/One");
    CreateFolderPath(root + "/Two");
    WriteGoalModule(root + "/One/A.vqm", {{"Goal", 7}});
    WriteGoalModule(root + "/Two/B.vqm", {{"Other", -1}});
    // Module files directly in a folder with subfolders are not read.
    WriteGoalModule(root + "/Top.vqm", {{"Unread", 1}});
    // The hash is flat: One and Two stand beside Course and not inside it, and Course keeps an
    // empty hash of its own.
    EXPECT_EQ(Extract(root),
              R"({"Course"=>{}, "One"=>{"A"=>{"Goal"=>7}}, "Two"=>{"B"=>{"Other"=>-1}}})");
}

TEST_F(ScriptGoalData, ADamagedModuleFileHasNoEntries)
{
    const std::string root = m_folders.Root() + "/Broken";
    CreateFolderPath(root);
    {
        // The block ends the life of the archive and the file before the script reads the folder.
        platform::DiskFile file(root + "/Bad.vqm", platform::DiskFile::kWrite);
        platform::Archive archive(file, platform::Archive::kStore);
        // The count promises 0x7FFFFFFF entries while none follow, and the first number differs
        // from the one WriteGoalModule stores. The module must still be listed by its name, with
        // an empty hash.
        archive << uint16_t{170} << int32_t{0x7FFFFFFF};
    }
    EXPECT_EQ(Extract(root), R"({"Broken"=>{"Bad"=>{}}})");
}

} // namespace
