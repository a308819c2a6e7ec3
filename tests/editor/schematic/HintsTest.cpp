// The cursor, tooltip and status texts of the schematic window for what lies under the pointer
// in every interaction mode, offscreen: the cursor id the window layer was given, the tooltip
// text and anchor, and the status pair the main window received.

#include "GestureFixture.h"
#include "MainWindowFake.h"
#include "PanelSchematic.h"

#include "editor/schematic/widgets/EditAutoClose.h"
#include "editor/support/TextMeasurer.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"
#include "platform/ui/WindowMessages.h"
#include "primitives/gui/draw/CursorNames.h"
#include "primitives/gui/draw/MouseTarget.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{

using platform::WindowPoint;
using platform::WindowSystem;

// A box with a name and a help text.
class NamedBox : public BoxInst
{
public:
    using BoxInst::BoxInst;
    std::string GetName() override { return "Named"; }
    std::string GetHelpText() override { return "What it does"; }
};

// A box whose connectors take names.
class NamingBox : public BoxInst
{
public:
    using BoxInst::BoxInst;
    bool CanEditInput(int) override { return true; }
    bool CanEditOutput(int) override { return true; }
};

// Boxes at zoom 8: a (0, 0) with an output at client (40, 8), b (40, 0) with an input at
// (312, 8), e (0, 10) with an output at (40, 88), d (40, 10) with an input at (312, 88).
class HintsTest : public GestureTest
{
protected:
    HintsTest()
    {
        // A move to the point an earlier test ended at would be dropped as a repeat.
        Move({399, 299});
    }

    uint32_t Cursor() const { return WindowSystem::Get().GetCursor(); }

    StatusFrame main;
    BoxInst* a = s.Box(0, 1, 0, 0);
    BoxInst* b = s.Box(1, 0, 40, 0);
    BoxInst* e = s.Box(0, 1, 0, 10);
    BoxInst* d = s.Box(1, 0, 40, 10);
};

TEST_F(HintsTest, NothingUnderThePointerGivesTheArrowNoTipAndEmptyStatusTexts)
{
    Move({300, 250});
    EXPECT_EQ(Cursor(), platform::kIdcArrow);
    EXPECT_EQ(window.GetCursorId(), platform::kIdcArrow);
    EXPECT_TRUE(window.GetTooltipText().empty());
    ASSERT_FALSE(main.Texts().empty());
    EXPECT_EQ(main.Texts().back(), (std::pair<std::string, std::string>{"", ""}));
}

struct TargetCase
{
    const char* name;
    WindowPoint at;
    std::vector<uint32_t> keys;
    bool bent;
    uint32_t cursor;
};

class HintTargetTest : public HintsTest, public ::testing::WithParamInterface<TargetCase>
{
};

TEST_P(HintTargetTest, TheCursorFollowsTheTargetAndTheKeys)
{
    const TargetCase& c = GetParam();
    // A link from e to d along the row y = 11, with a collinear bend point at (20, 11) in
    // client (160, 88).
    if (c.bent)
        Join(e, 0, d, 0, {{20, 11}});
    else
        Join(e, 0, d, 0);
    for (const uint32_t key : c.keys)
        Hold(key);
    Move(c.at);
    EXPECT_EQ(Cursor(), c.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HintTargetTest,
    ::testing::Values(
        TargetCase{"Output", {36, 8}, {}, false, 5010},
        TargetCase{"FreeInput", {312, 8}, {}, false, 5009},
        TargetCase{"ItemBody", {10, 20}, {}, false, 5014},
        TargetCase{"Empty", {200, 200}, {}, false, platform::kIdcArrow},
        TargetCase{"AltHeld", {10, 20}, {platform::kVkLMenu}, false, 5006},
        TargetCase{"Link", {100, 88}, {}, false, 5003},
        TargetCase{"ShiftOnStraightLink", {100, 88}, {platform::kVkShift}, false, 5003},
        TargetCase{"ShiftOnBentLink", {100, 88}, {platform::kVkShift}, true, 5024},
        TargetCase{"ShiftCtrlOnBentLink",
                   {100, 88},
                   {platform::kVkShift, platform::kVkControl},
                   true,
                   5003},
        TargetCase{"CtrlOnLink", {100, 88}, {platform::kVkControl}, false, platform::kIdcArrow},
        TargetCase{"BendPoint", {160, 88}, {}, true, 5002}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST_F(HintsTest, ALinkGivesItsStatusTextAndOnlyAFrozenLinkItsTip)
{
    CLink* link = Join(e, 0, d, 0);
    Move({100, 88});
    EXPECT_EQ(window.GetStatusText(),
              "Click and drag to bend the link; CTRL + click to delete; SHIFT + click to "
              "straighten");
    EXPECT_TRUE(window.GetTooltipText().empty());
    link->m_pushLoopMark = true;
    Move({101, 88});
    EXPECT_EQ(window.GetTooltipText().rfind("Frozen Link\nLinks shown as dotted red lines", 0), 0u);
    EXPECT_EQ(window.GetTooltipAnchor(), (platform::RectF{98, 85, 6, 6}));
    // The status text was set, so the tip's lines stay out of the status fields.
    EXPECT_EQ(main.Texts().back().second, window.GetStatusText());
    EXPECT_TRUE(main.Texts().back().first.empty());
    link->m_pushLoopMark = false;
}

TEST_F(HintsTest, AnItemsDescriptionFillsTheTipAndBothStatusFields)
{
    auto* named = new NamedBox(s.root, 0, 0);
    named->m_x = 20;
    named->m_y = 20;
    s.root->m_content->AddComponent(named);
    Move({180, 170});
    EXPECT_EQ(Cursor(), 5014u);
    EXPECT_EQ(window.GetTooltipText(), "Named\nWhat it does");
    EXPECT_EQ(window.GetTooltipAnchor(), (platform::RectF{152, 160, 48, 32}));
    EXPECT_EQ(main.Texts().back(), (std::pair<std::string, std::string>{"Named", "What it does"}));
}

TEST_F(HintsTest, TheSelectionSummaryFillsAnEmptyStatusText)
{
    window.GetCanvas().SelectItems({H(a), H(b), H(e)}, false);
    Move({300, 250});
    EXPECT_EQ(window.GetStatusText(), "3 Components Selected");
    EXPECT_TRUE(window.GetStatusTitle().empty());
    // One component: its name, which its label does not change, and its help text.
    auto* named = new NamedBox(s.root, 0, 0);
    named->m_x = 20;
    named->m_y = 20;
    named->m_label = "Volume";
    s.root->m_content->AddComponent(named);
    window.GetCanvas().SelectItems({H(named)}, false);
    Move({301, 250});
    EXPECT_EQ(window.GetStatusTitle(), "Selected Component: Named");
    EXPECT_EQ(window.GetStatusText(), "What it does");
}

// A control on a module's front panel whose mouse target carries a tip.
class HintTipControl : public BoxInst
{
public:
    using BoxInst::BoxInst;
    CMouseTarget* L2R_GetMousePositionInfo(int32_t, platform::PointF, int) override
    {
        return &target;
    }
    CMouseTarget target;
};

TEST_F(HintsTest, APressInThePluginDecidesTheHintAtOnce)
{
    SetRunMode(2);
    auto* module = new CInstCustom(1, s.root, {10, 20}, nullptr);
    s.root->m_content->AddComponent(module);
    CInstModuleGui* view = PanelSchematic::AddView(module, {0, 0, 20, 10});
    auto* control = new HintTipControl(module, 1, 0);
    module->m_content->AddComponent(control);
    s.Link(view, 0, control, 0);
    const platform::RectF box = H(module).GetRect(8);
    const WindowPoint point{int32_t(box.X + box.Width / 2), int32_t(box.Y + box.Height / 2)};
    Move(point);
    ASSERT_TRUE(window.GetTooltipText().empty());
    // The control's tip changes under the resting pointer: the press alone brings it.
    control->target.m_text = "Turn me";
    WindowSystem::Get().InjectMouseButton(platform::MouseButton::Left, true, point);
    EXPECT_EQ(window.GetCaptureHolder().Get(), module);
    EXPECT_EQ(window.GetTooltipText(), "Turn me");
    WindowSystem::Get().InjectMouseButton(platform::MouseButton::Left, false, point);
}

TEST_F(HintsTest, AStripButtonGivesItsHintAsStatusTextsAndItsNameAsTip)
{
    window.GetCanvas().SelectItems({H(a)}, false);
    const platform::RectF rect =
        window.GetCanvas().ContentRectToClient(window.GetCanvas().GetStripButtonRect(0));
    ASSERT_EQ(window.GetCanvas().GetQuickActionAt(0), 0);
    Move({int32_t(rect.X + rect.Width / 2), int32_t(rect.Y + rect.Height / 2)});
    EXPECT_EQ(Cursor(), 32512u);
    EXPECT_EQ(window.GetTooltipText(), "Delete");
    EXPECT_EQ(window.GetTooltipAnchor(), rect);
    EXPECT_EQ(main.Texts().back(),
              (std::pair<std::string, std::string>{"Delete", "Delete the selected components"}));
}

TEST_F(HintsTest, EachGestureModeHasItsCursor)
{
    // A new link: without a target, over an input that takes it, over an output.
    Press({36, 8});
    ASSERT_EQ(window.m_mouseMode, kModeNewLink);
    Move({200, 50});
    EXPECT_EQ(Cursor(), 5008u);
    Move({312, 8});
    EXPECT_EQ(Cursor(), 5010u);
    Move({36, 88});
    EXPECT_EQ(Cursor(), 5009u);
    Release({200, 150});
    // The band.
    Press({200, 200});
    Move({250, 250});
    ASSERT_EQ(window.m_mouseMode, kModeSelectionBand);
    EXPECT_EQ(Cursor(), platform::kIdcArrow);
    Release({250, 250});
    // Moving the selection with the button down, with the automatic link hint.
    GetPreferences().m_enableAutoLink = true;
    window.GetCanvas().SelectItems({H(a)}, false);
    Press({10, 20});
    Move({30, 40});
    ASSERT_EQ(window.m_mouseMode, kModeMoveSelection);
    EXPECT_EQ(Cursor(), 5012u);
    EXPECT_EQ(window.GetStatusText(),
              "Auto link by holding connectors opposite each other. Right-click to create the "
              "link immediately");
    Release({30, 40});
}

struct NameCase
{
    const char* name;
    // -1 for the component's label, else the connector whose name is offered.
    int index;
    const char* text;
    bool ctrl;
};

class NameHintTest : public HintsTest, public ::testing::WithParamInterface<NameCase>
{
};

// A name under the pointer is offered for renaming with the text beam and its hint, also where
// its box lies outside the component's body (a label above it, a connector's name beside it);
// a press there opens the rename.
TEST_P(NameHintTest, AnOfferedNameGivesTheTextBeamAndItsHint)
{
    const NameCase& c = GetParam();
    auto* box = new NamingBox(s.root, 1, 1);
    box->m_x = 20;
    box->m_y = 20;
    box->m_label = c.index < 0 ? c.text : "Gain";
    s.root->m_content->AddComponent(box);
    CSchematicCanvas& canvas = window.GetCanvas();
    platform::RectF nameBox;
    if (c.index < 0)
    {
        const CMeasuringGraphicsScope graphics;
        ASSERT_NE(graphics.Get(), nullptr);
        nameBox = canvas.ContentRectToClient(H(box).GetLabelArea(*graphics.Get(), 8));
    }
    else
    {
        // Connector names are offered on a selected component.
        H(box).RenameConnector(c.index, c.text);
        canvas.SelectItems({H(box)}, false);
        nameBox = canvas.ContentRectToClient(canvas.GetConnectorLabelRect(H(box), c.index));
    }
    const WindowPoint at{int32_t(nameBox.X + nameBox.Width / 2),
                         int32_t(nameBox.Y + nameBox.Height / 2)};
    const platform::RectF body = canvas.ContentRectToClient(H(box).GetRect(8));
    ASSERT_FALSE(body.Contains({float(at.x), float(at.y)}));
    if (c.ctrl)
        Hold(platform::kVkControl);
    Move(at);
    EXPECT_EQ(Cursor(), platform::kIdcIBeam);
    EXPECT_EQ(window.GetCursorId(), platform::kIdcIBeam);
    EXPECT_TRUE(window.GetNameTarget().IsSame(H(box)));
    EXPECT_EQ(window.GetNameIndex(), c.index);
    EXPECT_TRUE(window.GetTooltipText().empty());
    const std::string text =
        c.index < 0 ? "Click to set or change the name for the component. You can then tab "
                      "between name fields"
                    : "Click to set or change the name for the connector.";
    EXPECT_EQ(main.Texts().back(), (std::pair<std::string, std::string>{"", text}));
    Press(at);
    ASSERT_TRUE(window.IsNameEditOpen());
    EXPECT_EQ(window.GetNameEdit()->GetText(), c.text);
    Release(at);
}

INSTANTIATE_TEST_SUITE_P(Cases, NameHintTest,
                         ::testing::Values(NameCase{"Label", -1, "Gain", false},
                                           NameCase{"EmptyLabelWithCtrl", -1, "", true},
                                           NameCase{"InputName", 0, "Level", false},
                                           NameCase{"EmptyOutputNameWithCtrl", 1, "", true}),
                         [](const ::testing::TestParamInfo<NameCase>& info)
                         { return std::string(info.param.name); });

TEST_F(HintsTest, WithoutCtrlAnEmptyNameIsNotOffered)
{
    auto* box = new NamingBox(s.root, 1, 1);
    box->m_x = 20;
    box->m_y = 20;
    s.root->m_content->AddComponent(box);
    window.GetCanvas().SelectItems({H(box)}, false);
    const platform::RectF name =
        window.GetCanvas().ContentRectToClient(window.GetCanvas().GetConnectorLabelRect(H(box), 0));
    Move({int32_t(name.X + name.Width / 2), int32_t(name.Y + name.Height / 2)});
    EXPECT_EQ(Cursor(), platform::kIdcArrow);
    EXPECT_TRUE(window.GetNameTarget().IsNull());
}

// A module at (10, 20) with a properties panel and a front panel, its view switched by the test.
class ModuleHintsTest : public HintsTest
{
protected:
    ModuleHintsTest()
    {
        module->m_x = 10;
        module->m_y = 20;
        properties = AddGui(kTypeIdModuleGuiProperties);
        panel = AddGui(kTypeIdModuleGuiPanel);
        panel->SetBodySize(20, 12);
        panel->SetViewRect({1, 2, 12, 7}, false);
    }
    CInstModuleGui* AddGui(int16_t typeId)
    {
        auto* gui = new CInstModuleGui(typeId, module, {0, 0}, true);
        module->m_content->AddComponent(gui);
        return gui;
    }
    platform::RectF Client(const platform::RectF& content)
    {
        return window.GetCanvas().ContentRectToClient(content);
    }
    static WindowPoint Centre(const platform::RectF& rect)
    {
        return {int32_t(rect.X + rect.Width / 2), int32_t(rect.Y + rect.Height / 2)};
    }

    CInstCustom* module = s.AddModule();
    CInstModuleGui* properties = nullptr;
    CInstModuleGui* panel = nullptr;
};

TEST_F(ModuleHintsTest, TheResizeHandleAndThePropertiesButtonGiveTheirCursorsAndTexts)
{
    const platform::RectF rect = Client(H(module).GetRect(8));
    Move({int32_t(rect.X + rect.Width - 3), int32_t(rect.Y + rect.Height - 3)});
    EXPECT_EQ(Cursor(), platform::kIdcSizeNwse);
    struct Case
    {
        bool showsProperties;
        const char* tip;
        const char* text;
    };
    const Case cases[] = {
        {false, "Show Module Properties",
         "Click to show the module properties, CTRL + click to pin properties open"},
        {true, "Hide Module Properties", "Click to hide the module properties"}};
    int nudge = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tip);
        module->m_currentGui = c.showsProperties ? properties : panel;
        const platform::RectF button = Client(H(module).GetPropertiesButtonRect(8));
        ASSERT_GT(button.Width, 0);
        const WindowPoint centre = Centre(button);
        Move({centre.x + nudge++, centre.y});
        EXPECT_EQ(Cursor(), 5020u);
        EXPECT_EQ(window.GetTooltipText(), c.tip);
        // The tip belongs to the button, not to the whole module.
        EXPECT_EQ(window.GetTooltipAnchor(), button);
        EXPECT_EQ(main.Texts().back(), (std::pair<std::string, std::string>{"", c.text}));
    }
}

TEST_F(ModuleHintsTest, OneSelectedModuleIsSummedUpWithItsPanelSize)
{
    window.GetCanvas().SelectItems({H(module)}, false);
    module->m_currentGui = panel;
    Move({390, 290});
    EXPECT_EQ(window.GetStatusTitle(), "1 Module Selected");
    EXPECT_EQ(window.GetStatusText(), "96 x 56 pixels (12 x 7 grid squares)");
    module->m_currentGui = nullptr;
    Move({391, 290});
    EXPECT_TRUE(window.GetStatusTitle().empty());
    EXPECT_EQ(window.GetStatusText(), "1 Module Selected");
}

// The cursors of the gestures not covered above: the pan with Alt, the bend of a link and the
// resize of an item.
TEST_F(ModuleHintsTest, PanBendAndResizeHaveTheirCursors)
{
    Hold(platform::kVkLMenu);
    Press({300, 250});
    Move({310, 255});
    EXPECT_EQ(window.m_mouseMode, kModePan);
    EXPECT_EQ(Cursor(), 5005u);
    Release({310, 255});
    Hold(platform::kVkLMenu, false);
    // The pan went past the top-left corner; the middle button brings the view back.
    window.ResetView();

    Join(e, 0, d, 0);
    Move({399, 299});
    Press({100, 88});
    Move({100, 100});
    EXPECT_EQ(window.m_mouseMode, kModeBendLink);
    EXPECT_EQ(Cursor(), 5001u);
    Release({100, 100});

    Move({399, 299});
    const platform::RectF rect = Client(H(module).GetRect(8));
    const WindowPoint corner{int32_t(rect.X + rect.Width - 3), int32_t(rect.Y + rect.Height - 3)};
    Press(corner);
    Move({corner.x + 16, corner.y + 16});
    EXPECT_EQ(window.m_mouseMode, kModeResizeItem);
    EXPECT_EQ(Cursor(), platform::kIdcSizeNwse);
    Release({corner.x + 16, corner.y + 16});
}

// While the canvas follows wireless links, one selected wireless component is summed up by its
// place among the partners of the component the trail started from.
TEST_F(HintsTest, AFollowedWirelessComponentIsSummedUpByItsPlaceAmongThePartners)
{
    auto* out = new CInstWirelessOut(kTypeIdWirelessOut, s.root, {30, 30});
    out->m_label = "Gain";
    s.root->m_content->AddComponent(out);
    CInstCustom* module = s.AddModule();
    auto* in = new CInstWirelessIn(kTypeIdWirelessIn, module, {0, 0});
    in->m_label = "Gain";
    CSchematicCanvas& canvas = window.GetCanvas();
    const auto summary = [&](const CInstHandle& selected, int x)
    {
        canvas.SelectItems({selected}, false);
        Move({x, 299});
        return std::make_pair(window.GetStatusTitle(), window.GetStatusText());
    };
    using Texts = std::pair<std::string, std::string>;
    // Without partners.
    canvas.FollowNextWireless(H(out));
    ASSERT_TRUE(canvas.IsFollowingWireless());
    EXPECT_EQ(summary(H(out), 300), (Texts{"", "No wireless links for selected"}));
    // With one receiver: the trail steps to it and back to its source.
    module->m_content->AddComponent(in);
    out->UpdateLinks();
    canvas.FollowNextWireless(H(out));
    EXPECT_EQ(summary(H(in), 301), (Texts{"Connected wireless input selected", "1 of 1"}));
    canvas.FollowNextWireless(CInstHandle());
    EXPECT_EQ(summary(H(out), 302), (Texts{"", "Source wireless input selected"}));
    // A trail started from the receiver names the other side.
    canvas.FollowNextWireless(H(in));
    EXPECT_EQ(summary(H(out), 303), (Texts{"Connected wireless output selected", "1 of 1"}));
    canvas.ClearFollowWireless();
    EXPECT_EQ(summary(H(out), 304).first, "Selected Component: " + H(out).GetName());
}

// A box that takes the mouse where it lies, with a part code and a tip.
class TipTargetBox : public BoxInst
{
public:
    using BoxInst::BoxInst;
    CMouseTarget* GetMouseTarget(platform::PointF) override { return &target; }
    CMouseTarget target;
};

TEST_F(HintsTest, AComponentsMouseTargetGivesThePartCodesCursorAndItsTip)
{
    auto* box = new TipTargetBox(s.root, 0, 0);
    box->m_x = 20;
    box->m_y = 20;
    box->target.m_code = 14;
    box->target.m_text = "Knob\nTurn to set the level";
    s.root->m_content->AddComponent(box);
    Move({170, 170});
    EXPECT_EQ(Cursor(), CursorIdForCode(14));
    EXPECT_EQ(window.GetTooltipText(), box->target.m_text);
    EXPECT_EQ(window.GetTooltipAnchor(), window.GetCanvas().ContentRectToClient(H(box).GetRect(8)));
    EXPECT_EQ(main.Texts().back(),
              (std::pair<std::string, std::string>{"Knob", "Turn to set the level"}));
    // Without a tip the cursor still follows the part code.
    box->target.m_code = 0;
    box->target.m_text.clear();
    Move({171, 170});
    EXPECT_EQ(Cursor(), CursorIdForCode(0));
    EXPECT_TRUE(window.GetTooltipText().empty());
}

// Outside the editing environment only modules give hints: a component's target, its
// description and the Alt pan are the editor's.
TEST_F(HintsTest, OutsideTheEditorOnlyModulesGiveHints)
{
    auto* box = new TipTargetBox(s.root, 0, 0);
    box->m_x = 20;
    box->m_y = 20;
    box->target.m_code = 14;
    box->target.m_text = "Knob";
    s.root->m_content->AddComponent(box);
    SetRunMode(2);
    Move({170, 170});
    EXPECT_EQ(Cursor(), platform::kIdcArrow);
    EXPECT_TRUE(window.GetTooltipText().empty());
    Move({10, 20});
    EXPECT_EQ(Cursor(), platform::kIdcArrow);
    EXPECT_TRUE(window.GetTooltipText().empty());
    Hold(platform::kVkLMenu);
    Move({11, 20});
    EXPECT_EQ(Cursor(), platform::kIdcArrow);
    Hold(platform::kVkLMenu, false);
    SetRunMode(0);
    Move({170, 171});
    EXPECT_EQ(Cursor(), CursorIdForCode(14));
}

} // namespace
