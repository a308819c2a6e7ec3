// The component base's drawing: the striped pen and the error and superseded marks along the
// body outline, the shadow pass, the label, and the wireless components' face.

#include "DrawingFixture.h"
#include "WirelessFixture.h"

#include "graph/GOConnectorSymbol.h"
#include "graph/StripedPen.h"
#include "platform/draw/Pen.h"
#include "registry/PrimitiveSymbol.h"

namespace component_marks_test
{

// The two colours SetUp writes as text into the error outline styles, so the striped pen probes
// and the error mark test can search pictures for the same values.
constexpr uint32_t kStripe = 0xff0000ff;
constexpr uint32_t kGround = 0xffff0000;
constexpr int kTolerance = 60;

// Pixel (x, 0) of a thick line stroked with the pen along the top of the picture.
uint32_t StripedPixel(float textureScale, int x)
{
    // The line lies on y = 10 and the pen is 20 wide, so the stroke covers y 0 to 20 and row 0 is
    // its first row. A thinner pen or a lower line would leave the probed row white.
    Canvas canvas(100, 30);
    const auto pen = CreateStripedPen(kGround, kStripe, textureScale, 20);
    canvas.graphics.DrawLine(pen.get(), 0, 10, 100, 10);
    return canvas.At(float(x), 0);
}

class ComponentMarks : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        SetStyle({{kStylePrimitiveErrorOutline1, "#ff0000ff"},
                  {kStylePrimitiveErrorOutline2, "#ffff0000"},
                  {kStylePrimitiveSupersededOutline1, "#ff00ff00"},
                  {kStylePrimitiveSupersededOutline2, "#ffff00ff"},
                  {kStyleWirelessPrimitiveSymbol, "#ff00c000"},
                  {kStyleWirelessPrimitiveSymbolActive, "#ffc000c0"}});
        // The out starts without partners, and several tests rely on that. At zoom 10 its position
        // (5, 5) is pixel (50, 50).
        m_out = m_schematic.AddOut(m_schematic.root, "w");
        m_out->m_x = 5;
        m_out->m_y = 5;
    }

    WirelessSchematic m_schematic;
    CInstWirelessOut* m_out = nullptr;
};

TEST_F(ComponentMarks, StripedPenTilesTenPixelsOfGroundAndDiagonalStripes)
{
    // Stripes on x - y = 0 and 10 (4 pixels wide), ground halfway between.
    EXPECT_TRUE(drawtest::Near(StripedPixel(1, 0), kStripe, kTolerance));
    // Pixel 5 lies midway between the stripes at 0 and 10, which reach about 2 pixels to either
    // side. Pixel 25 below is the same spot two tiles further on, which shows that the pattern
    // repeats.
    EXPECT_TRUE(drawtest::Near(StripedPixel(1, 5), kGround, kTolerance));
    EXPECT_TRUE(drawtest::Near(StripedPixel(1, 10), kStripe, kTolerance));
    EXPECT_TRUE(drawtest::Near(StripedPixel(1, 25), kGround, kTolerance));
    // Scaled twice as large: the stripes repeat every 20 pixels.
    EXPECT_TRUE(drawtest::Near(StripedPixel(2, 10), kGround, kTolerance));
    // Pixel 10 was on a stripe at scale 1 and is ground at scale 2, so these two probes fail if
    // the scale is ignored.
    EXPECT_TRUE(drawtest::Near(StripedPixel(2, 20), kStripe, kTolerance));
}

TEST_F(ComponentMarks, ErrorAndSupersededMarksStrokeTheBodyOutline)
{
    // The body in pixels at zoom 10, the zoom both marks are drawn with, so its middle can be
    // probed on the canvas without conversion.
    const platform::RectF body = m_out->GetRect(10);
    struct Case
    {
        bool superseded;
        uint32_t stripe;
        uint32_t ground;
    };
    for (const Case& c : {Case{false, kStripe, kGround}, Case{true, 0xff00ff00, 0xffff00ff}})
    {
        SCOPED_TRACE(c.superseded);
        // A fresh picture for each case keeps the colours of one mark out of the counts of the
        // other.
        Canvas canvas;
        const platform::PointF at{5, 5};
        if (c.superseded)
            m_out->DrawSupersededMark(&canvas.graphics, at, 10, nullptr, 0);
        else
            m_out->DrawErrorMark(&canvas.graphics, at, 10, nullptr, 0);
        EXPECT_GT(canvas.CountNear(c.stripe, 40), 0);
        EXPECT_GT(canvas.CountNear(c.ground, 40), 0);
        // Along the outline only: the body's middle stays untouched.
        EXPECT_EQ(canvas.At(body.X + body.Width / 2, body.Y + body.Height / 2), Canvas::kWhite);
    }
}

TEST_F(ComponentMarks, ShadowPassOnlyWhileTheProcessDrawsShadows)
{
    // The shadow of the float connector becomes opaque black, the colour both counts below look
    // for.
    SetStyle({{GetConnectorSymbol(kCtFloat)->GetShadowId(), "#ff000000"}});
    Canvas shadows;
    m_out->Draw(&shadows.graphics, 10, nullptr, 0);
    EXPECT_GT(shadows.CountNear(0xff000000, 40), 0);
    // Between the two pictures nothing but this process-wide switch changes. The final ink check
    // shows that the component itself is still drawn.
    platform::GetProcessState().componentShadows = false;
    Canvas plain;
    m_out->Draw(&plain.graphics, 10, nullptr, 0);
    EXPECT_EQ(plain.CountNear(0xff000000, 40), 0);
    EXPECT_TRUE(plain.HasInk());
}

TEST_F(ComponentMarks, LabelIsDrawnAsACaptionWhenNotEmpty)
{
    m_out->m_label.clear();
    Canvas empty;
    m_out->DrawLabel(&empty.graphics, {5, 5}, 10, nullptr, 0);
    EXPECT_FALSE(empty.HasInk());
    m_out->m_label = "Level";
    Canvas labelled;
    m_out->DrawLabel(&labelled.graphics, {5, 5}, 10, nullptr, 0);
    EXPECT_TRUE(labelled.HasInk());
    // In the label rectangle above the component: (x, y - 1.5, width - 1, 2).
    const platform::RectF rect = m_out->GetLabelRect({5, 5});
    EXPECT_EQ(rect.X, 5);
    EXPECT_EQ(rect.Y, 3.5f);
    EXPECT_EQ(rect.Height, 2);
}

TEST_F(ComponentMarks, WirelessFaceShowsWhetherItHasPartners)
{
    // Sharing the name "w" does not pair the two here: the idle colour is expected until both
    // lists are filled by hand further down.
    CInstWirelessIn* in = m_schematic.AddIn(m_schematic.root, "w");
    in->m_x = 20;
    in->m_y = 5;
    struct Case
    {
        CInst* component;
        float left;
    };
    // The out's mark right of its position, the in's left of it.
    for (const Case& c : {Case{m_out, 5 + 5.5f}, Case{in, 20 - 0.5f}})
    {
        // For the out the mark starts at 10.5 units, pixel 105, so pixels 103 to 117 are accepted:
        // the 10 pixels of its width and 2 more on either side.
        Canvas idle;
        c.component->DrawBody(&idle.graphics, {c.component->m_x * 1.0f, 5}, 10, nullptr, 0);
        EXPECT_GT(idle.CountNear(0xff00c000, 40), 0);
        EXPECT_EQ(idle.CountNear(0xffc000c0, 40), 0);
        // Within the 1 x 1.5 box of the mark.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (drawtest::Near(idle.At(float(x), float(y)), 0xff00c000, 40))
                {
                    EXPECT_GE(x, int(c.left * 10) - 2);
                    EXPECT_LE(x, int(c.left * 10) + 12);
                }
    }
    // Each side keeps its own list of partners, so both must be filled for both faces to change to
    // the active colour.
    m_out->m_ins.push_back(in);
    in->m_outs.push_back(m_out);
    for (CInst* component : {static_cast<CInst*>(m_out), static_cast<CInst*>(in)})
    {
        Canvas active;
        component->DrawBody(&active.graphics, {component->m_x * 1.0f, 5}, 10, nullptr, 0);
        EXPECT_GT(active.CountNear(0xffc000c0, 40), 0);
        EXPECT_EQ(active.CountNear(0xff00c000, 40), 0);
    }
    // The pairing made by hand is undone so that neither component is destroyed while the other's
    // list still names it.
    m_out->m_ins.clear();
    in->m_outs.clear();
}

TEST_F(ComponentMarks, FittedDrawingOfABodyWithoutHeightDrawsNothing)
{
    // The wireless out drawn into the same rectangle below shows that an empty picture comes from
    // the component and not from the rectangle.
    RecordingInst* bare = m_schematic.Add(1, 1);
    Canvas canvas;
    bare->DrawFitted(&canvas.graphics, {0, 0, 100, 100}, 0);
    EXPECT_FALSE(canvas.HasInk());
    Canvas fitted;
    m_out->DrawFitted(&fitted.graphics, {0, 0, 100, 100}, 0);
    EXPECT_TRUE(fitted.HasInk());
}

TEST_F(ComponentMarks, FittedDrawingIsTheSameWhereverTheComponentStands)
{
    Canvas atOrigin;
    m_out->m_x = 0;
    m_out->m_y = 0;
    m_out->DrawFitted(&atOrigin.graphics, {10, 20, 100, 100}, 0);
    Canvas away;
    m_out->m_x = 300;
    m_out->m_y = 200;
    m_out->DrawFitted(&away.graphics, {10, 20, 100, 100}, 0);
    // Without this check two empty pictures would compare equal. At (300, 200) any use of the
    // component's position would shift the drawing or push it off the canvas.
    ASSERT_TRUE(away.HasInk());
    EXPECT_EQ(away.picture.GetPixels(), atOrigin.picture.GetPixels());
}

} // namespace component_marks_test
