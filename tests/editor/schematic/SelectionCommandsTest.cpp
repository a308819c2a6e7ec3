// The commands on the selection: each is one undo step (or none where it does nothing), acts
// for one and several items as its rule says, and only while editing.

#include "GestureFixture.h"
#include "PanelSchematic.h"

#include "dsp/InstStreamCode.h"
#include "editor/schematic/EditFinishedNotify.h"
#include "editor/schematic/SchematicToolbox.h"
#include "editor/schematic/widgets/EditAutoClose.h"
#include "engine/AudioEngineLock.h"
#include "engine/Preferences.h"
#include "graph/EngineListeners.h"
#include "graph/InstAllIn.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/OffscreenResponder.h"
#include "primitives/gui/EditStateData.h"
#include "registry/PrimitiveSymbol.h"

#include <functional>
#include <mutex>
#include <thread>

namespace
{

// A toolbox that records the modules it is asked to take.
class RecordingToolbox : public ISchematicToolbox
{
public:
    void AttachSchematicWnd(CSchematicWnd*) override {}
    void MarkTypeUsed(int16_t) override {}
    // Counted rather than flagged, so a test can tell one repaint for a whole command from one for
    // each item.
    void RedrawList() override { ++redraws; }
    CGOToolboxItem* FindItemByName(const std::string&) override { return nullptr; }
    std::vector<CGOToolboxItem*> GetRecentItems() override { return {}; }
    std::vector<CGOToolboxItem*> GetFavoriteItems() override { return {}; }
    void AddModulesFromSelection(const std::vector<CInstHandle>& selection) override
    {
        taken.push_back(selection);
    }
    std::vector<std::vector<CInstHandle>> taken;
    int redraws = 0;
};

// A box whose state is a text, for the data changes of its dialogs and edits.
class TextBox : public BoxInst
{
public:
    using BoxInst::BoxInst;
    // A new state object on each call, built from the present text. ChangeComponentData can take
    // the old data from here before it sets the new, which is what an undo goes back to.
    CStateData* GetData() override { return new CEditStateData(text); }
    void SetData(CStateData* state) override
    {
        // The cast is unchecked: a state given to this box must be a CEditStateData, as in the
        // tests below.
        text = static_cast<CEditStateData*>(state)->m_text;
        // The audio thread could not run while the data changes.
        std::thread probe(
            [this]
            {
                // The probe needs a thread of its own because try_lock says nothing useful on the
                // thread that already holds the mutex: a recursive one would let it in again, and
                // for a plain one the call is undefined.
                AudioEngineMutex& audio = GetAudioEngineMutex();
                setUnderAudioLock = !audio.try_lock();
                // A successful try_lock means nobody held the mutex. The probe must then give it
                // back, or it would stay locked after the thread has ended.
                if (!setUnderAudioLock)
                    audio.unlock();
            });
        // Joined before SetData returns, since the thread writes to this box through the captured
        // pointer and the test reads the flag right after.
        probe.join();
    }
    std::string text = "before";
    // Holds the result of the latest SetData alone. An undo sets the data again and overwrites it,
    // so it has to be read before that.
    bool setUnderAudioLock = false;
};

// Counts the rebuilds of the audio code.
struct RebuildCounter : IPreCompileListener
{
    using IPreCompileListener::IPreCompileListener;
    // Called for each rebuild while the counter is registered. The test sets the count back to
    // zero itself.
    void OnPreCompile() override { ++rebuilds; }
    int rebuilds = 0;
};

// At zoom 8: p at (5, 5) and q at (20, 5) in the root, m a module with a panel view at
// (10, 20) and a plain module n at (30, 20).
class SelectionCommandsTest : public GestureTest
{
protected:
    // The member initialisers below have already put p and q in the root when this body runs, so
    // with m and n the root starts with four components.
    SelectionCommandsTest()
    {
        m = s.AddModule();
        m->m_x = 10;
        m->m_y = 20;
        // The view has to exist before the next line can take it from m_guiList; with it as the
        // current view, m starts out open, not minimized.
        PanelSchematic::AddView(m, {0, 0, 8, 6});
        m->m_currentGui = m->m_guiList.front();
        n = s.AddModule();
        n->m_x = 30;
        n->m_y = 20;
    }
    // Replaces the selection, so choosing another item also deselects the earlier ones. The order
    // of the items is kept for the commands that act on the first one.
    void Select(std::vector<CInstHandle> items) { window.GetCanvas().SelectItems(items, false); }
    size_t RootCount() const { return s.root->m_content->m_components.size(); }
    // Every step undone: the next one starts a fresh list.
    void Forget()
    {
        // Undo returns false once no step is left, which ends the loop. The model is then back
        // where it was, and a following Steps() counts from zero.
        while (list.Undo())
        {
        }
    }

    BoxInst* p = s.Box(1, 1, 5, 5);
    BoxInst* q = s.Box(1, 0, 20, 5);
    CInstCustom* m = nullptr;
    CInstCustom* n = nullptr;
};

TEST_F(SelectionCommandsTest, DeleteAndMakeModuleAreOneStepForOneAndSeveralItems)
{
    struct Case
    {
        const char* name;
        std::function<void(CSchematicWnd&)> command;
    };
    const Case commands[] = {
        {"delete", [](CSchematicWnd& w) { w.DeleteSelection(); }},
        {"make module", [](CSchematicWnd& w) { w.MakeModuleFromSelection(); }}};
    // Two commands, each with one and with two items, make four runs. Each leaves the root as it
    // found it, so that the next can use p and q again.
    for (const Case& command : commands)
        for (const std::vector<CInstHandle>& items :
             {std::vector<CInstHandle>{H(p)}, std::vector<CInstHandle>{H(p), H(q)}})
        {
            SCOPED_TRACE(std::string(command.name) + " of " + std::to_string(items.size()));
            const size_t before = RootCount();
            Select(items);
            command.command(window);
            EXPECT_EQ(Steps(), 1);
            // Looks for p itself because a count could mislead: a command that swaps p for a new
            // module would leave the root at four components.
            EXPECT_FALSE(std::find(s.root->m_content->m_components.begin(),
                                   s.root->m_content->m_components.end(),
                                   p) != s.root->m_content->m_components.end());
            ASSERT_TRUE(list.Undo());
            EXPECT_EQ(RootCount(), before);
            // The undo has to restore the link upwards as well as the list in the root, as p may
            // have been moved into another module.
            EXPECT_EQ(p->m_parent, s.root);
            Forget();
        }
    // With nothing selected neither makes a step.
    window.GetCanvas().ClearSelection(false);
    window.DeleteSelection();
    window.MakeModuleFromSelection();
    // Checked once after both calls, so an empty step from either would show.
    EXPECT_EQ(Steps(), 0);
}

TEST_F(SelectionCommandsTest, TheDeleteKeyDeletesTheSelectionAndTheToolboxRepaints)
{
    RecordingToolbox toolbox;
    window.SetToolbox(&toolbox);
    Select({H(p), H(q)});
    // Goes through the key handler instead of calling DeleteSelection, to cover the way from the
    // key to the command.
    window.HandleEditorKeyDown(platform::kVkDelete, 1, 0);
    // One repaint although two items go.
    EXPECT_EQ(toolbox.redraws, 1);
    EXPECT_EQ(Steps(), 1);
    // The deleted box is still there for the undo step and keeps its pointer to the root, though
    // it is no longer in the root's list.
    EXPECT_EQ(p->m_parent, s.root);
    // Four components less p and q leave m and n.
    EXPECT_EQ(RootCount(), 2u);
    // The toolbox is a local of this test while the window belongs to the fixture, so the window
    // must let go of it first.
    window.SetToolbox(nullptr);
}

TEST_F(SelectionCommandsTest, PanelTogglesActOnOneItemOnly)
{
    // The front panel: n uses an automatic one, switched on and back by undo.
    Select({H(n)});
    // The toggle works both ways, so the later checks mean something only if n starts without an
    // automatic panel.
    ASSERT_FALSE(H(n).HasAutoGui());
    window.ToggleFrontPanel();
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(H(n).HasAutoGui());
    ASSERT_TRUE(list.Undo());
    EXPECT_FALSE(H(n).HasAutoGui());
    Forget();
    // The property panel of a module (the undo left nothing selected).
    Select({H(n)});
    window.ToggleProperty();
    EXPECT_EQ(Steps(), 1);
    // The same command gives two kinds of step, so its name shows which way was taken: this one
    // for a module, "Make Property" for p below.
    EXPECT_EQ(list.GetUndoName(), "Change Property-Panel State");
    Forget();
    // Any other component is made a property.
    Select({H(p)});
    window.ToggleProperty();
    EXPECT_EQ(list.GetUndoName(), "Make Property");
    Forget();
    // Two items: neither toggle nor the stand-alone export does anything.
    platform::GetProcessState().exeTemplateAvailable = true;
    Select({H(n), H(m)});
    window.ToggleFrontPanel();
    window.ToggleProperty();
    window.CreateStandalone();
    // Covers the two toggles, which would have left a step. The export is recognised by its dialog
    // instead, so the next check looks for that.
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(platform::OffscreenResponder::Get().TakeShownDialogs().empty());
    // The process state is shared by the tests, so the flag is put back for those that follow.
    platform::GetProcessState().exeTemplateAvailable = false;
}

// A component shown in its module's property panel that counts what happens to its control.
class PanelControlInst : public BoxInst
{
public:
    using BoxInst::BoxInst;
    // Makes the control count as shown in the panel, so that closing the properties view has
    // something to destroy.
    bool IsInPropertyPanel() override { return true; }
    void DestroyPropertyControl() override { ++destroyed; }
    // Adds up over the life of the object and is never set back, so the tests below expect running
    // totals.
    int destroyed = 0;
};

TEST_F(SelectionCommandsTest, DeselectingClosesAnUnpinnedPropertiesViewWithItsControls)
{
    GetPreferences().m_autoCloseProperties = true;
    // Without the animation the view has changed by the time Select returns, and the checks can
    // follow at once.
    GetPreferences().m_animateModules = false;
    CInstModuleGui* panel = m->m_guiList.front();
    // The view that m falls back to when its properties view closes.
    m->m_panelGui = panel;
    auto* properties = new CInstModuleGui(kTypeIdModuleGuiProperties, m, {0, 0}, true);
    m->m_content->AddComponent(properties);
    auto* control = new PanelControlInst(m, 0, 0);
    m->m_content->AddComponent(control);
    // The order matters, as the count of destroyed controls runs on: pinned first expects 0, then
    // unpinned expects 1. The other way round the pinned pass would already find 1.
    for (bool pinned : {true, false})
    {
        SCOPED_TRACE(pinned ? "pinned" : "not pinned");
        // Set again in each pass, before m is selected, so that both start from the open
        // properties view.
        m->m_currentGui = properties;
        m->m_propertyViewPinned = pinned;
        Select({H(m)});
        // Choosing p takes m out of the selection, and that is what closes the view.
        Select({H(p)});
        EXPECT_EQ(m->m_currentGui, pinned ? properties : panel);
        EXPECT_EQ(control->destroyed, pinned ? 0 : 1);
    }
    // The preferences are global, so the two changed above must not reach later tests.
    ResetPreferences();
}

TEST_F(SelectionCommandsTest, MinimizeTogglesTheFirstModulesPanelViewWithoutAStep)
{
    GetPreferences().m_animateModules = false;
    CInstModuleGui* panel = m->m_guiList.front();
    auto* properties = new CInstModuleGui(kTypeIdModuleGuiProperties, m, {0, 0}, true);
    m->m_content->AddComponent(properties);
    auto* control = new PanelControlInst(m, 0, 0);
    m->m_content->AddComponent(control);
    // Only the first item counts: a primitive first leaves m alone.
    m->m_currentGui = panel;
    // Here p comes first. The command does not search on for the first module in the selection.
    Select({H(p), H(m)});
    window.ToggleMinimize();
    EXPECT_EQ(m->m_currentGui, panel);
    // The panel view minimizes, and a minimized module shows its panel view again.
    Select({H(m), H(p)});
    window.ToggleMinimize();
    // No current view is how a minimized module is told.
    EXPECT_EQ(m->m_currentGui, nullptr);
    window.ToggleMinimize();
    EXPECT_EQ(m->m_currentGui, panel);
    // The properties view has not been shown yet, so switching between panel view and minimized
    // must leave its controls alone.
    EXPECT_EQ(control->destroyed, 0);
    // From the properties view: to the panel view while none is remembered, else minimized;
    // either way the property controls go.
    struct Case
    {
        // The value of m_panelGui before the toggle; the other field is what both m_currentGui and
        // m_panelGui must hold afterwards.
        CInstModuleGui* remembered;
        CInstModuleGui* shown;
    } cases[] = {{nullptr, panel}, {panel, nullptr}};
    int destroyed = 0;
    for (const Case& c : cases)
    {
        // Both pointers are set for each case because the toggle changes them: the first case ends
        // with both on the panel view, the second with both null.
        m->m_currentGui = properties;
        m->m_panelGui = c.remembered;
        window.ToggleMinimize();
        EXPECT_EQ(m->m_currentGui, c.shown);
        EXPECT_EQ(m->m_panelGui, c.shown);
        // The expected total rises by one in each case, to 1 and then 2.
        EXPECT_EQ(control->destroyed, ++destroyed);
    }
    EXPECT_EQ(Steps(), 0);
    ResetPreferences();
}

TEST_F(SelectionCommandsTest, UndoAndRedoShowTheEditedModuleAfresh)
{
    CSchematicCanvas& canvas = window.GetCanvas();
    // Gives the list one step, made in the root, which the loops below undo and redo in turn.
    Select({H(m)});
    window.ToggleFrontPanel();
    ASSERT_EQ(Steps(), 1);
    // Shown already or not, the module is shown again and its selection starts empty.
    for (CInstCustom* shown : {s.root, n})
    {
        SCOPED_TRACE(shown == s.root ? "same module" : "another module");
        // Undo comes first since a redo needs an undone step. After the pair the step is done
        // again, ready for the next module.
        for (const bool undo : {true, false})
        {
            ASSERT_TRUE(canvas.OpenModule(H(shown), false));
            // p lies in the root, so it can be selected only while the root is shown. It gives the
            // selection something to lose.
            if (shown == s.root)
                Select({H(p)});
            ASSERT_TRUE(undo ? list.Undo() : list.Redo());
            // The step was made in the root, so the canvas must go back there even when n was
            // open.
            EXPECT_EQ(canvas.GetCurrentModule(), H(s.root));
            EXPECT_TRUE(canvas.GetSelection().empty());
        }
    }
}

TEST_F(SelectionCommandsTest, ShowInParentAndEditPanelToggleTheSelectedModules)
{
    CSchematicCanvas& canvas = window.GetCanvas();
    Select({H(m), H(p)});
    // Read from the module instead of assumed, so the test holds for either default.
    const bool shown = H(m).IsShownInParent();
    window.ToggleShowInParent();
    EXPECT_EQ(H(m).IsShownInParent(), !shown);
    window.ToggleShowInParent();
    EXPECT_EQ(H(m).IsShownInParent(), shown);
    // A fixed panel enters edit mode; then every panel leaves it.
    ASSERT_TRUE(canvas.SelectionHasFixedPanel());
    window.ToggleEditPanel();
    EXPECT_FALSE(H(m).IsPanelFixed());
    window.ToggleEditPanel();
    EXPECT_TRUE(H(m).IsPanelFixed());
}

TEST_F(SelectionCommandsTest, StandaloneExportsOneModuleOnlyWithTheRuntimeTemplate)
{
    platform::OffscreenResponder& responder = platform::OffscreenResponder::Get();
    // The responder is shared, so dialogs left from earlier tests are thrown away before counting.
    responder.TakeShownDialogs();
    Select({H(m)});
    platform::GetProcessState().exeTemplateAvailable = false;
    window.CreateStandalone();
    EXPECT_TRUE(responder.TakeShownDialogs().empty());
    platform::GetProcessState().exeTemplateAvailable = true;
    // The script must be queued before the command, as the dialog is answered while the command
    // runs. Cancel ends it without an export.
    responder.QueueDialogScript([](platform::Dialog& dialog)
                                { dialog.Click(uint32_t(platform::kIdCancel)); });
    window.CreateStandalone();
    EXPECT_EQ(responder.TakeShownDialogs().size(), 1u);
    platform::GetProcessState().exeTemplateAvailable = false;
}

TEST_F(SelectionCommandsTest, OutsideTheEditingModeTheCommandsDoNothing)
{
    Select({H(p), H(n)});
    // The selection is made before the mode changes, so the commands do have items and hold back
    // because of the mode alone.
    SetRunMode(2);
    window.DeleteSelection();
    window.MakeModuleFromSelection();
    // One item, because the two toggles refuse several in the editing mode too, and that would
    // hide the rule tested here.
    window.GetCanvas().SelectItems({H(n)}, false);
    window.ToggleFrontPanel();
    window.ToggleProperty();
    SetRunMode(0);
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(n->m_parent, s.root);
}

TEST_F(SelectionCommandsTest, ADialogsNewDataIsOneStepBackToTheOldData)
{
    auto* box = new TextBox(s.root, 0, 0);
    s.root->m_content->AddComponent(box);
    // The new state is handed over with its ownership. The old one comes from the box's own
    // GetData, here "before".
    window.ChangeComponentData(box, std::make_unique<CEditStateData>("after"));
    EXPECT_EQ(box->text, "after");
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(box->text, "before");
}

TEST_F(SelectionCommandsTest, NewDataTakesTheAudioLockAndRebuildsTheAudioOnlyForCode)
{
    RebuildCounter counter(&s.synth);
    // The counter is a local, so it has to be unregistered at the end of the test, before it is
    // destroyed.
    counter.Register();
    const struct
    {
        int16_t typeId;
        int rebuilds;
    } cases[] = {{901, 0}, {kTypeIdAsmCode, 1}, {kTypeIdDspCode, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typeId);
        CPrimitiveSymbol symbol(c.typeId);
        auto* box = new TextBox(s.root, 0, 0);
        // The box points to a symbol that lives for one pass of the loop, while the box stays in
        // the root. The pointer is therefore cleared at the end of the pass.
        box->m_symbol = &symbol;
        s.root->m_content->AddComponent(box);
        // Set to zero after the box is added, so that rebuilds from the setup do not count.
        counter.rebuilds = 0;
        window.ChangeComponentData(box, std::make_unique<CEditStateData>("after"));
        EXPECT_EQ(box->text, "after");
        EXPECT_TRUE(box->setUnderAudioLock);
        EXPECT_EQ(counter.rebuilds, c.rebuilds);
        // Undone after the checks, because the undo may set the lock flag and the count anew, and
        // before the symbol is taken away.
        Forget();
        box->m_symbol = nullptr;
    }
    counter.Unregister();
}

TEST_F(SelectionCommandsTest, NewDataForAComponentWithoutAStateIsNoStep)
{
    struct NoStateBox : TextBox
    {
        using TextBox::TextBox;
        // Without an old state there is nothing an undo could go back to. The command then leaves
        // the new data unset as well, as the last check shows.
        CStateData* GetData() override { return nullptr; }
    };
    auto* box = new NoStateBox(s.root, 0, 0);
    s.root->m_content->AddComponent(box);
    window.ChangeComponentData(box, std::make_unique<CEditStateData>("after"));
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(box->text, "before");
}

TEST_F(SelectionCommandsTest, AFinishedInPlaceEditRecordsOnlyAChangeAndMovesOnWithTab)
{
    auto* box = new TextBox(s.root, 0, 0);
    s.root->m_content->AddComponent(box);
    struct Case
    {
        const char* name;
        const char* after;
        uint8_t moveNext;
        int steps;
    };
    for (const Case& edit : {Case{"changed", "after", 0, 1}, Case{"same", "before", 0, 0},
                             Case{"same with Tab", "before", 1, 0}})
    {
        SCOPED_TRACE(edit.name);
        auto record = std::make_unique<CEditFinishedNotify>();
        record->component = box;
        record->moveNext = edit.moveNext;
        // The record carries both states, and a step is made only when they differ: "before" to
        // "after" gives one, "before" to "before" none, with Tab or without.
        record->before = std::make_unique<CEditStateData>("before");
        record->after = std::make_unique<CEditStateData>(edit.after);
        // True tells that the window took the message. With no window to send to, the call after
        // the loop returns false.
        EXPECT_TRUE(
            SendEditFinished(&window, CEditFinishedNotify::kInPlaceEdit, std::move(record)));
        EXPECT_EQ(Steps(), edit.steps);
        Forget();
        // Each case starts from the same text, whether or not there was a step to undo.
        box->text = "before";
    }
    EXPECT_FALSE(SendEditFinished(nullptr, CEditFinishedNotify::kInPlaceEdit,
                                  std::make_unique<CEditFinishedNotify>()));
}

TEST_F(SelectionCommandsTest, ACodeEditorsChangeCarriesItsAudioRebuildFlag)
{
    auto* box = new TextBox(s.root, 0, 0);
    s.root->m_content->AddComponent(box);
    // With the flag off or on, the new text must arrive and make exactly one step.
    for (const uint8_t rebuild : {uint8_t(0), uint8_t(1)})
    {
        auto record = std::make_unique<CEditFinishedNotify>();
        record->component = box;
        record->moveNext = 1;
        record->rePress = 1;
        record->audioRebuild = rebuild;
        record->before = std::make_unique<CEditStateData>("before");
        record->after = std::make_unique<CEditStateData>("code");
        SendEditFinished(&window, CEditFinishedNotify::kCodeEditor, std::move(record));
        EXPECT_EQ(box->text, "code");
        EXPECT_EQ(Steps(), 1);
        Forget();
        box->text = "before";
    }
}

TEST_F(SelectionCommandsTest, RenameOpensTheEditOverTheFirstItemsLabelWithItsCaption)
{
    p->m_label = "gain";
    Select({H(p), H(q)});
    window.RenameSelection();
    ASSERT_TRUE(window.IsNameEditOpen());
    // The reference stays usable after the edit has closed: Exists() is asked of the same object
    // to learn that its window is gone.
    CEditAutoClose& edit = *window.GetNameEdit();
    EXPECT_EQ(edit.GetText(), "gain");
    EXPECT_EQ(window.GetNameTarget(), H(p));
    // An index of -1 means the label of the item itself. A connector is named by its number
    // instead, as in the last test, which uses 0.
    EXPECT_EQ(window.GetNameIndex(), -1);
    // A second start while it is open changes nothing.
    window.SetNameTarget(H(q), -1);
    window.BeginRename();
    EXPECT_EQ(edit.GetText(), "gain");
    // The target decides what Enter renames, so it must be p again before the key is sent.
    window.SetNameTarget(H(p), -1);
    // Typing and Enter rename the label as one step.
    edit.SetText("level");
    platform::WindowSystem::Get().InjectKey(platform::kVkReturn, true);
    platform::WindowSystem::Get().InjectKey(platform::kVkReturn, false);
    EXPECT_FALSE(edit.Exists());
    EXPECT_EQ(p->m_label, "level");
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(p->m_label, "gain");
}

// The label edit sits inside the label, its position and size each rounded to whole pixels.
TEST_F(SelectionCommandsTest, TheLabelEditsSizeIsRoundedApartFromItsPosition)
{
    p->m_label = "gain";
    Select({H(p)});
    // One pixel is enough: the bitmap only supplies the graphics that GetLabelArea needs to
    // measure the text.
    platform::Bitmap scratch(1, 1, platform::kPixelFormat32bppPArgb);
    const std::unique_ptr<platform::Graphics> graphics = platform::Graphics::FromImage(&scratch);
    // Several zooms give different fractions. Rounding both edges can differ from rounding the
    // size: from 2.4 with width 10.3 to 12.7, the edges round to 2 and 13, a width of 11, but the
    // size rounds to 10.
    for (const float zoom : {8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f})
    {
        SCOPED_TRACE(zoom);
        H(s.root).SetZoom(zoom);
        window.RenameSelection();
        ASSERT_TRUE(window.IsNameEditOpen());
        CEditAutoClose& edit = *window.GetNameEdit();
        const platform::RectF area = H(p).GetLabelArea(*graphics, zoom);
        // The margin above and below. At zoom 8 it is 1.84 + 1 - 1 = 1.84, so the height shrinks
        // by 3.68; at zoom 12 it is 2.76 + 1.5 - 1 = 3.26, so by 6.52.
        const float f = 0.23f * zoom + std::max(zoom / 8, 1.0f) - 1;
        const platform::WindowRect client = edit.GetClientRect();
        EXPECT_EQ(client.Width(), std::lround(area.Width - 0.6f * zoom));
        EXPECT_EQ(client.Height(), std::lround(area.Height - 2 * f));
        // Escape closes the edit without a step. It must be closed before the next zoom, since a
        // rename started over an open edit changes nothing.
        platform::WindowSystem::Get().InjectKey(platform::kVkEscape, true);
        platform::WindowSystem::Get().InjectKey(platform::kVkEscape, false);
        EXPECT_FALSE(edit.Exists());
    }
    EXPECT_EQ(Steps(), 0);
}

// A module pin's rename edit shows its label and caption: closing it unchanged records
// nothing, and the undo of a change gives both back.
TEST_F(SelectionCommandsTest, RenamingAPinKeepsItsCaptionAndTheUndoGivesBothBack)
{
    struct Case
    {
        const char* caption;
        const char* shown;
    };
    for (const Case& c : {Case{"Left", "Gain\\nLeft"}, Case{"<0>", "Gain\\n"}})
    {
        SCOPED_TRACE(c.caption);
        auto* pin = new CInstAllIn(3, s.root, {20, 30});
        s.root->m_content->AddComponent(pin);
        pin->m_label = "Gain";
        pin->m_caption = c.caption;
        Select({H(pin)});
        // Opens the edit, checks the text it offers and closes it with Enter. A null pointer
        // leaves the text as it was offered.
        const auto rename = [this, &c](const char* typed)
        {
            window.RenameSelection();
            ASSERT_TRUE(window.IsNameEditOpen());
            CEditAutoClose& edit = *window.GetNameEdit();
            EXPECT_EQ(edit.GetText(), c.shown);
            if (typed != nullptr)
                edit.SetText(typed);
            platform::WindowSystem::Get().InjectKey(platform::kVkReturn, true);
            platform::WindowSystem::Get().InjectKey(platform::kVkReturn, false);
            EXPECT_FALSE(edit.Exists());
        };
        rename(nullptr);
        EXPECT_EQ(Steps(), 0);
        EXPECT_EQ(pin->m_label, "Gain");
        // For "<0>" the edit showed no caption, so writing the shown text back would have emptied
        // it. An unchanged edit must leave the stored caption as it is.
        EXPECT_EQ(pin->GetCaption(), c.caption);
        // Split at the separator into label "Level" and caption "Right", both within one step.
        rename("Level\\nRight");
        EXPECT_EQ(pin->m_label, "Level");
        EXPECT_EQ(pin->GetCaption(), "Right");
        EXPECT_EQ(Steps(), 1);
        // Takes back the one step, so the second pass again starts from zero.
        ASSERT_TRUE(list.Undo());
        EXPECT_EQ(pin->m_label, "Gain");
        EXPECT_EQ(pin->GetCaption(), c.caption);
    }
}

// A module connector's rename edit, as a click on its name opens it: the undo gives the pin
// back both its label and its caption.
TEST_F(SelectionCommandsTest, RenamingAModuleConnectorAndUndoingKeepsThePinsLabelAndCaption)
{
    CInstAllIn* pin = CreateModuleInputPin(3, n, {0, 2});
    pin->m_label = "Gain";
    pin->m_caption = "Left";
    n->m_content->AddComponent(pin);
    // The connectors of n follow from the pins in it, so they are arranged before connector 0 is
    // counted and named.
    n->ArrangePins();
    ASSERT_EQ(H(n).GetInputCount(), 1);
    Select({H(n)});
    // The target is the module n with connector 0, but the name that changes is that of the pin
    // inside it.
    window.SetNameTarget(H(n), 0);
    window.BeginRename();
    ASSERT_TRUE(window.IsNameEditOpen());
    CEditAutoClose& edit = *window.GetNameEdit();
    // Typed without a separator and caption part. The undo must still bring back "Left" along with
    // the old label.
    edit.SetText("Level");
    platform::WindowSystem::Get().InjectKey(platform::kVkReturn, true);
    platform::WindowSystem::Get().InjectKey(platform::kVkReturn, false);
    EXPECT_FALSE(edit.Exists());
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(pin->m_label, "Level");
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(pin->m_label, "Gain");
    EXPECT_EQ(pin->GetCaption(), "Left");
    ASSERT_TRUE(list.Redo());
    EXPECT_EQ(pin->m_label, "Level");
}

} // namespace
