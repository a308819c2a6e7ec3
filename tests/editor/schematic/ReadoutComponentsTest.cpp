// Read-out components: the code per connector type, the component a Ctrl release of a dragged
// link makes (type, place, label, link, undo), module pins inside modules only, nothing
// without a toolbox, and the preview state and cursor while Ctrl is held over empty space.

#include "GestureFixture.h"

#include "editor/schematic/SchematicToolbox.h"
#include "editor/support/graphics/GOToolboxItem.h"
#include "editor/support/toolbox/Module.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"

#include <map>
#include <memory>

namespace
{

using platform::WindowPoint;

TEST(ReadoutCodes, EachTypeHasItsReadOut)
{
    const std::pair<int, int> cases[] = {
        {kCtString, 88},     {kCtFloat, 11},        {kCtInt, 29},          {kCtPoly, -5},
        {kCtMono, -6},       {kCtView, -7},         {kCtArea, 130},        {kCtTrigger, -9},
        {kCtBoolean, 406},   {kCtBitmap, -16},      {kCtFloatArray, 236},  {kCtIntArray, 236},
        {kCtPointArray, 236}, {kCtStringArray, 236}, {kCtMono4, -28},      {kCtMonoBoolean, -31},
        {kCtStream, -39},    {kCtValue, -51},       {kCtPoint, 390},       {kCtMidi, 0},
        {kCtColour, 0},      {kCtMonoDouble, 0}};
    for (const auto& [type, code] : cases)
        EXPECT_EQ(GetReadoutCode(type), code) << type;
}

// Boxes at zoom 8: a (0, 0) with a "Float" output at client (40, 8).
class ReadoutComponentsTest : public GestureTest
{
protected:
    ReadoutComponentsTest() { Move({399, 299}); }
    // The components of the root that are not the boxes.
    std::vector<CInst*> Made() const
    {
        std::vector<CInst*> made;
        for (CInst* component : s.root->m_content->m_components)
            if (component != a)
                made.push_back(component);
        return made;
    }

    BoxInst* a = s.Box(0, 1, 0, 0);
};

TEST_F(ReadoutComponentsTest, ACtrlReleaseOfAFloatLinkMakesALabelledLinkedEditOneUnitAbove)
{
    a->GetOutput(0)->SetName("level");
    Hold(platform::kVkControl);
    Press({36, 8});
    Move({200, 160});
    EXPECT_TRUE(window.IsReadoutPreviewShown());
    EXPECT_EQ(platform::WindowSystem::Get().GetCursor(), 5025u);
    Release({200, 160});
    EXPECT_FALSE(window.IsReadoutPreviewShown());
    const std::vector<CInst*> made = Made();
    ASSERT_EQ(made.size(), 1u);
    const CInstHandle readout(made.front());
    EXPECT_EQ(readout.GetTypeId(), 11);
    EXPECT_EQ(readout.GetLabel(), "level");
    EXPECT_EQ(made.front()->m_x, 25);
    EXPECT_EQ(made.front()->m_y, 19);
    ASSERT_EQ(readout.GetConnectorLinks(0).size(), 1u);
    EXPECT_EQ(readout.GetConnectorLinks(0).front()->GetOutput(), a->GetOutput(0));
    EXPECT_EQ(window.GetCanvas().GetSelection(), std::vector<CInstHandle>{readout});
    // The component and its link are two steps; undoing both leaves the schematic as it was.
    EXPECT_EQ(Steps(), 2);
    ASSERT_TRUE(list.Undo());
    ASSERT_TRUE(list.Undo());
    EXPECT_TRUE(Made().empty());
    EXPECT_TRUE(H(a).GetConnectorLinks(0).empty());
}

TEST_F(ReadoutComponentsTest, WithoutCtrlNoPreviewAndNothingIsMade)
{
    Press({36, 8});
    Move({200, 160});
    EXPECT_FALSE(window.IsReadoutPreviewShown());
    EXPECT_EQ(platform::WindowSystem::Get().GetCursor(), 5008u);
    Release({200, 160});
    EXPECT_TRUE(Made().empty());
    EXPECT_EQ(Steps(), 0);
}

TEST_F(ReadoutComponentsTest, CtrlShiftMakesNothingAtTheTopModule)
{
    Hold(platform::kVkControl);
    Hold(platform::kVkShift);
    Press({36, 8});
    Move({200, 160});
    Release({200, 160});
    EXPECT_TRUE(Made().empty());
    EXPECT_EQ(Steps(), 0);
}

TEST_F(ReadoutComponentsTest, AModulePinOfTheTypeIsMadeInsideAModuleOnly)
{
    CInstCustom* module = s.AddModule();
    const CInstHandle pin = window.CreateReadout(-2000 - kCtFloat, {80, 80}, H(module));
    ASSERT_FALSE(pin.IsNull());
    EXPECT_EQ(pin.GetTypeId(), 139);
    EXPECT_EQ(pin.GetConnectorType(0), kCtFloat);
    EXPECT_TRUE(pin.GetParent().IsSame(H(module)));
    EXPECT_TRUE(window.CreateReadout(-2000 - kCtFloat, {80, 80}, H(s.root)).IsNull());
}

TEST_F(ReadoutComponentsTest, ToolboxReadOutsNeedAToolbox)
{
    ASSERT_EQ(window.GetToolbox(), nullptr);
    for (const int code : {-5, -6, -9, -16, -28, -31, -39})
        EXPECT_TRUE(window.CreateReadout(code, {80, 80}, CInstHandle()).IsNull()) << code;
    EXPECT_TRUE(window.CreateReadout(0, {80, 80}, CInstHandle()).IsNull());
    EXPECT_TRUE(Made().empty());
}

// A toolbox of library modules found by name; each is a module with one input pin.
class ReadoutToolbox : public ISchematicToolbox
{
public:
    explicit ReadoutToolbox(CSynth* synth) : m_synth(synth) {}
    void AttachSchematicWnd(CSchematicWnd*) override {}
    void MarkTypeUsed(int16_t) override {}
    void RedrawList() override {}
    CGOToolboxItem* FindItemByName(const std::string& name) override
    {
        const auto found = m_items.find(name);
        return found == m_items.end() ? nullptr : found->second.get();
    }
    std::vector<CGOToolboxItem*> GetRecentItems() override { return {}; }
    std::vector<CGOToolboxItem*> GetFavoriteItems() override { return {}; }
    void AddModulesFromSelection(const std::vector<CInstHandle>&) override {}

    void Add(const std::string& name)
    {
        CInstCustom root(1, nullptr, {0, 0}, m_synth);
        auto* source = static_cast<CInstCustom*>(CreateInstById(1, &root, {40, 30}));
        root.m_content->AddComponent(source);
        source->m_content->AddComponent(CreateInstById(138, source, {2, 10}));
        source->FinishLoadingPins();
        m_items[name] = std::make_unique<CGOToolboxItem>(nullptr, new CModule(name, source));
    }

private:
    CSynth* m_synth;
    std::map<std::string, std::unique_ptr<CGOToolboxItem>> m_items;
};

TEST_F(ReadoutComponentsTest, ToolboxReadOutsMakeTheNamedModuleOneUnitRightAndUp)
{
    ReadoutToolbox toolbox(&s.synth);
    toolbox.Add("Mono Readout");
    window.SetToolbox(&toolbox);
    const CInstHandle made = window.CreateReadout(-kCtStream, {80, 80}, CInstHandle());
    ASSERT_FALSE(made.IsNull());
    EXPECT_TRUE(made.IsModule());
    EXPECT_TRUE(made.GetParent().IsSame(H(s.root)));
    EXPECT_EQ(made.Get()->m_x, 11);
    EXPECT_EQ(made.Get()->m_y, 9);
    // Items the toolbox does not hold make nothing.
    EXPECT_TRUE(window.CreateReadout(-kCtBitmap, {80, 80}, CInstHandle()).IsNull());
    window.SetToolbox(nullptr);
}

TEST_F(ReadoutComponentsTest, ACtrlReleaseOfABitmapLinkMakesALabelledLinkedDisplayWindow)
{
    ReadoutToolbox toolbox(&s.synth);
    toolbox.Add("Display Window");
    window.SetToolbox(&toolbox);
    a->GetOutput(0)->SetType(kCtBitmap);
    a->GetOutput(0)->SetName("picture");
    Hold(platform::kVkControl);
    Press({36, 8});
    Move({200, 160});
    Release({200, 160});
    const std::vector<CInst*> made = Made();
    ASSERT_EQ(made.size(), 1u);
    const CInstHandle readout(made.front());
    EXPECT_TRUE(readout.IsModule());
    EXPECT_EQ(readout.GetLabel(), "picture");
    // Released at (25, 20) in schematic units: lifted one unit, then one right and one up.
    EXPECT_EQ(made.front()->m_x, 26);
    EXPECT_EQ(made.front()->m_y, 18);
    ASSERT_EQ(readout.GetConnectorLinks(0).size(), 1u);
    EXPECT_EQ(readout.GetConnectorLinks(0).front()->GetOutput(), a->GetOutput(0));
    EXPECT_EQ(Steps(), 2);
    ASSERT_TRUE(list.Undo());
    ASSERT_TRUE(list.Undo());
    EXPECT_TRUE(Made().empty());
    window.SetToolbox(nullptr);
}

TEST_F(ReadoutComponentsTest, ConvertersSitTwoUnitsHigherButNeverAboveTheTopEdge)
{
    const CInstHandle area = window.CreateReadout(130, {80, 80}, CInstHandle());
    ASSERT_FALSE(area.IsNull());
    EXPECT_EQ(area.Get()->m_y, 8);
    const CInstHandle point = window.CreateReadout(390, {80, 8}, CInstHandle());
    ASSERT_FALSE(point.IsNull());
    EXPECT_EQ(point.Get()->m_y, 0);
    const CInstHandle edit = window.CreateReadout(11, {80, 80}, CInstHandle());
    ASSERT_FALSE(edit.IsNull());
    EXPECT_EQ(edit.Get()->m_y, 10);
}

TEST_F(ReadoutComponentsTest, ScriptReadOutsTakeTheirInputType)
{
    for (const int type : {kCtView, kCtValue})
    {
        const CInstHandle script = window.CreateReadout(-type, {80, 80}, CInstHandle());
        ASSERT_FALSE(script.IsNull()) << type;
        EXPECT_EQ(script.GetTypeId(), 1110);
        EXPECT_EQ(script.GetConnectorType(0), type);
    }
}

} // namespace
