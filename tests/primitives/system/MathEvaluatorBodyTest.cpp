// The expression component's body drawn offscreen: each variable's name on its input label,
// cut with "..." to the body width less 2, "*n/a" on a linked input the expression no longer
// uses, and the background as wide as the body.

#include "editor/support/graphics/GOStdPrimitiveBackground.h"
#include "editor/support/graphics/GOStdPrimitiveTitle.h"
#include "graph/ConnectorIn.h"
#include "graph/DrawingFixture.h"
#include "primitives/flow/MathsBench.h"
#include "primitives/system/InstMathEvaluator.h"
#include "registry/PrimitiveSymbol.h"

#include <gtest/gtest.h>

namespace
{

constexpr float kZoom = 10;
constexpr platform::PointF kAt{2, 1};
constexpr uint32_t kInputTab = 0xffff0000;
constexpr int32_t kInputTabStyle = 136;

class ExpressionBody : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        SetStyle({{kInputTabStyle, "#ffff0000"}});
        component = AddComponent<CInstMathEvaluator>(schematic);
        expression = schematic.Add(0, 1, kCtString);
        schematic.Link(expression, 0, component, 0);
    }
    void Set(const std::string& text)
    {
        expression->stringValue = text;
        component->L2R_TriggerId(component->NewPassId(), 0);
    }
    std::pair<int32_t, int32_t> TabOf(size_t input)
    {
        return canvas.SpanNear(int32_t((kAt.Y + component->m_inputs[input]->m_yOffset) * kZoom),
                               kInputTab);
    }

    TestSchematic schematic;
    CInstMathEvaluator* component = nullptr;
    RecordingInst* expression = nullptr;
    Canvas canvas{400, 300};
};

TEST_F(ExpressionBody, VariableNamesAreCutToTheBodyAndUnusedLinkedInputsShowNotApplicable)
{
    const std::string longName = "aVariableNameMuchTooLongForTheBody";
    Set("x + " + longName + " + y");
    ASSERT_EQ(component->m_inputs.size(), 4u);
    // The last variable's input keeps its link when the expression drops it.
    RecordingInst* source = schematic.Add(0, 1, kCtFloat);
    schematic.Link(source, 0, component, 3);
    Set("x + " + longName);
    ASSERT_EQ(component->m_inputs.size(), 4u);
    constexpr float kWidth = 12;
    component->Resize({kWidth + 2, 0});
    // The body alone: the connectors drawn after it would cover the tabs' outer ends.
    component->DrawBody(&canvas.graphics, kAt, kZoom, nullptr, 0);

    for (size_t input = 1; input < component->m_inputs.size(); ++input)
    {
        const std::string name = component->m_inputs[input]->GetName();
        SCOPED_TRACE(name);
        const auto tab = TabOf(input);
        EXPECT_NEAR(tab.first, kAt.X * kZoom, 1);
        EXPECT_NEAR(tab.second + 1 - tab.first,
                    ExpectedLabelTabWidth(canvas.graphics, name, kWidth - 2, kZoom), 2);
    }
    EXPECT_EQ(component->m_inputs[3]->GetName(), CInstMathEvaluator::kUnusedInputName);
    const std::string cut = FitLabelText(&canvas.graphics, longName, kWidth - 2);
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_EQ(longName.rfind(cut.substr(0, cut.size() - 3), 0), 0u);
    // Each input has a row of its own: the expression's input has no label.
    for (size_t input = 0; input < component->m_inputs.size(); ++input)
        EXPECT_EQ(component->m_inputs[input]->m_yOffset, int16_t(2 * input + 3)) << input;
    EXPECT_EQ(TabOf(0).first, -1);
}

TEST_F(ExpressionBody, TheBackgroundAndTheTitleFollowTheWidth)
{
    Set("a * b");
    constexpr float kWidth = 9;
    component->Resize({kWidth + 2, 0});
    component->DrawAt(&canvas.graphics, kAt, kZoom, nullptr, 0);
    CPrimitiveSymbol* symbol = component->GetSymbol();
    ASSERT_NE(symbol, nullptr);
    // Three inputs (the expression's and two variables): four rows.
    const float rows = 4;
    EXPECT_EQ(symbol->FindGraphic(CGOStdPrimitiveBackground::kKind)->GetRect(),
              (platform::RectF{0, 0, kWidth, 2 * rows + 1}));
    EXPECT_EQ(symbol->FindGraphic(CGOStdPrimitiveTitle::kKind)->GetRect().Width, kWidth);
    EXPECT_GT(canvas.CountNear(kInputTab), 0);
}

} // namespace
