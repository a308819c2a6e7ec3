// A script's popups on a virtual X server: for a view shown in a view window, the edit and the
// drop list open in that window, not in the schematic window.

#include "ScriptComponentFixture.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/widgets/EditAutoClose.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/flow/MathsBench.h"
#include "primitives/gui/InstViewWindow.h"

#include <memory>

// The window layer's X11 fixture brings Xlib, whose macros come after every other header of
// ours; this file is compiled on its own.
#include "platform/ui/X11TestSupport.h"
#include "support/ManualGuiLoop.h"

#include <X11/Xlib.h>

namespace
{

constexpr const char* kLogCode = R"(
def dropListFinished(id, n, text)
  (@log ||= []) << [:list, id, n, text]
end
def editFinished(id, text)
  (@log ||= []) << [:finish, id, text]
end)";

// The script schematic of the fixture, held beside the window layer's X11 fixture.
class ScriptBench : public ScriptComponentTest
{
public:
    using ScriptComponentTest::AddScript;
    using ScriptComponentTest::Inspect;
    using ScriptComponentTest::Link;
    using ScriptComponentTest::root;
    using ScriptComponentTest::synth;

private:
    void TestBody() override {}
};

class X11ScriptPopups : public testsupport::X11BackendTest
{
protected:
    void SetUp() override
    {
        X11BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The schematic window of the engine, away from where the view window opens.
        ASSERT_TRUE(
            schematicWindow.Create("schematic", platform::kWsVisible, 300, 200, 300, 200, 0));
        bench.synth.m_schematicWnd = &schematicWindow;
    }
    void TearDown() override
    {
        platform::SetMenuShownHook(nullptr);
        bench.synth.m_schematicWnd = nullptr;
        schematicWindow.Destroy();
        X11BackendTest::TearDown();
    }
    // A shown view window whose View output feeds a new script's View input.
    CInstRubyEdit* ScriptInViewWindow()
    {
        CInstCustom* root = bench.root;
        viewWindow =
            static_cast<CInstViewWindow*>(CreateInstById(CInstViewWindow::kTypeId, root, {0, 0}));
        root->m_content->AddComponent(viewWindow);
        for (auto [input, value] :
             {std::pair{0, B(true)}, std::pair{1, I(200)}, std::pair{2, I(100)}})
        {
            auto* source = new ValueSource(root, value);
            root->m_content->AddComponent(source);
            bench.Link(source, 0, viewWindow, input);
        }
        TriggerAsGuiThread(viewWindow, 0);
        CInstRubyEdit* script = bench.AddScript({{kCtView, "panel"}}, {}, kLogCode);
        bench.Link(viewWindow, 0, script, 0);
        Settle();
        return script;
    }
    // The X window that holds the window's X window.
    ::Window XParentOf(platform::WindowHandle handle)
    {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        XQueryTree(m_client, m_backend->GetXWindow(handle), &root, &parent, &children, &count);
        if (children != nullptr)
            XFree(children);
        return parent;
    }

    ScriptBench bench;
    CSchematicWnd schematicWindow;
    CInstViewWindow* viewWindow = nullptr;
};

TEST_F(X11ScriptPopups, TheEditOfAViewInAViewWindowIsAChildOfThatWindow)
{
    CInstRubyEdit* script = ScriptInViewWindow();
    const float rect[4] = {1, 2, 10, 2};
    ASSERT_TRUE(script->OpenEdit(0, 5, rect, "old", nullptr, 0xFF000000, 0xFFFFFFFF, false, false));
    Settle();
    CEditAutoClose* edit = script->GetEdit();
    ASSERT_TRUE(edit->Exists());
    const platform::WindowHandle host = viewWindow->GetWindow()->GetHandle();
    EXPECT_EQ(XParentOf(edit->GetHandle()), m_backend->GetXWindow(host));
    // Over the area's pixels of the view window (eight per unit).
    EXPECT_EQ(edit->GetScreenRect().left, viewWindow->GetWindow()->ClientToScreen({10, 18}).x);
    platform::WindowSystem::Get().InjectKey(platform::kVkReturn, true);
    platform::WindowSystem::Get().InjectKey(platform::kVkReturn, false);
    Settle();
    EXPECT_EQ(ScriptBench::Inspect(script, "@log"), "[[:finish, 5, \"old\"]]");
    viewWindow->GetWindow()->Destroy();
}

TEST_F(X11ScriptPopups, TheDropListOfAViewInAViewWindowOpensAtItsPointThere)
{
    CInstRubyEdit* script = ScriptInViewWindow();
    const platform::WindowPoint at = viewWindow->GetWindow()->ClientToScreen({16, 24});
    platform::WindowRect level;
    platform::SetMenuShownHook(
        [&](const platform::MenuSession& session)
        {
            level = session.GetLevel(0)->GetScreenRect();
            const platform::WindowRect second = session.GetLevel(0)->GetItemScreenRect(1);
            const platform::WindowPoint middle{(second.left + second.right) / 2,
                                               (second.top + second.bottom) / 2};
            platform::WindowSystem& system = platform::WindowSystem::Get();
            system.InjectMouseMove(middle);
            system.InjectMouseButton(platform::MouseButton::Left, true, middle);
            system.InjectMouseButton(platform::MouseButton::Left, false, middle);
        });
    script->ShowDropList(0, 9, 2, 3, "a,b", -1, "", {});
    EXPECT_EQ(level.left, at.x);
    EXPECT_EQ(level.top, at.y);
    EXPECT_EQ(ScriptBench::Inspect(script, "@log"), "[[:list, 9, 1, \"b\"]]");
    viewWindow->GetWindow()->Destroy();
}

} // namespace
