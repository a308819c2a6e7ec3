// The editor's view switches of a module: the targets of both toggles, one step without the
// animation, the animation's steps, and the shifts next to the window's edge.

#include "GraphFixture.h"

#include "editor/schematic/SchematicWnd.h"
#include "engine/Preferences.h"
#include "graph/InstModuleGui.h"
#include "platform/ProcessState.h"

#include <gtest/gtest.h>

namespace module_view_switch_test
{

// Selects the module under test and records every immediate redraw.
class SwitchWindow : public CSchematicWnd
{
public:
    platform::RectF GetSelectionRect() override
    {
        return module != nullptr ? module->GetRect(zoom) : platform::RectF{};
    }
    void RedrawArea(const platform::RectF& rect, uint32_t) override
    {
        redraws.push_back(rect);
        sizes.push_back({module->GetGridWidth(), module->GetGridHeight()});
        places.push_back({module->m_x, module->m_y});
    }

    CInstCustom* module = nullptr;
    float zoom = 8;
    std::vector<platform::RectF> redraws;
    std::vector<std::pair<int32_t, int32_t>> sizes;
    std::vector<std::pair<int, int>> places;
};

class ModuleViewSwitch : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetPreferences();
        m_module = m_schematic.AddModule();
        m_module->m_x = 8;
        m_module->m_y = 2;
        m_module->m_gridWidth = 20;
        m_module->m_gridHeight = 10;
        m_properties = new CInstModuleGui(kTypeIdModuleGuiProperties, m_module, {0, 0}, true);
        m_module->m_content->AddComponent(m_properties);
        m_properties->SetBodySize(30, 20);
        m_schematic.root->m_zoom = 8;
        m_window.module = m_module;
        m_schematic.synth.m_schematicWnd = &m_window;
    }
    void TearDown() override
    {
        m_schematic.synth.m_schematicWnd = nullptr;
        ResetPreferences();
    }
    void CreateWindow(int width, int height)
    {
        ASSERT_TRUE(m_window.Create("Velmorant", 0, 0, 0, width, height, 0));
        m_window.StopGuiTimer();
    }
    std::vector<int32_t> Widths() const
    {
        std::vector<int32_t> widths;
        for (const auto& size : m_window.sizes)
            widths.push_back(size.first);
        return widths;
    }
    std::vector<int32_t> Heights() const
    {
        std::vector<int32_t> heights;
        for (const auto& size : m_window.sizes)
            heights.push_back(size.second);
        return heights;
    }

    SwitchWindow m_window;
    TestSchematic m_schematic;
    CInstCustom* m_module = nullptr;
    CInstModuleGui* m_properties = nullptr;
};

TEST_F(ModuleViewSwitch, WithoutAnimationOneStepAndOneRedraw)
{
    GetPreferences().m_animateModules = false;
    const platform::RectF before = m_module->GetRect(8);
    m_module->TogglePropertiesView();
    EXPECT_EQ(m_module->m_currentGui, m_properties);
    ASSERT_EQ(m_window.redraws.size(), 1u);
    EXPECT_EQ(m_window.sizes[0], (std::pair<int32_t, int32_t>{30, 20}));
    // The union of before and after, inflated by half the parent's zoom.
    const platform::RectF after = m_module->GetRect(8);
    EXPECT_EQ(m_window.redraws[0],
              (platform::RectF{before.X - 4, before.Y - 4, after.Width + 8, after.Height + 8}));

    m_module->TogglePropertiesView();
    EXPECT_EQ(m_module->m_currentGui, nullptr);
    EXPECT_EQ(m_window.redraws.size(), 2u);
    EXPECT_EQ(m_module->GetGridWidth(), 20);
}

TEST_F(ModuleViewSwitch, AnimationMovesWidthThenHeightInSteps)
{
    // Speed 3; the larger area 30 x 20 = 600 over 400 gives 1: steps of 3.
    m_module->TogglePropertiesView();
    EXPECT_EQ(Widths(), (std::vector<int32_t>{23, 26, 29, 30, 30, 30, 30, 30}));
    EXPECT_EQ(Heights(), (std::vector<int32_t>{10, 10, 10, 10, 13, 16, 19, 20}));
    EXPECT_EQ(m_properties->GetBodyWidth(), 30);
    EXPECT_EQ(m_properties->GetBodyHeight(), 20);
    // Back to the module's own size.
    m_window.sizes.clear();
    m_module->TogglePropertiesView();
    EXPECT_EQ(Widths(), (std::vector<int32_t>{27, 24, 21, 20, 20, 20, 20, 20}));
    EXPECT_EQ(Heights(), (std::vector<int32_t>{20, 20, 20, 20, 17, 14, 11, 10}));
}

TEST_F(ModuleViewSwitch, StepGrowsWithTheAreaAndTheSpeed)
{
    struct Case
    {
        float panelWidth, panelHeight;
        int32_t speed;
        int32_t firstWidth;
    };
    // A module of 20 x 10 against a panel of 20 x 8 at speed 3: area 200 over 400 gives 0,
    // so the step is 3.
    const Case cases[] = {{26, 8, 3, 23}, {40, 30, 3, 29}, {40, 30, 1, 23}, {26, 8, 5, 25}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.panelWidth << "x" << c.panelHeight << " speed " << c.speed);
        m_module->m_currentGui = nullptr;
        m_module->m_gridWidth = 20;
        m_module->m_gridHeight = 10;
        m_properties->SetBodySize(c.panelWidth, c.panelHeight);
        GetPreferences().m_moduleAnimationSpeed = c.speed;
        m_window.sizes.clear();
        m_module->TogglePropertiesView();
        ASSERT_FALSE(m_window.sizes.empty());
        EXPECT_EQ(m_window.sizes[0].first, c.firstWidth);
        EXPECT_EQ(m_module->GetGridWidth(), int32_t(c.panelWidth));
    }
}

TEST_F(ModuleViewSwitch, ModuleNextToTheEdgeMovesAwayAndComesBack)
{
    // 300 x 200 pixels at zoom 8: the last width step (x - 2 + 32) x 8 and the last height
    // step (y + 20) x 8 pass the edges by less than a grid unit.
    CreateWindow(300, 200);
    m_module->m_y = 6;
    m_module->TogglePropertiesView();
    EXPECT_EQ(m_module->m_x, 7);
    EXPECT_EQ(m_module->m_xShift, 1);
    EXPECT_EQ(m_module->m_y, 4);
    EXPECT_EQ(m_module->m_yShift, 2);
    m_module->TogglePropertiesView();
    EXPECT_EQ(m_module->m_x, 8);
    EXPECT_EQ(m_module->m_y, 6);
    EXPECT_EQ(m_module->m_xShift, 0);
    EXPECT_EQ(m_module->m_yShift, 0);
}

TEST_F(ModuleViewSwitch, ShiftStopsAt255)
{
    CreateWindow(300, 200);
    m_schematic.root->m_zoom = 1;
    m_window.zoom = 1;
    m_module->m_x = 700;
    GetPreferences().m_moduleAnimationSpeed = 100;
    m_module->TogglePropertiesView();
    // The right edge 700 + 30 passes 300 by 430: moved by 431 units, remembered as 255.
    EXPECT_EQ(m_module->m_x, 700 - 431);
    EXPECT_EQ(m_module->m_xShift, 255);
}

TEST_F(ModuleViewSwitch, PanelToggleTargets)
{
    GetPreferences().m_animateModules = false;
    auto* panel = new CInstModuleGui(kTypeIdModuleGuiPanel, m_module, {0, 0}, true);
    m_module->m_content->AddComponent(panel);
    ASSERT_EQ(m_module->m_currentGui, panel);
    m_module->TogglePanelView();
    EXPECT_EQ(m_module->m_currentGui, nullptr);
    EXPECT_EQ(m_module->m_panelGui, nullptr);
    m_module->TogglePanelView();
    EXPECT_EQ(m_module->m_currentGui, panel);
    EXPECT_EQ(m_module->m_panelGui, panel);
    // From the property panel back to the front panel, unpinned.
    m_module->TogglePropertiesView();
    EXPECT_EQ(m_module->m_currentGui, m_properties);
    m_module->m_propertyViewPinned = true;
    m_module->m_panelGui = nullptr;
    m_module->TogglePanelView();
    EXPECT_FALSE(m_module->m_propertyViewPinned);
    EXPECT_EQ(m_module->m_currentGui, panel);
    // Properties back to the panel it came from.
    m_module->TogglePropertiesView();
    m_module->TogglePropertiesView();
    EXPECT_EQ(m_module->m_currentGui, panel);
}

TEST_F(ModuleViewSwitch, NothingWithoutAnEngine)
{
    CInstCustom loose(1, nullptr, {0, 0}, nullptr);
    auto* properties = new CInstModuleGui(kTypeIdModuleGuiProperties, &loose, {0, 0}, true);
    loose.m_content->AddComponent(properties);
    loose.TogglePropertiesView();
    EXPECT_EQ(loose.m_currentGui, nullptr);
}

} // namespace module_view_switch_test
