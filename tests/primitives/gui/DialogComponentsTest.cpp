// The message box, the file and folder dialogs with their filter and extension rules and the
// undoable choice, the application frame's zoom, full-screen and focus-mode commands, the text
// measure, and the superseded module panel.

#include "FrontPanelBench.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/support/MainWindow.h"
#include "editor/support/undo/UndoList.h"
#include "engine/AudioEngineLock.h"
#include "engine/Vst2App.h"
#include "graph/ModuleContent.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/ui/OffscreenResponder.h"
#include "platform/ui/WindowMessages.h"
#include "primitives/gui/InstAppFrameCommands.h"
#include "primitives/gui/InstFileDialog.h"
#include "primitives/gui/InstMeasureText.h"
#include "primitives/gui/InstModuleGuiSupersed.h"
#include "primitives/gui/InstMsgBox.h"
#include "support/OtherThreadLock.h"

#include <chrono>

namespace dialog_components_test
{

// The application's main window: records the notifications and close requests it gets.
class MainWindow : public platform::Window
{
public:
    // What one notification carried. A payload of another type is stored as window 0 and factor
    // -1, so it cannot be mistaken for a zoom notice whose factor is 0.
    struct Notice
    {
        uint32_t controlId;
        platform::WindowHandle window;
        float factor;
    };
    // The payload is only looked at and stays with the sender. The cast gives null for an empty
    // pointer as well as for another payload type, so a wrong notice is recorded and shows up in
    // the test's comparison.
    intptr_t OnNotify(uint32_t controlId,
                      std::unique_ptr<platform::NotifyPayload>& payload) override
    {
        auto* notify = dynamic_cast<CAppFrameNotify*>(payload.get());
        notices.push_back({controlId, notify != nullptr ? notify->window : 0,
                           notify != nullptr ? notify->factor : -1});
        return 0;
    }
    void OnCloseRequest() override { ++closeRequests; }

    std::vector<Notice> notices;
    int closeRequests = 0;
};

// The window layer is the first base, so it is constructed before the bench and destroyed after
// it, and everything the bench and this fixture create lives inside its lifetime.
class Dialogs : protected ManualWindowLayer, public FrontPanelBench
{
protected:
    Dialogs()
    {
        schematic.synth.m_undoList = &undo;
        window.AttachEngine(&schematic.synth);
        window.Create("schematic", platform::kWsVisible, 0, 0, 400, 300, 0);
        // The responder and the recorded boxes are shared by the whole process. Both are emptied
        // here so that each test counts only what it caused itself.
        platform::OffscreenResponder::Get().Reset();
        platform::TakeRecordedMessageBoxes();
    }
    ~Dialogs() override
    {
        // The undo list and the window are members of this fixture, and members are destroyed
        // before the base classes. The engine's pointers to them must therefore be cleared here,
        // while both still exist.
        schematic.synth.m_undoList = nullptr;
        schematic.synth.m_schematicWnd = nullptr;
        platform::OffscreenResponder::Get().Reset();
        SetMainWindow(nullptr);
    }
    // Runs the trigger on the calling thread, under a new pass id and without taking the GUI lock,
    // so the component sees it as coming from a foreign thread.
    void Fire(CInst* component, int input)
    {
        component->L2R_TriggerId(component->NewPassId(), input);
    }
    // In a pass of the GUI thread, then whatever follows it.
    void FireOnGuiThread(CInst* component, int input, int32_t passId = 0)
    {
        // A pass id of 0 means that a new one is drawn inside the posted call. A test that has to
        // compare ids draws its own first and passes it in. The queue is pumped before returning,
        // so callers can check results at once.
        platform::GuiThread::Get().Post(
            [component, input, passId]
            { component->L2R_TriggerId(passId != 0 ? passId : component->NewPassId(), input); });
        Pump();
    }

    CSchematicWnd window;
    CUndoList undo{[] { return true; }};
};

// Message box ------------------------------------------------------------------------------------

struct BoxCase
{
    int32_t buttons;
    int32_t icon;
    unsigned type;
};

TEST(MessageBoxKinds, ButtonsAndIconsMakeTheBoxType)
{
    // Buttons and icon map independently and are combined: buttons 2 with icon 2 gives yes/no plus
    // the question icon. Values past the known range fall back, so buttons 3 gives a plain OK box
    // and icon 5 gives no icon.
    const BoxCase cases[] = {
        {0, 0, platform::kMbOk},
        {1, 0, platform::kMbOkCancel},
        {2, 0, platform::kMbYesNo},
        {3, 0, platform::kMbOk},
        {0, 1, platform::kMbIconInformation},
        {2, 2, platform::kMbYesNo | platform::kMbIconQuestion},
        {1, 3, platform::kMbOkCancel | platform::kMbIconWarning},
        {0, 4, platform::kMbIconError},
        {0, 5, platform::kMbOk},
    };
    for (const BoxCase& c : cases)
        EXPECT_EQ(CInstMsgBox::BoxType(c.buttons, c.icon), c.type) << c.buttons << " " << c.icon;
}

TEST_F(Dialogs, TheMessageBoxAnswersYesTrueAndNoFalse)
{
    // Input 1 is the text, and inputs 3 and 4 both carry 2, which makes a yes/no box with the
    // question icon. Input 2, the caption, is left without a source for the last check.
    CInst* box = Make(CInstMsgBox::kTypeId);
    Feed(box, 1, S("Proceed?"));
    Feed(box, 3, I(2));
    Feed(box, 4, I(2));
    RecordingInst* boxWatcher = Watch(box);
    EXPECT_TRUE(box->R2L_GetBoolean(0, 0)) << "true before the first box";

    // The answer has to be queued before the trigger, because the box is shown and answered within
    // the pump that follows it.
    platform::OffscreenResponder::Get().QueueMessageBoxAnswer(platform::kIdNo);
    // The id is drawn here rather than in the helper so that it can be compared with the id the
    // output fires under.
    const int32_t pass = box->NewPassId();
    FireOnGuiThread(box, 0, pass);
    EXPECT_FALSE(box->R2L_GetBoolean(0, 0));
    ASSERT_EQ(boxWatcher->triggers.size(), 1u);
    EXPECT_NE(boxWatcher->triggers[0].passId, pass) << "the answer fires a pass of its own";

    platform::OffscreenResponder::Get().QueueMessageBoxAnswer(platform::kIdYes);
    FireOnGuiThread(box, 0);
    EXPECT_TRUE(box->R2L_GetBoolean(0, 0));

    // Both boxes were recorded, but the inputs did not change between them, so the details of the
    // first stand for both.
    const auto shown = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Proceed?");
    EXPECT_EQ(shown[0].type, unsigned(platform::kMbYesNo | platform::kMbIconQuestion));
    EXPECT_EQ(shown[0].owner, window.GetHandle()) << "the box belongs to the engine's window";
    EXPECT_EQ(shown[0].caption, GetProductName()) << "an unlinked caption is the product's name";
}

TEST_F(Dialogs, ALinkedEmptyCaptionStaysEmptyAndOtherInputsShowNothing)
{
    CInst* box = Make(CInstMsgBox::kTypeId);
    Feed(box, 2, S(""));
    // The call reports false although a source feeds the caption, so it does not tell an empty
    // caption from an unlinked one. The box does make that difference: it shows the empty text and
    // not the product's name.
    EXPECT_FALSE(box->IsInputLinked(2));
    // Only a trigger at input 0 opens the box. A trigger at the text input leaves nothing
    // recorded, even after the pump.
    FireOnGuiThread(box, 1);
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
    FireOnGuiThread(box, 0);
    const auto shown = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "");
}

TEST_F(Dialogs, WithoutASchematicWindowNoBoxShowsButTheOutputFires)
{
    // With no window to own it the box is skipped, yet the trigger is still completed: the watcher
    // gets exactly one trigger, as it would after an answer.
    schematic.synth.m_schematicWnd = nullptr;
    CInst* box = Make(CInstMsgBox::kTypeId);
    RecordingInst* boxWatcher = Watch(box);
    FireOnGuiThread(box, 0);
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
    EXPECT_EQ(boxWatcher->triggers.size(), 1u);
}

// Where a box is shown, and what waits for it: the thread that triggers it, holding what it
// holds, or the GUI thread after its pass, holding nothing.
struct BoxAsked
{
    bool onGuiThread = false;
    bool guiLockHeld = false;
    // Measured by letting another thread try to take the mutex, so it is true whichever thread
    // holds it, not just the one showing the box.
    bool audioMutexHeld = false;
};

// Replaces the message box itself with a handler that notes the thread and the locks at the moment
// the user would be asked. The checks thus describe the wait and not the time before or after it.
class MessageBoxThreads : public Dialogs
{
protected:
    MessageBoxThreads()
    {
        m_previous = platform::SetMessageBoxHandler(
            [this](const std::string&, const std::string&, unsigned)
            {
                platform::GuiThread& gui = platform::GuiThread::Get();
                asked.push_back({gui.IsGuiThread(), gui.GetGuiMutex().IsHeldByThisThread(),
                                 !OtherThreadTakesSoon(GetAudioEngineMutex())});
                // Cancel is neither yes nor OK, so the component's value must read false
                // afterwards.
                return platform::kIdCancel;
            });
    }
    // The handler captures this fixture, so the previous one has to be back in place before the
    // fixture goes.
    ~MessageBoxThreads() override { platform::SetMessageBoxHandler(m_previous); }

    std::vector<BoxAsked> asked;
    platform::MessageBoxHandler m_previous;
};

TEST_F(MessageBoxThreads, ATriggerInAPassShowsTheBoxAfterThePassAndFiresTheAnswerAfterIt)
{
    CInst* box = Make(CInstMsgBox::kTypeId);
    Feed(box, 4, I(1));
    RecordingInst* boxWatcher = Watch(box);
    // The trigger comes in a pass that holds the audio mutex, as a timer's tick may.
    platform::GuiThread::Get().Post(
        [&]
        {
            AudioEngineGuard audio;
            Fire(box, 0);
            // Checked while the pass still runs: the trigger has returned, but the box is only
            // noted for later and no answer exists to fire.
            EXPECT_TRUE(boxWatcher->triggers.empty()) << "the answer is not there yet";
        });
    Pump();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].onGuiThread);
    EXPECT_FALSE(asked[0].guiLockHeld) << "the box waited for the user inside the pass";
    EXPECT_FALSE(asked[0].audioMutexHeld) << "the box waited for the user under the audio mutex";
    EXPECT_EQ(boxWatcher->triggers.size(), 1u);
    EXPECT_FALSE(box->R2L_GetBoolean(0, 0)) << "cancelled";
}

// Here no GUI pass surrounds the trigger, after which the box could follow. The request waits in
// the component until the clock moves and the queue is pumped.
TEST_F(MessageBoxThreads, ATriggerOfAnotherThreadShowsTheBoxOnTheGuiThread)
{
    CInst* box = Make(CInstMsgBox::kTypeId);
    RecordingInst* boxWatcher = Watch(box);
    // The test's own thread holds no GUI lock, as the audio thread and a script's thread.
    {
        AudioEngineGuard audio;
        Fire(box, 0);
    }
    // Checked before the clock moves, so a box shown directly by the triggering thread would
    // already be in the list.
    EXPECT_TRUE(asked.empty()) << "the triggering thread waited for the user";
    // The component's tick.
    clock.Advance(10);
    Pump();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].onGuiThread);
    EXPECT_FALSE(asked[0].guiLockHeld);
    EXPECT_FALSE(asked[0].audioMutexHeld);
    EXPECT_EQ(boxWatcher->triggers.size(), 1u);
}

// The answer reaches the component in a pass of its own, which holds the audio mutex, as every
// pass that fires outputs does.
TEST_F(MessageBoxThreads, TheAnswerFiresTheOutputInAPass)
{
    CInst* box = Make(CInstMsgBox::kTypeId);
    RecordingInst* boxWatcher = Watch(box);
    std::vector<bool> inPass;
    // Asks whether the firing thread itself holds the mutex, at the moment the watcher is
    // triggered. Looking after the pump would be too late, since the pass has let go by then.
    boxWatcher->onTrigger = [&](int32_t, int)
    { inPass.push_back(GetAudioEngineMutex().IsHeldByThisThread()); };
    {
        // The guard's scope ends before the pump. Were it still held, the check in the watcher
        // could be satisfied by this guard instead of by the pass that fires the answer.
        AudioEngineGuard audio;
        Fire(box, 0);
    }
    clock.Advance(10);
    Pump();
    ASSERT_EQ(inPass.size(), 1u);
    EXPECT_TRUE(inPass[0]) << "the answer fired the output outside a pass";
}

TEST_F(MessageBoxThreads, ABoxWaitingForItsAnswerShowsNoOtherAndAGoneComponentNone)
{
    CInst* box = Make(CInstMsgBox::kTypeId);
    RecordingInst* boxWatcher = Watch(box);
    platform::GuiThread::Get().Post(
        [&]
        {
            // The second trigger arrives while the first box is still waiting for the pass to end.
            // It is absorbed: one box is asked and one answer fires.
            Fire(box, 0);
            Fire(box, 0);
        });
    Pump();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(boxWatcher->triggers.size(), 1u);

    // A box asked for in a pass whose component goes before the pass ends stays away.
    CInst* gone = Make(CInstMsgBox::kTypeId);
    platform::GuiThread::Get().Post(
        [&]
        {
            Fire(gone, 0);
            // The component is taken out of the content and deleted in the same pass that asked
            // for its box. The deferred request must notice this, or it would reach a deleted
            // object once the pass is over.
            schematic.root->m_content->RemoveComponent(gone);
            DeleteComponent(gone);
        });
    Pump();
    // Still the one box from the first half of the test, so the deleted component added none.
    EXPECT_EQ(asked.size(), 1u);
}

// File and folder dialogs ----------------------------------------------------------------------

struct FilterCase
{
    // The extension is what is found in the finished filter, not in the raw input, so each row
    // checks the two functions in sequence.
    const char* input;
    const char* filter;
    const char* extension;
};

TEST(FileDialogFilter, TokensBecomeDescriptionAndPatternPairs)
{
    // Tokens are trimmed and taken in pairs, and a bare extension gets its "*." prefix. A lone
    // pattern such as ".txt" describes itself, while a lone description falls back to all files. A
    // description whose pattern is empty, like the B in "A|wav|B|", is dropped. The extension
    // comes from the first pattern that is not a wildcard for everything, so "*" followed by "mid"
    // gives "mid".
    const FilterCase cases[] = {
        {"Wave files|wav", "Wave files|*.wav|", "wav"},
        {".txt", "*.txt|*.txt|", "txt"},
        {"Text|.txt|Any|*", "Text|*.txt|Any|*.*|", "txt"},
        {"Text", "All files (*.*)|*.*|", ""},
        {"", "All files (*.*)|*.*|", ""},
        {"Images|*.png;*.jpg", "Images|*.png;*.jpg|", "png"},
        {" Any | * | Mid | mid ", "Any|*.*|Mid|*.mid|", "mid"},
        {"A|wav|B|", "A|*.wav|", "wav"},
    };
    for (const FilterCase& c : cases)
    {
        const std::string filter = CInstFileDialog::BuildFilter(c.input);
        EXPECT_EQ(filter, c.filter) << c.input;
        EXPECT_EQ(CInstFileDialog::FirstFilterExtension(filter), c.extension) << c.input;
    }
    EXPECT_EQ(CInstFileDialog::CleanExtension(".wav"), "wav");
    // Separators, dots and wildcards in front of the extension are stripped, and text made of
    // nothing else leaves an empty extension.
    EXPECT_EQ(CInstFileDialog::CleanExtension("|*.?mid"), "mid");
    EXPECT_EQ(CInstFileDialog::CleanExtension("..."), "");
}

TEST(FileDialogFilter, AFilterOfManyTokensIsReadInLinearTime)
{
    constexpr int kPairs = 200000;
    std::string text;
    for (int pair = 0; pair < kPairs; ++pair)
        text += "Any|*|";
    text += "Wave|wav";
    const auto start = std::chrono::steady_clock::now();
    const std::string filter = CInstFileDialog::BuildFilter(text);
    // The only usable extension stands last, so the search has to pass all 200000 wildcard pairs.
    // This puts the search under the time limit as well as the building of the filter.
    EXPECT_EQ(CInstFileDialog::FirstFilterExtension(filter), "wav");
    // A fraction of a second in the instrumented tree; minutes before.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // Each "Any|*|" grows to "Any|*.*|", which is 8 characters, and the last pair becomes
    // "Wave|*.wav|", which is 11. The size is therefore 200000 * 8 + 11 = 1600011.
    EXPECT_EQ(filter.size(), size_t(kPairs) * 8 + 11);
}

TEST_F(Dialogs, TheFileDialogProposesANameFromTheFirstPattern)
{
    CInst* dialog = Make(CInstFileDialog::kTypeId);
    Feed(dialog, 1, S("Images|*.png;*.jpg"));
    RecordingInst* dialogWatcher = Watch(dialog);
    // No choice is queued, so the dialog counts as dismissed. What it was asked to show is
    // recorded all the same.
    FireOnGuiThread(dialog, 0);
    const auto shown = platform::OffscreenResponder::Get().TakeShownFileDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::FileDialogKind::Open);
    // The pattern list "*.png;*.jpg" offers two extensions, and the first one completes the
    // proposed name.
    EXPECT_EQ(shown[0].fileName, "filename.png");
    EXPECT_EQ(shown[0].defaultExtension, "png");
    EXPECT_EQ(shown[0].title, "Choose File");
    EXPECT_EQ(shown[0].flags, 0x800006u);
    EXPECT_EQ(shown[0].owner, window.GetHandle());
    EXPECT_EQ(TriggeredInputs(dialogWatcher), std::vector<int>{2}) << "dismissed: cancelled";
}

TEST_F(Dialogs, TheDefaultExtensionInputAndTheOpenFlagWin)
{
    CInst* dialog = Make(CInstFileDialog::kTypeId);
    // A 0 at input 2 turns the dialog into a save dialog; without a source there it opens a file,
    // as the test before shows.
    Feed(dialog, 2, I(0));
    Feed(dialog, 3, S("Save it"));
    // No filter is linked, so the extension can only come from this input. Its leading dot is
    // removed before it serves as the default and as the ending of the proposed name.
    Feed(dialog, 6, S(".wav"));
    FireOnGuiThread(dialog, 0);
    const auto shown = platform::OffscreenResponder::Get().TakeShownFileDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::FileDialogKind::Save);
    EXPECT_EQ(shown[0].defaultExtension, "wav");
    EXPECT_EQ(shown[0].fileName, "filename.wav");
    EXPECT_EQ(shown[0].title, "Save it");
}

TEST_F(Dialogs, AConfirmedChoiceIsOneUndoableChange)
{
    auto* dialog = static_cast<CInstFileDialog*>(Make(CInstFileDialog::kTypeId));
    RecordingInst* dialogWatcher = Watch(dialog);
    platform::FileDialogChoice choice;
    choice.action = platform::FileDialogChoice::Action::Type;
    choice.name = "/tmp/velmorant-dialog-test/take.wav";
    platform::OffscreenResponder::Get().QueueFileDialogChoice(choice);
    FireOnGuiThread(dialog, 0);
    EXPECT_EQ(dialog->R2L_GetString(0, 0), "/tmp/velmorant-dialog-test/take.wav");
    // A confirmed choice fires the path output and then output 1, where a dismissed dialog fires
    // only output 2.
    EXPECT_EQ(TriggeredInputs(dialogWatcher), (std::vector<int>{0, 1}));

    dialogWatcher->triggers.clear();
    // One step back restores the empty path, so the choice made a single undo entry. Undoing
    // announces the changed path at output 0 but does not repeat the confirmation at output 1.
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(dialog->GetPath(), "");
    EXPECT_EQ(TriggeredInputs(dialogWatcher), std::vector<int>{0});
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(dialog->GetPath(), "/tmp/velmorant-dialog-test/take.wav");
}

TEST_F(Dialogs, TheFolderDialogResolvesItsFolderAgainstTheSchematic)
{
    auto* dialog = static_cast<CInstFolderDialog*>(Make(CInstFolderDialog::kTypeId));
    Feed(dialog, 2, S("sounds"));
    RecordingInst* dialogWatcher = Watch(dialog);
    FireOnGuiThread(dialog, 0);
    const auto shown = platform::OffscreenResponder::Get().TakeShownFileDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::FileDialogKind::Folder);
    EXPECT_EQ(shown[0].title, "Choose Folder");
    const std::string folder = schematic.synth.GetSchematicFolder();
    // The schematic's folder may be empty, and then there is nothing to resolve against. The
    // initial folder is checked only when there is one.
    if (!folder.empty())
    {
        EXPECT_NE(shown[0].initialFolder.find("sounds"), std::string::npos);
    }
    EXPECT_EQ(TriggeredInputs(dialogWatcher), std::vector<int>{2});
    EXPECT_FALSE(dialog->IsInputLinked(0));
}

// The application frame's commands -------------------------------------------------------------

TEST(ZoomSteps, StepsMapToFactors)
{
    const float factors[] = {0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f, 2};
    for (int step = 0; step < 7; ++step)
        EXPECT_EQ(CInstExeZoom::ZoomFactor(step), factors[step]);
    // Steps outside 0 to 6 give the factor 0 on both sides of the range, and nothing is read past
    // the table's ends.
    EXPECT_EQ(CInstExeZoom::ZoomFactor(9), 0.0f);
    EXPECT_EQ(CInstExeZoom::ZoomFactor(-1), 0.0f);
}

TEST_F(Dialogs, ZoomAndFullScreenNotifyTheMainWindowInRunModeZero)
{
    MainWindow main;
    main.Create("main", platform::kWsVisible, {0, 0, 50, 50}, 0);
    SetMainWindow(&main);
    CInst* zoom = Make(CInstExeZoom::kTypeId);
    ValueSource* step = Feed(zoom, 0, I(3));
    Fire(zoom, 0);
    EXPECT_TRUE(main.notices.empty()) << "input 0 only sets the step";
    Fire(zoom, 1);
    // Only the source's value changes, with no trigger at input 0. The next trigger at input 1
    // still sends the new step, so the step is read when the zoom is asked for.
    step->value.i = 9;
    Fire(zoom, 1);
    CInst* full = Make(CInstFullScreen::kTypeId);
    Fire(full, 0);
    // Two zoom notices and one for full screen. The unknown step 9 is sent too, with the factor 0,
    // and is not held back by the component.
    ASSERT_EQ(main.notices.size(), 3u);
    EXPECT_EQ(main.notices[0].controlId, 99004u);
    EXPECT_EQ(main.notices[0].factor, 1.0f);
    EXPECT_EQ(main.notices[0].window, window.GetHandle());
    EXPECT_EQ(main.notices[1].factor, 0.0f);
    EXPECT_EQ(main.notices[2].controlId, 99005u);

    // The run mode is shared state, so it goes back to 0 as soon as both commands have been tried.
    SetRunMode(2);
    Fire(zoom, 1);
    Fire(full, 0);
    SetRunMode(0);
    EXPECT_EQ(main.notices.size(), 3u) << "the plug-in has no main window to ask";
}

TEST_F(Dialogs, FocusModeClosesNothingOutsideFocusMode)
{
    MainWindow main;
    main.Create("main", platform::kWsVisible, {0, 0, 50, 50}, 0);
    SetMainWindow(&main);
    CInst* focus = Make(CInstFocusMode::kTypeId);
    Fire(focus, 0);
    Fire(focus, 1);
    // A close request could be deferred to the GUI thread, so the queue is emptied before the
    // count is read.
    Pump();
    EXPECT_EQ(main.closeRequests, 0);
}

// Text measure ----------------------------------------------------------------------------------

TEST_F(Dialogs, TheTextIsMeasuredOncePerPass)
{
    auto* measure = static_cast<CInstMeasureText*>(Make(CInstMeasureText::kTypeId));
    ValueSource* text = Feed(measure, 0, S("Hello"));
    Feed(measure, 1, A(0, 0, 200, 50));
    RecordingInst* measureWatcher = Watch(measure);

    const int32_t pass = measure->NewPassId();
    // The area is copied out of the returned pointer, so the later calls on the component cannot
    // change what is checked.
    const platform::RectF bounds = *measure->R2L_GetArea(pass, 0);
    // The same pass id asks again and gets the stored result; the count below would be 2 if the
    // text were measured anew.
    measure->R2L_GetArea(pass, 0);
    EXPECT_EQ(measure->GetMeasureCount(), 1);
    EXPECT_GT(bounds.Width, 0);
    EXPECT_GT(bounds.Height, 0);
    // Centred in the area by default.
    EXPECT_NEAR(bounds.X + bounds.Width / 2, 100, 1);

    measure->L2R_TriggerId(pass, 0);
    // A repeated trigger in the same pass is swallowed, so the watcher sees one.
    measure->L2R_TriggerId(pass, 0);
    EXPECT_EQ(measureWatcher->triggers.size(), 1u);

    text->value.s = "";
    // A new pass id is needed for the changed text to be seen. Empty text gives a rectangle at the
    // origin, not an empty one centred in the area.
    EXPECT_EQ(*measure->R2L_GetArea(measure->NewPassId(), 0), (platform::RectF{0, 0, 0, 0}));
}

// The superseded panel ---------------------------------------------------------------------------

TEST_F(Dialogs, TheSupersededPanelsPlayTheirKinds)
{
    // One class serves both type ids and takes its kind from the id it was made with. The
    // content's panel pointer goes to the first kind and is not taken over by the properties kind
    // made after it.
    auto* panel = static_cast<CInstModuleGuiSupersed*>(Make(16));
    auto* properties = static_cast<CInstModuleGuiSupersed*>(Make(400));
    EXPECT_FALSE(panel->IsPropertiesKind());
    EXPECT_TRUE(properties->IsPropertiesKind());
    EXPECT_EQ(properties->GetBodyWidth(), 20);
    EXPECT_EQ(properties->GetBodyHeight(), 8);
    EXPECT_EQ(schematic.root->m_panelGui, panel);

    EXPECT_TRUE(panel->HasBodyBackground());
    // Input 3 depends on the kind: on the panel it switches the body background off, on the
    // properties kind it asks for mouse moves. The panel has input 4 for the mouse moves.
    Feed(panel, 3, B(true));
    EXPECT_FALSE(panel->HasBodyBackground());
    EXPECT_TRUE(properties->HasBodyBackground());

    EXPECT_FALSE(panel->WantsMouseMoves());
    Feed(panel, 4, B(true));
    EXPECT_TRUE(panel->WantsMouseMoves());
    Feed(properties, 3, B(true));
    EXPECT_TRUE(properties->WantsMouseMoves());
}

TEST_F(Dialogs, TheSupersededPanelTakesItsPositionAndAnnouncesItsSize)
{
    auto* panel = static_cast<CInstModuleGuiSupersed*>(Make(16));
    Feed(panel, 1, F(4));
    Feed(panel, 2, F(7));
    // Watched only after the sources are linked, so triggers caused by linking are not counted.
    RecordingInst* panelWatcher = Watch(panel);
    // The panel's geometry is the GUI thread's.
    FireOnGuiThread(panel, 1);
    FireOnGuiThread(panel, 2);
    EXPECT_EQ(panel->GetPanelPosition(), (platform::PointF{4, 7}));
    EXPECT_TRUE(panelWatcher->triggers.empty());

    panel->SetViewRect({0, 0, 3, 2}, true);
    // Compared with the rectangle the panel reports and not with 3 and 2, so the outputs are
    // checked against what the panel actually keeps.
    EXPECT_EQ(panel->R2L_GetFloat(0, 1), panel->GetViewRect().Width);
    EXPECT_EQ(panel->R2L_GetFloat(0, 2), panel->GetViewRect().Height);
    std::vector<int> inputs = TriggeredInputs(panelWatcher);
    EXPECT_EQ(std::vector<int>(inputs.end() - 2, inputs.end()), (std::vector<int>{1, 2}));
    panelWatcher->triggers.clear();
    // The second argument decides whether the size is announced. With false the same rectangle is
    // set and no output fires.
    panel->SetViewRect({0, 0, 3, 2}, false);
    EXPECT_TRUE(panelWatcher->triggers.empty());
}

} // namespace dialog_components_test
