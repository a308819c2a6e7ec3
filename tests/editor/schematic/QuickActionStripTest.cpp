// The quick-action strip: which actions it offers, its size and buttons at a zoom, the hit
// test, its drawing, and each button's click running its command through the window.

#include "GestureFixture.h"
#include "MainWindowFake.h"
#include "PanelSchematic.h"

#include "editor/schematic/SchematicToolbox.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/OffscreenResponder.h"
#include "style/SchematicStyle.h"

#include <algorithm>

namespace
{

using Record = platform::RecordingGraphics::Record;
using Kind = platform::RecordingGraphics::Kind;

class RecordingToolbox : public ISchematicToolbox
{
public:
    void AttachSchematicWnd(CSchematicWnd*) override {}
    void MarkTypeUsed(int16_t) override {}
    void RedrawList() override {}
    CGOToolboxItem* FindItemByName(const std::string&) override { return nullptr; }
    std::vector<CGOToolboxItem*> GetRecentItems() override { return {}; }
    std::vector<CGOToolboxItem*> GetFavoriteItems() override { return {}; }
    void AddModulesFromSelection(const std::vector<CInstHandle>& selection) override
    {
        taken.push_back(selection);
    }
    std::vector<std::vector<CInstHandle>> taken;
};

// p (5, 5) and q (20, 5) are primitives; m at (10, 20) is a module with a panel view and
// panel GUIs that uses an automatic front panel; n at (30, 20) a plain module.
class QuickActionStripTest : public GestureTest
{
protected:
    QuickActionStripTest()
    {
        m = s.AddModule();
        m->m_x = 10;
        m->m_y = 20;
        PanelSchematic::AddView(m, {0, 0, 8, 6});
        m->m_currentGui = m->m_guiList.front();
        n = s.AddModule();
        n->m_x = 30;
        n->m_y = 20;
    }
    ~QuickActionStripTest() override { platform::GetProcessState().exeTemplateAvailable = false; }
    std::vector<int> Actions(std::vector<CInstHandle> items)
    {
        window.GetCanvas().SelectItems(items, false);
        return window.GetCanvas().GetQuickActions();
    }
    // The client centre of the strip's button that runs the action.
    platform::WindowPoint ButtonOf(int action)
    {
        const std::vector<int> actions = window.GetCanvas().GetQuickActions();
        const auto at = std::find(actions.begin(), actions.end(), action);
        EXPECT_NE(at, actions.end());
        const platform::RectF rect = window.GetCanvas().ContentRectToClient(
            window.GetCanvas().GetStripButtonRect(int(at - actions.begin())));
        return {int32_t(rect.X + rect.Width / 2), int32_t(rect.Y + rect.Height / 2)};
    }
    bool InRoot(CInst* component) const
    {
        const std::vector<CInst*>& components = s.root->m_content->m_components;
        return std::find(components.begin(), components.end(), component) != components.end();
    }
    void Click(platform::WindowPoint point)
    {
        Press(point);
        Release(point);
    }

    BoxInst* p = s.Box(1, 1, 5, 5);
    BoxInst* q = s.Box(1, 0, 20, 5);
    CInstCustom* m = nullptr;
    CInstCustom* n = nullptr;
};

TEST_F(QuickActionStripTest, TheActionsFitPrimitivesModulesAndMixedSelections)
{
    EXPECT_EQ(Actions({H(p)}), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(Actions({H(p), H(q)}), (std::vector<int>{0, 3, 4}));
    // A plain module uses automatic panels (6, 7) and has no audio pins (no 11).
    EXPECT_EQ(Actions({H(n)}), (std::vector<int>{0, 1, 2, 3, 5, 6, 7}));
    // m has a panel of its own: no automatic front panel (7), but its panel GUIs and view.
    EXPECT_EQ(Actions({H(m)}), (std::vector<int>{0, 1, 2, 3, 5, 6, 8, 9, 10, 13}));
    // With its automatic front panel on, n offers everything of a module with a panel.
    H(n).ToggleFrontPanel();
    EXPECT_EQ(Actions({H(n)}), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 13}));
    platform::GetProcessState().exeTemplateAvailable = true;
    EXPECT_EQ(Actions({H(n)}), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13}));
    // Mixed: what any item or the count allows.
    EXPECT_EQ(Actions({H(p), H(m)}), (std::vector<int>{0, 3, 4, 5, 9, 10}));
}

TEST_F(QuickActionStripTest, TheStripHasItsSizeAtAZoomAndButtonsHitLeftAndTopInside)
{
    CSchematicCanvas& canvas = window.GetCanvas();
    Actions({H(p)});
    // p covers content (32, 40, 48, 32): three actions at zoom 8.
    const platform::RectF strip = canvas.GetStripRect();
    EXPECT_EQ(strip, (platform::RectF{32, 72, 68, 18}));
    EXPECT_EQ(canvas.GetStripButtonRect(1), (platform::RectF{52, 73, 16, 16}));
    EXPECT_EQ(canvas.GetQuickActionAt(-1), -1);
    EXPECT_EQ(canvas.GetQuickActionAt(2), 3);
    EXPECT_EQ(canvas.GetQuickActionAt(3), -1);
    struct Case
    {
        platform::PointF point;
        int index;
    };
    for (const Case& hit :
         {Case{{36, 73}, 0}, Case{{51.9f, 88.9f}, 0}, Case{{52, 73}, 1}, Case{{83.9f, 80}, 2},
          Case{{84, 80}, -1}, Case{{35.9f, 80}, -1}, Case{{40, 72.9f}, -1}, Case{{40, 89}, -1}})
        EXPECT_EQ(canvas.HitTestStrip(hit.point), hit.index) << hit.point.X << ", " << hit.point.Y;
    // Twice the zoom, twice the size.
    s.root->m_zoom = 16;
    EXPECT_EQ(canvas.GetStripRect(), (platform::RectF{64, 144, 136, 34}));
    // Bounds without area hit nothing.
    p->width = 0;
    EXPECT_EQ(canvas.HitTestStrip({70, 150}), -1);
}

TEST_F(QuickActionStripTest, TheNamesAndHintsAreTheTables)
{
    EXPECT_EQ(CSchematicCanvas::GetQuickActionName(0), "Delete");
    EXPECT_EQ(CSchematicCanvas::GetQuickActionName(11), "Create VST/VSTi");
    EXPECT_EQ(CSchematicCanvas::GetQuickActionName(13), "Focus Mode");
    EXPECT_EQ(CSchematicCanvas::GetQuickActionName(14), "");
    EXPECT_EQ(CSchematicCanvas::GetQuickActionHintId(4), 17079u);
    EXPECT_EQ(CSchematicCanvas::GetQuickActionHintId(-1), 0u);
}

TEST_F(QuickActionStripTest, TheOverlayDrawsThePanelItsOutlineAndTheHoveredButton)
{
    CSchematicCanvas& canvas = window.GetCanvas();
    canvas.SelectItems({H(p)}, false);
    window.m_quickActionIndex = 1;
    platform::RecordingGraphics graphics;
    canvas.DrawSelectionOverlay(graphics, {0, 0, 400, 300}, false, false, true, false);
    const std::vector<Record>& records = graphics.GetRecords();
    const auto find = [&](Kind kind, int32_t style)
    {
        return std::find_if(records.begin(), records.end(),
                            [&](const Record& record) {
                                return record.kind == kind &&
                                       record.color.GetValue() == GetSchematicColour(style);
                            });
    };
    const auto panel = find(Kind::Fill, kStyleActiveSelectionPanelBackground);
    ASSERT_NE(panel, records.end());
    platform::RectF bounds;
    panel->path.GetBounds(&bounds);
    EXPECT_NEAR(bounds.X, 32, 0.01);
    EXPECT_NEAR(bounds.Y + bounds.Height, 90, 0.01);
    // The hovered button's square, filled.
    const auto hovered = find(Kind::Fill, kStyleActiveSelectionBtnHoverBackground);
    ASSERT_NE(hovered, records.end());
    hovered->path.GetBounds(&bounds);
    EXPECT_EQ(bounds, (platform::RectF{52, 73, 16, 16}));
    // The outline comes last, in the border's colour at the panel border's width.
    const Record& outline = records.back();
    EXPECT_EQ(outline.kind, Kind::Stroke);
    EXPECT_EQ(outline.color.GetValue(), GetSchematicColour(kStyleActiveSelectionBorder));
    EXPECT_EQ(outline.penWidth, GetSchematicFloat(kStyleActiveSelectionPanelBorder) * 8);
    outline.path.GetBounds(&bounds);
    EXPECT_NEAR(bounds.X, 32, 0.01);
    EXPECT_NEAR(bounds.Y, 72, 0.01);
    // Without decorations there is no strip.
    platform::RecordingGraphics plain;
    canvas.DrawSelectionOverlay(plain, {0, 0, 400, 300}, true, false, true, false);
    for (const Record& record : plain.GetRecords())
        EXPECT_NE(record.color.GetValue(),
                  GetSchematicColour(kStyleActiveSelectionPanelBackground));
}

// The show-in-parent icon: an eye, its pupil inset from the eye's ellipse, and a slash through
// the pupil while the module is not shown in its parent.
TEST_F(QuickActionStripTest, TheEyesPupilSitsInsideTheEyeAndTheSlashCrossesIt)
{
    CSchematicCanvas& canvas = window.GetCanvas();
    canvas.SelectItems({H(m)}, false);
    if (H(m).IsShownInParent())
        window.ToggleShowInParent();
    ASSERT_FALSE(H(m).IsShownInParent());
    platform::RecordingGraphics graphics;
    canvas.DrawSelectionOverlay(graphics, {0, 0, 400, 300}, false, false, true, false);
    const std::vector<Record>& records = graphics.GetRecords();
    // The slash is the only stroke an eighth of the zoom wide; the pupil and the eye come
    // before it.
    const auto slash = std::find_if(
        records.begin(), records.end(),
        [](const Record& record) { return record.kind == Kind::Stroke && record.penWidth == 1; });
    ASSERT_NE(slash, records.end());
    ASSERT_GE(slash - records.begin(), 2);
    const Record& pupilRecord = *(slash - 1);
    const Record& eyeRecord = *(slash - 2);
    EXPECT_FLOAT_EQ(pupilRecord.penWidth, 0.8f);
    platform::RectF eye, pupil, stroke;
    eyeRecord.path.GetBounds(&eye);
    pupilRecord.path.GetBounds(&pupil);
    slash->path.GetBounds(&stroke);
    // The eye is 1.25 icon widths wide; the pupil is inset by a quarter and a fifth of that.
    const float inner = eye.Width / 1.25f;
    EXPECT_NEAR(pupil.X, eye.X + inner / 4, 0.01);
    EXPECT_NEAR(pupil.Width, eye.Width - inner / 2, 0.01);
    EXPECT_NEAR(pupil.Y, eye.Y + inner / 5, 0.01);
    EXPECT_NEAR(pupil.Height, eye.Height - 2 * inner / 5, 0.01);
    EXPECT_NEAR(stroke.X, pupil.X - pupil.Width, 0.01);
    EXPECT_NEAR(stroke.Width, 3 * pupil.Width, 0.01);
    EXPECT_NEAR(stroke.Height, pupil.Height + 2 * pupil.Width, 0.01);
}

TEST_F(QuickActionStripTest, AClickOnAButtonRunsItsAction)
{
    RecordingToolbox toolbox;
    RecordingMainWindow main;
    window.SetToolbox(&toolbox);
    window.SetMainWindow(&main);
    CSchematicCanvas& canvas = window.GetCanvas();
    // Make Module of two primitives: one step, the selection goes into a new module.
    canvas.SelectItems({H(p), H(q)}, false);
    Click(ButtonOf(3));
    EXPECT_EQ(Steps(), 1);
    EXPECT_FALSE(InRoot(p));
    ASSERT_TRUE(list.Undo());
    EXPECT_TRUE(InRoot(p));
    // Add to Toolbox hands the selection over; Focus Mode sends its command.
    canvas.SelectItems({H(m)}, false);
    Click(ButtonOf(5));
    EXPECT_EQ(toolbox.taken, (std::vector<std::vector<CInstHandle>>{{H(m)}}));
    Click(ButtonOf(13));
    EXPECT_EQ(main.commands, (std::vector<uint32_t>{CSchematicWnd::kCommandFocusMode}));
    // Toggle Edit Panel keeps the button hovered.
    Click(ButtonOf(10));
    EXPECT_FALSE(H(m).IsPanelFixed());
    EXPECT_NE(window.m_quickActionIndex, -1);
    // Past the double-click time, a second click.
    Advance(1000);
    Click(ButtonOf(10));
    EXPECT_TRUE(H(m).IsPanelFixed());
    // Create VST/VSTi opens the plug-in export.
    platform::OffscreenResponder& responder = platform::OffscreenResponder::Get();
    responder.TakeShownDialogs();
    responder.QueueDialogScript([](platform::Dialog& dialog)
                                { dialog.Click(uint32_t(platform::kIdCancel)); });
    canvas.ExportSelectedModule();
    EXPECT_EQ(responder.TakeShownDialogs().size(), 1u);
    // Move Into Module opens m.
    Click(ButtonOf(2));
    EXPECT_EQ(canvas.GetCurrentModule(), H(m));
    // Delete after going back: one step.
    window.GoToParentModule();
    canvas.SelectItems({H(q)}, false);
    Click(ButtonOf(0));
    EXPECT_FALSE(InRoot(q));
    EXPECT_EQ(Steps(), 1);
    window.SetToolbox(nullptr);
    window.SetMainWindow(nullptr);
}

TEST_F(QuickActionStripTest, TheExportNameAndFrontPanelButtonsRunTheirCommands)
{
    // n with a MIDI input and a stereo output (the preset pins' type ids) may become a plug-in.
    constexpr int16_t kMidiInPin = 73;
    constexpr int16_t kMonoOutPin = 9;
    n->m_content->AddComponent(CreateModuleInputPin(kMidiInPin, n, {0, 0}));
    n->m_content->AddComponent(CreateModuleOutputPin(kMonoOutPin, n, {0, 0}));
    n->m_content->AddComponent(CreateModuleOutputPin(kMonoOutPin, n, {0, 4}));
    // At the left, where its strip of thirteen buttons fits the window.
    n->m_x = 1;
    n->m_y = 27;
    platform::GetProcessState().exeTemplateAvailable = true;
    EXPECT_EQ(Actions({H(n)}), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 11, 12}));
    // Toggle Front Panel is one step; the exports need the panel.
    Click(ButtonOf(7));
    EXPECT_TRUE(H(n).HasAutoGui());
    EXPECT_EQ(Steps(), 1);
    // Counting the steps undid and redid them, which shows the module afresh.
    window.GetCanvas().SelectItems({H(n)}, false);
    Advance(1000);
    platform::OffscreenResponder& responder = platform::OffscreenResponder::Get();
    responder.TakeShownDialogs();
    // Each export button opens its export dialog, cancelled here.
    for (const int action : {11, 12})
    {
        SCOPED_TRACE(action);
        responder.QueueDialogScript([](platform::Dialog& dialog)
                                    { dialog.Click(uint32_t(platform::kIdCancel)); });
        Click(ButtonOf(action));
        EXPECT_EQ(responder.TakeShownDialogs().size(), 1u);
        Advance(1000);
    }
    // Set Name opens the edit over the module's label.
    Click(ButtonOf(1));
    EXPECT_TRUE(window.IsNameEditOpen());
    EXPECT_EQ(window.GetNameTarget(), H(n));
    EXPECT_EQ(window.GetNameIndex(), -1);
}

TEST_F(QuickActionStripTest, RestingOnLinkSelectedShowsItsLinksUntilThePointerLeaves)
{
    window.GetCanvas().SelectItems({H(p), H(q)}, false);
    Move(ButtonOf(4));
    EXPECT_EQ(window.GetCanvas().GetQuickActionAt(window.m_quickActionIndex), 4);
    EXPECT_TRUE(window.GetAutoLinks().IsShown());
    EXPECT_EQ(window.GetAutoLinks().GetCandidates().size(), 1u);
    Move({390, 290});
    EXPECT_EQ(window.m_quickActionIndex, -1);
    EXPECT_FALSE(window.GetAutoLinks().IsShown());
    EXPECT_EQ(Steps(), 0);
}

TEST_F(QuickActionStripTest, ClickedLinkSelectedMakesItsLinksUnlessThePointerLeavesFirst)
{
    struct Case
    {
        bool leave;
        int steps;
    } cases[] = {{false, 1}, {true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.leave ? "left before the links were made" : "stayed");
        window.GetCanvas().SelectItems({H(p), H(q)}, false);
        Click(ButtonOf(4));
        ASSERT_EQ(window.GetAutoLinks().GetCandidates().size(), 1u);
        if (c.leave)
            Move({390, 290});
        Advance(1000);
        EXPECT_EQ(H(q).GetConnectorLinks(0).size(), size_t(c.steps));
        EXPECT_EQ(Steps(), c.steps);
        while (list.Undo())
        {
        }
        Move({391, 291});
    }
}

TEST_F(QuickActionStripTest, OutsideTheEditingModeNoActionRuns)
{
    window.GetCanvas().SelectItems({H(p)}, false);
    EXPECT_FALSE(window.RunQuickAction(-1));
    SetRunMode(2);
    EXPECT_FALSE(window.RunQuickAction(0));
    SetRunMode(0);
    EXPECT_EQ(Steps(), 0);
}

} // namespace
