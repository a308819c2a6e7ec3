/*
 * Checks the queries and edits of CInstHandle against components built in memory. A table of
 * lambdas puts the operations to a handle without a component, and the later tests cover connector
 * numbering, links, geometry, hit tests, texts, descriptions, structural comparison, wireless
 * partners and sync ids. Outside that table and the comparison fixture, a test builds a
 * HandleSchematic, adds boxes or modules to it and wraps the raw pointers with H(), so that a
 * handle's answers can be held against the fields of the component behind it. The comparison
 * fixture owns two parentless modules instead and deletes them itself. The run mode lives outside
 * the schematic, so the test that changes it also puts it back.
 */
#include "HandleFixture.h"

#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineStateData.h"
#include "editor/schematic/LinkHandle.h"
#include "editor/support/TextMeasurer.h"
#include "graph/InstAllIn.h"
#include "graph/InstMHelp.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "platform/ProcessState.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Every query answers its null result on the null handle, and every edit does nothing.
struct NullHandleCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // characters that GoogleTest accepts in a name, which rules out spaces and punctuation.
    const char* name;
    // Returns true when the whole row holds. Rows that join several checks with && report only the
    // row's name on failure, not the check that broke.
    std::function<bool(const CInstHandle&)> givesNullResult;
};

// The handle is passed as const even to rows that edit, because the edits are const methods: they
// change the component behind the handle, not the handle. A new operation needs a row here to be
// covered for the null handle.
const NullHandleCase kNullHandleCases[] = {
    {"IsModule", [](const CInstHandle& h) { return !h.IsModule(); }},
    {"IsCustom", [](const CInstHandle& h) { return !h.IsCustom(); }},
    {"IsProperty", [](const CInstHandle& h) { return !h.IsProperty(); }},
    {"IsInPropertyPanel", [](const CInstHandle& h) { return !h.IsInPropertyPanel(); }},
    {"IsAllEdit", [](const CInstHandle& h) { return !h.IsAllEdit(); }},
    {"IsSpareKind", [](const CInstHandle& h) { return !h.IsSpareKind(); }},
    {"HasBodyControl", [](const CInstHandle& h) { return !h.HasBodyControl(); }},
    {"GetTypeId", [](const CInstHandle& h) { return h.GetTypeId() == 0; }},
    {"GetParent", [](const CInstHandle& h) { return h.GetParent().IsNull(); }},
    {"IsWireless", [](const CInstHandle& h) { return !h.IsWireless() && !h.IsWirelessSender(); }},
    {"GetConnectorCount", [](const CInstHandle& h) { return h.GetConnectorCount() == 0; }},
    {"IsValidInputIndex", [](const CInstHandle& h) { return !h.IsValidInputIndex(0); }},
    {"IsValidOutputIndex", [](const CInstHandle& h) { return !h.IsValidOutputIndex(0); }},
    {"GetConnector", [](const CInstHandle& h) { return h.GetConnector(0) == nullptr; }},
    {"GetConnectorType", [](const CInstHandle& h) { return h.GetConnectorType(0) == 0; }},
    {"GetConnectorTypes", [](const CInstHandle& h) { return h.GetConnectorTypes(0).empty(); }},
    {"CanChangeConnectorType", [](const CInstHandle& h) { return !h.CanChangeConnectorType(0); }},
    {"CanEditConnector", [](const CInstHandle& h) { return !h.CanEditConnector(0); }},
    {"HasEditableConnector", [](const CInstHandle& h) { return !h.HasEditableConnector(); }},
    {"CanMoveConnector", [](const CInstHandle& h) { return !h.CanMoveConnector(0, false); }},
    {"GetConnectorName", [](const CInstHandle& h) { return h.GetConnectorName(0).empty(); }},
    {"GetConnectorPosition",
     [](const CInstHandle& h) { return h.GetConnectorPosition(0, 2) == platform::PointF{}; }},
    {"GetConnectorRect",
     [](const CInstHandle& h) { return h.GetConnectorRect(0, 2) == platform::RectF{}; }},
    {"GetConnectorIndexAt",
     [](const CInstHandle& h) {
         // The answer for "no connector" is -1 because 0 is a valid connector index.
         return h.GetConnectorIndexAt({0, 0}, 1) == -1;
     }},
    {"IsInputLinked", [](const CInstHandle& h) { return !h.IsInputLinked(0); }},
    {"HasLink", [](const CInstHandle& h) { return !h.HasLink(0, 0); }},
    {"GetConnectorLinks", [](const CInstHandle& h) { return h.GetConnectorLinks(0).empty(); }},
    {"GetNewestInputLink", [](const CInstHandle& h) { return h.GetNewestInputLink(0) == nullptr; }},
    {"GetLinks", [](const CInstHandle& h) { return h.GetLinks(true, true).empty(); }},
    {"GetLinkPosition", [](const CInstHandle& h) { return h.GetLinkPosition(0, h, 0) == -1; }},
    {"Texts",
     [](const CInstHandle& h)
     {
         return h.GetLabel().empty() && h.GetHelpText().empty() && h.GetCaption().empty() &&
                h.GetLabelPath().empty() && h.GetDescription().empty();
     }},
    {"GetRect", [](const CInstHandle& h) { return h.GetRect(4) == platform::RectF{}; }},
    {"GetPanelArea", [](const CInstHandle& h) { return h.GetPanelArea(4) == platform::RectF{}; }},
    {"HitTests",
     [](const CInstHandle& h)
     {
         return !h.HitTestPanel({0, 0}, 1) && !h.HitTestPropertiesButton({0, 0}, 1) &&
                !h.HitTestResizeHandle({0, 0}, 1) && h.GetMouseTargetAt({0, 0}, 1) == nullptr &&
                !h.HitTestGuiItems({0, 0});
     }},
    {"GuiItems",
     [](const CInstHandle& h)
     {
         // The handle is passed as its own view, so both sides of IsShownInView are null here.
         return h.GetGuiItemsBounds() == platform::RectF{} && !h.IsShownInView(h) &&
                !h.HasSeveralGuiItems();
     }},
    {"ModuleQueries",
     [](const CInstHandle& h)
     {
         return !h.HasPanelView() && !h.HasPanelGuis() && !h.HasPropertiesGui() &&
                !h.IsPropertiesView() && !h.ShowsNoPanel() && !h.DrawsPanelFrame() &&
                !h.HasPanelEdgeFlag(0xFF) && !h.UsesAutoGui() && !h.UsesAutoProperties() &&
                !h.HasAutoGui() && !h.HasAutoProperties() && h.GetAutoGui().IsNull() &&
                h.GetAutoPropertiesWirelessOut().IsNull() && !h.HasOnlyAudioMidiPins() &&
                !h.HasGrandparentWirelessOut() && !h.IsShownInParent() && !h.IsPropertiesPinned();
     }},
    {"IsPanelFixed", [](const CInstHandle& h) { return h.IsPanelFixed(); }},
    {"GetZoom", [](const CInstHandle& h) { return h.GetZoom() == 8.0f; }},
    {"GetViewOrigin", [](const CInstHandle& h) { return h.GetViewOrigin() == platform::PointF{}; }},
    {"Sync",
     [](const CInstHandle& h)
     {
         // Comparing the null handle with itself is the tricky case: both sides report sync id 0,
         // so a bare comparison of ids would call them synced. Id 0 has to mean "no sync" before
         // ids are compared.
         return h.GetSyncId() == 0 && h.GetSyncCount() == 0 && !h.IsSynced() &&
                !h.IsSyncedWith(h) && !h.SharesSyncIdWithin({h}) && h.FindSyncedModule().IsNull() &&
                !h.CanSyncWith(h);
     }},
    {"WirelessPartners",
     [](const CInstHandle& h)
     {
         // Both outputs start with values that differ from the expected ones, so the row shows
         // that the call writes them even when it returns -1. The && chain runs from left to
         // right, which puts the call before the checks of count and receiver.
         int count = 5;
         bool receiver = true;
         return h.NextWirelessPartner(h).IsNull() && h.PreviousWirelessPartner(h).IsNull() &&
                h.GetWirelessPartnerPosition(h, count, receiver) == -1 && count == 0 && !receiver;
     }},
    {"MouseForwarding",
     [](const CInstHandle& h)
     {
         return !h.SendLeftPress({1, 1}, 8) && !h.SendWheel({1, 1}, 8, 120) &&
                !h.SendDrop({1, 1}, 8, {"a.wav"});
     }},
    {"ConnectorEdits",
     [](const CInstHandle& h)
     {
         // These four calls return nothing, so all they can show is that they come back without a
         // component. The insert and remove calls below report their failure as a null pointer.
         h.MoveConnector(0, true);
         h.RenameConnector(0, "x");
         h.SetConnectorType(0, kCtInt);
         h.ReinsertInput(nullptr);
         return h.InsertInput(-1) == nullptr && h.InsertOutput(-2) == nullptr &&
                h.RemoveInput(0) == nullptr && h.RemoveOutput(-1) == nullptr;
     }},
    {"LinkEdits",
     [](const CInstHandle& h)
     {
         return h.LinkTo(0, h, 0, true, -1, -1) == nullptr && !h.MoveLink(0, -1, 0) &&
                !h.MoveLastLinkTo(0, h, 1);
     }},
    {"ComponentEdits",
     [](const CInstHandle& h)
     {
         h.SetLabel("x");
         h.ApplyPropertyEdit();
         h.RefreshPropertyItem();
         h.RemoveFromModule();
         h.ReinsertIntoModule();
         h.DeleteInst();
         return !h.MoveBy({1, 1}) && !h.ResizeBody({4, 4}) && h.RefreshInputs() == nullptr &&
                h.CloneInto(h).IsNull() && !h.ShowInside();
     }},
    {"ModuleEdits",
     [](const CInstHandle& h)
     {
         h.ToggleFrontPanel();
         h.TogglePropertyPanel();
         h.ResizeFrontPanel({0, 0, 8, 8}, 8);
         h.TogglePanelView();
         h.RefreshPanelView();
         h.SetPropertiesPinned(true);
         h.TogglePanelEdit();
         h.SetShownInParent(false);
         h.SetZoom(3);
         h.SetViewOrigin({4, 4});
         h.HideSyncMark();
         h.SetSync(3);
         h.EnsureSyncId();
         h.RefreshProperties();
         h.UnlinkPropertiesWireless();
         h.RelinkWireless();
         h.RelinkWirelessAfterTypeChange();
         h.RelinkWirelessWithText("x");
         h.RetriggerWirelessIn();
         h.RetriggerWirelessOut();
         // Read after SetZoom(3) and SetSync(3) above: the defaults 8 and 0 still come back, so
         // the handle keeps no value of its own when there is no component to store it in.
         return h.GetZoom() == 8.0f && h.GetSyncId() == 0;
     }},
};

class NullHandleTest : public ::testing::TestWithParam<NullHandleCase>
{
};

TEST_P(NullHandleTest, GivesTheNullResult)
{
    // The default constructor gives the null handle. The temporary lives until the end of the
    // statement, so the reference that the lambda receives stays valid during the call.
    EXPECT_TRUE(GetParam().givesNullResult(CInstHandle()));
}

// The generator replaces the numeric suffix with the row's name, which gives
// Operations/NullHandleTest.GivesTheNullResult/IsModule for the first row.
INSTANTIATE_TEST_SUITE_P(Operations, NullHandleTest, ::testing::ValuesIn(kNullHandleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Connector numbering --------------------------------------------------------------------------

class ConnectorNumberingTest : public ::testing::Test
{
protected:
    // Must stay declared before box, whose initialiser already calls s.Box; members are
    // initialised in the order of their declaration.
    HandleSchematic s;
    // Three inputs and two outputs at (10, 10). The inputs take the indexes 0 to 2 and the outputs
    // 3 and 4, which the tests below rely on.
    BoxInst* box = s.Box(3, 2, 10, 10);
};

TEST_F(ConnectorNumberingTest, InputsComeFirstThenOutputs)
{
    const CInstHandle h = H(box);
    EXPECT_EQ(h.GetConnectorCount(), 5);
    EXPECT_TRUE(h.IsValidInputIndex(2));
    EXPECT_FALSE(h.IsValidInputIndex(3));
    EXPECT_TRUE(h.IsValidOutputIndex(3));
    // Index 5 is one past the last output (3 inputs + 2 outputs), so neither side accepts it.
    EXPECT_FALSE(h.IsValidOutputIndex(5));
    EXPECT_FALSE(h.IsValidInputIndex(5));
    EXPECT_FALSE(h.IsValidOutputIndex(2));
    // An output's index is the number of inputs plus its place among the outputs: 3 - 3 = 0 leads
    // to m_outputs[0].
    EXPECT_EQ(h.GetConnector(3), box->m_outputs[0]);
    EXPECT_EQ(h.GetConnector(2), box->m_inputs[2]);
    // A negative index gives null and does not reach into the lists.
    EXPECT_EQ(h.GetConnector(-1), nullptr);
}

TEST_F(ConnectorNumberingTest, MovingStaysWithinItsSide)
{
    const CInstHandle h = H(box);
    // The second argument is true for a move up, towards lower indexes, and false for a move down.
    // Input 0 is the first, so it can only go down.
    EXPECT_FALSE(h.CanMoveConnector(0, true));
    EXPECT_TRUE(h.CanMoveConnector(0, false));
    // The last input cannot move down even though outputs follow it.
    EXPECT_FALSE(h.CanMoveConnector(2, false));
    // Index 3 is the first output. Index 2 exists above it but belongs to the inputs, so the move
    // up is refused just as at the top of the list.
    EXPECT_FALSE(h.CanMoveConnector(3, true));
    EXPECT_TRUE(h.CanMoveConnector(3, false));
    EXPECT_FALSE(h.CanMoveConnector(4, false));
}

TEST_F(ConnectorNumberingTest, ConnectorUnderAPointIsTheFirstThatHoldsIt)
{
    const CInstHandle h = H(box);
    // Input 1 sits at (10 - 1, 10 + 3): its rectangle is (8, 12) to (10, 14), right and bottom
    // edges outside.
    EXPECT_EQ(h.GetConnectorIndexAt({8 * 4, 12 * 4}, 4), 1);
    // The point is given in pixels at scale 4: 9.9 * 4 = 39.6 is still left of the edge at 40, and
    // 13.9 * 4 = 55.6 is above the edge at 56.
    EXPECT_EQ(h.GetConnectorIndexAt({9.9f * 4, 13.9f * 4}, 4), 1);
    EXPECT_EQ(h.GetConnectorIndexAt({10 * 4, 12 * 4}, 4), -1);
    EXPECT_EQ(h.GetConnectorAt({8 * 4, 12 * 4}, 4), box->m_inputs[1]);
    // An invisible connector under the point ends the search, even with another one below it.
    box->m_outputs[0]->m_xOffset = -1;
    // The offset (-1, 3) from the box at (10, 10) puts output 0 at (9, 13), the same spot as input
    // 1. The input has the lower index and is met first, so its invisible type makes the answer -1
    // instead of 3.
    box->m_outputs[0]->m_yOffset = 3;
    box->m_inputs[1]->SetType(kCtInvisible);
    EXPECT_EQ(h.GetConnectorIndexAt({9 * 4, 13 * 4}, 4), -1);
}

TEST_F(ConnectorNumberingTest, LinkPositionsAndNewestLink)
{
    BoxInst* source = s.Box(0, 2);
    // The first link comes from output 1 and the second from output 0, so a link's position at the
    // input differs from the number of its output. Mixing up the two would show in the checks
    // below.
    CLink* first = s.Link(source, 1, box, 0);
    CLink* second = s.Link(source, 0, box, 0);
    const CInstHandle h = H(box);
    EXPECT_TRUE(h.IsInputLinked(0));
    EXPECT_FALSE(h.IsInputLinked(1));
    EXPECT_TRUE(h.HasLink(0, 1));
    // The second argument is a position among the links of the connector. Input 0 has two links,
    // at positions 0 and 1, so 2 is one past the end.
    EXPECT_FALSE(h.HasLink(0, 2));
    EXPECT_FALSE(h.HasLink(0, -1));
    EXPECT_EQ(h.GetNewestInputLink(0), second);
    EXPECT_EQ(h.FindLinkFrom(0, H(source), 1), first);
    // The link from output 0 was added second and so sits at position 1.
    EXPECT_EQ(h.GetLinkPosition(0, H(source), 0), 1);
    // The box does not feed its own input 0, and a source without a link there gives -1.
    EXPECT_EQ(h.GetLinkPosition(0, H(box), 0), -1);
    // The source has no inputs, so its connector index 1 is its second output.
    EXPECT_EQ(H(source).GetConnectorLinks(1), (std::vector<CLink*>{first}));
}

TEST_F(ConnectorNumberingTest, LinksOfInputsThenOutputsEachOnce)
{
    BoxInst* source = s.Box(0, 1);
    CLink* in = s.Link(source, 0, box, 1);
    // Links output 1 of the box to input 0 of the same box, so this link can be reached from both
    // sides.
    CLink* self = s.Link(box, 1, box, 0);
    BoxInst* sink = s.Box(1, 0);
    CLink* out = s.Link(box, 0, sink, 0);
    // The inputs are walked first: input 0 gives self, input 1 gives in and input 2 has nothing.
    // Output 0 then adds out, and output 1 leads to self again, which is already listed and is
    // left out. That makes three links, not four.
    const std::vector<CLinkHandle> both = H(box).GetLinks(true, true);
    // An ASSERT leaves the test on a wrong size, so the indexing below cannot run past the end.
    ASSERT_EQ(both.size(), 3u);
    EXPECT_EQ(both[0].Get(), self);
    EXPECT_EQ(both[1].Get(), in);
    EXPECT_EQ(both[2].Get(), out);
    // Without the inputs, self is met for the first time at output 1 and therefore follows out. A
    // link that also ends at an input of the box is not dropped when only the outputs are asked
    // for.
    const std::vector<CLinkHandle> outputs = H(box).GetLinks(false, true);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].Get(), out);
    EXPECT_EQ(outputs[1].Get(), self);
}

// Geometry
// --------------------------------------------------------------------------------------------

struct GeometryCase
{
    // Pixels per schematic unit. The other three fields are the results expected at this scale.
    float scale;
    platform::RectF rect;
    platform::PointF connectorPosition;
    platform::RectF connectorRect;
};

class HandleGeometryTest : public ::testing::TestWithParam<GeometryCase>
{
};

TEST_P(HandleGeometryTest, RectIsRoundedAtZoomOneThenScaled)
{
    HandleSchematic s;
    BoxInst* box = s.Box(1, 0, 11, 3);
    box->width = 6;
    box->height = 2;
    // The left edge is 11 - 1 + 0.5 = 10.5 and rounds to 11; the top is 3 + 0.25 = 3.25 and rounds
    // to 3. At scale 2 this gives 22 and 6, whereas scaling before rounding would give 21 and 6.5.
    box->offset = {0.5f, 0.25f};
    const GeometryCase& c = GetParam();
    EXPECT_EQ(H(box).GetRect(c.scale), c.rect);
    // The fractional offset does not move the connector. Input 0 stays at (10, 4) in units, and
    // its rectangle reaches one unit to each side, from (9, 3) with size 2 by 2. Scale 8 turns
    // these into (80, 32) and (72, 24, 16, 16).
    EXPECT_EQ(H(box).GetConnectorPosition(0, c.scale), c.connectorPosition);
    EXPECT_EQ(H(box).GetConnectorRect(0, c.scale), c.connectorRect);
}

// The zoom-1 rectangle is (10.5, 3.25, 6, 2); input 0 sits at (11 - 1, 3 + 1).
INSTANTIATE_TEST_SUITE_P(Scales, HandleGeometryTest,
                         ::testing::Values(GeometryCase{1, {11, 3, 6, 2}, {10, 4}, {9, 3, 2, 2}},
                                           GeometryCase{2, {22, 6, 12, 4}, {20, 8}, {18, 6, 4, 4}},
                                           GeometryCase{
                                               8, {88, 24, 48, 16}, {80, 32}, {72, 24, 16, 16}}));

TEST(HandleHitTests, ResizeHandleAndPropertiesButtonAreHalfOpenSquares)
{
    HandleSchematic s;
    BoxInst* box = s.Box(0, 0, 11, 10);
    // Rectangle at scale 4: (40, 40, 24, 16); right 64, bottom 56.
    EXPECT_FALSE(H(box).HitTestResizeHandle({61, 53}, 4));
    // The resize handle needs the body control: the point (61, 53) tested above lies inside the
    // square and still missed while the flag was off.
    box->bodyControl = true;
    // At scale 4 the square starts 4 pixels before the right and bottom edges, at 64 - 4 = 60 and
    // 56 - 4 = 52, and ends 1 pixel past them. So 64.9 still hits in x, while 65 and 59.9 miss.
    EXPECT_TRUE(H(box).HitTestResizeHandle({60, 52}, 4));
    EXPECT_TRUE(H(box).HitTestResizeHandle({64.9f, 56.9f}, 4));
    EXPECT_FALSE(H(box).HitTestResizeHandle({65, 56}, 4));
    EXPECT_FALSE(H(box).HitTestResizeHandle({59.9f, 53}, 4));
    // Only modules with a properties view have the properties button.
    EXPECT_FALSE(H(box).HitTestPropertiesButton({57, 53}, 4));
}

TEST(HandleHitTests, LabelHitsOnlyInTheEditingMode)
{
    HandleSchematic s;
    BoxInst* box = s.Box(0, 0, 11, 10);
    box->m_label = "Volume";
    // The graphics object comes from the text measurer and has to go back to it through
    // DeleteMeasuringGraphics, which is the last step of the test.
    platform::Graphics* graphics = GetTextMeasurer().CreateMeasuringGraphics();
    ASSERT_NE(graphics, nullptr);
    const platform::RectF area = H(box).GetLabelArea(*graphics, 8);
    // The label box starts 1.5 units above the component and is at least as wide as the text.
    EXPECT_GT(area.Width, 0);
    EXPECT_LT(area.Y, 8.5f * 8);
    const platform::PointF inside{area.X + area.Width / 2, area.Y + area.Height / 2};
    EXPECT_TRUE(H(box).HitTestLabel(*graphics, inside, 8));
    // The right edge itself is outside, as with the other hit rectangles.
    EXPECT_FALSE(H(box).HitTestLabel(*graphics, {area.X + area.Width, inside.Y}, 8));
    // The same point that hit in mode 0 misses in mode 2. The check in between is an EXPECT, which
    // carries on after a failure, so the mode is set back to 0 for the tests that follow.
    SetRunMode(2);
    EXPECT_FALSE(H(box).HitTestLabel(*graphics, inside, 8));
    SetRunMode(0);
    GetTextMeasurer().DeleteMeasuringGraphics(graphics);
}

// Texts
// ---------------------------------------------------------------------------------------------

struct CaptionCase
{
    // Stored as the pin's own caption text; the label is "Gain" in each case.
    const char* text;
    const char* caption;
};

class PinCaptionTest : public ::testing::TestWithParam<CaptionCase>
{
};

TEST_P(PinCaptionTest, LabelAndConnectorText)
{
    HandleSchematic s;
    auto* pin = new CInstAllIn(138, s.root, {0, 0});
    s.root->m_content->AddComponent(pin);
    pin->m_label = "Gain";
    pin->m_caption = GetParam().text;
    EXPECT_EQ(H(pin).GetCaption(), GetParam().caption);
}

// The doubled backslash in the source is one backslash followed by the letter n in the caption,
// not a line break. An empty text gives the label alone, while "<0>" gives the label and the
// separator with nothing behind it.
INSTANTIATE_TEST_SUITE_P(Texts, PinCaptionTest,
                         ::testing::Values(CaptionCase{"", "Gain"}, CaptionCase{"<0>", "Gain\\n"},
                                           CaptionCase{"dB", "Gain\\ndB"}));

TEST(HandleTexts, LabelPathNamesEnclosingModules)
{
    HandleSchematic s;
    CInstCustom* sub = s.AddModule();
    sub->m_label = "Filter";
    BoxInst* inRoot = s.Box(0, 0);
    inRoot->m_label = "Knob";
    BoxInst* inSub = s.Box(0, 0, 0, 0, sub);
    EXPECT_EQ(H(inRoot).GetLabelPath(), "[noname]\\Knob");
    // The component's own empty label leaves the path ending in a separator. The [noname]
    // placeholder is used for an enclosing module without a label, here the root.
    EXPECT_EQ(H(inSub).GetLabelPath(), "[noname]\\Filter\\");
    // The root has no enclosing module to name and no label of its own, so nothing is left, not
    // even a placeholder.
    EXPECT_EQ(H(s.root).GetLabelPath(), "");
    // A box's caption is its label.
    EXPECT_EQ(H(inRoot).GetCaption(), "Knob");
}

TEST(HandleTexts, ModuleConnectorsAreNamedByTheirPins)
{
    HandleSchematic s;
    CInstCustom* sub = s.AddModule();
    CInstAllIn* named = CreateModuleInputPin(3, sub, {0, 2});
    // This pin gets both a label and a caption, and the other one only a label. The caption wins
    // where there is one, which gives "Left", and the label serves otherwise, which gives "Right".
    named->m_label = "In";
    named->m_caption = "Left";
    sub->m_content->AddComponent(named);
    CInstAllIn* plain = CreateModuleInputPin(3, sub, {0, 6});
    plain->m_label = "Right";
    sub->m_content->AddComponent(plain);
    // The pins sit at y 2 and y 6, and the module's inputs 0 and 1 are expected in that order once
    // the pins are arranged.
    sub->ArrangePins();
    ASSERT_EQ(H(sub).GetInputCount(), 2);
    EXPECT_EQ(H(sub).GetConnectorName(0), "Left");
    EXPECT_EQ(H(sub).GetConnectorDisplayName(1), "Right");
    // The module has two inputs and no outputs, so index 2 is past the end and gives an empty
    // name.
    EXPECT_EQ(H(sub).GetConnectorName(2), "");
}

// Descriptions
// ----------------------------------------------------------------------------------------

class SupersededModule : public CInstCustom
{
public:
    explicit SupersededModule(CInstCustom* parent) : CInstCustom(1, parent, {0, 0}, nullptr) {}
    // The answer comes from a plain field, so one module can be described first without the mark
    // and then with it.
    bool IsSuperseded() override { return superseded; }
    bool superseded = false;
};

TEST(HandleDescription, ModuleTitleBodyAndMarks)
{
    HandleSchematic s;
    auto* module = new SupersededModule(s.root);
    s.root->m_content->AddComponent(module);
    // Taken from the module itself, so the test does not depend on the wording of the name. The
    // name is the title as long as the label is empty.
    const std::string name = module->GetName();
    EXPECT_EQ(H(module).GetDescription(), name);
    module->m_label = "Mixer";
    EXPECT_EQ(H(module).GetDescription(), "Mixer");
    // Until now the module held no components and its description was the title alone. The first
    // component inside brings in the body text.
    s.Box(0, 0, 0, 0, module);
    EXPECT_EQ(H(module).GetDescription(),
              "Mixer\nModule component - these are built from low-level primitives and other "
              "modules. Double-click to go inside");
    // With both flags set, the text about going inside is gone although the module still holds the
    // box. The two marks follow the title, the superseded one first and the error warning last.
    module->superseded = true;
    module->m_errorFlag = true;
    EXPECT_EQ(H(module).GetDescription(),
              "Mixer\nSUPERCEDED\nThis component is either no longer supported or has been "
              "replaced by an updated version.\nWARNING: module contains one or more errors. "
              "Navigate inside and look for any Ruby components with errors, infinite loops "
              "(dotted red links) or sub modules which themselves show an error");
}

TEST(HandleDescription, HelpComponentGivesTheTitle)
{
    HandleSchematic s;
    CInstCustom* module = s.AddModule();
    module->m_label = "Ignored";
    auto* help = new CInstMHelp(170, module, {0, 0});
    module->m_content->AddComponent(help);
    // A component with no inputs and one string output, placed in the same module as the help
    // component to feed it.
    RecordingInst* text = s.Add(0, 1, kCtString, module);
    text->stringValue = "Reverb with two taps";
    s.Link(text, 0, help, 0);
    // The text arrives over the link to input 0 of the help component. It replaces the label, and
    // the body text for a module with components does not follow it either.
    EXPECT_EQ(H(module).GetDescription(), "Reverb with two taps");
}

TEST(HandleDescription, PrimitiveTitleIsItsNameAndHelp)
{
    HandleSchematic s;
    BoxInst* box = s.Box(0, 0);
    const std::string help = box->GetHelpText();
    // The expectation is put together from the component's own name and help, so it holds whether
    // or not there is a help text. Without one, no line break may trail the name.
    EXPECT_EQ(H(box).GetDescription(),
              help.empty() ? box->GetName() : box->GetName() + "\n" + help);
}

// Sync comparison
// ---------------------------------------------------------------------------------------

// Two modules without engine, each holding two linked components at the same places.
class CanSyncWithTest : public ::testing::Test
{
protected:
    CanSyncWithTest()
    {
        // The loop variable is a reference to the array element, so the assignment below fills
        // modules itself and not a copy of the pointer.
        for (CInstCustom*& module : modules)
        {
            module = new CInstCustom(1, nullptr, {0, 0}, nullptr);
            auto* source = new CInst(kPlainTypeId, module, {2, 2});
            source->m_outputs.push_back(new CConnectorOut(source, 0, 4, 3));
            source->m_outputs.push_back(new CConnectorOut(source, 1, 4, 5));
            module->m_content->AddComponent(source);
            auto* sink = new CInst(kPlainTypeId, module, {12, 2});
            sink->m_inputs.push_back(new CConnectorIn(sink, 0, 0, 3));
            module->m_content->AddComponent(sink);
            // Component 0 is the source and component 1 the sink, in the order they were added.
            // Both outputs go to the same input, which gives that input two links whose order can
            // be changed by a test.
            Link(module, 0, 0, 1, 0);
            Link(module, 0, 1, 1, 0);
        }
    }
    // The modules have no parent that could delete them, so the fixture owns them.
    ~CanSyncWithTest() override
    {
        for (CInstCustom* module : modules)
            delete module;
    }
    // Finds both ends by position in the module's component list, so the same numbers build the
    // same link in either module. The positions and connector numbers must exist, since nothing
    // here checks them.
    static CLink* Link(CInstCustom* module, int from, int output, int to, int input)
    {
        auto* link = new CLink(module);
        link->SetOutConnector(
            module->m_content->m_components[size_t(from)]->m_outputs[size_t(output)]);
        link->SetInConnector(module->m_content->m_components[size_t(to)]->m_inputs[size_t(input)]);
        module->m_content->AddLink(link);
        return link;
    }
    static constexpr int16_t kPlainTypeId = 170;
    CInstCustom* modules[2] = {};
};

TEST_F(CanSyncWithTest, IdenticalStructuresCanSync)
{
    EXPECT_TRUE(H(modules[0]).CanSyncWith(H(modules[1])));
    // A module does not match a component that is not a module, even one of its own.
    EXPECT_FALSE(H(modules[0]).CanSyncWith(H(modules[0]->m_content->m_components[0])));
}

TEST_F(CanSyncWithTest, LinkOrderAtTheInputMatters)
{
    // Input 0 has two links, so a change of order swaps them. The same pairs of connectors are
    // still linked in both modules, and the order alone makes them differ.
    EXPECT_TRUE(H(modules[1]->m_content->m_components[1]).MoveLink(0, -1, 0));
    EXPECT_FALSE(H(modules[0]).CanSyncWith(H(modules[1])));
}

TEST_F(CanSyncWithTest, PositionsAndLabelsMatter)
{
    modules[1]->m_content->m_components[0]->m_label = "x";
    EXPECT_FALSE(H(modules[0]).CanSyncWith(H(modules[1])));
    // The label is put back before the position changes, so the second refusal can come only from
    // y being 3 instead of 2.
    modules[1]->m_content->m_components[0]->m_label.clear();
    modules[1]->m_content->m_components[1]->m_y = 3;
    EXPECT_FALSE(H(modules[0]).CanSyncWith(H(modules[1])));
}

TEST_F(CanSyncWithTest, CodeTextsMatterOtherDataDoesNot)
{
    CInst* codes[2];
    for (int i = 0; i < 2; ++i)
    {
        codes[i] = CreateInstById(kTypeIdDspCode, modules[i], {20, 20});
        // Checked before the component is added, because a null pointer from the factory must not
        // get into the list or reach SetData below.
        ASSERT_NE(codes[i], nullptr);
        modules[i]->m_content->AddComponent(codes[i]);
    }
    // The starting point: two new code components have equal texts, so a later difference comes
    // from SetData.
    EXPECT_TRUE(H(modules[0]).CanSyncWith(H(modules[1])));
    CMultiLineStateData text;
    text.text = "streamout out; out = 1;";
    codes[1]->SetData(&text);
    EXPECT_FALSE(H(modules[0]).CanSyncWith(H(modules[1])));
    // Giving module 0 the same text makes the two match again, which shows that the contents are
    // compared and not the identity of the components.
    codes[0]->SetData(&text);
    EXPECT_TRUE(H(modules[0]).CanSyncWith(H(modules[1])));
}

TEST_F(CanSyncWithTest, SubModulesAreComparedRecursively)
{
    for (CInstCustom* module : modules)
    {
        auto* sub = new CInstCustom(1, module, {30, 30}, nullptr);
        module->m_content->AddComponent(sub);
    }
    EXPECT_TRUE(H(modules[0]).CanSyncWith(H(modules[1])));
    // Created without a parent, so m_parent is set by hand before the component joins the sub
    // module's list.
    auto* extra = new CInst(kPlainTypeId, nullptr, {0, 0});
    // The sub module was added after the source and the sink and is therefore at position 2. The
    // static_cast relies on this, as it makes no check at run time.
    auto* sub = static_cast<CInstCustom*>(modules[1]->m_content->m_components[2]);
    extra->m_parent = sub;
    sub->m_content->AddComponent(extra);
    // The outer lists still agree, with three components each. The difference lies one level down,
    // so it is found only by going into the sub modules.
    EXPECT_FALSE(H(modules[0]).CanSyncWith(H(modules[1])));
}

// Wireless partners
// -------------------------------------------------------------------------------------

TEST(WirelessPartnerTest, SteppingCyclesTheComponentAndItsPartners)
{
    HandleSchematic s;
    auto* out = new CInstWirelessOut(kTypeIdWirelessOut, s.root, {0, 0});
    out->m_label = "Gain";
    s.root->m_content->AddComponent(out);
    CInstCustom* sub = s.AddModule();
    CInstWirelessIn* ins[2];
    for (CInstWirelessIn*& in : ins)
    {
        in = new CInstWirelessIn(kTypeIdWirelessIn, sub, {0, 0});
        // The receivers carry the sender's label but sit one module deeper, so partners need not
        // share a module.
        in->m_label = "Gain";
        sub->m_content->AddComponent(in);
    }
    const CInstHandle h = H(out);
    // The sender has not gathered its receivers yet, so the ring consists of the sender alone and
    // a step leads back to it.
    EXPECT_EQ(h.NextWirelessPartner(h), h);
    out->UpdateLinks();
    ASSERT_EQ(out->GetIns().size(), 2u);
    // Seen from the sender, the ring is the sender, ins[0], ins[1] and then the sender again. The
    // argument is the place to step from, while the handle that is asked decides whose ring is
    // used.
    EXPECT_EQ(h.NextWirelessPartner(h), H(ins[0]));
    EXPECT_EQ(h.NextWirelessPartner(H(ins[0])), H(ins[1]));
    EXPECT_EQ(h.NextWirelessPartner(H(ins[1])), h);
    EXPECT_EQ(h.PreviousWirelessPartner(h), H(ins[1]));
    EXPECT_EQ(h.PreviousWirelessPartner(H(ins[0])), h);
    // The module is not in the ring, so there is no place to step from and the result is null.
    EXPECT_TRUE(h.NextWirelessPartner(H(sub)).IsNull());
    int count = 0;
    bool receiver = true;
    // The sender itself has position 0 and the receivers 1 and 2. The count leaves the sender out,
    // so it is 2 and equals the last position.
    EXPECT_EQ(h.GetWirelessPartnerPosition(H(ins[1]), count, receiver), 2);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(receiver);
    // Asked from a receiver, the ring holds only that receiver and its sender: the receiver has
    // position 0 and the count is 1.
    EXPECT_EQ(H(ins[0]).GetWirelessPartnerPosition(H(ins[0]), count, receiver), 0);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(receiver);
    // The step from ins[0] leads to the sender here, but to ins[1] when the sender is asked,
    // because a receiver's ring leaves out the other receivers.
    EXPECT_EQ(H(ins[0]).NextWirelessPartner(H(ins[0])), h);
    // Only wireless components have partners.
    EXPECT_TRUE(H(sub).NextWirelessPartner(H(sub)).IsNull());
}

// Sync queries
// -----------------------------------------------------------------------------------------

TEST(HandleSyncQueries, CountsAndTheFirstModuleOfAList)
{
    HandleSchematic s;
    CInstCustom* a = s.AddModule();
    CInstCustom* b = s.AddModule();
    CInstCustom* inner = s.AddModule(b);
    EXPECT_EQ(H(a).GetSyncCount(), 0);
    H(a).SetSync(7);
    // The count includes the module itself, so a single module with an id counts 1 and is not
    // synced yet. It takes a second module with the same id.
    EXPECT_EQ(H(a).GetSyncCount(), 1);
    EXPECT_FALSE(H(a).IsSynced());
    // The second module lies inside b, one level deeper than a, and is counted all the same.
    H(inner).SetSync(7);
    EXPECT_EQ(H(a).GetSyncCount(), 2);
    EXPECT_TRUE(H(a).IsSynced());
    EXPECT_TRUE(H(a).IsSyncedWith(H(inner)));
    // The search starts with the component itself, so a synced module finds itself, while a box
    // inside it finds the module around it.
    EXPECT_EQ(H(inner).FindSyncedModule(), H(inner));
    BoxInst* box = s.Box(0, 0, 0, 0, inner);
    EXPECT_EQ(H(box).FindSyncedModule(), H(inner));
    // Only the first module of the list is searched.
    EXPECT_TRUE(H(a).SharesSyncIdWithin({H(box), H(b)}));
    // Module a is now first in the list and holds no other module with id 7; its own id does not
    // count. The box above was passed over because it is not a module, which let b be searched and
    // inner be found.
    EXPECT_FALSE(H(a).SharesSyncIdWithin({H(a), H(b)}));
    // A list without a module leaves nothing to search.
    EXPECT_FALSE(H(a).SharesSyncIdWithin({H(box)}));
}

TEST(HandleModuleQueries, ZoomOriginAndPanelEdit)
{
    HandleSchematic s;
    CInstCustom* module = s.AddModule();
    // Zoom values below 1 are raised to 1, so 0.5 reads back as 1, while 12 is stored as given.
    H(module).SetZoom(0.5f);
    EXPECT_EQ(H(module).GetZoom(), 1.0f);
    H(module).SetZoom(12);
    EXPECT_EQ(H(module).GetZoom(), 12.0f);
    H(module).SetViewOrigin({30, 40});
    EXPECT_EQ(H(module).GetViewOrigin(), (platform::PointF{30, 40}));
    EXPECT_TRUE(H(module).IsPanelFixed());
    H(module).TogglePanelEdit();
    // Without a panel view the module's panel counts as fixed.
    EXPECT_TRUE(H(module).IsPanelFixed());
    EXPECT_TRUE(H(module).DrawsPanelFrame());
    BoxInst* box = s.Box(0, 0);
    // A component that is not a module answers with the default zoom 8, just as the null handle
    // does.
    EXPECT_EQ(H(box).GetZoom(), 8.0f);
}

} // namespace
