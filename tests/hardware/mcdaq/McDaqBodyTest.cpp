// The 1208FS body drawn offscreen: the labels of each line's inactive side and of the odd
// channels in differential mode dimmed, the active sides' labels as the descriptor has them,
// and the terminal numbers beside the outputs.

#include "McDaqBench.h"

#include "graph/ConnectorOut.h"
#include "graph/DrawingFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr float kZoom = 12;
constexpr platform::PointF kAt{2, 1};
constexpr uint32_t kInputTab = 0xffff0000;
constexpr uint32_t kOutputTab = 0xff0000ff;
constexpr uint32_t kInputTabDimmed = 0xff00ff00;
constexpr uint32_t kOutputTabDimmed = 0xff00ffff;
constexpr uint32_t kNumber = 0xffc000c0;
constexpr int kLines = 16;

// The style of the labels and numbers, and the 1208FS's descriptor afresh with a label on each
// analog output and on both sides of each line, before the component is made.
class McDaqBodyLook : private DrawingStyle, private FreshDescriptors
{
protected:
    McDaqBodyLook()
    {
        Set({{148, "#ffc000c0"},
             {136, "#ffff0000"},
             {138, "#ff0000ff"},
             {140, "#ff00ff00"},
             {142, "#ff00ffff"}});
        std::vector<std::pair<int, std::string>> inputs;
        std::vector<std::pair<int, std::string>> outputs;
        for (int channel = 0; channel < 8; ++channel)
            outputs.push_back(
                {CInstMCDAQ::kOutFirstAnalog + channel, "CH" + std::to_string(channel)});
        for (int line = 0; line < kLines; ++line)
        {
            inputs.push_back({5 + line, "Set " + std::to_string(line)});
            outputs.push_back({CInstMCDAQ::kOutFirstLine + line, "Bit " + std::to_string(line)});
        }
        AddLabels(CInstMCDAQ1208FS::kTypeId, true, inputs);
        AddLabels(CInstMCDAQ1208FS::kTypeId, false, outputs);
    }
};

class McDaq1208FSBody : protected McDaqBodyLook, public McDaqBench
{
protected:
    McDaq1208FSBody() : daq(Add<CInstMCDAQ1208FS>()) {}

    void Draw(Canvas& canvas) { daq->DrawAt(&canvas.graphics, kAt, kZoom, nullptr, 0); }
    // The pixel row across the label tabs of an output's row, above the texts.
    int32_t TabRow(int output)
    {
        return int32_t((kAt.Y + float(daq->GetOutput(output)->m_yOffset) - 0.6f) * kZoom);
    }
    static bool Present(const Canvas& canvas, int32_t row, uint32_t colour)
    {
        return canvas.SpanNear(row, colour, 10).first != -1;
    }
    // Whether the line's input and output labels are dimmed, each shown otherwise.
    void ExpectLine(const Canvas& canvas, int line, bool inputDimmed, bool outputDimmed)
    {
        SCOPED_TRACE(testing::Message() << "line " << line);
        const int32_t row = TabRow(CInstMCDAQ::kOutFirstLine + line);
        EXPECT_EQ(Present(canvas, row, kInputTabDimmed), inputDimmed);
        EXPECT_EQ(Present(canvas, row, kInputTab), !inputDimmed);
        EXPECT_EQ(Present(canvas, row, kOutputTabDimmed), outputDimmed);
        EXPECT_EQ(Present(canvas, row, kOutputTab), !outputDimmed);
    }
    void ExpectChannel(const Canvas& canvas, int channel, bool dimmed)
    {
        SCOPED_TRACE(testing::Message() << "channel " << channel);
        const int32_t row = TabRow(CInstMCDAQ::kOutFirstAnalog + channel);
        EXPECT_EQ(Present(canvas, row, kOutputTabDimmed), dimmed);
        EXPECT_EQ(Present(canvas, row, kOutputTab), !dimmed);
    }

    CInstMCDAQ1208FS* daq;
};

TEST_F(McDaq1208FSBody, InactiveSidesAndOddDifferentialChannelsAreDimmed)
{
    Configure(daq, "AO,BI,D");
    Canvas canvas(500, 900);
    Draw(canvas);
    for (int line = 0; line < kLines; ++line)
    {
        const bool output = line < 8;
        ExpectLine(canvas, line, !output, output);
    }
    for (int channel = 0; channel < 8; ++channel)
        ExpectChannel(canvas, channel, channel % 2 != 0);

    // An empty configuration: every line an input, single-ended.
    Configure(daq, "");
    Canvas after(500, 900);
    Draw(after);
    for (int line = 0; line < kLines; ++line)
        ExpectLine(after, line, true, false);
    for (int channel = 0; channel < 8; ++channel)
        ExpectChannel(after, channel, false);
}

TEST_F(McDaq1208FSBody, TerminalNumbersStandBesideTheirOutputs)
{
    Canvas canvas(500, 900);
    Draw(canvas);
    const float width = daq->GetRect(1).Width - 2;
    const float centre = (kAt.X + width / 2) * kZoom;
    for (int output = 1; output <= CInstMCDAQ1208FS::kOutCounter; ++output)
    {
        SCOPED_TRACE(output);
        const float y = kAt.Y + float(daq->GetOutput(output)->m_yOffset);
        const platform::RectF ink =
            InkBounds(canvas, {kAt.X * kZoom, (y - 1) * kZoom, width * kZoom, 2 * kZoom}, kNumber);
        ASSERT_GT(ink.Width, 0);
        EXPECT_NEAR(ink.X + ink.Width / 2, centre, 0.5f * kZoom);
        EXPECT_NEAR(ink.Y + ink.Height / 2, y * kZoom, 0.4f * kZoom);
    }
    // None beside the status output.
    const float status = kAt.Y + float(daq->GetOutput(0)->m_yOffset);
    EXPECT_EQ(InkBounds(canvas, {0, (status - 1) * kZoom, 500, 2 * kZoom}, kNumber).Width, 0);
}

} // namespace
