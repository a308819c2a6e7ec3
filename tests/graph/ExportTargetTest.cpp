#include "graph/ExportTarget.h"

#include "engine/Preferences.h"
#include "platform/Log.h"
#include "script/RubyInterpreter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace
{

class ExportTargetTest : public ::testing::Test
{
protected:
    ExportTargetTest() : m_savedWarn(GetPreferences().m_warnOverwrites)
    {
        platform::TakeRecordedMessageBoxes();
        std::ofstream(file) << "exported before";
    }
    ~ExportTargetTest() override
    {
        GetPreferences().m_warnOverwrites = m_savedWarn;
        platform::SetMessageBoxHandler(nullptr);
    }

    TempFolder folder;
    std::string file = folder / "Synth.so";

private:
    bool m_savedWarn;
};

TEST_F(ExportTargetTest, MissingFileOrFolderIsFreeWithoutAsking)
{
    GetPreferences().m_warnOverwrites = true;
    for (ExportTargetKind kind : {ExportTargetKind::kProgram, ExportTargetKind::kPlugin})
    {
        EXPECT_TRUE(ConfirmExportTarget(folder / "new.so", kind));
        EXPECT_TRUE(ConfirmExportTarget(folder.Path(), kind));
    }
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
}

TEST_F(ExportTargetTest, ExistingFileIsOverwrittenWithoutQuestionWhenWarningsAreOff)
{
    GetPreferences().m_warnOverwrites = false;
    EXPECT_TRUE(ConfirmExportTarget(file, ExportTargetKind::kPlugin));
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
}

TEST_F(ExportTargetTest, ExistingFileTakesTheAnswerOfTheOverwriteQuestion)
{
    GetPreferences().m_warnOverwrites = true;
    for (int answer : {platform::kIdYes, platform::kIdNo})
    {
        std::string asked;
        platform::SetMessageBoxHandler(
            [&](const std::string& text, const std::string&, unsigned)
            {
                asked = text;
                return answer;
            });
        EXPECT_EQ(ConfirmExportTarget(file, ExportTargetKind::kProgram),
                  answer == platform::kIdYes);
        EXPECT_NE(asked.find(file), std::string::npos);
    }
    // Nobody to answer: the file is kept.
    platform::SetMessageBoxHandler(nullptr);
    platform::TakeRecordedMessageBoxes();
    EXPECT_FALSE(ConfirmExportTarget(file, ExportTargetKind::kProgram));
    EXPECT_EQ(platform::TakeRecordedMessageBoxes().size(), 1u);
}

TEST_F(ExportTargetTest, FileInUseIsRefusedWithAWarningNamingIt)
{
    GetPreferences().m_warnOverwrites = false;
    int writer = open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);
    for (ExportTargetKind kind : {ExportTargetKind::kProgram, ExportTargetKind::kPlugin})
    {
        EXPECT_FALSE(ConfirmExportTarget(file, kind));
        std::vector<platform::RecordedMessageBox> boxes = platform::TakeRecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(file), std::string::npos);
        EXPECT_EQ(boxes[0].type, platform::kMbOk | platform::kMbIconWarning);
    }
    close(writer);
    EXPECT_TRUE(ConfirmExportTarget(file, ExportTargetKind::kPlugin));
}

TEST_F(ExportTargetTest, PercentSignsInThePathAreShownAsTheyStand)
{
    std::string odd = folder / "100%s %d.so";
    std::ofstream(odd) << "x";
    int writer = open(odd.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(ConfirmExportTarget(odd, ExportTargetKind::kPlugin));
    std::vector<platform::RecordedMessageBox> boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(odd), std::string::npos);
    close(writer);
}

// The query reads the interpreter's globals, so it is handed to the interpreter thread (whose
// answers the script host's own tests check); here a runner takes it in that thread's place.
TEST(ScriptLoadPaths, QueryGoesToTheInterpreterThread)
{
    std::vector<std::string> ran;
    CRubyInterpreter::EventRunner previous = CRubyInterpreter::Instance().SetEventRunner(
        [&ran](CRubyThreadEvent& event) { ran.push_back(event.GetName()); });
    std::vector<std::string> features = {"kept"};
    std::vector<std::string> paths;
    RunScriptLoadPathQuery(features, paths);
    CRubyInterpreter::Instance().SetEventRunner(previous);
    EXPECT_EQ(ran, std::vector<std::string>{"QueryScriptLoadPaths"});
    EXPECT_EQ(features, std::vector<std::string>{"kept"});
    EXPECT_TRUE(paths.empty());
}

} // namespace
