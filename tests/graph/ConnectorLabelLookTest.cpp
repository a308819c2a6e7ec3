// The descriptor's connector labels drawn as the component asks per connector: shown as the
// descriptor has them, dimmed in the disabled colours, or hidden; a component that does not
// ask draws exactly what the descriptor draws alone.

#include "DrawingFixture.h"
#include "GraphFixture.h"

#include "editor/support/TextMeasurer.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/SymbolBuilders.h"

#include <algorithm>
#include <map>

namespace connector_label_look_test
{

constexpr float kZoom = 10;
constexpr platform::PointF kAt{2, 1};
constexpr uint32_t kInputShown = 0xffff0000;
constexpr uint32_t kOutputShown = 0xff0000ff;
constexpr uint32_t kInputDimmed = 0xff00ff00;
constexpr uint32_t kOutputDimmed = 0xffff00ff;

// A component that answers the looks of a table; shown for connectors it does not hold.
class LookInst : public RecordingInst
{
public:
    using RecordingInst::RecordingInst;
    ConnectorLabelLook GetConnectorLabelLook(bool input, int index) override
    {
        asked.emplace_back(input, index);
        const auto found = looks.find({input, index});
        return found == looks.end() ? ConnectorLabelLook::kShown : found->second;
    }

    std::map<std::pair<bool, int>, ConnectorLabelLook> looks;
    std::vector<std::pair<bool, int>> asked;
};

class ConnectorLabelLooks : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        SetStyle({{136, "#ffff0000"}, {138, "#ff0000ff"}, {140, "#ff00ff00"}, {142, "#ffff00ff"}});
        // Rows 1 to 3 on the left with labels, row 4 without; rows 1 and 3 on the right.
        InitStdSymbol(&symbol, "Looks", true);
        AddLabelledInput(&symbol, 1, kCtFloat, "First", "first", 0);
        AddLabelledInput(&symbol, 2, kCtFloat, "Second", "second", 0);
        AddLabelledInput(&symbol, 3, kCtFloat, "Third", "third", 0);
        AddSymbolInput(&symbol, 9, kCtFloat, "", "");
        AddLabelledOutput(&symbol, 1, kCtFloat, "Out", "out", 0);
        AddLabelledOutput(&symbol, 3, kCtFloat, "Last", "last", 0);
        CMeasuringGraphicsScope measuring;
        FitSymbolWidth(measuring.Get(), &symbol);
        component = new LookInst(schematic.root, 0, 0);
        schematic.root->m_content->AddComponent(component);
    }
    // The first and last x of the colour on the middle of a connector row (1-based).
    static std::pair<int32_t, int32_t> Span(const Canvas& canvas, int row, uint32_t colour)
    {
        return canvas.SpanNear(int32_t((kAt.Y + 2 * row + 1) * kZoom - 6), colour, 10);
    }

    CPrimitiveSymbol symbol{5};
    TestSchematic schematic;
    LookInst* component = nullptr;
};

TEST_F(ConnectorLabelLooks, EachLabelIsAskedForByTheConnectorOnItsRow)
{
    Canvas canvas(300, 200);
    symbol.DrawGraphics(&canvas.graphics, kZoom, kAt, false, component);
    const std::vector<std::pair<bool, int>> expected = {
        {false, 0}, {false, 1}, {true, 0}, {true, 1}, {true, 2}};
    std::vector<std::pair<bool, int>> asked = component->asked;
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(symbol.ConnectorOnLabelRow(true, 2), 2);
    EXPECT_EQ(symbol.ConnectorOnLabelRow(false, 2), 1);
    EXPECT_EQ(symbol.ConnectorOnLabelRow(false, 1), -1);
    // The shadow pass asks nothing.
    component->asked.clear();
    symbol.DrawGraphics(&canvas.graphics, kZoom, kAt, true, component);
    EXPECT_TRUE(component->asked.empty());
}

TEST_F(ConnectorLabelLooks, ShownLabelsDrawAsTheDescriptorDrawsThemAlone)
{
    Canvas alone(300, 200);
    symbol.DrawGraphics(&alone.graphics, kZoom, kAt, false);
    Canvas asked(300, 200);
    symbol.DrawGraphics(&asked.graphics, kZoom, kAt, false, component);
    EXPECT_EQ(asked.picture.GetPixels(), alone.picture.GetPixels());
    EXPECT_NE(Span(alone, 1, kInputShown).first, -1);
    EXPECT_NE(Span(alone, 3, kOutputShown).first, -1);
}

TEST_F(ConnectorLabelLooks, DimmedAndHiddenLabelsFollowTheComponent)
{
    component->looks = {{{true, 0}, ConnectorLabelLook::kDimmed},
                        {{true, 1}, ConnectorLabelLook::kHidden},
                        {{false, 1}, ConnectorLabelLook::kDimmed},
                        {{false, 0}, ConnectorLabelLook::kHidden}};
    Canvas canvas(300, 200);
    symbol.DrawGraphics(&canvas.graphics, kZoom, kAt, false, component);
    struct Probe
    {
        int row;
        uint32_t present;
        uint32_t absent;
    };
    const Probe probes[] = {
        {1, kInputDimmed, kInputShown},   {2, 0, kInputShown},  {2, 0, kInputDimmed},
        {3, kInputShown, kInputDimmed},   {1, 0, kOutputShown}, {1, 0, kOutputDimmed},
        {3, kOutputDimmed, kOutputShown},
    };
    for (const Probe& probe : probes)
    {
        SCOPED_TRACE(testing::Message() << "row " << probe.row << std::hex << " colour "
                                        << probe.present << " not " << probe.absent);
        if (probe.present != 0)
        {
            EXPECT_NE(Span(canvas, probe.row, probe.present).first, -1);
        }
        EXPECT_EQ(Span(canvas, probe.row, probe.absent).first, -1);
    }
    // The shared label objects keep their own setting for the next component.
    for (CGOStdPrimitiveLabel* label : symbol.GetConnectorLabels(true))
        EXPECT_FALSE(label->IsDisabled());
}

} // namespace connector_label_look_test
