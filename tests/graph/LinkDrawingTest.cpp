// Links drawn into pictures: the line follows the bend points, later links of an output or
// input show their order dashes, coinciding ends and clips that miss draw nothing, and the
// colour and dash style follow the loop marks and dragging.

#include "DrawingFixture.h"
#include "GraphFixture.h"

#include "graph/GOConnectorSymbol.h"
#include "platform/draw/RecordingGraphics.h"
#include "registry/ConnectorTypes.h"

namespace link_drawing_test
{

constexpr uint32_t kLink = 0xff0000ff;
constexpr uint32_t kDash = 0xffff0000;
constexpr uint32_t kError = 0xff00ff00;
constexpr uint32_t kDragging = 0xff00ffff;
constexpr int kTolerance = 90;
constexpr float kZoom = 10;

class LinkDrawing : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        SetStyle({{GetConnectorSymbol(kCtFloat)->GetLinkId(), "#ff0000ff"},
                  {kStyleLinkOrderIndicatorColor, "#ffff0000"},
                  {kStyleLinkError, "#ff00ff00"},
                  {kStyleLinkDragging, "#ff00ffff"}});
    }

    // A component at the grid position: its outputs at (x + 5, y + 1 + 2i), its inputs at
    // (x - 1, y + 1 + 2i).
    RecordingInst* At(int inputs, int outputs, uint16_t x, uint16_t y)
    {
        RecordingInst* component = m_schematic.Add(inputs, outputs);
        component->m_x = x;
        component->m_y = y;
        return component;
    }

    TestSchematic m_schematic;
};

TEST_F(LinkDrawing, StraightLinkRunsBetweenTheGlyphsWithAnArrowHead)
{
    RecordingInst* source = At(0, 1, 0, 2);
    RecordingInst* sink = At(1, 0, 16, 2);
    CLink* link = m_schematic.Link(source, 0, sink, 0);
    Canvas canvas;
    link->Draw(&canvas.graphics, kZoom, nullptr, false, {0, 0}, 0);
    // From (50, 30) to (150, 30): the middle is drawn, both glyph areas are left free.
    EXPECT_TRUE(drawtest::Near(canvas.At(100, 30), kLink, kTolerance));
    EXPECT_EQ(canvas.At(55, 30), Canvas::kWhite);
    EXPECT_EQ(canvas.At(145, 30), Canvas::kWhite);
    // The arrow head sits 1.4 to 2.4 of 0.85 zoom before the end.
    EXPECT_TRUE(drawtest::Near(canvas.At(134, 30), kLink, kTolerance));
    EXPECT_EQ(canvas.CountNear(kDash, 40), 0);
}

TEST_F(LinkDrawing, CurveFollowsTheBendPoints)
{
    RecordingInst* source = At(0, 1, 0, 0);
    RecordingInst* sink = At(1, 0, 15, 13);
    CLink* link = m_schematic.Link(source, 0, sink, 0);
    // Output at (5, 1), input at (14, 14); straight segments through (14, 1).
    link->m_points = new CLinkPoints();
    link->m_points->Add(14, 1);
    link->m_straight = true;
    Canvas canvas;
    link->Draw(&canvas.graphics, kZoom, nullptr, false, {0, 0}, 0);
    EXPECT_TRUE(drawtest::Near(canvas.At(100, 10), kLink, kTolerance));
    EXPECT_TRUE(drawtest::Near(canvas.At(140, 60), kLink, kTolerance));
    // Not the direct diagonal.
    EXPECT_EQ(canvas.At(95, 75), Canvas::kWhite);

    // With the curvature the path bends inside the corner, still through the bend point.
    link->m_straight = false;
    Canvas curved;
    link->Draw(&curved.graphics, kZoom, nullptr, false, {0, 0}, 0);
    EXPECT_TRUE(drawtest::Near(curved.At(140, 10), kLink, kTolerance));
    EXPECT_TRUE(curved.HasInk());
}

TEST_F(LinkDrawing, CoincidingEndsDrawNothing)
{
    RecordingInst* source = At(0, 1, 0, 0);
    RecordingInst* sink = At(1, 0, 6, 0);
    CLink* link = m_schematic.Link(source, 0, sink, 0);
    Canvas canvas;
    link->Draw(&canvas.graphics, kZoom, nullptr, false, {0, 0}, 0);
    EXPECT_FALSE(canvas.HasInk());
    // A dragged end at the start likewise.
    RecordingInst* far = At(1, 0, 15, 0);
    CLink* other = m_schematic.Link(source, 0, far, 0);
    Canvas dragged;
    other->Draw(&dragged.graphics, kZoom, nullptr, true, {50, 10}, 0);
    EXPECT_FALSE(dragged.HasInk());
}

TEST_F(LinkDrawing, ClipThatMissesTheLinkDrawsNothing)
{
    RecordingInst* source = At(0, 1, 0, 2);
    RecordingInst* sink = At(1, 0, 16, 2);
    CLink* link = m_schematic.Link(source, 0, sink, 0);
    const platform::RectF away{0, 100, 200, 50};
    Canvas canvas;
    link->Draw(&canvas.graphics, kZoom, &away, false, {0, 0}, 0);
    EXPECT_FALSE(canvas.HasInk());
    const platform::RectF over{90, 0, 20, 50};
    link->Draw(&canvas.graphics, kZoom, &over, false, {0, 0}, 0);
    EXPECT_TRUE(canvas.HasInk());
}

TEST_F(LinkDrawing, LaterLinksOfAnOutputShowOrderDashesAtTheirStart)
{
    RecordingInst* source = At(0, 1, 0, 2);
    std::vector<CLink*> links;
    for (int i = 0; i < 3; ++i)
        links.push_back(m_schematic.Link(source, 0, At(1, 0, 16, 2), 0));
    std::vector<int> dashPixels;
    for (size_t i = 0; i < links.size(); ++i)
    {
        SCOPED_TRACE(i);
        Canvas canvas;
        links[i]->Draw(&canvas.graphics, kZoom, nullptr, false, {0, 0}, 0);
        dashPixels.push_back(canvas.CountNear(kDash, 40));
        // Dash k runs from (space + length) k + 1 + 1.2 zoom along the link.
        EXPECT_EQ(drawtest::Near(canvas.At(64, 30), kDash, kTolerance), i >= 1);
        EXPECT_EQ(drawtest::Near(canvas.At(69, 30), kDash, kTolerance), i >= 2);
    }
    EXPECT_EQ(dashPixels[0], 0);
    EXPECT_GT(dashPixels[1], 0);
    EXPECT_GT(dashPixels[2], dashPixels[1]);
}

TEST_F(LinkDrawing, LaterLinksOfAnInputShowOrderDashesAtTheirEnd)
{
    RecordingInst* sink = At(1, 0, 16, 2);
    CLink* first = m_schematic.Link(At(0, 1, 0, 2), 0, sink, 0);
    CLink* second = m_schematic.Link(At(0, 1, 0, 2), 0, sink, 0);
    Canvas firstCanvas;
    first->Draw(&firstCanvas.graphics, kZoom, nullptr, false, {0, 0}, 0);
    EXPECT_EQ(firstCanvas.CountNear(kDash, 40), 0);
    Canvas secondCanvas;
    second->Draw(&secondCanvas.graphics, kZoom, nullptr, false, {0, 0}, 0);
    // 1 + 2.2 zoom back from the end at (150, 30).
    EXPECT_TRUE(drawtest::Near(secondCanvas.At(126, 30), kDash, kTolerance));
}

TEST_F(LinkDrawing, ColourAndDashFollowLoopMarksAndDragging)
{
    RecordingInst* source = At(0, 1, 0, 2);
    RecordingInst* sink = At(1, 0, 16, 2);
    CLink* link = m_schematic.Link(source, 0, sink, 0);
    struct Case
    {
        bool push, pull, dragging;
        uint32_t colour;
        platform::DashStyle dash;
    };
    const Case cases[] = {
        {false, false, false, kLink, platform::DashStyle::Solid},
        {true, false, false, kError, platform::DashStyle::Dash},
        {false, true, false, kError, platform::DashStyle::Dot},
        {true, true, false, kError, platform::DashStyle::DashDot},
        {false, false, true, kDragging, platform::DashStyle::Dash},
        {true, true, true, kDragging, platform::DashStyle::Dash},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.push << c.pull << c.dragging);
        link->m_pushLoopMark = c.push;
        link->m_pullLoopMark = c.pull;
        platform::RecordingGraphics graphics;
        link->Draw(&graphics, kZoom, nullptr, c.dragging, {0, 0}, 0);
        const auto& records = graphics.GetRecords();
        ASSERT_GE(records.size(), 2u);
        EXPECT_EQ(records[0].kind, platform::RecordingGraphics::Kind::Stroke);
        EXPECT_EQ(records[0].color.GetValue(), c.colour);
        EXPECT_EQ(records[0].dashStyle, c.dash);
        EXPECT_FLOAT_EQ(records[0].penWidth, 0.25f * kZoom);
        // The arrow head in the same colour, half a grid unit wide.
        EXPECT_EQ(records[1].color.GetValue(), c.colour);
        EXPECT_FLOAT_EQ(records[1].penWidth, 0.5f * kZoom);
    }
    link->m_pushLoopMark = link->m_pullLoopMark = false;
}

TEST_F(LinkDrawing, ColoursComeFromTheOutputOrTheDefault)
{
    RecordingInst* source = At(0, 1, 0, 2);
    RecordingInst* sink = At(1, 0, 16, 2);
    CLink* link = m_schematic.Link(source, 0, sink, 0);
    EXPECT_EQ(link->GetColour(0), kLink);
    EXPECT_EQ(link->GetContrastColour(0), kLink);
    CLink loose(m_schematic.root);
    EXPECT_EQ(loose.GetColour(0.5f), GetSchematicSetting(kStyleLinkDefault)->colour);
    EXPECT_EQ(loose.GetContrastColour(0.5f),
              GetSchematicSetting(kStyleLinkContrastDefault)->colour);
    Canvas canvas;
    loose.Draw(&canvas.graphics, kZoom, nullptr, false, {0, 0}, 0);
    EXPECT_FALSE(canvas.HasInk());
}

} // namespace link_drawing_test
