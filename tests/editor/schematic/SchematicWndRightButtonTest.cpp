// The schematic window's right button offscreen: the menus it shows (answered by the scripted
// menu choice), the commands they send, the connector editor, and the right presses of the
// run modes without an editor.

#include "GestureFixture.h"
#include "MainWindowFake.h"

#include "editor/schematic/SchematicToolbox.h"
#include "editor/schematic/ViewportPanelWnd.h"
#include "editor/schematic/widgets/IOModifierWnd.h"
#include "editor/schematic/widgets/ToolTip.h"
#include "editor/support/graphics/GOToolboxItem.h"
#include "editor/support/toolbox/Module.h"
#include "platform/ProcessState.h"
#include "platform/ui/OffscreenResponder.h"
#include "platform/ui/PopupMenu.h"
#include "primitives/gui/draw/MouseTarget.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using platform::OffscreenResponder;
using platform::PopupMenu;
using platform::WindowPoint;

// A toolbox that lists the items it is given.
class ListToolbox : public ISchematicToolbox
{
public:
    void AttachSchematicWnd(CSchematicWnd*) override {}
    void MarkTypeUsed(int16_t) override {}
    void RedrawList() override {}
    CGOToolboxItem* FindItemByName(const std::string&) override { return nullptr; }
    std::vector<CGOToolboxItem*> GetRecentItems() override { return Pointers(recent); }
    std::vector<CGOToolboxItem*> GetFavoriteItems() override { return Pointers(favorites); }
    void AddModulesFromSelection(const std::vector<CInstHandle>&) override {}

    static void Add(std::vector<std::unique_ptr<CGOToolboxItem>>& list, const std::string& name)
    {
        list.push_back(std::make_unique<CGOToolboxItem>(nullptr, new CModule(name, nullptr)));
    }
    std::vector<std::unique_ptr<CGOToolboxItem>> recent;
    std::vector<std::unique_ptr<CGOToolboxItem>> favorites;

private:
    static std::vector<CGOToolboxItem*>
    Pointers(const std::vector<std::unique_ptr<CGOToolboxItem>>& list)
    {
        std::vector<CGOToolboxItem*> items;
        for (const auto& item : list)
            items.push_back(item.get());
        return items;
    }
};

// Records the right presses it gets from its child.
class HostWindow : public platform::Window
{
public:
    std::vector<WindowPoint> rightPresses;

protected:
    void OnRButtonDown(uint32_t, WindowPoint point) override { rightPresses.push_back(point); }
};

// A module panel with a control that takes the mouse everywhere; its rectangle at zoom 1 is
// (x - 1, y, 6, 4).
class ControlModule : public CInstCustom
{
public:
    explicit ControlModule(CInstCustom* parent) : CInstCustom(1, parent, {0, 0}, nullptr) {}
    platform::RectF GetRect(float zoom) override
    {
        return {(float(m_x) - 1) * zoom, float(m_y) * zoom, 6 * zoom, 4 * zoom};
    }
    CMouseTarget* GetMouseTarget(platform::PointF) override { return &target; }
    // The right button's events (moves are left out).
    void OnMouse(CMouseEventInfo& event) override
    {
        if (event.m_kind != kMouseMove && event.m_kind != kMouseCapturedMove)
            kinds.push_back(event.m_kind);
    }
    CMouseTarget target;
    std::vector<int32_t> kinds;
};

// A box whose input 0 can change its type.
class TypeChangingBox : public BoxInst
{
public:
    using BoxInst::BoxInst;
    bool CanChangeInputType(int) override { return true; }
    void GetInputTypes(std::vector<int>& types, int) override { types = {2, 3}; }
};

class RightButtonTest : public GestureTest
{
protected:
    RightButtonTest()
    {
        OffscreenResponder::Get().Reset();
        window.SetMainWindow(&main);
        platform::GetProcessState().exeTemplateAvailable = false;
    }
    ~RightButtonTest() override
    {
        // The toolbox goes before the window, which would let go of it as it closes.
        window.SetToolbox(nullptr);
        OffscreenResponder::Get().Reset();
        platform::GetProcessState().exeTemplateAvailable = false;
    }

    // Apart in time, so that two clicks never make a double click.
    void RightClick(WindowPoint point)
    {
        m_clock.Advance(2000);
        Move(point);
        platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, true, point);
        platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, false, point);
    }
    // A press alone, where the last move left the pointer.
    void RightPress(WindowPoint point)
    {
        m_clock.Advance(2000);
        platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, true, point);
    }
    std::vector<OffscreenResponder::ShownMenu> Menus()
    {
        return OffscreenResponder::Get().TakeShownMenus();
    }
    // The commands of a menu's items, in order (0 for separators and submenus).
    static std::vector<uint32_t> Commands(const PopupMenu& menu)
    {
        std::vector<uint32_t> ids;
        for (const PopupMenu::Item& item : menu.GetItems())
            ids.push_back(item.commandId);
        return ids;
    }
    std::vector<CInstHandle> Selection() { return window.GetCanvas().GetSelection(); }

    RecordingMainWindow main;
    ListToolbox toolbox;
    // Boxes at zoom 8: a covers client (-8, 0) to (40, 32), b (152, 80) to (200, 112).
    BoxInst* a = s.Box(1, 1, 0, 0);
    BoxInst* b = s.Box(1, 1, 20, 10);
};

TEST_F(RightButtonTest, AComponentIsSelectedAloneOrToggledAndGetsItsMenu)
{
    window.GetCanvas().SetSelected(H(b), true);
    RightClick({170, 90});
    EXPECT_EQ(Selection(), (std::vector<CInstHandle>{H(b)}));
    RightClick({20, 20});
    EXPECT_EQ(Selection(), (std::vector<CInstHandle>{H(a)}));
    Hold(platform::kVkShift);
    RightClick({170, 90});
    EXPECT_EQ(Selection(), (std::vector<CInstHandle>{H(a), H(b)}));
    RightClick({170, 90});
    EXPECT_EQ(Selection(), (std::vector<CInstHandle>{H(a)}));
    Hold(platform::kVkShift, false);
    const auto menus = Menus();
    ASSERT_EQ(menus.size(), 4u);
    // Without the runtime for exported programs the standalone item is left out.
    EXPECT_EQ(menus[0].menu.FindCommand(17041), nullptr);
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(RightButtonTest, TheComponentMenuSendsItsChoiceToTheMainWindow)
{
    platform::GetProcessState().exeTemplateAvailable = true;
    OffscreenResponder::Get().QueueMenuChoice(17041);
    RightClick({20, 20});
    const auto menus = Menus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_NE(menus[0].menu.FindCommand(17041), nullptr);
    EXPECT_EQ(menus[0].point, (WindowPoint{20, 20}));
    EXPECT_EQ(main.commands, (std::vector<uint32_t>{17041}));
}

TEST_F(RightButtonTest, AConnectorWhoseTypeCanChangeOpensTheConnectorEditor)
{
    auto* typed = new TypeChangingBox(s.root, 1, 1);
    typed->m_x = 10;
    typed->m_y = 20;
    s.root->m_content->AddComponent(typed);
    const platform::RectF input = H(typed).GetConnectorRect(0, 8);
    const platform::PointF at =
        window.GetCanvas().ContentToClient({input.X + input.Width / 2, input.Y + input.Height / 2});
    Move({int32_t(at.X), int32_t(at.Y)});
    ASSERT_EQ(window.GetHoveredConnector(), typed->GetInput(0));
    RightPress({int32_t(at.X), int32_t(at.Y)});
    EXPECT_EQ(window.GetHoveredConnector(), nullptr);
    platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, false,
                                                    {int32_t(at.X), int32_t(at.Y)});
    EXPECT_TRUE(Menus().empty());
    ASSERT_EQ(CIOModifierWnd::GetOpenPopups().size(), 1u);
    EXPECT_EQ(CIOModifierWnd::GetOpenPopups()[0]->GetCurrentType(), typed->GetInput(0)->GetType());
    // The popup holds the mouse: a type chosen in it changes the connector as one step.
    CIOModifierWnd& popup = *CIOModifierWnd::GetOpenPopups()[0];
    const platform::RectF intButton = popup.GetButtons()[1]->GetRect();
    const WindowPoint screen =
        popup.ClientToScreen({int32_t(intButton.X + 10), int32_t(intButton.Y + 10)});
    platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Left, true, screen);
    platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Left, false, screen);
    Advance(1);
    EXPECT_TRUE(CIOModifierWnd::GetOpenPopups().empty());
    EXPECT_EQ(typed->GetInput(0)->GetType(), 3);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(RightButtonTest, TheBackgroundMenuListsTheToolboxItemsUpToTheLimit)
{
    for (int i = 0; i < 150; ++i)
        ListToolbox::Add(toolbox.recent, "Recent " + std::to_string(i));
    ListToolbox::Add(toolbox.favorites, "Knob");
    ListToolbox::Add(toolbox.favorites, "Slider");
    window.SetToolbox(&toolbox);
    OffscreenResponder::Get().QueueMenuChoice(18101);
    RightClick({100, 200});
    auto menus = Menus();
    ASSERT_EQ(menus.size(), 1u);
    const PopupMenu& favorites = *menus[0].menu.GetItems()[0].subMenu;
    const PopupMenu& recent = *menus[0].menu.GetItems()[1].subMenu;
    ASSERT_EQ(recent.GetItemCount(), 99u);
    EXPECT_EQ(recent.GetItems().front().commandId, 18000u);
    EXPECT_EQ(recent.GetItems().back().commandId, 18098u);
    EXPECT_EQ(recent.GetItems().back().text, "Recent 98");
    EXPECT_EQ(Commands(favorites), (std::vector<uint32_t>{18100, 18101}));
    EXPECT_EQ(favorites.GetItems()[1].text, "Slider");
    EXPECT_EQ(main.commands, (std::vector<uint32_t>{18101}));
    // Kept in grid units.
    EXPECT_EQ(window.GetCanvas().GetPlacementPoint(), (platform::PointF{12.5f, 25}));

    // Empty lists keep the first item.
    toolbox.recent.clear();
    toolbox.favorites.clear();
    RightClick({100, 200});
    menus = Menus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].menu.GetItems()[0].subMenu->GetItemCount(), 1u);
    EXPECT_TRUE(menus[0].menu.GetItems()[1].subMenu->GetItems()[0].IsGrayed());
}

TEST_F(RightButtonTest, WithRightClickOutOfModuleTheBackgroundOpensTheParent)
{
    CInstCustom* inner = s.AddModule();
    window.GetCanvas().OpenModule(H(inner), false);
    GetPreferences().m_rightClickOutOfModule = true;
    RightClick({100, 200});
    EXPECT_TRUE(Menus().empty());
    EXPECT_EQ(s.synth.m_currentModule, s.root);
}

TEST_F(RightButtonTest, TheLinkMenuIsGrayedAndCheckedByTheLinkAndReachesTheWindow)
{
    struct Case
    {
        bool bend;
        int32_t pressX;
        std::vector<uint32_t> grayed;
    };
    // Each link runs straight along its row from client x 40 to 312; the bend point sits at
    // x 160.
    const Case cases[] = {
        {false, 150, {17010, 17012, 17013}},
        {true, 160, {17009}},
        {true, 100, {17012}},
    };
    uint16_t row = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pressX);
        BoxInst* from = s.Box(0, 1, 0, row);
        BoxInst* to = s.Box(1, 0, 40, row);
        CLink* link = s.Link(from, 0, to, 0);
        if (c.bend)
        {
            link->m_points = new CLinkPoints;
            link->m_points->Add(20, row + 1);
        }
        RightClick({c.pressX, (row + 1) * 8});
        const auto menus = Menus();
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(menus[0].owner, window.GetHandle());
        std::vector<uint32_t> grayed;
        for (const PopupMenu::Item& item : menus[0].menu.GetItems())
            if (item.IsGrayed())
                grayed.push_back(item.commandId);
        std::sort(grayed.begin(), grayed.end());
        EXPECT_EQ(grayed, c.grayed);
        // The check mark shows the straight flag is clear.
        EXPECT_TRUE(menus[0].menu.FindCommand(17010)->IsChecked());
        row += 6;
    }
}

TEST_F(RightButtonTest, TheLinkMenusChoicesReachTheWindowAndEditTheLink)
{
    BoxInst* from = s.Box(0, 1, 0, 20);
    BoxInst* to = s.Box(1, 0, 40, 20);
    CLink* link = s.Link(from, 0, to, 0);
    const auto links = [&] { return to->m_inputs[0]->m_links.size(); };
    OffscreenResponder::Get().QueueMenuChoice(17009);
    RightClick({150, 168});
    const auto menus = Menus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].owner, window.GetHandle());
    EXPECT_EQ(menus[0].answer, 17009u);
    EXPECT_TRUE(main.commands.empty());
    EXPECT_EQ(CLinkHandle(link).GetBendPoints(1), (std::vector<platform::PointF>{{19, 21}}));
    // The straight flag changes without an undo step.
    OffscreenResponder::Get().QueueMenuChoice(17010);
    RightClick({100, 168});
    EXPECT_TRUE(CLinkHandle(link).IsStraight());
    EXPECT_EQ(Steps(), 1);
    OffscreenResponder::Get().QueueMenuChoice(17011);
    RightClick({100, 168});
    EXPECT_EQ(links(), 0u);
    EXPECT_EQ(Steps(), 2);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(links(), 1u);
    ASSERT_TRUE(list.Undo());
    EXPECT_TRUE(CLinkHandle(to->m_inputs[0]->m_links[0]).GetBendPoints(1).empty());
}

// A side panel that counts its paints.
class PaintCountingPanel : public CViewportPanelWnd
{
public:
    void PaintContent(platform::Graphics& graphics) override
    {
        ++paints;
        CViewportPanelWnd::PaintContent(graphics);
    }
    int paints = 0;
};

TEST_F(RightButtonTest, LinkCommandsThatChangeTheLinkRefreshTheSidePanels)
{
    BoxInst* from = s.Box(0, 1, 0, 20);
    BoxInst* to = s.Box(1, 0, 40, 20);
    CLink* link = s.Link(from, 0, to, 0);
    PaintCountingPanel panel;
    platform::WindowSystem::Get().SetCursorPos({1000, 1000});
    ASSERT_TRUE(panel.Create("Bookmarks", platform::kWsVisible, {0, 0, 200, 60}, 0));
    window.GetCanvas().AttachBookmarkPanel(&panel);
    struct Case
    {
        uint32_t command;
        WindowPoint point;
        bool refreshes;
    } cases[] = {
        {17009, {150, 168}, true},  // a bend point is added
        {17012, {100, 168}, false}, // no bend point there: nothing changes
        {17010, {100, 168}, true},  // the straight flag of a link with bend points
        {17012, {150, 168}, true},  // the bend point is removed
        {17010, {100, 168}, false}, // no bend points: the flag stays
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        panel.paints = 0;
        OffscreenResponder::Get().QueueMenuChoice(c.command);
        RightClick(c.point);
        ASSERT_EQ(Menus().size(), 1u);
        // The command's pass asks; the flush after it draws the panels.
        EXPECT_EQ(panel.paints, 0);
        s.synth.FlushRedrawRequests();
        EXPECT_EQ(panel.paints > 0, c.refreshes);
    }
    EXPECT_FALSE(CLinkHandle(link).HasPoints());
    window.GetCanvas().AttachBookmarkPanel(nullptr);
}

TEST_F(RightButtonTest, APressOnAComponentHidesTheTooltip)
{
    Move({20, 20});
    window.GetToolTip()->ShowForRect("Box", 0, 0, 40, 32);
    ASSERT_TRUE(window.GetToolTip()->IsActive());
    RightPress({20, 20});
    EXPECT_FALSE(window.GetToolTip()->IsActive());
    EXPECT_EQ(Menus().size(), 1u);
}

// Link a runs along client row 168; link b comes down client column 240 across it. Where both
// are hit, the menu and its commands take the hovered one.
TEST_F(RightButtonTest, TheLinkMenuAndItsCommandsActOnTheHoveredLink)
{
    BoxInst* aEnd = s.Box(1, 0, 40, 20);
    s.Link(s.Box(0, 1, 0, 20), 0, aEnd, 0);
    BoxInst* end = s.Box(1, 0, 40, 32);
    CLink* b = s.Link(s.Box(0, 1, 10, 2), 0, end, 0);
    b->m_points = new CLinkPoints;
    b->m_points->Add(30, 16);
    b->m_points->Add(30, 30);
    CLinkHandle(b).ToggleStraight();
    Move({240, 200});
    ASSERT_EQ(window.GetHoveredLink().Get(), b);
    Move({240, 168});
    ASSERT_EQ(window.GetHoveredLink().Get(), b);
    // Straightening shows the menu was b's (it has bend points, a has none).
    OffscreenResponder::Get().QueueMenuChoice(17013);
    RightPress({240, 168});
    ASSERT_EQ(Menus().size(), 1u);
    EXPECT_FALSE(CLinkHandle(b).HasPoints());
    // The hover ends with the menu.
    EXPECT_TRUE(window.GetHoveredLink().IsNull());
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    ASSERT_TRUE(CLinkHandle(b).HasPoints());

    // Delete through the hover: b goes, a stays, as one step.
    Move({240, 200});
    Move({240, 168});
    OffscreenResponder::Get().QueueMenuChoice(17011);
    RightPress({240, 168});
    EXPECT_EQ(Menus().size(), 1u);
    EXPECT_TRUE(end->m_inputs[0]->m_links.empty());
    EXPECT_EQ(aEnd->m_inputs[0]->m_links.size(), 1u);
    EXPECT_TRUE(window.GetHoveredLink().IsNull());
    EXPECT_EQ(Steps(), 1);

    // The undo brings b back; hovered again and taken by the redo, it leaves no stale hover for
    // the next press, which finds only a.
    ASSERT_TRUE(list.Undo());
    ASSERT_EQ(end->m_inputs[0]->m_links.size(), 1u);
    Move({240, 200});
    ASSERT_EQ(window.GetHoveredLink().Get(), end->m_inputs[0]->m_links[0]);
    ASSERT_TRUE(list.Redo());
    RightPress({240, 200});
    const auto menus = Menus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].menu.FindCommand(17011), nullptr);
    EXPECT_TRUE(window.GetHoveredLink().IsNull());
}

TEST_F(RightButtonTest, APressWhileAnUnmovedSelectionIsDraggedShowsNoMenu)
{
    window.m_mouseMode = kModeMoveSelection;
    RightClick({20, 20});
    EXPECT_TRUE(Menus().empty());
    EXPECT_EQ(window.m_mouseMode, kModeMoveSelection);
    window.m_mouseMode = kModeIdle;
}

// Without an editor: a control gets the right press; in run mode 1 what no component takes goes
// on to the parent window, in the plug-in it goes nowhere.
TEST_F(RightButtonTest, InThePlugInARightDoubleClickReachesAControlOverAModuleLink)
{
    // A link of the root module runs under the control through its bend point.
    auto* control = new ControlModule(s.root);
    control->m_x = 20;
    control->m_y = 10;
    s.root->m_content->AddComponent(control);
    Join(a, 0, b, 0, {{22, 12}});
    SetRunMode(2);
    const WindowPoint onLink{176, 96};
    RightClick(onLink);
    platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, true, onLink);
    platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, false, onLink);
    EXPECT_EQ(control->kinds, (std::vector<int32_t>{kMouseRightDown, kMouseRightUp, kMouseRightDown,
                                                    kMouseRightDoubleClick, kMouseRightUp}));
    EXPECT_TRUE(Menus().empty());
}

TEST_F(RightButtonTest, OutsideTheEditorRightPressesGoToControlsOrTheParent)
{
    HostWindow parent;
    ASSERT_TRUE(parent.Create("host", platform::kWsVisible, {0, 0, 800, 600}, 0));
    window.Destroy();
    ASSERT_TRUE(window.Create("schematic", platform::kWsChild | platform::kWsVisible, 10, 20, 400,
                              300, parent.GetHandle()));
    auto* control = new ControlModule(s.root);
    control->m_x = 20;
    control->m_y = 10;
    s.root->m_content->AddComponent(control);
    struct Case
    {
        int runMode;
        WindowPoint press;
        size_t controlEvents;
        size_t parentPresses;
    };
    const Case cases[] = {
        {2, {170, 90}, 2, 0}, {2, {20, 200}, 0, 0}, {1, {20, 200}, 0, 1}, {1, {170, 90}, 2, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.runMode);
        SetRunMode(c.runMode);
        control->kinds.clear();
        parent.rightPresses.clear();
        RightClick(window.ClientToScreen(c.press));
        ASSERT_EQ(control->kinds.size(), c.controlEvents);
        if (c.controlEvents > 0)
        {
            EXPECT_EQ(control->kinds[0], kMouseRightDown);
            EXPECT_EQ(control->kinds[1], kMouseRightUp);
        }
        ASSERT_EQ(parent.rightPresses.size(), c.parentPresses);
        if (c.parentPresses > 0)
        {
            EXPECT_EQ(parent.rightPresses[0], (WindowPoint{c.press.x + 10, c.press.y + 20}));
        }
        EXPECT_TRUE(Menus().empty());
        EXPECT_TRUE(window.GetCaptureHolder().IsNull());
    }
    SetRunMode(0);
    window.Destroy();
}

} // namespace
