// The hover of connectors and links in the schematic window offscreen: the ring and its pulse,
// the value read-out after a rest, the pulsing inputs of a link drag, the straighten preview
// and the delete mark over a link, the Ctrl click that deletes it, and the wrap of the hover
// time; driven by input injected into the window layer and the test clock.

#include "GestureFixture.h"

#include "editor/schematic/HoverTime.h"
#include "engine/AudioEngineLock.h"
#include "graph/ConnectorBase.h"
#include "graph/Link.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/RecordingGraphics.h"
#include "primitives/gui/draw/DrawColors.h"
#include "style/SchematicStyle.h"
#include "support/OtherThreadLock.h"

#include <cstdlib>
#include <memory>

namespace
{

using platform::RecordingGraphics;
using platform::WindowPoint;

// Boxes at zoom 8: a (0, 0) with one output at client (40, 8), b (40, 0) with one input at
// (312, 8), e (0, 10) with one output at (40, 88).
platform::RectF Bounds(const platform::GraphicsPath& path)
{
    platform::RectF bounds;
    path.GetBounds(&bounds);
    return bounds;
}

class HoverTest : public GestureTest
{
protected:
    // A move to the same point as the last one dispatched (by an earlier test) is dropped.
    HoverTest() { Move({399, 299}); }

    std::vector<RecordingGraphics::Record> Overlays()
    {
        RecordingGraphics graphics;
        window.DrawOverlays(graphics);
        return graphics.GetRecords();
    }
    static int Count(const std::vector<RecordingGraphics::Record>& records,
                     RecordingGraphics::Kind kind)
    {
        int count = 0;
        for (const auto& record : records)
            count += record.kind == kind ? 1 : 0;
        return count;
    }
    // The first record of the kind drawn in the colour; null for none.
    static const RecordingGraphics::Record*
    Find(const std::vector<RecordingGraphics::Record>& records, RecordingGraphics::Kind kind,
         uint32_t colour)
    {
        for (const auto& record : records)
            if (record.kind == kind && record.color.GetValue() == colour)
                return &record;
        return nullptr;
    }
    uint32_t RingColour()
    {
        for (const auto& record : Overlays())
            if (record.kind == RecordingGraphics::Kind::Stroke)
                return record.color.GetValue();
        return 0;
    }

    BoxInst* a = s.Box(0, 1, 0, 0);
    BoxInst* b = s.Box(1, 0, 40, 0);
    BoxInst* e = s.Box(0, 1, 0, 10);
};

TEST_F(HoverTest, AnOutputShowsItsRingAtOnceAndTheRingPulsesOverTwoSeconds)
{
    Move({36, 8});
    ASSERT_EQ(window.GetHoveredConnector(), a->GetOutput(0));
    EXPECT_TRUE(window.IsConnectorPulsing());
    const auto records = Overlays();
    ASSERT_EQ(Count(records, RecordingGraphics::Kind::Stroke), 1);
    const auto& ring = records.front();
    EXPECT_EQ(ring.color.GetValue(), GetSchematicColour(kStyleConnectorHighlight2));
    EXPECT_FLOAT_EQ(ring.penWidth, GetSchematicFloat(kStyleConnectorHighlightWidth) * 8);
    // The ring lies around the connector's 16-pixel square, pushed out by the space and half
    // the pen.
    const float push = GetSchematicFloat(kStyleConnectorHighlightSpace) * 8 + ring.penWidth / 2;
    const platform::RectF bounds = Bounds(ring.path);
    EXPECT_NEAR(bounds.X, 32 - push, 0.5f);
    EXPECT_NEAR(bounds.Width, 16 + 2 * push, 0.5f);
    Advance(1000);
    EXPECT_NEAR(window.GetConnectorHoverTime(), 1.0f, 0.03f);
    const uint32_t middle = RingColour();
    const uint32_t expected = InterpolateColor(GetSchematicColour(kStyleConnectorHighlight1),
                                               GetSchematicColour(kStyleConnectorHighlight2),
                                               std::fabs(1 - window.GetConnectorHoverTime()));
    EXPECT_EQ(middle, expected);
    // Leaving the connector ends the hover.
    Move({200, 200});
    EXPECT_EQ(window.GetHoveredConnector(), nullptr);
    EXPECT_TRUE(Overlays().empty());
}

TEST_F(HoverTest, AnUnlinkedInputHasNoRingButItsReadOutFadesInAfterARest)
{
    Move({312, 8});
    ASSERT_EQ(window.GetHoveredConnector(), b->GetInput(0));
    EXPECT_FALSE(window.IsConnectorPulsing());
    EXPECT_TRUE(Overlays().empty());
    Advance(280);
    EXPECT_TRUE(Overlays().empty());
    Advance(60);
    const auto records = Overlays();
    // The bubble: its fill, its text and the arrow.
    EXPECT_GE(Count(records, RecordingGraphics::Kind::Fill), 1);
    EXPECT_GE(Count(records, RecordingGraphics::Kind::Text), 1);
    // The bubble lies in the reserve left of the input.
    const platform::RectF reserve = window.GetConnectorReadoutRect();
    EXPECT_EQ(reserve, (platform::RectF{(39 - 24) * 8.0f, (1 - 6) * 8.0f, 160, 96}));
}

TEST_F(HoverTest, DuringALinkDragInputsPulseAndNoReadOutIsDrawn)
{
    Press({36, 8});
    ASSERT_EQ(window.m_mouseMode, kModeNewLink);
    Move({312, 8});
    ASSERT_EQ(window.GetHoveredConnector(), b->GetInput(0));
    EXPECT_TRUE(window.IsConnectorPulsing());
    Advance(600);
    const auto records = Overlays();
    EXPECT_EQ(Count(records, RecordingGraphics::Kind::Text), 0);
    EXPECT_NE(Find(records, RecordingGraphics::Kind::Stroke,
                   InterpolateColor(GetSchematicColour(kStyleConnectorHighlight1),
                                    GetSchematicColour(kStyleConnectorHighlight2),
                                    std::fabs(1 - window.GetConnectorHoverTime()))),
              nullptr);
    Release({312, 8});
}

TEST_F(HoverTest, ShiftOverALinkWithBendPointsShowsTheStraightLineBetweenItsConnectors)
{
    // Collinear bend points keep the curve on the row of the connectors.
    Join(a, 0, b, 0, {{20, 1}});
    Hold(platform::kVkShift);
    Move({100, 8});
    ASSERT_FALSE(window.GetHoveredLink().IsNull());
    const auto records = Overlays();
    const auto* line =
        Find(records, RecordingGraphics::Kind::Stroke, GetSchematicColour(kStyleLinkStraighten));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->dashStyle, platform::DashStyle::Dash);
    EXPECT_FLOAT_EQ(line->penWidth, GetSchematicFloat(kStyleLinkWidth) * 8);
    const platform::RectF bounds = Bounds(line->path);
    EXPECT_NEAR(bounds.X, 40, 0.5f);
    EXPECT_NEAR(bounds.X + bounds.Width, 312, 0.5f);
    // Without Shift the bend handle shows instead.
    Hold(platform::kVkShift, false);
    Move({101, 8});
    EXPECT_EQ(
        Find(Overlays(), RecordingGraphics::Kind::Stroke, GetSchematicColour(kStyleLinkStraighten)),
        nullptr);
    const float half = GetSchematicFloat(kStyleLinkControlPointSize) * 8;
    bool handle = false;
    for (const auto& record : Overlays())
        if (record.kind == RecordingGraphics::Kind::Fill)
        {
            const platform::RectF box = Bounds(record.path);
            handle = handle || (std::fabs(box.X - (160 - half)) < 0.5f &&
                                std::fabs(box.Width - 2 * half) < 0.5f);
        }
    EXPECT_TRUE(handle);
}

TEST_F(HoverTest, CtrlOverALinkShowsTheDeleteMarkAndACtrlClickDeletesItAsOneStep)
{
    CLink* link = Join(a, 0, b, 0);
    Hold(platform::kVkControl);
    Move({100, 8});
    ASSERT_EQ(window.GetHoveredLink().Get(), link);
    const auto records = Overlays();
    const float radius = GetSchematicFloat(kStyleLinkDeleteIconSize) * 8;
    bool mark = false;
    for (const auto& record : records)
        if (record.kind == RecordingGraphics::Kind::Fill)
        {
            const platform::RectF box = Bounds(record.path);
            mark = mark || (std::fabs(box.X + box.Width / 2 - 100.5f) < 1 &&
                            std::fabs(box.Width - (2 * radius + 1)) < 0.5f);
        }
    EXPECT_TRUE(mark);
    Press({100, 8});
    Release({100, 8});
    EXPECT_TRUE(H(b).GetConnectorLinks(0).empty());
    EXPECT_TRUE(window.GetHoveredLink().IsNull());
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(H(b).GetConnectorLinks(0).size(), 1u);
}

TEST_F(HoverTest, ADoubleClickOnAHoveredLinkLeavesTheModuleShown)
{
    // Inside a module, where a double click on empty background opens the parent.
    CInstCustom* inner = s.AddModule();
    BoxInst* from = s.Box(0, 1, 0, 0, inner);
    BoxInst* to = s.Box(1, 0, 40, 0, inner);
    Join(from, 0, to, 0);
    struct Case
    {
        WindowPoint point;
        bool onLink;
    } cases[] = {{{100, 8}, true}, {{100, 200}, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.onLink ? "on the link" : "on the background");
        ASSERT_TRUE(window.GetCanvas().OpenModule(H(inner), false));
        Move(c.point);
        ASSERT_EQ(window.GetHoveredLink().IsNull(), !c.onLink);
        Press(c.point);
        Release(c.point);
        Press(c.point);
        Release(c.point);
        EXPECT_EQ(window.GetCanvas().GetCurrentModule(), c.onLink ? H(inner) : H(s.root));
        Advance(1000);
    }
}

// A rest on a link shows the read-out of its output after 0.3 s, beside the nearest point, with
// a curved arrow; the delete mark of Ctrl takes its place.
TEST_F(HoverTest, ALinkShowsItsOutputsReadOutAfterARestButNotWithCtrl)
{
    Join(a, 0, b, 0);
    Move({100, 8});
    ASSERT_FALSE(window.GetHoveredLink().IsNull());
    Advance(280);
    EXPECT_EQ(Count(Overlays(), RecordingGraphics::Kind::Text), 0);
    Advance(60);
    EXPECT_GE(Count(Overlays(), RecordingGraphics::Kind::Text), 1);
    // Faded in fully after 0.4 s.
    Advance(100);
    const auto records = Overlays();
    // The reserve lies right of and above the nearest point (the normal of a level link points
    // up or down, never left).
    const platform::RectF reserve = window.GetLinkReadoutRect();
    EXPECT_FLOAT_EQ(reserve.Width, 160);
    EXPECT_FLOAT_EQ(reserve.Height, 96);
    EXPECT_NEAR(reserve.X, 100.5f + 2 * 8, 2);
    // The bubble is filled in the output's link colour inside the reserve; the arrow is a
    // curve in the same colour.
    const uint32_t colour = a->GetOutput(0)->GetLinkColour(0.75f);
    const RecordingGraphics::Record* bubble = Find(records, RecordingGraphics::Kind::Fill, colour);
    ASSERT_NE(bubble, nullptr);
    const platform::RectF box = Bounds(bubble->path);
    EXPECT_GE(box.X, reserve.X - 0.5f);
    EXPECT_LE(box.X + box.Width, reserve.X + reserve.Width + 0.5f);
    const RecordingGraphics::Record* arrow = Find(records, RecordingGraphics::Kind::Stroke, colour);
    ASSERT_NE(arrow, nullptr);
    EXPECT_GT(arrow->path.GetPointCount(), 2);
    Hold(platform::kVkControl);
    Move({101, 8});
    Advance(400);
    EXPECT_EQ(Count(Overlays(), RecordingGraphics::Kind::Text), 0);
    Hold(platform::kVkControl, false);
}

TEST_F(HoverTest, TheHoverTimeCountsTimerTicksNotTheClock)
{
    Move({36, 8});
    // A tick that comes a second late still counts 20 ms.
    m_clock.Advance(1000);
    platform::GuiThread::Get().Pump();
    EXPECT_FLOAT_EQ(window.GetConnectorHoverTime(), 0.02f);
    Advance(20);
    EXPECT_FLOAT_EQ(window.GetConnectorHoverTime(), 0.04f);
}

TEST(HoverTime, AfterAnHourTheHoverTimeDropsByHalfAnHourWithoutAJumpOfTheRing)
{
    // An hour is 180000 ticks: the step a tick takes, without running them all. The drop is a
    // whole number of the ring's two-second periods.
    struct Case
    {
        float time;
        float next;
    } cases[] = {{0, 0.02f}, {3599.97f, 3599.99f}, {3599.99f, 1800.01f}, {3600.5f, 1800.52f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        const float next = hover_time::Advance(c.time, 0.02f);
        EXPECT_NEAR(next, c.next, 0.005f);
        EXPECT_NEAR(std::fmod(next, 2.0f), std::fmod(c.time + 0.02f, 2.0f), 0.005f);
    }
}

TEST_F(HoverTest, TheRingIsPaintedIntoTheWindow)
{
    // Offscreen render of the view with the hover: the ring's colour lies over the connector's
    // edge, within the anti-aliasing's tolerance.
    Move({36, 8});
    platform::Bitmap bitmap(400, 300, platform::kPixelFormat32bppPArgb);
    std::unique_ptr<platform::Graphics> graphics = platform::Graphics::FromImage(&bitmap);
    window.RenderPass(*graphics, nullptr, 0);
    graphics.reset();
    const float push = GetSchematicFloat(kStyleConnectorHighlightSpace) * 8 +
                       GetSchematicFloat(kStyleConnectorHighlightWidth) * 4;
    // The ring's leftmost point on the connector's row.
    const uint32_t pixel = bitmap.GetPixel(int(32 - push), 8);
    Move({200, 200});
    platform::Bitmap without(400, 300, platform::kPixelFormat32bppPArgb);
    std::unique_ptr<platform::Graphics> second = platform::Graphics::FromImage(&without);
    window.RenderPass(*second, nullptr, 0);
    second.reset();
    const uint32_t base = without.GetPixel(int(32 - push), 8);
    EXPECT_NE(pixel, base);
    // Tolerance: the ring's colour blended over the background, each channel near it.
    const uint32_t ring = GetSchematicColour(kStyleConnectorHighlight2);
    const float alpha = float(ring >> 24) / 255;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const float expected =
            float((ring >> shift) & 0xff) * alpha + float((base >> shift) & 0xff) * (1 - alpha);
        EXPECT_NEAR(float((pixel >> shift) & 0xff), expected, 40) << shift;
    }
}

// The read-out of a stream reads the probe that the audio thread writes: the paint, which holds
// the drawing mutex, only tries the audio mutex, and finishes while a block holds it.
TEST_F(HoverTest, AStreamsReadOutPaintsWhileABlockHoldsTheAudioMutex)
{
    a->GetOutput(0)->SetType(kCtMono);
    Move({36, 8});
    Advance(400);
    ASSERT_EQ(window.GetHoveredConnector(), a->GetOutput(0));
    EXPECT_TRUE(FinishesWhileHeld(GetAudioEngineMutex(),
                                  [&]
                                  {
                                      platform::Bitmap bitmap(400, 300,
                                                              platform::kPixelFormat32bppPArgb);
                                      std::unique_ptr<platform::Graphics> graphics =
                                          platform::Graphics::FromImage(&bitmap);
                                      window.RenderPass(*graphics, nullptr, 0);
                                  }))
        << "the paint waited for the audio mutex";
}

// Offscreen renders of the view with a connector or a link hovered, probed against the colours
// the marks are drawn in over the background rendered without them.
class HoverPictureTest : public HoverTest
{
protected:
    std::unique_ptr<platform::Bitmap> Render()
    {
        auto bitmap =
            std::make_unique<platform::Bitmap>(400, 300, platform::kPixelFormat32bppPArgb);
        std::unique_ptr<platform::Graphics> graphics = platform::Graphics::FromImage(bitmap.get());
        window.RenderPass(*graphics, nullptr, 0);
        return bitmap;
    }
    // The colour blended over the background pixel, each channel within the tolerance.
    static bool Shows(uint32_t pixel, uint32_t colour, uint32_t background, float tolerance)
    {
        const float alpha = float(colour >> 24) / 255;
        for (int shift = 0; shift < 24; shift += 8)
        {
            const float expected = float((colour >> shift) & 0xff) * alpha +
                                   float((background >> shift) & 0xff) * (1 - alpha);
            if (std::fabs(float((pixel >> shift) & 0xff) - expected) > tolerance)
                return false;
        }
        return true;
    }
};

TEST_F(HoverPictureTest, AnUnlinkedInputHasNoRingButItsBubbleFadesIn)
{
    // An input low enough for the whole bubble to lie in the window, at client (312, 168).
    BoxInst* low = s.Box(1, 0, 40, 20);
    Move({200, 250});
    const auto without = Render();
    Move({312, 168});
    ASSERT_EQ(window.GetHoveredConnector(), low->GetInput(0));
    const float push = GetSchematicFloat(kStyleConnectorHighlightSpace) * 8 +
                       GetSchematicFloat(kStyleConnectorHighlightWidth) * 4;
    const int ringLeft = int(304 - push);
    EXPECT_EQ(Render()->GetPixel(ringLeft, 168), without->GetPixel(ringLeft, 168));
    Advance(400);
    platform::RecordingGraphics graphics;
    window.DrawOverlays(graphics);
    const uint32_t colour = low->GetInput(0)->GetLinkColour(0.75f);
    const RecordingGraphics::Record* bubble =
        Find(graphics.GetRecords(), RecordingGraphics::Kind::Fill, colour);
    ASSERT_NE(bubble, nullptr);
    const platform::RectF box = Bounds(bubble->path);
    ASSERT_GE(box.Y, 0);
    // Near the top edge, clear of the rounded corner, the glyph and the text.
    const int x = int(box.X + box.Width - 12), y = int(box.Y + 2);
    EXPECT_NE(Render()->GetPixel(x, y), without->GetPixel(x, y));
    EXPECT_TRUE(Shows(Render()->GetPixel(x, y), colour, without->GetPixel(x, y), 12));
}

TEST_F(HoverPictureTest, DuringALinkDragTheInputUnderTheEndShowsItsRing)
{
    Move({200, 200});
    const auto without = Render();
    // From e's output up to b's input: the dragged line meets the input from the lower left,
    // clear of the ring's lowest point.
    Press({36, 88});
    ASSERT_EQ(window.m_mouseMode, kModeNewLink);
    Move({312, 8});
    ASSERT_TRUE(window.IsConnectorPulsing());
    const float push = GetSchematicFloat(kStyleConnectorHighlightSpace) * 8 +
                       GetSchematicFloat(kStyleConnectorHighlightWidth) * 4;
    const int y = int(16 + push);
    const uint32_t pixel = Render()->GetPixel(312, y);
    EXPECT_NE(pixel, without->GetPixel(312, y));
    EXPECT_TRUE(
        Shows(pixel, GetSchematicColour(kStyleConnectorHighlight2), without->GetPixel(312, y), 40));
    Release({312, 8});
}

TEST_F(HoverPictureTest, CtrlPaintsTheDeleteDiscInTheLinksColourAtTheNearestPoint)
{
    CLink* link = Join(a, 0, b, 0);
    Move({100, 30});
    const auto without = Render();
    Hold(platform::kVkControl);
    Move({100, 8});
    ASSERT_EQ(window.GetHoveredLink().Get(), link);
    const auto with = Render();
    const uint32_t disc = window.GetHoveredLink().Get()->GetColour(0);
    // Below and above the centre, inside the disc: away from the X's diagonals and from the
    // link's own line.
    const int radius = int(GetSchematicFloat(kStyleLinkDeleteIconSize) * 8);
    ASSERT_GE(radius, 4);
    for (const int dy : {radius - 2, -(radius - 2)})
    {
        const int y = 8 + dy;
        EXPECT_TRUE(Shows(with->GetPixel(100, y), disc, without->GetPixel(100, y), 12)) << dy;
    }
    // Outside the disc nothing changed.
    EXPECT_EQ(with->GetPixel(100, 8 + radius + 3), without->GetPixel(100, 8 + radius + 3));
}

TEST_F(HoverPictureTest, ShiftPaintsTheStraightenDashesAlongTheConnectorsRow)
{
    // Bent far below the row of the connectors (client y 8).
    Join(a, 0, b, 0, {{20, 14}});
    Move({160, 140});
    const auto without = Render();
    const uint32_t colour = GetSchematicColour(kStyleLinkStraighten);
    const auto dashed = [&](const platform::Bitmap& picture)
    {
        int count = 0;
        for (int x = 60; x < 290; ++x)
            count += Shows(picture.GetPixel(x, 8), colour, without->GetPixel(x, 8), 40) &&
                     picture.GetPixel(x, 8) != without->GetPixel(x, 8);
        return count;
    };
    Move({160, 112});
    ASSERT_FALSE(window.GetHoveredLink().IsNull());
    EXPECT_EQ(dashed(*Render()), 0);
    Hold(platform::kVkShift);
    Move({161, 112});
    ASSERT_FALSE(window.GetHoveredLink().IsNull());
    // Dashes and gaps: a good part of the row, not all of it.
    const int count = dashed(*Render());
    EXPECT_GT(count, 230 / 4);
    EXPECT_LT(count, 230);
    Hold(platform::kVkShift, false);
}

} // namespace

namespace
{

TEST_F(HoverTest, AZoomStepEndsTheHoversAndTheTimeStartsAgain)
{
    Move({36, 8});
    Advance(500);
    ASSERT_GT(window.GetConnectorHoverTime(), 0.4f);
    Hold(platform::kVkControl);
    platform::WindowSystem::Get().InjectMouseWheel(platform::kWheelDelta, {36, 8});
    Hold(platform::kVkControl, false);
    EXPECT_LT(window.GetConnectorHoverTime(), 0.1f);
}

// Deleting the selection ends the hovers of what it took; neither its undo nor its redo leaves a
// hover on an item or link that is gone.
TEST_F(HoverTest, DeletingTheSelectionEndsTheHoversAndItsUndoLeavesNoneStale)
{
    Join(a, 0, b, 0);
    struct Case
    {
        const char* name;
        WindowPoint hover;
    };
    const Case cases[] = {{"connector", {36, 8}}, {"link", {100, 8}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Move({399, 299});
        Move(c.hover);
        ASSERT_TRUE(window.GetHoveredConnector() != nullptr || !window.GetHoveredLink().IsNull());
        window.GetCanvas().SelectItems({H(a)}, false);
        window.DeleteSelection();
        EXPECT_EQ(window.GetHoveredConnector(), nullptr);
        EXPECT_TRUE(window.GetHoveredLink().IsNull());
        EXPECT_EQ(window.GetConnectorHoverTime(), 0);
        EXPECT_EQ(window.GetLinkHoverTime(), 0);
        ASSERT_TRUE(list.Undo());
        Move({399, 299});
        Move(c.hover);
        ASSERT_TRUE(window.GetHoveredConnector() != nullptr || !window.GetHoveredLink().IsNull());
        // The redo takes the hovered item away again; the next tick forgets it.
        ASSERT_TRUE(list.Redo());
        Advance(20);
        EXPECT_EQ(window.GetHoveredConnector(), nullptr);
        EXPECT_TRUE(window.GetHoveredLink().IsNull());
        ASSERT_TRUE(list.Undo());
        // The items and the link came back: one component took part in one link.
        EXPECT_EQ(H(b).GetConnectorLinks(0).size(), 1u);
        a = static_cast<BoxInst*>(H(b).GetConnectorLinks(0)[0]->GetOutput()->GetOwner());
    }
}

} // namespace
