/*
 * Drives the file, folder and colour dialogs without a screen. A test queues the answers a user
 * would give, calls the dialog function, which takes them in order, and then checks the result and
 * what was recorded as shown. Both the queue and the records belong to a responder shared by the
 * whole process, so the fixture resets it around each test. A refused answer makes the dialog take
 * the next one, and an empty queue cancels it.
 */
#include "platform/ui/CommonDialogs.h"
#include "platform/Log.h"
#include "platform/ui/OffscreenResponder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace platform;
using Action = FileDialogChoice::Action;

namespace
{

class CommonDialogsTest : public ::testing::Test
{
protected:
    CommonDialogsTest()
    {
        OffscreenResponder::Get().Reset();
        // Taking the records also discards them, so prompts from an earlier test are not counted
        // in this one.
        TakeRecordedMessageBoxes();
        // Names in mixed order and case, one of them matching no specific filter, for the listing
        // and matching tests.
        for (const char* name : {"b.WAV", "a.txt", "c.wav", "song.vqo"})
            WriteBytes(m_folder / name, {1});
        std::filesystem::create_directory(m_folder / "sub");
    }
    ~CommonDialogsTest() override { OffscreenResponder::Get().Reset(); }

    // The overwrite flag is set for each kind of dialog, yet the open test below picks an existing
    // file without a prompt, so it matters for saving only.
    FileDialogRequest Request(FileDialogKind kind) const
    {
        FileDialogRequest request;
        request.kind = kind;
        request.title = "Choose File";
        request.filter = "Text|*.txt|Wave files|*.wav;*.aif|All files (*.*)|*.*|";
        request.defaultExtension = "wav";
        request.initialFolder = m_folder.Path();
        request.flags = kOfnOverwritePrompt | kOfnHideReadOnly | kOfnEnableSizing;
        return request;
    }
    // Answers are used first in, first out; the name counts for typed answers and the filter index
    // for picked ones.
    static void Queue(Action action, const std::string& name = {}, size_t filterIndex = 0)
    {
        OffscreenResponder::Get().QueueFileDialogChoice({action, name, filterIndex});
    }

    TempFolder m_folder;
};

TEST_F(CommonDialogsTest, FilterTextParsesIntoDescriptionPatternPairs)
{
    // Spaces around the parts are trimmed, and "Dangling" has no pattern after it, so three
    // descriptions give two filters.
    std::vector<FileFilter> filters =
        ParseFileFilter(" Text | *.txt |Images|*.png; *.jpg|Dangling|");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, "Text");
    EXPECT_EQ(filters[0].patterns, (std::vector<std::string>{"*.txt"}));
    EXPECT_EQ(filters[1].patterns, (std::vector<std::string>{"*.png", "*.jpg"}));
    EXPECT_TRUE(ParseFileFilter("").empty());
}

TEST_F(CommonDialogsTest, FiltersMatchNamesWithoutCase)
{
    FileFilter wave{"Wave", {"*.wav"}};
    FileFilter all{"All", {"*.*"}};
    EXPECT_TRUE(MatchesFileFilter("x.WAV", wave));
    // The pattern must match to the end of the name, so "*.wav" does not accept "x.wave".
    EXPECT_FALSE(MatchesFileFilter("x.wave", wave));
    // By Windows custom "*.*" means every name, even one without a dot.
    EXPECT_TRUE(MatchesFileFilter("README", all));
    EXPECT_EQ(ListFolder(m_folder.Path(), false, &wave),
              (std::vector<std::string>{"b.WAV", "c.wav"}));
    EXPECT_EQ(ListFolder(m_folder.Path(), true, nullptr), (std::vector<std::string>{"sub"}));
}

TEST_F(CommonDialogsTest, PickingAppliesTheChosenFilter)
{
    struct Case
    {
        size_t filterIndex;
        const char* picked;
    };
    // The index counts filters from zero, and the pick is the first match in sorted order: with
    // all files shown, "a.txt" wins although "b.WAV" was created first.
    const Case cases[] = {{0, "a.txt"}, {1, "b.WAV"}, {2, "a.txt"}};
    for (const Case& c : cases)
    {
        Queue(Action::PickListed, {}, c.filterIndex);
        FileDialogResult result = ShowFileDialog(Request(FileDialogKind::Open));
        EXPECT_TRUE(result.confirmed);
        EXPECT_EQ(result.path, m_folder / c.picked) << c.filterIndex;
    }
}

TEST_F(CommonDialogsTest, TypedNamesGetTheDefaultExtensionAndTheFolder)
{
    struct Case
    {
        std::string typed;
        std::string path;
    };
    // In turn: a bare name gets the folder and the extension, an extension already typed is kept,
    // an absolute path ignores the initial folder, and backslashes become slashes.
    const Case cases[] = {
        {"new", m_folder / "new.wav"},
        {"new.txt", m_folder / "new.txt"},
        {m_folder.Parent() + "/other", m_folder.Parent() + "/other.wav"},
        {"sub\\deeper", m_folder / "sub/deeper.wav"},
    };
    for (const Case& c : cases)
    {
        Queue(Action::Type, c.typed);
        FileDialogResult result = ShowFileDialog(Request(FileDialogKind::Save));
        EXPECT_TRUE(result.confirmed) << c.typed;
        EXPECT_EQ(result.path, c.path);
    }
}

TEST_F(CommonDialogsTest, CancelGivesNothingAndTheDialogIsRecorded)
{
    // One answer for two dialogs: the second finds the queue empty.
    Queue(Action::Cancel);
    EXPECT_FALSE(ShowFileDialog(Request(FileDialogKind::Open)).confirmed);
    // No answer at all cancels too.
    EXPECT_FALSE(ShowFileDialog(Request(FileDialogKind::Save)).confirmed);
    std::vector<FileDialogRequest> shown = OffscreenResponder::Get().TakeShownFileDialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, FileDialogKind::Open);
    EXPECT_EQ(shown[1].title, "Choose File");
}

TEST_F(CommonDialogsTest, OverwritePromptAsksAndNoKeepsTheDialogOpen)
{
    // No to the prompt: the next choice is taken; Yes: the existing file is chosen.
    Queue(Action::Type, "c");
    // Both answers become "c.wav", which exists, so each raises a prompt. The No sends the dialog
    // back for the second answer.
    Queue(Action::Type, "c");
    OffscreenResponder::Get().QueueMessageBoxAnswer(kIdNo);
    OffscreenResponder::Get().QueueMessageBoxAnswer(kIdYes);
    FileDialogResult result = ShowFileDialog(Request(FileDialogKind::Save));
    EXPECT_TRUE(result.confirmed);
    EXPECT_EQ(result.path, m_folder / "c.wav");
    std::vector<RecordedMessageBox> prompts = TakeRecordedMessageBoxes();
    // Two prompts prove that the refused name was asked about again and not remembered.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].text, "c.wav already exists.\nDo you want to replace it?");
    EXPECT_EQ(prompts[0].answer, kIdNo);
}

TEST_F(CommonDialogsTest, OverwritePromptWithoutAnAnswerOverwritesNothing)
{
    // The name exists, but no reply to the prompt is queued. Anything short of a Yes must leave
    // the file alone, and with no further choice the dialog cancels.
    Queue(Action::Type, "c.wav");
    EXPECT_FALSE(ShowFileDialog(Request(FileDialogKind::Save)).confirmed);
}

TEST_F(CommonDialogsTest, OpenDialogThatWantsAnExistingFileStaysOpenForAMissingOne)
{
    FileDialogRequest request = Request(FileDialogKind::Open);
    request.flags |= kOfnFileMustExist;
    // This becomes "missing.wav", which does not exist, so the dialog stays open and takes the
    // next answer.
    Queue(Action::Type, "missing");
    Queue(Action::Type, "c");
    FileDialogResult result = ShowFileDialog(request);
    EXPECT_EQ(result.path, m_folder / "c.wav");
}

TEST_F(CommonDialogsTest, FolderPickerChoosesFoldersOnly)
{
    FileDialogRequest request = Request(FileDialogKind::Folder);
    // A file is refused here even though it exists; the picked entry that follows is the only
    // folder.
    Queue(Action::Type, "a.txt");
    Queue(Action::PickListed);
    FileDialogResult result = ShowFileDialog(request);
    EXPECT_TRUE(result.confirmed);
    EXPECT_EQ(result.path, m_folder / "sub");
}

TEST_F(CommonDialogsTest, ColourChooserKeepsTheAlphaItWasGiven)
{
    OffscreenResponder::Get().QueueColourChoice(0xFF123456);
    OffscreenResponder::Get().QueueColourChoice(std::nullopt);
    // The colour comes from the choice and the alpha from the argument: 0xFF123456 chosen over
    // 0x80FFFFFF gives 0x80123456.
    EXPECT_EQ(ShowColourDialog(0x80FFFFFF, 0), std::optional<uint32_t>(0x80123456));
    EXPECT_EQ(ShowColourDialog(0x80FFFFFF, 0), std::nullopt);
    std::vector<OffscreenResponder::ShownColourDialog> shown =
        OffscreenResponder::Get().TakeShownColourDialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].argb, 0x80FFFFFFu);
}

} // namespace
