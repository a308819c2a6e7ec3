// The selection overlay, recorded: highlights, borders, the resize mark, the dashed group box
// and the long connector labels for one and several items, and the rectangle the overlay may
// paint.

#include "GestureFixture.h"

#include "editor/schematic/UiFont.h"
#include "graph/ConnectorBase.h"
#include "platform/draw/RecordingGraphics.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

using Record = platform::RecordingGraphics::Record;
using Kind = platform::RecordingGraphics::Kind;

// At zoom 8: p at (5, 5) covers client (32, 40, 48, 32), q at (20, 5) covers (152, 40, 48, 32).
class SelectionOverlayTest : public GestureTest
{
protected:
    // Selects the items, lets the canvas draw its overlay over the whole 400 by 300 client area
    // and returns what was drawn. The records come back by value because the recorder is a local.
    // The call replaces the window's selection, so a test that reads the selection afterwards sees
    // these items.
    std::vector<Record> Overlay(std::vector<CInstHandle> items, bool noDecorations = false)
    {
        window.GetCanvas().SelectItems(items, false);
        platform::RecordingGraphics graphics;
        window.GetCanvas().DrawSelectionOverlay(graphics, {0, 0, 400, 300}, noDecorations, false,
                                                true, false);
        return graphics.GetRecords();
    }
    // Picks the records of one kind drawn in the colour of the given style, in drawing order. A
    // negative width accepts any pen; otherwise the comparison is exact, so callers must form the
    // width by the same product of style value and zoom, as `border` does. Styles that share a
    // colour can't be told apart here, except by their pen width.
    static std::vector<Record> Of(const std::vector<Record>& records, Kind kind, int32_t style,
                                  float width = -1)
    {
        std::vector<Record> found;
        for (const Record& record : records)
            if (record.kind == kind && record.color.GetValue() == GetSchematicColour(style) &&
                (width < 0 || record.penWidth == width))
                found.push_back(record);
        return found;
    }
    // The extent of the path's geometry; the record's pen width is not taken into account.
    static platform::RectF Bounds(const Record& record)
    {
        platform::RectF bounds;
        record.path.GetBounds(&bounds);
        return bounds;
    }
    // The path passes through the point: a square corner there.
    static bool HasCorner(const Record& record, platform::PointF corner)
    {
        // The match is exact, without tolerance. That works for the corners asked for because they
        // fall on whole pixels: p's bottom left is (32, 40 + 32) = (32, 72). A rounded corner has
        // its path points beside the corner, so the search fails there.
        const std::vector<platform::PointF>& points = record.path.GetPoints();
        return std::find(points.begin(), points.end(), corner) != points.end();
    }

    // The border's pen in client pixels: the style gives it in units, and the fixture's zoom is 8.
    const float border = GetSchematicFloat(kStyleActiveSelectionWidth) * 8;
    // One input and one output, so that p can be linked to itself as well as to q's single input.
    BoxInst* p = s.Box(1, 1, 5, 5);
    BoxInst* q = s.Box(1, 0, 20, 5);
};

TEST_F(SelectionOverlayTest, OnePrimitiveHasASquareBottomLeftCornerAndNoGroupBox)
{
    // Gives the item a body to resize, which the resize mark expected below depends on.
    p->bodyControl = true;
    const std::vector<Record> records = Overlay({H(p)});
    const std::vector<Record> highlights = Of(records, Kind::Fill, kStyleActiveSelectionBackground);
    ASSERT_EQ(highlights.size(), 1u);
    EXPECT_EQ(Bounds(highlights[0]), (platform::RectF{32, 40, 48, 32}));
    // The bottom left stays square because the quick-action strip starts at exactly this point,
    // (32, 72).
    EXPECT_TRUE(HasCorner(highlights[0], {32, 72}));
    // The item's border, then the quick-action strip's outline.
    const std::vector<Record> borders =
        Of(records, Kind::Stroke, kStyleActiveSelectionBorder, border);
    ASSERT_EQ(borders.size(), 2u);
    EXPECT_TRUE(HasCorner(borders[0], {32, 72}));
    // The resize mark: its pen is the mark's width.
    EXPECT_EQ(Of(records, Kind::Stroke, kStyleActiveSelectionResizeHandle,
                 GetSchematicFloat(kStyleActiveSelectionResizeHandleWidth) * 8)
                  .size(),
              1u);
    EXPECT_TRUE(Of(records, Kind::Stroke, kStyleActiveSelectionAreaBorder).empty());
}

TEST_F(SelectionOverlayTest, WithNothingSelectedTheFollowedWirelessPartnerOrItsStartIsShown)
{
    CSchematicCanvas& canvas = window.GetCanvas();
    CInstCustom* elsewhere = s.AddModule();
    // This box lives inside another module, so the schematic on show doesn't contain it.
    BoxInst* hidden = s.Box(1, 1, 0, 0, elsewhere);
    struct Case
    {
        const char* name;
        CInst* start;
        CInst* current;
        std::vector<CInstHandle> shown;
    };
    // The current partner wins if it is on show, then the start; with both in another module
    // nothing is shown. A null partner counts as not on show, which leaves the start.
    for (const Case& follow :
         {Case{"partner", p, q, {H(q)}}, Case{"partner elsewhere", p, hidden, {H(p)}},
          Case{"start only", p, nullptr, {H(p)}}, Case{"neither shown", hidden, hidden, {}}})
    {
        SCOPED_TRACE(follow.name);
        // The item shown is read back through GetSelection, so each case has to begin with nothing
        // selected or the result of the one before could carry over.
        canvas.ClearSelection(false);
        canvas.m_followWirelessStart = H(follow.start);
        canvas.m_followWirelessCurrent = H(follow.current);
        platform::RecordingGraphics graphics;
        canvas.DrawSelectionOverlay(graphics, {0, 0, 400, 300}, false, false, true, false);
        EXPECT_EQ(canvas.GetSelection(), follow.shown);
        // An overlay without an item must draw nothing at all.
        EXPECT_EQ(graphics.GetRecords().empty(), follow.shown.empty());
    }
    canvas.ClearFollowWireless();
}

TEST_F(SelectionOverlayTest, TheWirelessBadgeCirclesThePartnerWithItsCaptionAcrossTheBottom)
{
    CSchematicCanvas& canvas = window.GetCanvas();
    // p is no partner of anything: the caption reads "SOURCE".
    canvas.m_followWirelessStart = H(p);
    canvas.m_followWirelessCurrent = H(p);
    const std::vector<Record> records = Overlay({H(p)});
    // p covers client (32, 40, 48, 32): the radius is half its width and five squares.
    const std::vector<Record> circles = Of(records, Kind::Fill, kStyleFollowWirelessBackground);
    // p's centre is (56, 56) and the radius is 24 + 5 * 8 = 64, so the circle runs from 56 - 64 =
    // -8 to 120 both ways. It may reach past the client area's left and top edges.
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(Bounds(circles[0]), (platform::RectF{-8, -8, 128, 128}));
    const std::vector<Record> boxes =
        Of(records, Kind::Fill, kStyleFollowWirelessCaptionBackground);
    ASSERT_EQ(boxes.size(), 1u);
    // The caption is centred on p's middle, x = 56, and straddles the circle's lowest point, y =
    // 120.
    const platform::RectF box = Bounds(boxes[0]);
    EXPECT_NEAR(box.X + box.Width / 2, 56, 0.01);
    EXPECT_LT(box.Y, 120);
    EXPECT_GT(box.Y + box.Height, 120);
    // The badge square, a square taller, joins the area to repaint.
    const platform::RectF redraw = canvas.GetSelectionRedrawRect(false);
    // The badge square (-8, -8, 128, 128) becomes 136 high, then grows by 2 to the left and up, 8
    // in width and 6 in height: (-10, -10, 136, 142). The item and its strip lie inside it and add
    // nothing.
    EXPECT_EQ(redraw, (platform::RectF{-10, -10, 136, 142}));
    // Without a badge the area is the item's.
    canvas.ClearFollowWireless();
    EXPECT_LT(canvas.GetSelectionRedrawRect(false).Width, 100);
    EXPECT_TRUE(Of(Overlay({H(p)}), Kind::Fill, kStyleFollowWirelessBackground).empty());
}

TEST_F(SelectionOverlayTest, TheSyncBadgeShowsItsStepAndWhenOutOfSyncTheErrorForm)
{
    CSchematicCanvas& canvas = window.GetCanvas();
    // The badge belongs to the current copy, q, and not to the start, p.
    canvas.m_followSyncStart = H(p);
    canvas.m_followSyncCurrent = H(q);
    canvas.m_followSyncStep = 1;
    canvas.m_followSyncCount = 3;
    // q covers client (152, 40, 48, 32): texts centred on 176.
    const auto centredTexts = [](const std::vector<Record>& records)
    {
        // Counts only texts whose middle is within half a pixel of q's middle, 152 + 48 / 2 = 176,
        // so text drawn elsewhere in the overlay doesn't disturb the count.
        return std::count_if(records.begin(), records.end(),
                             [](const Record& record)
                             {
                                 return record.kind == Kind::Text &&
                                        std::abs(record.textBounds.X + record.textBounds.Width / 2 -
                                                 176) < 0.5f;
                             });
    };
    for (const bool outOfSync : {false, true})
    {
        SCOPED_TRACE(outOfSync ? "out of sync" : "in sync");
        canvas.m_followSyncOutOfSync = outOfSync;
        const std::vector<Record> records = Overlay({H(q)});
        // The two backgrounds exclude each other: one badge is drawn in either state.
        EXPECT_EQ(Of(records, Kind::Fill, kStyleFollowSyncErrorBackground).size(),
                  outOfSync ? 1u : 0u);
        EXPECT_EQ(Of(records, Kind::Fill, kStyleFollowSyncBackground).size(), outOfSync ? 0u : 1u);
        // The caption, and the message while out of sync.
        EXPECT_EQ(centredTexts(records), outOfSync ? 2 : 1);
    }
    // A copy in another module shows no badge here.
    canvas.m_followSyncCurrent = H(s.Box(0, 0, 0, 0, s.AddModule()));
    // The out-of-sync flag is still set from the last pass of the loop, so the error background is
    // the one that would appear if the badge were drawn.
    EXPECT_TRUE(Of(Overlay({H(q)}), Kind::Fill, kStyleFollowSyncErrorBackground).empty());
    canvas.ClearFollowSync();
}

TEST_F(SelectionOverlayTest, TwoPrimitivesAreFullyRoundedInADashedBox)
{
    const std::vector<Record> records = Overlay({H(p), H(q)});
    const std::vector<Record> highlights = Of(records, Kind::Fill, kStyleActiveSelectionBackground);
    ASSERT_EQ(highlights.size(), 2u);
    // With several items the strip hangs from the group's box, so the items lose their square
    // corners and the box has one instead, checked at the end.
    EXPECT_FALSE(HasCorner(highlights[0], {32, 72}));
    // The two borders, then the quick-action strip's outline.
    const std::vector<Record> borders =
        Of(records, Kind::Stroke, kStyleActiveSelectionBorder, border);
    ASSERT_EQ(borders.size(), 3u);
    EXPECT_FALSE(HasCorner(borders[1], {152, 72}));
    const std::vector<Record> box = Of(records, Kind::Stroke, kStyleActiveSelectionAreaBorder);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].dashStyle, platform::DashStyle::Dash);
    // The box joins both items without a margin: from p's left edge, 32, to q's right edge, 152 +
    // 48 = 200, which makes 168.
    EXPECT_EQ(Bounds(box[0]), (platform::RectF{32, 40, 168, 32}));
    EXPECT_TRUE(HasCorner(box[0], {32, 72}));
}

TEST_F(SelectionOverlayTest, ASelfLinkedPrimitiveGetsTheBoxAndARoundHighlight)
{
    // The link from p's output to its own input is what makes a single item drawn like a group;
    // without it the corner would be square and the box absent.
    s.Link(p, 0, p, 0);
    const std::vector<Record> records = Overlay({H(p)});
    const std::vector<Record> highlights = Of(records, Kind::Fill, kStyleActiveSelectionBackground);
    ASSERT_EQ(highlights.size(), 1u);
    EXPECT_FALSE(HasCorner(highlights[0], {32, 72}));
    EXPECT_EQ(Of(records, Kind::Stroke, kStyleActiveSelectionAreaBorder).size(), 1u);
}

TEST_F(SelectionOverlayTest, WithoutDecorationsOneItemHasOnlyARoundBorder)
{
    // The resizable body and the long name would each bring a decoration, so their absence below
    // is due to the flag alone.
    p->bodyControl = true;
    H(p).GetConnector(1)->SetName("o\\nLevel");
    const std::vector<Record> records = Overlay({H(p)}, true);
    const std::vector<Record> borders =
        Of(records, Kind::Stroke, kStyleActiveSelectionBorder, border);
    // A single border means that the strip's outline is gone as well. With no strip to join, the
    // corner is round.
    ASSERT_EQ(borders.size(), 1u);
    EXPECT_FALSE(HasCorner(borders[0], {32, 72}));
    EXPECT_TRUE(Of(records, Kind::Stroke, kStyleActiveSelectionResizeHandle,
                   GetSchematicFloat(kStyleActiveSelectionResizeHandleWidth) * 8)
                    .empty());
    EXPECT_TRUE(Of(records, Kind::Stroke, kStyleConnectorLongLabelBorder).empty());
    EXPECT_TRUE(Of(records, Kind::Text, kStyleConnectorLongLabelText).empty());
}

TEST_F(SelectionOverlayTest, LongLabelsShowTheTextAfterTheMarker)
{
    // The marker is a literal backslash followed by n, not a line break. Nothing follows it here,
    // so the input's long name is empty.
    H(p).GetConnector(0)->SetName("i\\n");
    H(p).GetConnector(1)->SetName("o\\nLevel");
    const std::vector<Record> records = Overlay({H(p)});
    // Both labels are outlined; only the output has text to show.
    EXPECT_EQ(Of(records, Kind::Stroke, kStyleConnectorLongLabelBorder).size(), 2u);
    EXPECT_EQ(Of(records, Kind::Text, kStyleConnectorLongLabelText).size(), 1u);
    // An empty long name is measured as "New Name".
    CSchematicCanvas& canvas = window.GetCanvas();
    const platform::RectF input = canvas.GetConnectorLabelRect(H(p), 0);
    const platform::PointF at = H(p).GetConnectorPosition(0, 8);
    // An input's label ends two squares left of its connector and starts one square above it; an
    // output's label starts 1.14 squares to the right.
    EXPECT_FLOAT_EQ(input.X + input.Width, at.X - 16);
    EXPECT_FLOAT_EQ(input.Y, at.Y - 8);
    const platform::RectF output = canvas.GetConnectorLabelRect(H(p), 1);
    EXPECT_FLOAT_EQ(output.X, H(p).GetConnectorPosition(1, 8).X + 1.14f * 8);
    // After 0.86 of a square is taken off the input's label and a whole one off the output's, the
    // input's must still be wider, since "New Name" is a longer text than "Level".
    EXPECT_GT(input.Width - 0.86f * 8, output.Width - 8);
}

// The rename mark of a named connector outlines the same shape as its long label: the round end
// on the outer side, open at the inner end.
TEST_F(SelectionOverlayTest, TheRenameMarkOutlinesTheLongLabelsShape)
{
    H(p).GetConnector(0)->SetName("i\\nGain");
    H(p).GetConnector(1)->SetName("o\\nLevel");
    // The labels are recorded in connector order, input first, which lets the loop use the
    // connector number as the index.
    const std::vector<Record> labels =
        Of(Overlay({H(p)}), Kind::Stroke, kStyleConnectorLongLabelBorder);
    ASSERT_EQ(labels.size(), 2u);
    for (int number = 0; number < 2; ++number)
    {
        SCOPED_TRACE(number);
        window.SetNameTarget(H(p), number);
        platform::RecordingGraphics graphics;
        window.DrawNameAffordance(graphics);
        const std::vector<Record>& marks = graphics.GetRecords();
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].kind, Kind::Stroke);
        EXPECT_EQ(marks[0].path.GetPoints(), labels[number].path.GetPoints());
        EXPECT_EQ(marks[0].path.GetTypes(), labels[number].path.GetTypes());
        // The round end lies outside the inner corners of the box.
        const platform::RectF box = window.GetCanvas().ContentRectToClient(
            window.GetCanvas().GetConnectorLabelRect(H(p), number));
        const platform::PointF outerMiddle{number == 0 ? box.X : box.X + box.Width,
                                           box.Y + box.Height / 2};
        const platform::RectF bounds = Bounds(marks[0]);
        EXPECT_NEAR(number == 0 ? bounds.X : bounds.X + bounds.Width, outerMiddle.X, 0.01f);
        // The last point carries no close flag, so the outline stays open at its inner end.
        EXPECT_EQ(marks[0].path.GetTypes().back() & platform::PathPointTypeCloseSubpath, 0);
    }
}

TEST_F(SelectionOverlayTest, TheStripHangsUnderTheGroupWithAButtonPerAction)
{
    CSchematicCanvas& canvas = window.GetCanvas();
    canvas.SelectItems({H(p)}, false);
    // The strip's width follows from this list: three actions give 2.5 * 8 + 3 * 16 = 68, and the
    // height is 2 * 8 + 2 = 18.
    EXPECT_EQ(canvas.GetQuickActions(), (std::vector<int>{0, 1, 3}));
    // Under p (32, 40, 48, 32): two and a half squares and two per action, two squares and
    // two pixels high.
    EXPECT_EQ(canvas.GetStripRect(), (platform::RectF{32, 72, 68, 18}));
    canvas.SelectItems({H(p), H(q)}, false);
    EXPECT_EQ(canvas.GetQuickActions(), (std::vector<int>{0, 3, 4}));
    // A rectangle passed in takes the place of the selection's own: the strip moves to its bottom
    // left, (10, 20 + 50), and keeps its size, whatever the group's width.
    const platform::RectF group{10, 20, 100, 50};
    EXPECT_EQ(canvas.GetStripRect(&group), (platform::RectF{10, 70, 68, 18}));
    CInstCustom* module = s.AddModule();
    canvas.SelectItems({H(module)}, false);
    const std::vector<int> actions = canvas.GetQuickActions();
    // For a module only the presence of these ids is checked, not their order or whether there are
    // others.
    for (const int id : {0, 1, 2, 3, 5})
        EXPECT_NE(std::find(actions.begin(), actions.end(), id), actions.end()) << id;
    EXPECT_EQ(std::find(actions.begin(), actions.end(), 4), actions.end());
}

TEST_F(SelectionOverlayTest, TheRedrawRectangleGrowsTheItemsAndTheirLinksExactly)
{
    CSchematicCanvas& canvas = window.GetCanvas();
    // With nothing selected there is nothing to repaint, and the rectangle is empty.
    EXPECT_EQ(canvas.GetSelectionRedrawRect(true), platform::RectF{});
    canvas.SelectItems({H(q)}, false);
    // q: (152, 40, 48, 32) with its strip of three actions (152, 72, 68, 18) a pixel taller;
    // a quarter unit left and up, a unit wider, three quarters taller.
    EXPECT_EQ(canvas.GetSelectionRedrawRect(true), (platform::RectF{150, 38, 76, 57}));
    canvas.SelectItems({H(p), H(q)}, false);
    CLink* link = s.Link(p, 0, q, 0);
    const platform::RectF withoutLinks = canvas.GetSelectionRedrawRect(false);
    // The items span 32 to 200 and the strip, with its extra pixel, reaches down to 91. That is
    // (32, 40, 168, 51), which grows to (30, 38, 176, 57). The link already exists but is left out
    // by the argument.
    EXPECT_EQ(withoutLinks, (platform::RectF{30, 38, 176, 57}));
    const platform::RectF linkBounds = CLinkHandle(link).GetBounds(8);
    const platform::RectF withLinks = canvas.GetSelectionRedrawRect(true);
    // With links included the margin of 2 pixels applies to the link's bounds too, and the top
    // follows whichever is higher, the link or the items at 40.
    EXPECT_LE(withLinks.X, linkBounds.X - 2);
    EXPECT_LE(withLinks.Y, std::min(linkBounds.Y, 40.0f) - 2);
}

} // namespace
