// The schematic window's handlers offscreen, one group per handler: focus, the menu a component
// tracks, the selection's repaint, the mouse dispatch, the keys, the tooltip's relay, the
// running of front-panel edits, the overlay pass, the properties box, the link drag and the
// hover, driven by input injected into the window layer on a manual GUI loop.

#include "LinkFixture.h"
#include "PanelSchematic.h"

#include "editor/schematic/EditFinishedNotify.h"
#include "editor/schematic/SchematicToolbox.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/widgets/ToolTip.h"
#include "editor/support/undo/SchematicGuiActions.h"
#include "editor/support/undo/UndoList.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"
#include "platform/Log.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "platform/ui/OffscreenResponder.h"
#include "platform/ui/PopupMenu.h"
#include "primitives/gui/EditStateData.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/MouseTarget.h"
#include "support/SlowStepProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using platform::WindowPoint;
using platform::WindowSystem;

// A window that counts its buffer rebuilds and whole repaints and records its area repaints.
class HandlerWindow : public CSchematicWnd
{
public:
    void RebuildBackBuffer() override
    {
        ++rebuilds;
        if (duringRebuild)
            duringRebuild();
        CSchematicWnd::RebuildBackBuffer();
    }
    void RedrawAll(bool itemFlag) override
    {
        ++wholeRepaints;
        CSchematicWnd::RedrawAll(itemFlag);
    }
    void RedrawArea(const platform::RectF& rect, uint32_t flags) override
    {
        areas.push_back(rect);
        CSchematicWnd::RedrawArea(rect, flags);
    }
    std::vector<CInstHandle>& DragList() { return m_moveItems; }
    bool IsLeftDown() const { return m_leftDown; }

    int rebuilds = 0;
    int wholeRepaints = 0;
    std::vector<platform::RectF> areas;
    // Runs inside each rebuild, before the render.
    std::function<void()> duringRebuild;
};

class HandlerToolbox : public ISchematicToolbox
{
public:
    void AttachSchematicWnd(CSchematicWnd*) override {}
    void MarkTypeUsed(int16_t) override {}
    void RedrawList() override { ++listRepaints; }
    CGOToolboxItem* FindItemByName(const std::string&) override { return nullptr; }
    std::vector<CGOToolboxItem*> GetRecentItems() override { return {}; }
    std::vector<CGOToolboxItem*> GetFavoriteItems() override { return {}; }
    void AddModulesFromSelection(const std::vector<CInstHandle>&) override {}

    int listRepaints = 0;
};

// A box that takes the mouse wherever it lies.
class HandlerTargetBox : public BoxInst
{
public:
    using BoxInst::BoxInst;
    CMouseTarget* GetMouseTarget(platform::PointF) override { return &target; }
    // The kinds of the events it got, hover moves left out.
    std::vector<int32_t> Kinds() const
    {
        std::vector<int32_t> kinds;
        for (const Event& event : events)
            if (event.kind != kMouseMove)
                kinds.push_back(event.kind);
        return kinds;
    }
    CMouseTarget target;
};

// A box whose press tracks a menu through the window, as a drop list does.
class HandlerMenuBox : public HandlerTargetBox
{
public:
    using HandlerTargetBox::HandlerTargetBox;
    void OnMouse(CMouseEventInfo& event) override
    {
        HandlerTargetBox::OnMouse(event);
        if (event.m_kind != kMouseLeftDown || window == nullptr)
            return;
        platform::PopupMenu menu;
        menu.AppendItem(platform::kMfString, 7, "Seven");
        chosen = window->TrackPopupMenuAt(menu, menuPoint);
    }
    CSchematicWnd* window = nullptr;
    WindowPoint menuPoint{10, 10};
    uint32_t chosen = 0;
};

// A box with a name, so that it has a description for the tooltip.
class HandlerNamedBox : public BoxInst
{
public:
    using BoxInst::BoxInst;
    std::string GetName() override { return "Named"; }
};

// The window (400 by 300 at the screen's origin) over the link fixture's root at zoom 8, with
// an undo list and a toolbox, on a manual GUI loop and a test clock.
class SchematicWndHandlersTest : public LinkTest
{
protected:
    SchematicWndHandlersTest() : m_scope(m_clock)
    {
        WindowSystem::Get().Reset();
        // Menus shown by tests of other fixtures do not count here.
        platform::OffscreenResponder::Get().Reset();
        s.synth.m_undoList = &list;
        window.AttachEngine(&s.synth);
        EXPECT_TRUE(window.Create("schematic", platform::kWsVisible, 0, 0, 400, 300, 0));
        window.SetToolbox(&toolbox);
        // A move to the point an earlier test ended at would be dropped as a repeat.
        Move({399, 299});
    }
    ~SchematicWndHandlersTest() override
    {
        window.SetToolbox(nullptr);
        s.synth.m_undoList = nullptr;
        window.Destroy();
        s.synth.m_schematicWnd = nullptr;
        WindowSystem::Get().Reset();
        platform::OffscreenResponder::Get().Reset();
        platform::TakeRecordedMessageBoxes();
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }

    void Move(WindowPoint point) { WindowSystem::Get().InjectMouseMove(point); }
    void Button(platform::MouseButton button, bool down, WindowPoint point)
    {
        Move(point);
        WindowSystem::Get().InjectMouseButton(button, down, point);
    }
    void Press(WindowPoint point) { Button(platform::MouseButton::Left, true, point); }
    void Release(WindowPoint point) { Button(platform::MouseButton::Left, false, point); }
    void Click(platform::MouseButton button, WindowPoint point)
    {
        Button(button, true, point);
        Button(button, false, point);
    }
    void Advance(uint32_t milliseconds)
    {
        for (uint32_t i = 0; i < milliseconds; ++i)
        {
            m_clock.Advance(1);
            platform::GuiThread::Get().Pump();
        }
    }
    // The client point of a connector of a component at zoom 8, and points on an input (at
    // the box's left edge) and on an output (at its right edge, which the box leaves out).
    static WindowPoint At(CInst* component, int number)
    {
        const platform::PointF point = H(component).GetConnectorPosition(number, 8);
        return {int32_t(std::lround(point.X)), int32_t(std::lround(point.Y))};
    }
    static WindowPoint OnInput(CInst* component, int index)
    {
        const WindowPoint point = At(component, index);
        return {point.x + 4, point.y};
    }
    static WindowPoint OnOutput(CInst* component, int number)
    {
        const WindowPoint point = At(component, number);
        return {point.x - 4, point.y};
    }
    CToolTip& Tip() { return *window.GetToolTip(); }
    // Whole renders of the view, since the probe was last cleared, that ran inside a hold of
    // the audio mutex.
    int RendersInHold() const
    {
        int held = 0;
        for (const SlowStepSeen& seen : probe.Steps("schematic view"))
            held += seen.heldByItsThread ? 1 : 0;
        return held;
    }

    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_scope;
    CUndoList list{[] { return true; }};
    HandlerToolbox toolbox;
    HandlerWindow window;
    // Sees each whole render of the view.
    ScopedSlowStepProbe probe;
};

bool CoversRect(const platform::RectF& outer, const platform::RectF& inner)
{
    return outer.X <= inner.X && outer.Y <= inner.Y &&
           outer.X + outer.Width >= inner.X + inner.Width &&
           outer.Y + outer.Height >= inner.Y + inner.Height;
}

// Focus
// ---------------------------------------------------------------------------------------------

using SchematicWndFocusTest = SchematicWndHandlersTest;

TEST_F(SchematicWndFocusTest, BecomingTheActiveWindowRepaintsTheToolboxList)
{
    platform::Window other;
    ASSERT_TRUE(other.Create("other", platform::kWsVisible, {500, 0, 510, 10}, 0));
    window.SetFocus();
    EXPECT_EQ(toolbox.listRepaints, 1);
    // Still the active schematic window: no repaint when the focus comes back.
    other.SetFocus();
    window.SetFocus();
    EXPECT_EQ(toolbox.listRepaints, 1);
    // Another schematic window was active in between.
    CSchematicWnd second;
    ASSERT_TRUE(second.Create("second", platform::kWsVisible, 500, 20, 10, 10, 0));
    second.SetFocus();
    window.SetFocus();
    EXPECT_EQ(toolbox.listRepaints, 2);
}

// Only a press takes the focus: a pointer passing over the window, as while an export's
// progress dialog has it, leaves the focus where it is.
TEST_F(SchematicWndFocusTest, APressTakesTheFocusAndHoveringNever)
{
    platform::Window other;
    ASSERT_TRUE(other.Create("other", platform::kWsVisible, {500, 0, 510, 10}, 0));
    other.SetFocus();
    for (WindowPoint point : {WindowPoint{10, 10}, WindowPoint{200, 150}, WindowPoint{390, 290}})
        Move(point);
    Advance(50);
    EXPECT_TRUE(other.HasFocus());
    Press({200, 150});
    Release({200, 150});
    EXPECT_TRUE(window.HasFocus());
}

TEST_F(SchematicWndFocusTest, LosingTheFocusEmptiesTheDragListAndForgetsBothHovers)
{
    BoxInst* from = s.Box(0, 1, 2, 2);
    BoxInst* to = s.Box(1, 0, 30, 12);
    Join(from, 0, to, 0);
    platform::Window other;
    ASSERT_TRUE(other.Create("other", platform::kWsVisible, {500, 0, 510, 10}, 0));
    window.SetFocus();
    // The pointer on the link half way, then a connector hovered besides.
    const WindowPoint a = At(from, 0), b = At(to, 0);
    Move({(a.x + b.x) / 2, (a.y + b.y) / 2});
    ASSERT_FALSE(window.GetHoveredLink().IsNull());
    window.BeginConnectorHover(H(from).GetConnector(0));
    Advance(100);
    ASSERT_GT(window.GetConnectorHoverTime(), 0.0f);
    ASSERT_GT(window.GetLinkHoverTime(), 0.0f);
    window.DragList() = {H(from)};
    other.SetFocus();
    EXPECT_TRUE(window.DragList().empty());
    EXPECT_EQ(window.GetHoveredConnector(), nullptr);
    EXPECT_EQ(window.GetConnectorHoverTime(), 0.0f);
    EXPECT_TRUE(window.GetHoveredLink().IsNull());
    EXPECT_EQ(window.GetLinkHoverTime(), 0.0f);
    EXPECT_TRUE(window.m_forcePaint);
}

// A component's menu (TrackPopupMenuAt)
// ---------------------------------------------------------------------------------------------

using SchematicWndMenuTest = SchematicWndHandlersTest;

TEST_F(SchematicWndMenuTest, AComponentMenuLetsTheMouseGoBeforeItIsTracked)
{
    auto* box = new HandlerMenuBox(s.root, 0, 0);
    box->m_x = 20;
    box->m_y = 10;
    box->window = &window;
    s.root->m_content->AddComponent(box);
    platform::OffscreenResponder::Get().QueueMenuChoice(7);
    Press({170, 90});
    EXPECT_EQ(box->chosen, 7u);
    const std::vector<platform::OffscreenResponder::ShownMenu> shown =
        platform::OffscreenResponder::Get().TakeShownMenus();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, window.GetHandle());
    EXPECT_EQ(shown[0].point, window.ClientToScreen(box->menuPoint));
    // Nothing holds the mouse, and the component heard of no end of a capture in the middle of
    // its own press.
    EXPECT_TRUE(window.GetCaptureHolder().IsNull());
    EXPECT_EQ(WindowSystem::Get().GetCapture(), 0u);
    EXPECT_FALSE(window.IsLeftDown());
    EXPECT_EQ(box->Kinds(), (std::vector<int32_t>{kMouseLeftDown}));
    // The release reaches it as a plain release over it.
    Release({170, 90});
    EXPECT_EQ(box->Kinds(), (std::vector<int32_t>{kMouseLeftDown, kMouseLeftUp}));
}

// The selection's repaint
// ---------------------------------------------------------------------------------------------

using SchematicWndRedrawTest = SchematicWndHandlersTest;

TEST_F(SchematicWndRedrawTest, TheSelectionsRepaintCoversThePendingAutomaticLinks)
{
    BoxInst* selected = s.Box(0, 0, 2, 20);
    BoxInst* from = s.Box(0, 1, 20, 2);
    BoxInst* to = s.Box(1, 0, 40, 2);
    window.GetCanvas().SetSelected(H(selected), true);
    window.GetAutoLinks().Show({CLinkRef(H(from), 0, H(to), 0)}, CLinkHandle(),
                               CAutoLinks::kBlinksLinkSelected);
    window.areas.clear();
    window.RedrawSelection();
    ASSERT_EQ(window.areas.size(), 1u);
    EXPECT_TRUE(CoversRect(window.areas[0], window.GetSelectionRect()));
    EXPECT_TRUE(CoversRect(window.areas[0], window.GetAutoLinks().GetBounds()));
}

TEST_F(SchematicWndRedrawTest, SelectingOneItemRepaintsTheOldAndTheNewSelectionOnly)
{
    BoxInst* first = s.Box(0, 0, 2, 2);
    BoxInst* second = s.Box(0, 0, 20, 20);
    window.RedrawAll(false);
    struct Case
    {
        const char* name;
        bool selected;
        size_t areas;
    } cases[] = {{"nothing selected before", false, 1}, {"another item selected", true, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        window.GetCanvas().ClearSelection(false);
        if (c.selected)
            window.GetCanvas().SetSelected(H(first), true);
        const platform::RectF before = window.GetSelectionRect();
        window.wholeRepaints = 0;
        window.areas.clear();
        Press({176, 176});
        ASSERT_EQ(window.GetCanvas().GetSelection(), std::vector<CInstHandle>{H(second)});
        EXPECT_EQ(window.wholeRepaints, 0);
        ASSERT_EQ(window.areas.size(), c.areas);
        if (c.selected)
            EXPECT_TRUE(CoversRect(window.areas.front(), before));
        EXPECT_TRUE(CoversRect(window.areas.back(), window.GetSelectionRect()));
        // The old selection's area shows what a whole repaint shows: the old item without its
        // highlight.
        const auto area = [&]
        {
            std::vector<uint32_t> pixels;
            const platform::Bitmap& screen = window.GetSurface();
            for (int32_t y = std::max(int32_t(before.Y), 0);
                 y < std::min(int32_t(before.Y + before.Height), screen.GetHeight()); ++y)
                for (int32_t x = std::max(int32_t(before.X), 0);
                     x < std::min(int32_t(before.X + before.Width), screen.GetWidth()); ++x)
                    pixels.push_back(screen.GetPixel(x, y));
            return pixels;
        };
        const std::vector<uint32_t> pressed = area();
        Release({176, 176});
        window.RedrawAll(false);
        if (c.selected)
            EXPECT_TRUE(area() == pressed);
        Advance(1000);
    }
}

TEST_F(SchematicWndRedrawTest, APressAfterAMenuRepaintsTheWholeView)
{
    for (const bool menu : {false, true})
    {
        SCOPED_TRACE(menu ? "after a menu" : "without a menu");
        if (menu)
        {
            platform::OffscreenResponder::Get().QueueMenuChoice(0);
            Click(platform::MouseButton::Right, {300, 250});
            ASSERT_TRUE(window.m_paintingDeferred);
        }
        window.wholeRepaints = 0;
        Press({300, 250});
        EXPECT_EQ(window.wholeRepaints, menu ? 1 : 0);
        EXPECT_FALSE(window.m_paintingDeferred);
        Release({300, 250});
        Advance(1000);
    }
}

// The mouse dispatch
// ---------------------------------------------------------------------------------------------

using SchematicWndMouseTest = SchematicWndHandlersTest;

TEST_F(SchematicWndMouseTest, OpeningAModuleOrItsParentRepaintsTheToolboxList)
{
    CInstCustom* inner = s.AddModule();
    // Opening a module gives the view the focus: the window is the active one already.
    window.SetFocus();
    toolbox.listRepaints = 0;
    window.GetCanvas().SetSelected(H(inner), true);
    ASSERT_TRUE(window.EnterSelectedModule());
    EXPECT_EQ(toolbox.listRepaints, 1);
    ASSERT_TRUE(window.GoToParentModule());
    EXPECT_EQ(toolbox.listRepaints, 2);
}

TEST_F(SchematicWndMouseTest, AMoveToTheComponentHoldingTheMouseHidesTheTip)
{
    auto* box = new HandlerTargetBox(s.root, 0, 0);
    box->m_x = 20;
    box->m_y = 10;
    s.root->m_content->AddComponent(box);
    Press({170, 90});
    ASSERT_EQ(window.GetCaptureHolder().Get(), box);
    Tip().ShowForRect("tip", 0, 0, 400, 300);
    ASSERT_TRUE(Tip().IsActive());
    Move({172, 92});
    EXPECT_FALSE(Tip().IsActive());
    EXPECT_EQ(box->Kinds().back(), kMouseCapturedMove);
}

TEST_F(SchematicWndMouseTest, AHoveredConnectorKeepsItsComponentsTargetHoverOut)
{
    auto* box = new HandlerTargetBox(s.root, 1, 0);
    box->m_x = 30;
    box->m_y = 12;
    s.root->m_content->AddComponent(box);
    const auto hoverMoves = [box]
    {
        return std::count_if(box->events.begin(), box->events.end(),
                             [](const auto& event) { return event.kind == kMouseMove; });
    };
    const WindowPoint onInput = OnInput(box, 0);
    Move(onInput);
    ASSERT_EQ(window.GetHoveredConnector(), H(box).GetConnector(0));
    // Over the connector only the hover target's own move arrives, not the target hover's.
    box->events.clear();
    Move({onInput.x, onInput.y + 1});
    ASSERT_EQ(window.GetHoveredConnector(), H(box).GetConnector(0));
    EXPECT_EQ(hoverMoves(), 1);
    // Off the connector, on the body, the component gets both.
    Move({onInput.x + 40, onInput.y + 8});
    ASSERT_EQ(window.GetHoveredConnector(), nullptr);
    box->events.clear();
    Move({onInput.x + 41, onInput.y + 8});
    EXPECT_EQ(hoverMoves(), 2);
}

struct HandlerLeaveCase
{
    const char* name;
    bool menuOpen;
    size_t events;
};

class SchematicWndLeaveTest : public SchematicWndHandlersTest,
                              public ::testing::WithParamInterface<HandlerLeaveCase>
{
};

TEST_P(SchematicWndLeaveTest, TheLeaveMovesTheHoverOnlyWhileNoMenuIsOpen)
{
    auto* box = new HandlerTargetBox(s.root, 0, 0);
    box->m_x = 20;
    box->m_y = 10;
    s.root->m_content->AddComponent(box);
    Move({170, 90});
    ASSERT_EQ(window.GetHoverTarget().Get(), box);
    box->events.clear();
    window.m_paintingDeferred = GetParam().menuOpen;
    Move({600, 500});
    EXPECT_EQ(box->events.size(), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(Menus, SchematicWndLeaveTest,
                         ::testing::Values(HandlerLeaveCase{"MenuOpen", true, 0},
                                           HandlerLeaveCase{"NoMenu", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchematicWndMouseTest, TheReleaseEmptiesTheDragList)
{
    BoxInst* box = s.Box(0, 0, 20, 10);
    Press({176, 100});
    ASSERT_EQ(window.m_mouseMode, kModeMoveSelection);
    ASSERT_EQ(window.DragList().size(), 1u);
    Release({176, 100});
    EXPECT_TRUE(window.DragList().empty());
    EXPECT_EQ(window.GetCanvas().GetSelection(), std::vector<CInstHandle>{H(box)});
}

// Keys
// ---------------------------------------------------------------------------------------------

struct HandlerSyncKeyCase
{
    const char* name;
    bool ctrl;
    bool shift;
    int answer;
    bool handled;
    bool asked;
    bool cleared;
};

class SchematicWndSyncKeyTest : public SchematicWndHandlersTest,
                                public ::testing::WithParamInterface<HandlerSyncKeyCase>
{
};

TEST_P(SchematicWndSyncKeyTest, CtrlShiftSAsksThenClearsEverySyncId)
{
    const HandlerSyncKeyCase& c = GetParam();
    // Two synced modules in the engine's schematic.
    CInstCustom* top = s.synth.m_rootContainer;
    ASSERT_NE(top, nullptr);
    const int16_t id = s.synth.NewModuleSyncId();
    std::vector<CInstCustom*> synced;
    for (int i = 0; i < 2; ++i)
    {
        auto* module = new CInstCustom(1, top, {0, 0}, nullptr);
        top->m_content->AddComponent(module);
        H(module).SetSync(id);
        synced.push_back(module);
    }
    platform::TakeRecordedMessageBoxes();
    platform::OffscreenResponder::Get().QueueMessageBoxAnswer(c.answer);
    Hold(platform::kVkControl, c.ctrl);
    Hold(platform::kVkShift, c.shift);
    const int repaints = window.wholeRepaints;
    EXPECT_EQ(window.HandleEditorKeyDown('S', 1, 0), c.handled);
    const std::vector<platform::RecordedMessageBox> boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u);
    if (c.asked)
    {
        EXPECT_EQ(boxes[0].type & 0xF, unsigned(platform::kMbYesNo));
    }
    for (CInstCustom* module : synced)
        EXPECT_EQ(H(module).GetSyncId(), c.cleared ? 0 : id);
    EXPECT_EQ(window.wholeRepaints - repaints, c.cleared ? 1 : 0);
    // The wait cursor is gone again.
    EXPECT_NE(WindowSystem::Get().GetCursor(), platform::kIdcWait);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SchematicWndSyncKeyTest,
    ::testing::Values(
        HandlerSyncKeyCase{"Yes", true, true, platform::kIdYes, true, true, true},
        HandlerSyncKeyCase{"No", true, true, platform::kIdNo, true, true, false},
        HandlerSyncKeyCase{"CtrlAlone", true, false, platform::kIdYes, false, false, false},
        HandlerSyncKeyCase{"ShiftAlone", false, true, platform::kIdYes, false, false, false},
        HandlerSyncKeyCase{"Neither", false, false, platform::kIdYes, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

using SchematicWndKeysTest = SchematicWndHandlersTest;

TEST_F(SchematicWndKeysTest, DigitsAndFunctionKeysThatChangeTheModuleRepaintTheToolboxList)
{
    CInstCustom* inner = s.AddModule();
    window.SetFocus();
    ASSERT_TRUE(window.GetCanvas().OpenModule(H(inner), false));
    ASSERT_TRUE(window.AssignBookmark(0));
    toolbox.listRepaints = 0;
    EXPECT_TRUE(window.HandleEditorKeyDown('1', 1, 0));
    EXPECT_EQ(window.GetCanvas().GetCurrentModule(), H(s.root));
    EXPECT_EQ(toolbox.listRepaints, 1);
    EXPECT_TRUE(window.HandleEditorKeyDown(0x70, 1, 0));
    EXPECT_EQ(window.GetCanvas().GetCurrentModule(), H(inner));
    EXPECT_EQ(toolbox.listRepaints, 2);
    // A digit beyond the navigator's entries opens nothing and repaints nothing.
    EXPECT_TRUE(window.HandleEditorKeyDown('9', 1, 0));
    EXPECT_EQ(toolbox.listRepaints, 2);
}

TEST_F(SchematicWndKeysTest, WheelNotchesQueuedBehindATurnGoUnhandled)
{
    const float zoom = window.GetCanvas().GetZoom();
    const WindowPoint screen = window.ClientToScreen({200, 150});
    Move(screen);
    // Three notches towards the user, each two units down.
    const uint64_t towards = uint64_t(uint16_t(int16_t(-platform::kWheelDelta))) << 16;
    for (int i = 0; i < 3; ++i)
        WindowSystem::Get().PostMessage(window.GetHandle(), platform::kWmMouseWheel, towards,
                                        platform::MakePointParam(screen));
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    EXPECT_EQ(window.GetCanvas().GetOrigin().Y, 2 * zoom);
}

// The tooltip
// ---------------------------------------------------------------------------------------------

using SchematicWndTipTest = SchematicWndHandlersTest;

// The whole view is rendered again at the next paint, which holds no audio mutex, not in the
// notification's pass.
TEST_F(SchematicWndTipTest, TheTipIsMadeWithTheWindowAndItsShowingRebuildsTheBuffersAtThePaint)
{
    EXPECT_TRUE(Tip().Exists());
    window.rebuilds = 0;
    probe.Clear();
    EXPECT_EQ(WindowSystem::Get().SendNotify(window.GetHandle(), CToolTip::kNotifyShowing,
                                             std::make_unique<CToolTipNotify>(0, 0, 0)),
              1);
    EXPECT_EQ(window.rebuilds, 0);
    EXPECT_TRUE(window.m_fullRepaint);
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    EXPECT_EQ(window.rebuilds, 1);
    EXPECT_EQ(RendersInHold(), 0);
}

// A finished in-place edit (a front panel's value edit) and a finished code edit render the
// whole view at the next paint, not in the notification's pass.
TEST_F(SchematicWndTipTest, AFinishedEditRendersTheViewAtThePaint)
{
    auto* box = new HandlerNamedBox(s.root, 0, 0);
    s.root->m_content->AddComponent(box);
    for (uint32_t id : {CEditFinishedNotify::kInPlaceEdit, CEditFinishedNotify::kCodeEditor})
    {
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
        window.rebuilds = 0;
        probe.Clear();
        window.wholeRepaints = 0;
        auto record = std::make_unique<CEditFinishedNotify>();
        record->component = box;
        record->before = std::make_unique<CEditStateData>("same");
        record->after = std::make_unique<CEditStateData>("same");
        EXPECT_EQ(WindowSystem::Get().SendNotify(window.GetHandle(), id, std::move(record)), 1);
        EXPECT_EQ(window.rebuilds, 0) << id;
        EXPECT_EQ(window.wholeRepaints, 0) << id;
        EXPECT_TRUE(window.m_fullRepaint) << id;
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
        EXPECT_EQ(window.rebuilds, 1) << id;
        EXPECT_EQ(RendersInHold(), 0) << id;
    }
}

// A finished in-place edit that a press elsewhere ended replays that press: the whole view is
// rendered once, with the audio mutex free: by the move, the selection band or the properties
// box the press begins, the notification's pass giving its hold up for it, or at the next paint
// when the press renders none (a press on a component that takes the mouse).
TEST_F(SchematicWndTipTest, AFinishedEditsReplayedPressRendersTheViewOnceWithTheAudioMutexFree)
{
    auto* box = new HandlerNamedBox(s.root, 0, 0);
    box->m_x = 20;
    box->m_y = 10;
    s.root->m_content->AddComponent(box);
    auto* target = new HandlerTargetBox(s.root, 0, 0);
    target->m_x = 20;
    target->m_y = 25;
    target->takesMouse = true;
    s.root->m_content->AddComponent(target);
    const struct
    {
        const char* name;
        WindowPoint press;
        // The box is selected before the press.
        bool selected;
        int32_t mode;
        // Renders in the notification's pass, and at the paint after it.
        int rendersInNotification;
        int rendersAtPaint;
    } cases[] = {{"move", {176, 100}, false, kModeMoveSelection, 1, 0},
                 {"band", {300, 250}, false, kModeSelectionBand, 1, 0},
                 {"band clearing the selection", {300, 250}, true, kModeSelectionBand, 1, 0},
                 {"component", {176, 220}, false, kModeIdle, 0, 1}};
    for (const auto& c : cases)
    {
        window.GetCanvas().ClearSelection(true);
        if (c.selected)
            window.GetCanvas().SetSelected(H(box), true);
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
        Move(c.press);
        window.rebuilds = 0;
        probe.Clear();
        window.wholeRepaints = 0;
        auto record = std::make_unique<CEditFinishedNotify>();
        record->component = box;
        record->rePress = 1;
        EXPECT_EQ(WindowSystem::Get().SendNotify(
                      window.GetHandle(), CEditFinishedNotify::kInPlaceEdit, std::move(record)),
                  1);
        EXPECT_EQ(window.m_mouseMode, c.mode) << c.name;
        EXPECT_EQ(window.rebuilds + window.wholeRepaints, c.rendersInNotification) << c.name;
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
        EXPECT_EQ(window.rebuilds + window.wholeRepaints,
                  c.rendersInNotification + c.rendersAtPaint)
            << c.name;
        EXPECT_EQ(RendersInHold(), 0) << c.name;
        Release(c.press);
    }
}

class SchematicWndTipShownTest : public SchematicWndHandlersTest
{
protected:
    SchematicWndTipShownTest()
    {
        auto* named = new HandlerNamedBox(s.root, 0, 0);
        named->m_x = 20;
        named->m_y = 10;
        s.root->m_content->AddComponent(named);
        box = named;
        window.SetFocus();
    }
    // The pointer rests on the box until its description shows.
    void ShowTip()
    {
        Move({170, 90});
        Advance(CToolTip::kShowDelay);
        ASSERT_TRUE(Tip().IsShown());
    }

    BoxInst* box = nullptr;
};

TEST_F(SchematicWndTipShownTest, EveryMoveRestartsTheShowDelay)
{
    Move({170, 90});
    ASSERT_TRUE(Tip().IsActive());
    Advance(600);
    Move({171, 90});
    Advance(600);
    EXPECT_FALSE(Tip().IsShown());
    window.m_fullRepaint = false;
    Advance(400);
    EXPECT_TRUE(Tip().IsShown());
    // The window heard that the tip shows: its view is rendered again at the next paint.
    EXPECT_TRUE(window.m_fullRepaint);
}

enum class HandlerDismisser
{
    kMiddle,
    kRight,
    kWheel,
};

struct HandlerDismissCase
{
    const char* name;
    HandlerDismisser by;
};

class SchematicWndTipDismissTest : public SchematicWndTipShownTest,
                                   public ::testing::WithParamInterface<HandlerDismissCase>
{
};

TEST_P(SchematicWndTipDismissTest, AButtonOrTheWheelHidesAShownTip)
{
    ShowTip();
    switch (GetParam().by)
    {
    case HandlerDismisser::kMiddle:
        Click(platform::MouseButton::Middle, {170, 90});
        break;
    case HandlerDismisser::kRight:
        Click(platform::MouseButton::Right, {170, 90});
        break;
    case HandlerDismisser::kWheel:
        // Away from the user at the top of the view, which cannot scroll further up.
        WindowSystem::Get().InjectMouseWheel(platform::kWheelDelta, {170, 90});
        break;
    }
    EXPECT_FALSE(Tip().IsShown());
}

INSTANTIATE_TEST_SUITE_P(Input, SchematicWndTipDismissTest,
                         ::testing::Values(HandlerDismissCase{"Middle", HandlerDismisser::kMiddle},
                                           HandlerDismissCase{"Right", HandlerDismisser::kRight},
                                           HandlerDismissCase{"Wheel", HandlerDismisser::kWheel}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchematicWndTipShownTest, AKeyHidesAShownTipAndPaintsWhatWaitsFirst)
{
    ShowTip();
    window.Invalidate(false);
    ASSERT_TRUE(window.NeedsPaint());
    // F2: no bookmark 1, so the key changes nothing else.
    constexpr uint32_t kVkF2 = 0x71;
    WindowSystem::Get().InjectKey(kVkF2, true);
    EXPECT_FALSE(Tip().IsShown());
    EXPECT_FALSE(window.NeedsPaint());
    WindowSystem::Get().InjectKey(kVkF2, false);
}

TEST_F(SchematicWndTipShownTest, AStartingLinkDragHidesTheTip)
{
    Move({170, 90});
    ASSERT_TRUE(Tip().IsActive());
    BoxInst* source = s.Box(0, 1, 2, 2);
    const WindowPoint output = OnOutput(source, 0);
    window.BeginLinkDrag({float(output.x), float(output.y)}, {float(output.x), float(output.y)});
    EXPECT_FALSE(Tip().IsActive());
    window.EndLinkDrag({float(output.x), float(output.y)});
}

// Running a front-panel edit
// ---------------------------------------------------------------------------------------------

// Two synced copies of the panel module in the shown root; the front-panel editor edits the
// first.
class SchematicWndPanelEditTest : public SchematicWndHandlersTest
{
protected:
    SchematicWndPanelEditTest()
    {
        const int16_t id = s.synth.NewModuleSyncId();
        H(first.m).SetSync(id);
        H(second.m).SetSync(id);
        window.GetCanvas().SetSelected(H(first.m), true);
        window.ResyncGuiEditor(H(first.m));
    }

    PanelSchematic first{s};
    PanelSchematic second{s};
};

TEST_F(SchematicWndPanelEditTest, AFrontPanelEditIsRepeatedInTheSyncedCopiesAsOneStep)
{
    ASSERT_EQ(window.GetGuiEditor().GetCurrentModule(), H(first.m));
    window.RunAction(std::make_unique<CSchematicGuiActionMoveItems>(
        &window.GetCanvas(), std::vector<CGuiItemHandle>{CGuiItemHandle(first.c)},
        platform::PointF{16, 0}));
    EXPECT_EQ(first.c->GetPanelArea(), (platform::RectF{16, 8, 4, 4}));
    EXPECT_EQ(second.c->GetPanelArea(), (platform::RectF{16, 8, 4, 4}));
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(first.c->GetPanelArea(), (platform::RectF{14, 8, 4, 4}));
    EXPECT_EQ(second.c->GetPanelArea(), (platform::RectF{14, 8, 4, 4}));
    EXPECT_FALSE(list.CanUndo());
}

// The overlay pass
// ---------------------------------------------------------------------------------------------

using SchematicWndOverlayTest = SchematicWndHandlersTest;

TEST_F(SchematicWndOverlayTest, OnlyTheFirstHoverMarkIsDrawnConnectorBeforeLink)
{
    BoxInst* from = s.Box(0, 1, 2, 2);
    BoxInst* to = s.Box(1, 0, 30, 12);
    Join(from, 0, to, 0);
    const auto records = [this]
    {
        platform::RecordingGraphics graphics;
        window.DrawOverlays(graphics);
        return graphics.GetRecords().size();
    };
    const size_t none = records();
    const WindowPoint a = At(from, 0), b = At(to, 0);
    Move({(a.x + b.x) / 2, (a.y + b.y) / 2});
    ASSERT_FALSE(window.GetHoveredLink().IsNull());
    const size_t linkAlone = records();
    EXPECT_GT(linkAlone, none);
    window.BeginConnectorHover(H(from).GetConnector(0));
    const size_t both = records();
    window.ForgetHover();
    window.BeginConnectorHover(H(from).GetConnector(0));
    const size_t connectorAlone = records();
    EXPECT_GT(connectorAlone, none);
    EXPECT_EQ(both, connectorAlone);
}

// The properties box of a left press
// ---------------------------------------------------------------------------------------------

struct HandlerPropertiesCase
{
    const char* name;
    bool ctrl;
    // The pressed module shows its properties, and they are pinned, before the press.
    bool pressedShowsProperties;
    bool pressedPinned;
    // Afterwards, for the pressed module and the other selected one.
    bool properties[2];
    bool pinned[2];
};

class SchematicWndPropertiesBoxTest : public SchematicWndHandlersTest,
                                      public ::testing::WithParamInterface<HandlerPropertiesCase>
{
protected:
    // A module at (x, y) with a panel view and a properties view, the panel shown.
    CInstCustom* AddModule(uint16_t x, uint16_t y)
    {
        auto* module = new CInstCustom(1, s.root, {float(x), float(y)}, nullptr);
        s.root->m_content->AddComponent(module);
        PanelSchematic::AddView(module, {0, 0, 8, 6});
        auto* properties = new CInstModuleGui(kTypeIdModuleGuiProperties, module, {0, 0}, true);
        module->m_content->AddComponent(properties);
        properties->SetPanelArea(false, {0, 0, 8, 6});
        return module;
    }
};

TEST_P(SchematicWndPropertiesBoxTest, APressOnThePropertiesBoxTogglesOrPinsEverySelectedModule)
{
    const HandlerPropertiesCase& c = GetParam();
    CInstCustom* pressed = AddModule(10, 10);
    CInstCustom* other = AddModule(30, 10);
    ASSERT_TRUE(H(pressed).HasPropertiesGui());
    ASSERT_FALSE(H(pressed).IsPropertiesView());
    if (c.pressedShowsProperties)
        H(pressed).RefreshPanelView();
    H(pressed).SetPropertiesPinned(c.pressedPinned);
    window.GetCanvas().SelectItems({H(pressed), H(other)}, false);
    const platform::RectF button = H(pressed).GetPropertiesButtonRect(8);
    ASSERT_GT(button.Width, 0);
    Hold(platform::kVkControl, c.ctrl);
    window.rebuilds = 0;
    const WindowPoint point{int32_t(button.X + button.Width / 2),
                            int32_t(button.Y + button.Height / 2)};
    probe.Clear();
    Press(point);
    EXPECT_GE(window.rebuilds, 1);
    // The press is a pass: the whole view is rendered with the audio mutex free.
    EXPECT_EQ(RendersInHold(), 0);
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    Release(point);
    Hold(platform::kVkControl, false);
    CInstCustom* modules[2] = {pressed, other};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(H(modules[i]).IsPropertiesView(), c.properties[i]) << i;
        EXPECT_EQ(H(modules[i]).IsPropertiesPinned(), c.pinned[i]) << i;
    }
    EXPECT_EQ(window.GetCanvas().GetSelection().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, SchematicWndPropertiesBoxTest,
    ::testing::Values(
        // Without Ctrl every selected module shows its other view, unpinned.
        HandlerPropertiesCase{"Plain", false, false, false, {true, true}, {false, false}},
        HandlerPropertiesCase{
            "PlainOnShownProperties", false, true, true, {false, true}, {false, false}},
        // With Ctrl on shown properties the pin of every selected module is switched.
        HandlerPropertiesCase{
            "CtrlOnShownProperties", true, true, false, {true, false}, {true, true}},
        HandlerPropertiesCase{
            "CtrlOnPinnedProperties", true, true, true, {true, false}, {false, false}},
        // With Ctrl on a shown panel the views switch and every selected module is pinned.
        HandlerPropertiesCase{"CtrlOnPanel", true, false, false, {true, true}, {true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// The link drag
// ---------------------------------------------------------------------------------------------

using SchematicWndLinkDragTest = SchematicWndHandlersTest;

TEST_F(SchematicWndLinkDragTest, TheConnectorUnderTheReleaseStartsItsHoverAnew)
{
    BoxInst* from = s.Box(0, 1, 2, 2);
    BoxInst* to = s.Box(1, 0, 30, 12);
    Press(OnOutput(from, 0));
    ASSERT_EQ(window.m_mouseMode, kModeNewLink);
    Move(OnInput(to, 0));
    Advance(1000);
    ASSERT_EQ(window.GetHoveredConnector(), H(to).GetConnector(0));
    ASSERT_GT(window.GetConnectorHoverTime(), 0.3f);
    Release(OnInput(to, 0));
    ASSERT_EQ(H(to).GetConnectorLinks(0).size(), 1u);
    // Hovered again by the release's move, from the start: its read-out waits its 0.3 s.
    EXPECT_EQ(window.GetHoveredConnector(), H(to).GetConnector(0));
    EXPECT_EQ(window.GetConnectorHoverTime(), 0.0f);
}

TEST_F(SchematicWndLinkDragTest, AReroutedLinkRepaintsAroundItsWholeCurve)
{
    // A full curvature makes the curve swing well beyond its points at the bend.
    GetPreferences().m_linkCurvature = 1;
    BoxInst* from = s.Box(0, 1, 2, 1);
    BoxInst* to = s.Box(1, 0, 30, 20);
    CLink* link = Join(from, 0, to, 0, {{45, 2}});
    Press(OnInput(to, 0));
    ASSERT_EQ(window.m_mouseMode, kModeNewLink);
    window.areas.clear();
    const WindowPoint end{160, 290};
    Move(end);
    ASSERT_FALSE(window.areas.empty());
    platform::RectF repainted = window.areas[0];
    for (const platform::RectF& area : window.areas)
        repainted = UnionRectF(repainted, area);
    // Every point of the curve drawn to the new end lies in the repainted area.
    std::vector<platform::PointF> points;
    CLinkHandle(link).GetPathPoints(points);
    points.back() = {float(end.x) / 8, float(end.y) / 8};
    platform::GraphicsPath curve;
    curve.AddCurve(points.data(), int(points.size()), CLinkHandle(link).GetTension());
    curve.Flatten(nullptr, 0.01f);
    for (const platform::PointF& point : curve.GetPoints())
        EXPECT_TRUE(repainted.Contains(platform::PointF{point.X * 8, point.Y * 8}))
            << point.X * 8 << "," << point.Y * 8;
    Release(end);
}

// The hover
// ---------------------------------------------------------------------------------------------

struct HandlerStaleCase
{
    const char* name;
    bool overLink;
    bool stale;
    int rebuilds;
};

class SchematicWndStaleHoverTest : public SchematicWndHandlersTest,
                                   public ::testing::WithParamInterface<HandlerStaleCase>
{
};

TEST_P(SchematicWndStaleHoverTest, AHoverRebuildsBuffersLeftStaleOutsideTheHoldBeforeItRepaints)
{
    const HandlerStaleCase& c = GetParam();
    BoxInst* from = s.Box(0, 1, 2, 2);
    BoxInst* to = s.Box(1, 0, 30, 12);
    Join(from, 0, to, 0);
    // A component painted straight onto the screen leaves the buffers stale.
    if (c.stale)
        window.RedrawItem(to);
    ASSERT_EQ(window.m_fullRepaint, c.stale);
    window.rebuilds = 0;
    probe.Clear();
    const WindowPoint a = At(from, 0), b = At(to, 0);
    Move(c.overLink ? WindowPoint{(a.x + b.x) / 2, (a.y + b.y) / 2} : OnOutput(from, 0));
    EXPECT_EQ(c.overLink ? !window.GetHoveredLink().IsNull()
                         : window.GetHoveredConnector() != nullptr,
              true);
    EXPECT_EQ(window.rebuilds, c.rebuilds);
    // The move is a pass: the whole view is rendered with the audio mutex free.
    EXPECT_EQ(RendersInHold(), 0);
    EXPECT_FALSE(window.m_fullRepaint);
}

INSTANTIATE_TEST_SUITE_P(Hovers, SchematicWndStaleHoverTest,
                         ::testing::Values(HandlerStaleCase{"ConnectorStale", false, true, 1},
                                           HandlerStaleCase{"ConnectorFresh", false, false, 0},
                                           HandlerStaleCase{"LinkStale", true, true, 1},
                                           HandlerStaleCase{"LinkFresh", true, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class SchematicWndHoverRefindTest : public SchematicWndHandlersTest
{
protected:
    // Hovers a connector (or a link) while stale buffers are rendered, another thread's pass
    // deleting its component (or the link) during the render; true when the hover holds
    // nothing after it.
    bool HoverWhileItsTargetIsDeleted(bool overLink)
    {
        BoxInst* from = s.Box(0, 1, 2, 2);
        BoxInst* to = s.Box(1, 0, 30, 12);
        CLink* link = Join(from, 0, to, 0);
        window.RedrawItem(to);
        bool tookMutex = false;
        window.duringRebuild = [&]
        {
            std::thread other(
                [&]
                {
                    std::unique_lock<AudioEngineMutex> hold(GetAudioEngineMutex(),
                                                            std::try_to_lock);
                    tookMutex = hold.owns_lock();
                    if (!tookMutex)
                        return;
                    if (overLink)
                        link->Delete();
                    else
                    {
                        H(from).RemoveFromModule();
                        H(from).DeleteInst();
                    }
                });
            other.join();
        };
        const WindowPoint a = At(from, 0), b = At(to, 0);
        Move(overLink ? WindowPoint{(a.x + b.x) / 2, (a.y + b.y) / 2} : OnOutput(from, 0));
        window.duringRebuild = nullptr;
        return tookMutex && window.GetHoveredConnector() == nullptr &&
               window.GetHoveredLink().IsNull();
    }
};

// The render of stale buffers gives the audio mutex up: what the hover found before it is found
// again after it, so a component or link that a pass of another thread deleted meanwhile is
// never read. Each case runs in a child process: a use of freed memory ends it with the
// sanitizer's report.
TEST_F(SchematicWndHoverRefindTest, AHoverFindsItsTargetAgainAfterTheRenderGaveTheMutexUp)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool overLink : {false, true})
        EXPECT_EXIT(std::_Exit(HoverWhileItsTargetIsDeleted(overLink) ? 0 : 2),
                    ::testing::ExitedWithCode(0), "")
            << overLink;
}

// The quick-action strip
// ---------------------------------------------------------------------------------------------

using SchematicWndQuickActionTest = SchematicWndHandlersTest;

// Leaving the strip renders the whole view again, with the move's pass giving its hold up.
TEST_F(SchematicWndQuickActionTest, LeavingTheStripRendersTheViewWithTheAudioMutexFree)
{
    BoxInst* box = s.Box(0, 1, 20, 12);
    window.GetCanvas().SelectItems({H(box)}, false);
    const platform::RectF button = window.GetCanvas().GetStripButtonRect(0);
    const platform::PointF middle = window.GetCanvas().ContentToClient(
        {button.X + button.Width / 2, button.Y + button.Height / 2});
    Move({int32_t(middle.X), int32_t(middle.Y)});
    ASSERT_EQ(window.m_quickActionIndex, 0);
    window.rebuilds = 0;
    probe.Clear();
    Move({390, 290});
    EXPECT_EQ(window.m_quickActionIndex, -1);
    EXPECT_EQ(window.rebuilds, 1);
    EXPECT_EQ(RendersInHold(), 0);
}

} // namespace

// Whole renders of the view
// ---------------------------------------------------------------------------------------------

// The window with a box at (20, 12) (client (152, 96) to (200, 128)), its paths driven as a
// user drives them.
class SchematicWndWholeRenderTest;
struct HandlerRenderCase
{
    const char* name;
    void (*run)(SchematicWndWholeRenderTest& test);
};

class SchematicWndWholeRenderTest : public SchematicWndHandlersTest,
                                    public ::testing::WithParamInterface<HandlerRenderCase>
{
public:
    using SchematicWndHandlersTest::Click;
    using SchematicWndHandlersTest::Hold;
    using SchematicWndHandlersTest::Move;
    using SchematicWndHandlersTest::Press;
    using SchematicWndHandlersTest::Release;
    using SchematicWndHandlersTest::s;
    using SchematicWndHandlersTest::window;

    void Key(uint32_t key)
    {
        WindowSystem::Get().InjectKey(key, true);
        WindowSystem::Get().InjectKey(key, false);
    }
    void Wheel(int32_t notches)
    {
        WindowSystem::Get().InjectMouseWheel(notches * platform::kWheelDelta,
                                             window.ClientToScreen({200, 150}));
    }
    void SelectBox() { window.GetCanvas().SelectItems({H(box)}, false); }

    BoxInst* box = s.Box(0, 1, 20, 12);
    static constexpr WindowPoint kOnBox{176, 112};
};

// Every path that renders the whole view in a pass (a key, a press, a move, a wheel turn, a
// notification) renders it with the audio mutex given up, the GUI lock kept, and the pass holds
// the mutex again after it; a request for the whole view made in a pass waits for the flush.
TEST_P(SchematicWndWholeRenderTest, EveryWholeRenderRunsWithTheAudioMutexGivenUp)
{
    window.SetFocus();
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    probe.Clear();
    GetParam().run(*this);
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    EXPECT_GE(probe.Steps("schematic view").size(), 1u);
    EXPECT_EQ(RendersInHold(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SchematicWndWholeRenderTest,
    ::testing::Values(
        HandlerRenderCase{"TabBeginsTheNextEdit",
                          [](SchematicWndWholeRenderTest& t)
                          {
                              t.box->allEdit = true;
                              t.Key(platform::kVkTab);
                              EXPECT_EQ(t.box->propertyEdits, 1);
                          }},
        HandlerRenderCase{"TheInPlaceEditMovesToTheNextEdit",
                          [](SchematicWndWholeRenderTest& t)
                          {
                              t.box->allEdit = true;
                              t.SelectBox();
                              auto record = std::make_unique<CEditFinishedNotify>();
                              record->component = t.box;
                              record->moveNext = 1;
                              EXPECT_EQ(WindowSystem::Get().SendNotify(
                                            t.window.GetHandle(), CEditFinishedNotify::kInPlaceEdit,
                                            std::move(record)),
                                        1);
                              // The only edit: it stays selected, its edit not begun again.
                              EXPECT_EQ(t.box->propertyEdits, 0);
                          }},
        HandlerRenderCase{"EscapeClearsTheSelection",
                          [](SchematicWndWholeRenderTest& t)
                          {
                              t.SelectBox();
                              t.Key(platform::kVkEscape);
                              EXPECT_TRUE(t.window.GetCanvas().GetSelection().empty());
                          }},
        HandlerRenderCase{"DeleteTakesTheSelectionOut",
                          [](SchematicWndWholeRenderTest& t)
                          {
                              t.SelectBox();
                              t.Key(platform::kVkDelete);
                              EXPECT_FALSE(t.window.GetCanvas().ShowsComponent(H(t.box)));
                          }},
        HandlerRenderCase{"TheWheelScrolls", [](SchematicWndWholeRenderTest& t) { t.Wheel(-1); }},
        HandlerRenderCase{"ControlAndTheWheelZoom",
                          [](SchematicWndWholeRenderTest& t)
                          {
                              t.Hold(platform::kVkControl);
                              t.Wheel(-1);
                              t.Hold(platform::kVkControl, false);
                          }},
        HandlerRenderCase{"TheMiddleButtonResetsTheView",
                          [](SchematicWndWholeRenderTest& t) {
                              t.Click(platform::MouseButton::Middle, {200, 150});
                          }},
        HandlerRenderCase{"AControlPressTogglesTheSelection",
                          [](SchematicWndWholeRenderTest& t)
                          {
                              t.Hold(platform::kVkControl);
                              t.Press(t.kOnBox);
                              t.Release(t.kOnBox);
                              t.Hold(platform::kVkControl, false);
                          }},
        HandlerRenderCase{"AMoveEndsAtTheRelease",
                          [](SchematicWndWholeRenderTest& t)
                          {
                              t.Press(t.kOnBox);
                              t.Move({260, 200});
                              t.Release({260, 200});
                              EXPECT_EQ(t.window.m_mouseMode, kModeIdle);
                          }},
        HandlerRenderCase{"AnAltPressPansTheView",
                          [](SchematicWndWholeRenderTest& t)
                          {
                              t.Hold(platform::kVkLMenu);
                              t.Press({300, 250});
                              t.Move({280, 230});
                              t.Release({280, 230});
                              t.Hold(platform::kVkLMenu, false);
                          }},
        HandlerRenderCase{"AnAltPressAtALowZoomPansAPictureOfTheSchematic",
                          [](SchematicWndWholeRenderTest& t)
                          {
                              t.window.GetCanvas().SetView({0, 0}, 4);
                              t.Hold(platform::kVkLMenu);
                              t.Press({300, 250});
                              EXPECT_TRUE(t.window.HasPanPicture());
                              t.Move({280, 230});
                              t.Release({280, 230});
                              t.Hold(platform::kVkLMenu, false);
                          }},
        HandlerRenderCase{"ARightPressOpensTheComponentsMenu", [](SchematicWndWholeRenderTest& t)
                          { t.Click(platform::MouseButton::Right, t.kOnBox); }},
        HandlerRenderCase{"ShiftCCopiesASnapshotOfTheSelection",
                          [](SchematicWndWholeRenderTest& t)
                          {
                              t.SelectBox();
                              t.Hold(platform::kVkShift);
                              t.Key('C');
                              t.Hold(platform::kVkShift, false);
                          }},
        HandlerRenderCase{"APaintOrAPartialRedrawInAPassRightAfterAResize",
                          [](SchematicWndWholeRenderTest& t)
                          {
                              // The resize lets both buffers go: a paint in a pass (what a
                              // hidden tip covered) or a part redrawn there would render the
                              // whole view; the flush after the pass does.
                              t.window.Move({0, 0, 420, 320}, true);
                              {
                                  platform::GuiPassScope pass;
                                  WindowSystem::Get().PaintPending();
                                  t.window.RedrawArea({150, 90, 60, 40}, 0);
                              }
                              t.s.synth.FlushRedrawRequests();
                          }},
        HandlerRenderCase{"AWholeRedrawAskedInAPass",
                          [](SchematicWndWholeRenderTest& t)
                          {
                              {
                                  platform::GuiPassScope pass;
                                  t.s.synth.RequestRedraw(nullptr, nullptr, false);
                              }
                              t.s.synth.FlushRedrawRequests();
                          }}),
    [](const auto& info) { return std::string(info.param.name); });
