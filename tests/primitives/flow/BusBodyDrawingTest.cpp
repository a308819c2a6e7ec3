// The bodies of the buses and the multiplexer drawn offscreen: element labels cut to the body
// with "...", "*n/a" beyond the names, the background and the title as wide as the body, and
// the multiplexer's line from the value input to the chosen output.

#include "MathsBench.h"
#include "editor/support/graphics/GOStdPrimitiveBackground.h"
#include "editor/support/graphics/GOStdPrimitiveTitle.h"
#include "graph/DrawingFixture.h"
#include "platform/draw/Pen.h"
#include "platform/sys/GuiThread.h"
#include "primitives/flow/InstBusCreate.h"
#include "primitives/flow/InstBusExtract.h"
#include "primitives/flow/InstMultiplexer.h"
#include "registry/PrimitiveSymbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace
{

constexpr float kZoom = 10;
constexpr platform::PointF kAt{2, 1};
constexpr uint32_t kInputTab = 0xffff0000;
constexpr uint32_t kOutputTab = 0xff0000ff;
constexpr int32_t kInputTabStyle = 136;
constexpr int32_t kOutputTabStyle = 138;

class BusBodyDrawing : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        SetStyle({{kInputTabStyle, "#ffff0000"}, {kOutputTabStyle, "#ff0000ff"}});
    }

    // A bus component of the type with its names from a String source, the body widened to
    // width + 2.
    template <typename Bus> Bus* MakeBus(const std::string& names, float width)
    {
        auto* bus = AddComponent<Bus>(schematic);
        auto* source = new ValueSource(schematic.root, S(names));
        schematic.root->m_content->AddComponent(source);
        LinkNotified(schematic.root, source->GetOutput(0), bus->GetInput(0));
        bus->UpdateOutputs();
        bus->Resize({width + 2, 0});
        return bus;
    }

    float ExpectedTabWidth(const std::string& text, float width)
    {
        return ExpectedLabelTabWidth(canvas.graphics, text, width, kZoom);
    }

    // The span of the tab colour on the row of a connector at the y offset.
    std::pair<int32_t, int32_t> TabAt(float yOffset, uint32_t colour)
    {
        return canvas.SpanNear(int32_t((kAt.Y + yOffset) * kZoom), colour);
    }

    TestSchematic schematic;
    Canvas canvas{400, 300};
};

TEST_F(BusBodyDrawing, ElementLabelsAreCutToTheBodyWithAnEllipsis)
{
    constexpr float kWidth = 12;
    const std::string longName = "an element name far too long for the body";
    auto* bus = MakeBus<CInstBusCreate>("a, " + longName, kWidth);
    ASSERT_EQ(bus->m_inputs.size(), 3u);
    // The body alone: the connectors drawn after it would cover the tabs' outer ends.
    bus->DrawBody(&canvas.graphics, kAt, kZoom, nullptr, 0);

    // The short name's tab: from the body's left, as wide as its text.
    const auto shortTab = TabAt(bus->m_inputs[1]->m_yOffset, kInputTab);
    EXPECT_NEAR(shortTab.first, kAt.X * kZoom, 1);
    EXPECT_NEAR(shortTab.second + 1 - shortTab.first, ExpectedTabWidth("a", kWidth - 2), 2);
    EXPECT_LT(shortTab.second - shortTab.first, (kWidth - 2) * kZoom / 2);
    // The long name is cut: a prefix and "...", the tab at most the body width less 2.
    const std::string cut = FitLabelText(&canvas.graphics, longName, kWidth - 2);
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_EQ(longName.rfind(cut.substr(0, cut.size() - 3), 0), 0u);
    const auto longTab = TabAt(bus->m_inputs[2]->m_yOffset, kInputTab);
    EXPECT_NEAR(longTab.first, kAt.X * kZoom, 1);
    EXPECT_NEAR(longTab.second + 1 - longTab.first, ExpectedTabWidth(longName, kWidth - 2), 2);
    EXPECT_LE(longTab.second + 1 - longTab.first, (kWidth - 2) * kZoom + 1);
    // The names input has no label.
    EXPECT_EQ(TabAt(bus->m_inputs[0]->m_yOffset, kInputTab).first, -1);
}

TEST_F(BusBodyDrawing, ExtractLabelsEndAtTheBodysRightEdgeAndShowNotApplicableBeyondTheNames)
{
    constexpr float kWidth = 10;
    auto* bus = MakeBus<CInstBusExtract>("x, y", kWidth);
    // A linked output stays when the names shrink, beyond them.
    RecordingInst* sink = schematic.Add(1, 0, kCtFloat);
    LinkNotified(schematic.root, bus->m_outputs[1], sink->GetInput(0));
    auto* names =
        static_cast<ValueSource*>(bus->GetInput(0)->GetLinks().front()->GetOutput()->GetOwner());
    names->value = S("x");
    {
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        bus->L2R_TriggerId(bus->NewPassId(), 0);
    }
    ASSERT_EQ(bus->m_outputs.size(), 2u);
    bus->DrawBody(&canvas.graphics, kAt, kZoom, nullptr, 0);

    for (const auto& [output, text] : {std::pair{0, "x"}, std::pair{1, "*n/a"}})
    {
        SCOPED_TRACE(text);
        const auto tab = TabAt(bus->m_outputs[size_t(output)]->m_yOffset, kOutputTab);
        EXPECT_NEAR(tab.second + 1, (kAt.X + kWidth) * kZoom, 1);
        EXPECT_NEAR(tab.second + 1 - tab.first, ExpectedTabWidth(text, kWidth - 2), 2);
    }
}

TEST_F(BusBodyDrawing, TheBackgroundAndTheTitleFollowTheBody)
{
    constexpr float kWidth = 14;
    auto* wide = MakeBus<CInstBusCreate>("a, b, c", kWidth);
    wide->DrawAt(&canvas.graphics, kAt, kZoom, nullptr, 0);
    CPrimitiveSymbol* symbol = wide->GetSymbol();
    ASSERT_NE(symbol, nullptr);
    const float rows = float(std::max(wide->m_inputs.size(), wide->m_outputs.size()));
    EXPECT_EQ(symbol->FindGraphic(CGOStdPrimitiveBackground::kKind)->GetRect(),
              (platform::RectF{0, 0, kWidth, 2 * rows + 3}));
    EXPECT_EQ(symbol->FindGraphic(CGOStdPrimitiveTitle::kKind)->GetRect().Width, kWidth);
    // The body's colour reaches its right edge below the last label.
    const float y = (kAt.Y + 2 * rows + 2) * kZoom;
    EXPECT_TRUE(drawtest::Near(canvas.At((kAt.X + kWidth - 0.5f) * kZoom, y), 0xff606060, 8));
    EXPECT_EQ(canvas.At((kAt.X + kWidth + 1.5f) * kZoom, y), Canvas::kWhite);
}

// The line runs from the value input (y + 5) to the chosen output (y + 2 x chosen + 3), 0.4
// units wide, in the colour of output 0's link.
TEST_F(BusBodyDrawing, MultiplexerLineRunsFromTheValueInputToTheChosenOutput)
{
    auto* mux = AddComponent<CInstMultiplexer>(schematic);
    auto* choice = new ValueSource(schematic.root, I(0));
    schematic.root->m_content->AddComponent(choice);
    LinkNotified(schematic.root, choice->GetOutput(0), mux->GetInput(0));
    auto* value = new ValueSource(schematic.root, F(1));
    schematic.root->m_content->AddComponent(value);
    LinkNotified(schematic.root, value->GetOutput(0), mux->GetInput(1));
    for (int i = 0; i < 3; ++i)
        LinkNotified(schematic.root, mux->m_outputs.back(),
                     schematic.Add(1, 0, kCtFloat)->GetInput(0));
    const float width = mux->GetSymbol()->GetWidth();
    // The link's colour over the white picture.
    const uint32_t link = mux->m_outputs[0]->GetLinkColour(0);
    const uint32_t alpha = link >> 24;
    uint32_t colour = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8)
        colour |= ((((link >> shift) & 0xff) * alpha + 0xff * (0xff - alpha)) / 0xff) << shift;
    for (int chosen : {0, 2})
    {
        SCOPED_TRACE(chosen);
        Canvas picture{400, 300};
        choice->value = I(chosen);
        mux->L2R_TriggerId(mux->NewPassId(), 0);
        mux->DrawBody(&picture.graphics, kAt, kZoom, nullptr, 0);
        const platform::PointF from{kAt.X, kAt.Y + 5};
        const platform::PointF to{kAt.X + width - 2, kAt.Y + 2.0f * float(chosen) + 3};
        for (float t : {0.25f, 0.5f, 0.75f})
            EXPECT_TRUE(drawtest::Near(picture.At((from.X + t * (to.X - from.X)) * kZoom,
                                                  (from.Y + t * (to.Y - from.Y)) * kZoom),
                                       colour, 24))
                << t;
        // Nothing off the line: a unit above its middle.
        EXPECT_EQ(picture.At((from.X + to.X) / 2 * kZoom, ((from.Y + to.Y) / 2 - 1) * kZoom),
                  Canvas::kWhite);
    }
    // The background as wide as the descriptor's body less 2.
    mux->DrawAt(&canvas.graphics, kAt, kZoom, nullptr, 0);
    const float rows = float(std::max(mux->m_inputs.size(), mux->m_outputs.size()));
    EXPECT_EQ(mux->GetSymbol()->FindGraphic(CGOStdPrimitiveBackground::kKind)->GetRect(),
              (platform::RectF{0, 0, width - 2, 2 * rows + 3}));
}

} // namespace
