/*
 * Checks what ConfirmExportTarget answers for a path that is missing, a folder, an existing file
 * or a file locked through another descriptor. The fixture puts one file in a temporary folder and
 * restores the overwrite preference afterwards. No person answers: scripts queued on the offscreen
 * responder play the overwrite dialog, and message boxes are recorded until a test takes them. The
 * last test stands apart and checks that the script load path query is handed over as an
 * interpreter event.
 */
#include "graph/ExportTarget.h"

#include "editor/support/export/OverwriteFileDlg.h"
#include "platform/ui/OffscreenResponder.h"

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
    // The preference is saved before a test can change it. Taking the recorded boxes drops those
    // of earlier tests, so that counts start at none. The temporary stream closes at the end of
    // its statement, so the file is complete before a test opens it.
    ExportTargetTest() : m_savedWarn(GetPreferences().m_warnOverwrites)
    {
        platform::TakeRecordedMessageBoxes();
        std::ofstream(file) << "exported before";
    }
    ~ExportTargetTest() override
    {
        // The preferences outlive the fixture, so a changed flag would reach later tests.
        GetPreferences().m_warnOverwrites = m_savedWarn;
        platform::SetMessageBoxHandler(nullptr);
    }

    // Must stay declared before file, whose initialiser reads it.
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
        // The folder exists, yet even with warnings on it raises no question here.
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

TEST_F(ExportTargetTest, ExistingFileTakesTheAnswerOfTheOverwriteDialog)
{
    struct Case
    {
        // Id of the button that the script clicks last, after the optional tick.
        int answer;
        bool tick;
        bool allowed;
        bool warnAfter;
    };
    // The box counts only with OK: Cancel leaves the warning on whatever the box shows.
    const Case cases[] = {{platform::kIdOk, false, true, true},
                          {platform::kIdCancel, true, false, true},
                          {platform::kIdOk, true, true, false}};
    for (const Case& c : cases)
    {
        // The case with tick and OK clears this flag, so every case sets it anew.
        GetPreferences().m_warnOverwrites = true;
        std::string shown;
        // Queued before the call, because the answer must be ready when the dialog opens. The
        // script captures shown and c by reference; both live until the end of this pass.
        platform::OffscreenResponder::Get().QueueDialogScript(
            [&](platform::Dialog& dialog)
            {
                shown = dialog.GetText(COverwriteFileDlg::kPathId);
                if (c.tick)
                    dialog.Click(COverwriteFileDlg::kStopAskingId);
                dialog.Click(uint32_t(c.answer));
            });
        EXPECT_EQ(ConfirmExportTarget(file, ExportTargetKind::kProgram), c.allowed);
        EXPECT_EQ(shown, file);
        EXPECT_EQ(GetPreferences().m_warnOverwrites, c.warnAfter);
    }
    // Nobody to answer: the file is kept.
    GetPreferences().m_warnOverwrites = true;
    // Drops what the cases above left, so that the list taken below holds just the one dialog
    // shown without a script.
    platform::OffscreenResponder::Get().Reset();
    EXPECT_FALSE(ConfirmExportTarget(file, ExportTargetKind::kProgram));
    EXPECT_EQ(platform::OffscreenResponder::Get().TakeShownDialogs(),
              std::vector<int>{COverwriteFileDlg::kTemplateId});
}

TEST_F(ExportTargetTest, FileInUseIsRefusedWithAWarningNamingIt)
{
    // With the question turned off, a refusal can only come from the lock.
    GetPreferences().m_warnOverwrites = false;
    int writer = open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // A flock lock belongs to the open file description, so it also conflicts with a second open
    // in this same process. LOCK_NB makes a failure return at once instead of hanging the test.
    ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);
    for (ExportTargetKind kind : {ExportTargetKind::kProgram, ExportTargetKind::kPlugin})
    {
        EXPECT_FALSE(ConfirmExportTarget(file, kind));
        // Taking also empties the record, so the second kind again finds exactly one box.
        std::vector<platform::RecordedMessageBox> boxes = platform::TakeRecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(file), std::string::npos);
        EXPECT_EQ(boxes[0].type, platform::kMbOk | platform::kMbIconWarning);
    }
    // Closing the only descriptor releases the lock, and the same path is then accepted.
    close(writer);
    EXPECT_TRUE(ConfirmExportTarget(file, ExportTargetKind::kPlugin));
}

TEST_F(ExportTargetTest, PercentSignsInThePathAreShownAsTheyStand)
{
    // Used as a format string, this name would have its %s and %d replaced, and the search for the
    // whole path below would fail.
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
    // The runner only notes the event's name and does not execute it, which is why features keeps
    // its entry and paths stays empty.
    CRubyInterpreter::EventRunner previous = CRubyInterpreter::Instance().SetEventRunner(
        [&ran](CRubyThreadEvent& event) { ran.push_back(event.GetName()); });
    std::vector<std::string> features = {"kept"};
    std::vector<std::string> paths;
    RunScriptLoadPathQuery(features, paths);
    // Put back before the checks, since the runner refers to the local ran.
    CRubyInterpreter::Instance().SetEventRunner(previous);
    EXPECT_EQ(ran, std::vector<std::string>{"QueryScriptLoadPaths"});
    EXPECT_EQ(features, std::vector<std::string>{"kept"});
    EXPECT_TRUE(paths.empty());
}

} // namespace
