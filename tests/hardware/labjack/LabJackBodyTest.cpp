// The LabJack U3 body drawn offscreen, its descriptor labelled: the line numbers beside the
// line connectors, "TIM" and "CTR" labels on the outputs of timer and counter lines, and the
// labels of each line's unused side hidden while the other side's label shows.

#include "LabJackBench.h"

#include "graph/DrawingFixture.h"
#include "hardware/labjack/InstLabJack.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr float kZoom = 12;
constexpr platform::PointF kAt{2, 1};
constexpr uint32_t kNumber = 0xffc000c0;
constexpr uint32_t kInputTab = 0xffff0000;
constexpr uint32_t kOutputTab = 0xff0000ff;
constexpr uint32_t kInputTabDimmed = 0xff00ff00;
constexpr uint32_t kOutputTabDimmed = 0xff00ffff;

// The style of the body's texts and label tabs, and the descriptor afresh with a label on
// each line's control input and output (as a string table would give them), before the
// component is made.
class LabJackBodyLook : private DrawingStyle, private FreshDescriptors
{
protected:
    LabJackBodyLook(int typeId, int firstControlLine)
    {
        Set({{148, "#ffc000c0"},
             {136, "#ffff0000"},
             {138, "#ff0000ff"},
             {140, "#ff00ff00"},
             {142, "#ff00ffff"}});
        std::vector<std::pair<int, std::string>> controls;
        std::vector<std::pair<int, std::string>> outputs;
        for (int line = 0; line < CLabJackBoard::kLines; ++line)
        {
            if (line >= firstControlLine)
                controls.push_back(
                    {11 + line - firstControlLine, "Set line " + std::to_string(line)});
            outputs.push_back({2 + line, "Line " + std::to_string(line)});
        }
        AddLabels(typeId, true, controls);
        AddLabels(typeId, false, outputs);
    }
};

template <typename T> class LabJackBody : protected LabJackBodyLook, public LabJackBench<T>
{
protected:
    LabJackBody() : LabJackBodyLook(T::kTypeId, T::kTypeId == CInstLabJack::kTypeId ? 4 : 0) {}

    // The body's width between the connector stubs.
    float Width() { return this->board->GetRect(1).Width - 2; }
    // The y (grid units) of a line's output.
    float LineY(int line) { return float(this->board->GetOutput(T::LineOutput(line))->m_yOffset); }
    // The pixel row across a label's tab on a line, above its text.
    int32_t TabRow(int line) { return int32_t((kAt.Y + LineY(line) - 0.6f) * kZoom); }
    // The pixel row through the middle of the line's row.
    int32_t MiddleRow(int line) { return int32_t((kAt.Y + LineY(line)) * kZoom); }
    // The number's pixels of a line, in the rectangle 2 units high centred on its row.
    platform::RectF NumberInk(const Canvas& canvas, int line)
    {
        return InkBounds(
            canvas, {kAt.X * kZoom, (kAt.Y + LineY(line) - 1) * kZoom, Width() * kZoom, 2 * kZoom},
            kNumber);
    }
    void ExpectLineNumbers(const Canvas& canvas)
    {
        const float centre = (kAt.X + Width() / 2) * kZoom;
        for (int line = 0; line < CLabJackBoard::kLines; ++line)
        {
            SCOPED_TRACE(line);
            const platform::RectF ink = NumberInk(canvas, line);
            ASSERT_GT(ink.Width, 0);
            EXPECT_NEAR(ink.X + ink.Width / 2, centre, 0.5f * kZoom);
            EXPECT_NEAR(ink.Y + ink.Height / 2, (kAt.Y + LineY(line)) * kZoom, 0.4f * kZoom);
            // Two digits from line 10 on.
            if (line >= 10)
                EXPECT_GT(ink.Width, 1.5f * NumberInk(canvas, line - 10).Width);
        }
    }
};

using LabJackBodyTest = LabJackBody<CInstLabJack>;
using LabJackLVBodyTest = LabJackBody<CInstLabJackLV>;

TEST_F(LabJackBodyTest, LineNumbersStandBesideTheLineConnectorsInTheirColour)
{
    Canvas canvas(500, 900);
    board->DrawAt(&canvas.graphics, kAt, kZoom, nullptr, 0);
    ExpectLineNumbers(canvas);
    // Nothing of the colour beside the connected and temperature outputs.
    EXPECT_EQ(InkBounds(canvas, {0, 0, 500, (kAt.Y + LineY(0) - 1) * kZoom}, kNumber).Width, 0);
}

TEST_F(LabJackLVBodyTest, LineNumbersStandBesideTheLineConnectorsInTheirColour)
{
    Canvas canvas(500, 900);
    board->DrawAt(&canvas.graphics, kAt, kZoom, nullptr, 0);
    ExpectLineNumbers(canvas);
}

TEST_F(LabJackBodyTest, TimerAndCounterLinesShowTheirLabelsOnTheirOutputs)
{
    Connect();
    struct Case
    {
        const char* timers;
        int counters;
        const char* line8;
        const char* line9;
    };
    // One timer and one counter from line 8; with a divisor only counter 1 runs.
    for (const Case& c :
         {Case{"1,48,PWM16,100", 1, "TIM0", "CTR0"}, Case{"1,48/2,PWM16,100", 2, "TIM0", "CTR1"},
          Case{"2,4,PWM16,10,PWM8,20", 0, "TIM0", "TIM1"}})
    {
        SCOPED_TRACE(c.timers);
        ConfigureTimers(c.timers, c.counters, 8);
        Canvas body(500, 900);
        board->DrawBody(&body.graphics, kAt, kZoom, nullptr, 0);
        // The same labels drawn alone, flush with the body's right edge.
        Canvas expected(500, 900);
        DrawFittedConnectorLabel(&expected.graphics, kAt, kZoom, false, LineY(8), 0, Width(),
                                 c.line8);
        DrawFittedConnectorLabel(&expected.graphics, kAt, kZoom, false, LineY(9), 0, Width(),
                                 c.line9);
        int ink = 0;
        int differing = 0;
        for (int32_t y = 0; y < 900; ++y)
            for (int32_t x = 0; x < 500; ++x)
            {
                const uint32_t pixel = expected.picture.GetPixel(x, y);
                if (pixel == Canvas::kWhite)
                    continue;
                ++ink;
                differing += drawtest::IsNear(body.picture.GetPixel(x, y), pixel, 24) ? 0 : 1;
            }
        ASSERT_GT(ink, 0);
        EXPECT_LE(differing, ink / 50) << ink;
        EXPECT_NE(body.SpanNear(TabRow(8), kOutputTab, 10).first, -1);
        EXPECT_NE(body.SpanNear(TabRow(9), kOutputTab, 10).first, -1);
        // The body draws no other label.
        for (int line : {4, 7, 10, 11})
            EXPECT_EQ(body.SpanNear(TabRow(line), kOutputTab, 10).first, -1) << line;
    }
}

TEST_F(LabJackBodyTest, TheUnusedSideOfEachLineKeepsItsLabelHidden)
{
    Connect();
    ConfigureLines("DO5,DO6");
    ConfigureTimers("1,48,PWM16,100", 1, 8);
    Canvas canvas(500, 900);
    board->DrawAt(&canvas.graphics, kAt, kZoom, nullptr, 0);
    const auto present = [&](int line, uint32_t colour)
    { return canvas.SpanNear(TabRow(line), colour, 10).first != -1; };
    // Output lines: the control input's label only.
    for (int line : {5, 6})
    {
        SCOPED_TRACE(line);
        EXPECT_TRUE(present(line, kInputTab));
        EXPECT_FALSE(present(line, kOutputTab));
    }
    // Input lines, the fixed analog ones among them: the output's label only.
    for (int line : {0, 3, 4, 7, 10, 19})
    {
        SCOPED_TRACE(line);
        EXPECT_FALSE(present(line, kInputTab));
        EXPECT_TRUE(present(line, kOutputTab));
    }
    // Nothing is dimmed.
    for (int line = 0; line < CLabJackBoard::kLines; ++line)
    {
        EXPECT_FALSE(present(line, kInputTabDimmed)) << line;
        EXPECT_FALSE(present(line, kOutputTabDimmed)) << line;
    }
    // Timer and counter lines: no control label, and their own label in place of the
    // descriptor's longer one; its right end is under the output connector.
    for (auto [line, text] : {std::pair{8, "TIM0"}, std::pair{9, "CTR0"}})
    {
        SCOPED_TRACE(line);
        EXPECT_FALSE(present(line, kInputTab));
        EXPECT_TRUE(present(line, kOutputTab));
        const auto tab = canvas.SpanNear(MiddleRow(line), kOutputTab, 10);
        EXPECT_NEAR(float(tab.first),
                    (kAt.X + Width()) * kZoom -
                        ExpectedLabelTabWidth(canvas.graphics, text, Width(), kZoom),
                    2);
    }
    // Back to inputs: the control labels go, the output labels come back.
    ConfigureLines("DI5,DI6");
    Canvas after(500, 900);
    board->DrawAt(&after.graphics, kAt, kZoom, nullptr, 0);
    EXPECT_EQ(after.SpanNear(TabRow(5), kInputTab, 10).first, -1);
    EXPECT_NE(after.SpanNear(TabRow(5), kOutputTab, 10).first, -1);
}

} // namespace
