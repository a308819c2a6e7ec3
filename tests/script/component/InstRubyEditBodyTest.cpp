#include "ScriptComponentFixture.h"

#include "primitives/gui/draw/MouseTarget.h"

namespace
{

std::vector<ConnectorSpec> Floats(int count)
{
    return std::vector<ConnectorSpec>(static_cast<size_t>(count), ConnectorSpec{kCtFloat, ""});
}

TEST_F(ScriptComponentTest, TheStatusPaneGivesWayToTheConnectors)
{
    struct Case
    {
        int inputs;
        float height;
        float pane;
    } cases[] = {{10, 25, 5}, {13, 26, 0}, {0, 25, 6}, {2, 5, 1}};
    for (const Case& c : cases)
    {
        CInstRubyEdit* script = AddScript(Floats(c.inputs), {}, "");
        script->Resize({44, c.height + 2});
        EXPECT_FLOAT_EQ(script->GetStatusPaneHeight(), c.pane) << c.inputs << " " << c.height;
    }
}

TEST_F(ScriptComponentTest, PointsOnTheBodyFindItsParts)
{
    // 40 x 25 inside, one input and two outputs: a status pane of 6 units from y = 19.
    CInstRubyEdit* script = AddScript(Floats(1), Floats(2), "");
    ASSERT_FLOAT_EQ(script->GetBodyWidth(), 40.0f);
    ASSERT_FLOAT_EQ(script->GetBodyHeight(), 25.0f);
    struct Case
    {
        platform::PointF point;
        int32_t part; // -1 for none
    } cases[] = {
        {{5, 5}, 1},     {{40.9f, 18.9f}, 1}, {{5, 19.2f}, 9},   {{5, 19.6f}, -1},
        {{39, 24}, 3},   {{38, 23.5f}, 3},    {{37.9f, 24}, -1}, {{0, 2.5f}, 7},
        {{42, 4.5f}, 7}, {{42, 2.5f}, -1},    {{0.5f, 8}, -1},
    };
    for (const Case& c : cases)
    {
        CMouseTarget* target = script->GetMouseTarget(c.point);
        EXPECT_EQ(target ? target->m_code : -1, c.part) << c.point.X << "," << c.point.Y;
    }
    // Without a status pane neither the splitter nor the grippers answer.
    CInstRubyEdit* full = AddScript(Floats(13), {}, "");
    full->Resize({44, 28});
    EXPECT_EQ(full->GetMouseTarget({5, 26.2f}), nullptr);
    EXPECT_EQ(full->GetMouseTarget({0, 26.5f}), nullptr);
}

TEST_F(ScriptComponentTest, ResizingKeepsRoomForTheConnectorsAndMovesTheOutputs)
{
    CInstRubyEdit* script = AddScript(Floats(12), Floats(1), "");
    EXPECT_TRUE(script->Resize({30.4f, 10}));
    EXPECT_FLOAT_EQ(script->GetBodyWidth(), 26.0f);
    EXPECT_FLOAT_EQ(script->GetBodyHeight(), 24.0f);
    EXPECT_EQ(script->m_outputs[0]->m_xOffset, 28);
    EXPECT_FALSE(script->Resize({30, 10}));
    EXPECT_TRUE(script->Resize({1e30f, 0}));
    EXPECT_FLOAT_EQ(script->GetBodyWidth(), 32000.0f);
}

} // namespace
