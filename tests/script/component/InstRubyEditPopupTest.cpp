/*
 * Tests the popups a script component can open: message boxes, alerts, drop lists and a text edit,
 * on an offscreen window layer where no user is present. A test queues an answer or a menu choice,
 * then asks for the popup, either from script code through RunAs or by calling ShowDropList or
 * OpenEdit itself. What script code asks for is shown later by the GUI thread, so those tests
 * advance the clock or pump; the direct calls act at once. Results are read from the recorded
 * boxes and menus and from the @log that the script's callbacks fill.
 */
#include "ScriptComponentFixture.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/widgets/EditAutoClose.h"
#include "graph/ModuleGuiFixture.h"
#include "graph/SchematicControlArea.h"
#include "platform/Log.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/OffscreenResponder.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/flow/MathsBench.h"
#include "primitives/gui/InstViewWindow.h"
#include "script/classes/ScriptRubyEdit.h"
#include "support/ManualGuiLoop.h"

namespace
{

// A view host that places controls at eight pixels per unit, 100 pixels into the window.
class PlacingView : public ParentView
{
public:
    explicit PlacingView(CInstCustom* parent) : ParentView(parent), area(this) {}
    // Turns a rectangle in view units into window pixels: {1, 2, 10, 2} becomes x 108, y 116,
    // width 80 and height 16. The same area object is updated and returned on each call, so a
    // later call also changes what an earlier caller still holds.
    CSchematicControlArea* R2L_GetWndArea(int32_t, const platform::RectF& rect, float scale,
                                          int) override
    {
        area.SetRect({100 + rect.X * 8, 100 + rect.Y * 8, rect.Width * 8, rect.Height * 8});
        area.SetScale(scale);
        return &area;
    }

    CSchematicControlArea area;
};

// Script components whose engine has a schematic window, on the offscreen window layer.
class ScriptPopupTest : public ScriptComponentTest
{
protected:
    // Both offscreen singletons are reset first, so that windows, queued answers and menus of an
    // earlier test don't leak into this one.
    ScriptPopupTest()
    {
        platform::WindowSystem::Get().Reset();
        platform::OffscreenResponder::Get().Reset();
        EXPECT_TRUE(window.Create("schematic", platform::kWsVisible, 0, 0, 800, 600, 0));
        synth.m_schematicWnd = &window;
    }
    // The engine loses its pointer before the window is destroyed, so that it never refers to a
    // window that is gone.
    ~ScriptPopupTest() override
    {
        synth.m_schematicWnd = nullptr;
        window.Destroy();
        platform::OffscreenResponder::Get().Reset();
        platform::WindowSystem::Get().Reset();
    }

    // Links the script's input 0 to a new PlacingView in the same container, which is the root
    // when module is null. That input number is the first argument the tests pass to ShowDropList,
    // OpenEdit and createEdit.
    CInstRubyEdit* AddPopupScript(const std::string& code, CInstCustom* module = nullptr)
    {
        CInstCustom* parent = module ? module : root;
        CInstRubyEdit* script = AddScript({{kCtView, "panel"}}, {}, code, parent);
        auto* view = new PlacingView(parent);
        parent->m_content->AddComponent(view);
        // The schematic window hosts the view.
        view->area.SetParent(&window);
        Link(view, 0, script, 0);
        placing = view;
        return script;
    }
    // A module of its own in the root, which a test may clear.
    CInstCustom* AddModule()
    {
        auto* module = new CInstCustom(1, root, {0, 0}, nullptr);
        root->m_content->AddComponent(module);
        return module;
    }
    // A shown view window of 300 by 200 pixels.
    CInstViewWindow* AddViewWindow()
    {
        auto* viewWindow =
            static_cast<CInstViewWindow*>(CreateInstById(CInstViewWindow::kTypeId, root, {0, 0}));
        root->m_content->AddComponent(viewWindow);
        for (auto [input, value] :
             {std::pair{0, B(true)}, std::pair{1, I(300)}, std::pair{2, I(200)}})
        {
            auto* source = new ValueSource(root, value);
            root->m_content->AddComponent(source);
            Link(source, 0, viewWindow, input);
        }
        // The trigger comes after the three links, so that the window opens with its size already
        // in place.
        TriggerAsGuiThread(viewWindow, 0);
        return viewWindow;
    }
    void Press(uint32_t key)
    {
        platform::WindowSystem::Get().InjectKey(key, true);
        platform::WindowSystem::Get().InjectKey(key, false);
    }

    // Declared before the window, so it is set up before that object and torn down after it. GUI
    // work then waits until the test drives it.
    platform::ManualGuiThreadScope scope{clock};
    CSchematicWnd window;
    // The view of the last script added.
    PlacingView* placing = nullptr;
};

// The callbacks create @log on first use, so a nil @log proves that none of them has run. The
// event method evaluates the text it gets with the component as self, which gives that code access
// to the component's methods and instance variables.
constexpr const char* kLogCode = R"(
def messageBoxFinished(id, answer)
  (@log ||= []) << [:box, id, answer]
end
def dropListFinished(id, n, text)
  (@log ||= []) << [:list, id, n, text]
end
def dropListCanceled(id)
  (@log ||= []) << [:cancel, id]
end
def editChanged(id, text)
  (@log ||= []) << [:change, id, text]
end
def editFinished(id, text)
  (@log ||= []) << [:finish, id, text]
end
def event(i, v)
  instance_eval(v)
end)";

TEST_F(ScriptPopupTest, AMessageBoxFromTheScriptIsAnsweredOnTheGuiPass)
{
    CInstRubyEdit* script = AddPopupScript(kLogCode);
    platform::TakeRecordedMessageBoxes();
    // Queued before the box is shown, since the offscreen layer has nobody to answer later.
    platform::OffscreenResponder::Get().QueueMessageBoxAnswer(platform::kIdYes);
    // The returned true means that the request was taken; the user's answer arrives separately
    // through messageBoxFinished.
    EXPECT_EQ(RunAs(script, "messageBox(3, 'Save?', 'Q', 'YesNo Question defbutton2')"), "true");
    Advance(0.01);
    // The GUI thread shows the box after its pass, then hands the answer to the script.
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    std::vector<platform::RecordedMessageBox> shown = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Save?");
    EXPECT_EQ(shown[0].caption, "Q");
    // YesNo gives 4, Question 0x20 and defbutton2 0x100, together 0x124.
    EXPECT_EQ(shown[0].type, 4u | 0x20u | 0x100u);
    EXPECT_EQ(Inspect(script, "@log"), "[[:box, 3, \"yes\"]]");
}

TEST_F(ScriptPopupTest, AnAlertIsShownOnTheGuiThreadAfterItsPassWhileTheScriptGoesOn)
{
    CInstRubyEdit* script = AddPopupScript(kLogCode);
    platform::TakeRecordedMessageBoxes();
    // The call ends before the box is shown: the interpreter waits for no user.
    EXPECT_EQ(RunAs(script, "alert('first'); alert('second'); @after = true"), "true");
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
    // Pumps until a round finds no more work, so that both boxes are out before they are counted.
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    std::vector<platform::RecordedMessageBox> shown = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "first");
    EXPECT_EQ(shown[1].text, "second");
    EXPECT_EQ(shown[0].type, unsigned(platform::kMbOk));
}

TEST_F(ScriptPopupTest, ADropListChoiceGoesBackWithItsNumberAndText)
{
    CInstRubyEdit* script = AddPopupScript(kLogCode);
    // Menu commands count from 63000, so 63002 picks number 2, which is "c": the separator takes
    // number 1.
    platform::OffscreenResponder::Get().QueueMenuChoice(63002);
    // The 2 after the items is the one to check, and {0} holds the numbers to grey out.
    script->ShowDropList(0, 9, 2, 3, "a,-----,c", 2, "", {0});
    std::vector<platform::OffscreenResponder::ShownMenu> menus =
        platform::OffscreenResponder::Get().TakeShownMenus();
    ASSERT_EQ(menus.size(), 1u);
    const auto& items = menus[0].menu.GetItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].IsGrayed());
    EXPECT_TRUE(items[1].IsSeparator());
    EXPECT_TRUE(items[2].IsChecked());
    EXPECT_EQ(Inspect(script, "@log"), "[[:list, 9, 2, \"c\"]]");

    // An item that opens a submenu takes no number: "d" is 2.
    platform::OffscreenResponder::Get().QueueMenuChoice(63002);
    // "c" now opens the submenu between << and >>, so the numbers run "a" 0, separator 1, "d" 2,
    // and the same command means "d".
    script->ShowDropList(0, 8, 2, 3, "a,-----,c,<<,d,>>", -1, "", {});
    EXPECT_EQ(Inspect(script, "@log.last"), "[:list, 8, 2, \"d\"]");

    // Dismissed: the script hears of the cancel with the id.
    script->ShowDropList(0, 4, 2, 3, "a,b", -1, "", {});
    // The two queued choices are used up, and a menu without one counts as dismissed.
    EXPECT_EQ(Inspect(script, "@log.last"), "[:cancel, 4]");
}

TEST_F(ScriptPopupTest, ColumnsFollowTheOptions)
{
    CInstRubyEdit* script = AddPopupScript(kLogCode);
    struct Case
    {
        const char* options;
        std::vector<size_t> breaks;
    } cases[] = {{"5", {5, 10}}, {"Scroll", {}}, {"", {}}};
    for (const Case& c : cases)
    {
        std::string items;
        for (int i = 0; i < 12; ++i)
            items += std::to_string(i) + ",";
        script->ShowDropList(0, 1, 0, 0, items, -1, c.options, {});
        // Taking the menus also empties the record, so each case sees just its own.
        auto menus = platform::OffscreenResponder::Get().TakeShownMenus();
        ASSERT_EQ(menus.size(), 1u);
        std::vector<size_t> breaks;
        const auto& shown = menus[0].menu.GetItems();
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i].BreaksColumn())
                breaks.push_back(i);
        EXPECT_EQ(breaks, c.breaks) << c.options;
    }
}

TEST_F(ScriptPopupTest, AnEditReportsItsChangesAndItsEnd)
{
    CInstRubyEdit* script = AddPopupScript(kLogCode);
    const float rect[4] = {1, 2, 10, 2};
    ASSERT_TRUE(script->OpenEdit(0, 5, rect, "old", nullptr, 0xFF000000, 0xFFFFFFFF, false, false));
    CEditAutoClose* edit = script->GetEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->Exists());
    EXPECT_EQ(edit->GetText(), "old");
    // One edit at a time.
    EXPECT_FALSE(script->OpenEdit(0, 6, rect, "", nullptr, 0, 0, false, false));
    EXPECT_EQ(Inspect(script, "@log"), "nil");
    // The low byte is the virtual key; the shift state in the high byte is masked off. The typed x
    // replaces "old" as a whole, since the log shows "x" and not "oldx".
    Press(platform::VkKeyScanUs('x') & 0xFF);
    Press(platform::kVkReturn);
    // The edit object outlives its window here: the pointer stays usable after Return, and Exists
    // tells that the window is closed.
    EXPECT_FALSE(edit->Exists());
    EXPECT_EQ(Inspect(script, "@log"), "[[:change, 5, \"x\"], [:finish, 5, \"x\"]]");
    // Without a view input there is no edit.
    EXPECT_FALSE(script->OpenEdit(3, 5, rect, "", nullptr, 0, 0, false, false));
}

TEST_F(ScriptPopupTest, AScriptEditTakesTheFontAndColoursItWasGiven)
{
    CInstRubyEdit* script = AddPopupScript(kLogCode);
    // The request is taken now and the edit appears during the Advance below. The array [1, 2, 3]
    // becomes the opaque colour 0xFF010203, while a number is used as it is.
    EXPECT_EQ(RunAs(script, "createEdit(0, 1, [0, 0, 10, 2], 'text', "
                            "Font.new('Times New Roman', 2, 'bold'), [1, 2, 3], 0xFF102030)"),
              "true");
    Advance(0.01);
    CEditAutoClose* edit = script->GetEdit();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->Exists());
    EXPECT_EQ(edit->GetFontFamily(), "Times New Roman");
    // The size plus a quarter unit, at the view's eight pixels per unit.
    EXPECT_FLOAT_EQ(edit->GetFontHeight(), 18.0f);
    EXPECT_EQ(edit->GetFontStyle(), 1);
    EXPECT_EQ(edit->GetTextColour(), 0xFF010203u);
    EXPECT_EQ(edit->GetBackgroundColour(), 0xFF102030u);
    Press(platform::kVkReturn);
}

TEST_F(ScriptPopupTest, AnOpenEditAndADropListReportWithTheirOwnIds)
{
    CInstRubyEdit* script = AddPopupScript(kLogCode);
    const float rect[4] = {1, 2, 10, 2};
    ASSERT_TRUE(script->OpenEdit(0, 5, rect, "old", nullptr, 0xFF000000, 0xFFFFFFFF, false, false));
    platform::OffscreenResponder::Get().QueueMenuChoice(63000);
    // The list opens while edit 5 has not yet reported its end, so two ids are pending and neither
    // popup may report under the other's.
    script->ShowDropList(0, 9, 2, 3, "a,b", -1, "", {});
    // Showing the list may already have ended the edit, so Return is sent only if its window is
    // still there.
    if (script->GetEdit()->Exists())
        Press(platform::kVkReturn);
    EXPECT_EQ(Inspect(script, "@log.map { |kind, id| [kind, id] }.uniq"),
              "[[:list, 9], [:finish, 5]]");
}

TEST_F(ScriptPopupTest, APopupAskedForByACollectedComponentIsNeverShown)
{
    for (const char* ask : {"messageBox(3, 'Save?')", "createDropList(0, 2, [1, 1], 'a,b')",
                            "createEdit(0, 1, [0, 0, 10, 2], 'text')"})
    {
        CInstCustom* module = AddModule();
        CInstRubyEdit* script = AddPopupScript("", module);
        // Both records are emptied, so that a popup found after the GUI pass can only come from
        // this round.
        platform::TakeRecordedMessageBoxes();
        platform::OffscreenResponder::Get().TakeShownMenus();
        EXPECT_EQ(RunAs(script, ask), "true") << ask;
        // The component goes before the GUI pass that would show what it asked for.
        module->m_content->Clear();
        // The component goes when the interpreter collects its script object. One collection may
        // not be enough, so up to five are run.
        for (int i = 0; i < 5 && IsLiveScriptComponent(script); ++i)
            RunOnInterpreter([] { EvalScriptText("GC.start"); });
        ASSERT_FALSE(IsLiveScriptComponent(script)) << ask;
        Advance(0.01);
        EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty()) << ask;
        EXPECT_TRUE(platform::OffscreenResponder::Get().TakeShownMenus().empty()) << ask;
        root->m_content->Clear();
    }
}

TEST_F(ScriptPopupTest, ADeletedComponentClosesItsEditAndStatusImageAtOnce)
{
    CInstCustom* module = AddModule();
    // The global keeps the script object reachable, so that the component itself survives the
    // Clear below and only its window parts go.
    CInstRubyEdit* script = AddPopupScript("$kept = self", module);
    const float rect[4] = {1, 2, 10, 2};
    ASSERT_TRUE(script->OpenEdit(0, 5, rect, "old", nullptr, 0xFF000000, 0xFFFFFFFF, false, false));
    script->SetOutputText("result");
    platform::Bitmap surface(16, 16);
    platform::Graphics graphics(&surface);
    script->DrawStatusPane(graphics, 8);
    ASSERT_NE(script->GetStatusImage(), nullptr);
    // The script object keeps the component, which the interpreter thread deletes later: its
    // window parts go now, on this thread.
    module->m_content->Clear();
    ASSERT_TRUE(IsLiveScriptComponent(script));
    // Null here, unlike after Return, where the edit object stays and just its window is closed.
    EXPECT_EQ(script->GetEdit(), nullptr);
    EXPECT_EQ(script->GetStatusImage(), nullptr);
    EvaluateScript("$kept = nil");
    for (int i = 0; i < 5 && IsLiveScriptComponent(script); ++i)
        RunOnInterpreter([] { EvalScriptText("GC.start"); });
    EXPECT_FALSE(IsLiveScriptComponent(script));
}

TEST_F(ScriptPopupTest, PopupsOfAViewInAViewWindowOpenInThatWindow)
{
    CInstViewWindow* viewWindow = AddViewWindow();
    platform::Window* host = viewWindow->GetWindow();
    ASSERT_NE(host, nullptr);
    // Linked straight to the view window's output without a PlacingView, so popups belong to that
    // window and not to the fixture's schematic window.
    CInstRubyEdit* script = AddScript({{kCtView, "panel"}}, {}, kLogCode);
    Link(viewWindow, 0, script, 0);

    const float rect[4] = {1, 2, 10, 2};
    ASSERT_TRUE(script->OpenEdit(0, 5, rect, "old", nullptr, 0xFF000000, 0xFFFFFFFF, false, false));
    EXPECT_EQ(script->GetEdit()->GetParent(), host->GetHandle());
    Press(platform::kVkReturn);

    platform::OffscreenResponder::Get().QueueMenuChoice(63001);
    // Position (2, 3) at eight pixels per unit lands on (16, 24). The 100 pixel offset doesn't
    // apply, as it belongs to PlacingView.
    script->ShowDropList(0, 9, 2, 3, "a,b", -1, "", {});
    const auto menus = platform::OffscreenResponder::Get().TakeShownMenus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].owner, host->GetHandle());
    // The position's pixels in the view window (eight per unit), plus half a pixel.
    EXPECT_EQ(menus[0].point, host->ClientToScreen({16, 24}));
    EXPECT_EQ(Inspect(script, "@log.last"), "[:list, 9, 1, \"b\"]");
    viewWindow->GetWindow()->Destroy();
}

TEST_F(ScriptPopupTest, AnEditsFontFollowsTheEnginesZoomWhateverWindowHostsTheView)
{
    CInstViewWindow* viewWindow = AddViewWindow();
    ASSERT_NE(viewWindow->GetWindow(), nullptr);
    CInstRubyEdit* inWindow = AddScript({{kCtView, "panel"}}, {}, kLogCode);
    Link(viewWindow, 0, inWindow, 0);
    CInstRubyEdit* onPanel = AddPopupScript(kLogCode);
    ASSERT_NE(synth.m_rootContainer, nullptr);

    // The view window places at eight pixels a unit and the panel too; the font follows the
    // engine's zoom alone: (2 + 0.25) units at it.
    for (float zoom : {8.0f, 16.0f, 4.0f})
    {
        // Both views keep their eight pixels per unit while this changes, so the expected heights
        // are 18, 36 and 9.
        synth.m_rootContainer->m_zoom = zoom;
        for (CInstRubyEdit* script : {inWindow, onPanel})
        {
            EXPECT_EQ(RunAs(script, "createEdit(0, 1, [1, 2, 10, 2], 'text', "
                                    "Font.new('Arial', 2, 0), 0, 0xFFFFFFFF)"),
                      "true");
            Advance(0.01);
            CEditAutoClose* edit = script->GetEdit();
            ASSERT_NE(edit, nullptr);
            ASSERT_TRUE(edit->Exists()) << zoom;
            EXPECT_FLOAT_EQ(edit->GetFontHeight(), 2.25f * zoom) << zoom;
            // A script holds one edit at a time, so this one must close before the next zoom asks
            // the same script for another.
            Press(platform::kVkReturn);
            ASSERT_FALSE(edit->Exists()) << zoom;
        }
    }
    viewWindow->GetWindow()->Destroy();
}

TEST_F(ScriptPopupTest, AViewWithoutAHostWindowOpensNoPopup)
{
    CInstRubyEdit* script = AddPopupScript(kLogCode);
    // The view still hands out its area, but the area has no parent window that could host a
    // popup.
    placing->area.SetParent(nullptr);
    const float rect[4] = {1, 2, 10, 2};
    EXPECT_FALSE(
        script->OpenEdit(0, 5, rect, "old", nullptr, 0xFF000000, 0xFFFFFFFF, false, false));
    // A choice is ready, so a menu shown by mistake would be answered and logged. The nil log also
    // shows that no cancel is reported.
    platform::OffscreenResponder::Get().QueueMenuChoice(63000);
    script->ShowDropList(0, 9, 2, 3, "a,b", -1, "", {});
    EXPECT_TRUE(platform::OffscreenResponder::Get().TakeShownMenus().empty());
    EXPECT_EQ(Inspect(script, "@log"), "nil");
}

} // namespace
