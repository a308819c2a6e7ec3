// Read-out components: the code per connector type, the component a Ctrl release of a dragged
// link makes (type, place, label, link, undo), module pins inside modules only, nothing
// without a toolbox, and the preview while Ctrl is held over empty space: its picture drawn
// at half opacity, hidden over connectors, rebuilt when Shift changes, gone with the drag.

#include "GestureFixture.h"

#include "editor/schematic/SchematicToolbox.h"
#include "editor/support/graphics/GOToolboxItem.h"
#include "editor/support/toolbox/Module.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/RecordingGraphics.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"

#include <cmath>
#include <map>
#include <memory>

namespace
{

using platform::WindowPoint;

// The codes fall into three kinds. A positive code is the type id the made component reports, such
// as 11 for a float. A negative code stands for a read-out made another way, as a toolbox module
// or a script whose input takes the type. Zero means the type has no read-out, and CreateReadout
// then returns a null handle.
TEST(ReadoutCodes, EachTypeHasItsReadOut)
{
    // The four array types share the one read-out 236, so a change to that entry touches all of
    // them.
    const std::pair<int, int> cases[] = {
        {kCtString, 88},      {kCtFloat, 11},        {kCtInt, 29},         {kCtPoly, -5},
        {kCtMono, -6},        {kCtView, -7},         {kCtArea, 130},       {kCtTrigger, -9},
        {kCtBoolean, 406},    {kCtBitmap, -16},      {kCtFloatArray, 236}, {kCtIntArray, 236},
        {kCtPointArray, 236}, {kCtStringArray, 236}, {kCtMono4, -28},      {kCtMonoBoolean, -31},
        {kCtStream, -39},     {kCtValue, -51},       {kCtPoint, 390},      {kCtMidi, 0},
        {kCtColour, 0},       {kCtMonoDouble, 0}};
    // The type is streamed into the failure message because one loop covers the whole table and
    // the line number alone would not tell which entry failed.
    for (const auto& [type, code] : cases)
        EXPECT_EQ(GetReadoutCode(type), code) << type;
}

// Boxes at zoom 8: a (0, 0) with a "Float" output at client (40, 8).
class ReadoutComponentsTest : public GestureTest
{
protected:
    // The mouse starts far from a's output at (40, 8), so a gesture begins with the press and not
    // with a pointer already resting on a connector.
    ReadoutComponentsTest() { Move({399, 299}); }
    // The components of the root that are not the boxes.
    std::vector<CInst*> Made() const
    {
        // Only a is left out. A test that adds a second box or a module to the root gets it back
        // in this list and has to filter it out itself.
        std::vector<CInst*> made;
        for (CInst* component : s.root->m_content->m_components)
            if (component != a)
                made.push_back(component);
        return made;
    }

    // The default member initialiser runs before the constructor body, so the box is already in
    // the schematic when the first Move arrives.
    BoxInst* a = s.Box(0, 1, 0, 0);
};

TEST_F(ReadoutComponentsTest, ACtrlReleaseOfAFloatLinkMakesALabelledLinkedEditOneUnitAbove)
{
    // The read-out takes its label from the name of the output the link comes from, so the name is
    // set before the drag starts.
    a->GetOutput(0)->SetName("level");
    Hold(platform::kVkControl);
    Press({36, 8});
    Move({200, 160});
    EXPECT_TRUE(window.IsReadoutPreviewShown());
    // The same drag without Ctrl shows cursor 5008 at this point, so this value tells the two
    // modes apart.
    EXPECT_EQ(platform::WindowSystem::Get().GetCursor(), 5025u);
    Release({200, 160});
    EXPECT_FALSE(window.IsReadoutPreviewShown());
    const std::vector<CInst*> made = Made();
    // Checked with ASSERT because front() on an empty vector is undefined behaviour.
    ASSERT_EQ(made.size(), 1u);
    const CInstHandle readout(made.front());
    EXPECT_EQ(readout.GetTypeId(), 11);
    EXPECT_EQ(readout.GetLabel(), "level");
    EXPECT_EQ(made.front()->m_x, 25);
    // The release at client y 160 is row 160 / 8 = 20, and the gesture lifts the component one
    // unit, giving 19. The column stays 200 / 8 = 25.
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

// Each type whose read-out is a primitive: a Ctrl release of a's output in empty space at
// (25, 20) makes it, labelled and linked, one unit higher (converters two more, scripts none
// more), in two steps that undo leaves nothing of.
TEST_F(ReadoutComponentsTest, EachTypeMakesItsReadOutLabelledAndLinkedAtItsPlace)
{
    struct Case
    {
        int type;
        int typeId;
        // The expected row after the lift: 20 - 1 = 19 for most types, and 20 - 1 - 2 = 17 for the
        // converters 130 and 390.
        int y;
    };
    // The view and value entries expect type id 1110 although their codes are negative: both
    // become the same script component, told apart by the type of its input.
    const Case cases[] = {
        {kCtString, 88, 19},    {kCtFloat, 11, 19},       {kCtInt, 29, 19},
        {kCtBoolean, 406, 19},  {kCtArea, 130, 17},       {kCtFloatArray, 236, 19},
        {kCtIntArray, 236, 19}, {kCtPointArray, 236, 19}, {kCtStringArray, 236, 19},
        {kCtPoint, 390, 17},    {kCtView, 1110, 19},      {kCtValue, 1110, 19}};
    a->GetOutput(0)->SetName("value");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // One box serves all the cases, so only the type of its output changes between passes.
        // This works because each pass undoes everything it made, link included.
        a->GetOutput(0)->SetType(c.type);
        Hold(platform::kVkControl);
        Press({36, 8});
        Move({200, 160});
        Release({200, 160});
        // Ctrl is let go and the mouse taken back to its starting place, so the next pass begins
        // in the same state as the first.
        Hold(platform::kVkControl, false);
        Move({399, 299});
        const std::vector<CInst*> made = Made();
        ASSERT_EQ(made.size(), 1u);
        const CInstHandle readout(made.front());
        EXPECT_EQ(readout.GetTypeId(), c.typeId);
        EXPECT_EQ(readout.GetLabel(), "value");
        EXPECT_EQ(made.front()->m_x, 25);
        EXPECT_EQ(made.front()->m_y, c.y);
        ASSERT_EQ(readout.GetConnectorLinks(0).size(), 1u);
        EXPECT_EQ(readout.GetConnectorLinks(0).front()->GetOutput(), a->GetOutput(0));
        // The count is 2 in every pass, not 2, 4, 6, since the pass before has undone both of its
        // own steps.
        EXPECT_EQ(Steps(), 2);
        ASSERT_TRUE(list.Undo());
        ASSERT_TRUE(list.Undo());
        EXPECT_TRUE(Made().empty());
        EXPECT_TRUE(H(a).GetConnectorLinks(0).empty());
    }
}

// A link end taken from an input and Ctrl-released in empty space moves there: onto the
// read-out of the output the link comes from.
TEST_F(ReadoutComponentsTest, ACtrlReleaseOfAReroutedEndMovesTheLinkOntoTheReadOut)
{
    // Column 40 at zoom 8 puts the left edge of b at client x 320. The press at (316, 8) lands on
    // its input, just left of that edge.
    BoxInst* b = s.Box(1, 0, 40, 0);
    // The pointer is kept so that the later checks can tell that this very link was moved, and not
    // deleted and replaced by a new one.
    CLink* link = Join(a, 0, b, 0);
    a->GetOutput(0)->SetName("level");
    Hold(platform::kVkControl);
    Press({316, 8});
    Move({200, 160});
    EXPECT_TRUE(window.IsReadoutPreviewShown());
    Release({200, 160});
    Hold(platform::kVkControl, false);
    // Made leaves out only a, so b has to be filtered here to leave the read-out alone.
    std::vector<CInst*> made;
    for (CInst* component : Made())
        if (component != b)
            made.push_back(component);
    ASSERT_EQ(made.size(), 1u);
    const CInstHandle readout(made.front());
    EXPECT_EQ(readout.GetTypeId(), 11);
    EXPECT_EQ(readout.GetLabel(), "level");
    // A rerouted end leaves its old input, unlike a drag from an output, which adds a link.
    EXPECT_TRUE(H(b).GetConnectorLinks(0).empty());
    EXPECT_EQ(readout.GetConnectorLinks(0), std::vector<CLink*>{link});
    EXPECT_EQ(link->GetOutput(), a->GetOutput(0));
    EXPECT_EQ(Steps(), 2);
    // The two undos take back the reroute and the new component, after which the same link object
    // is on b's input again.
    ASSERT_TRUE(list.Undo());
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(H(b).GetConnectorLinks(0), std::vector<CLink*>{link});
    EXPECT_EQ(Made(), std::vector<CInst*>{b});
}

// The counterpart of the Ctrl drag: the same path without the key ends in empty space, and neither
// a component nor an undo step may come of it.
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

// Shift asks for a module pin in place of the float edit. The top module takes no pin, and the
// release must not fall back to the edit either.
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

// A pin's code carries the connector type as -2000 minus the type, so one range of codes covers
// pins of every type. What decides whether a pin is made is the module on show, not the module
// handed in.
TEST_F(ReadoutComponentsTest, AModulePinOfTheTypeIsMadeOnlyWhileAModuleIsShown)
{
    CInstCustom* module = s.AddModule();
    // The view shows the top module: no pin, whichever module is asked for.
    EXPECT_TRUE(window.CreateReadout(-2000 - kCtFloat, {80, 80}, H(module)).IsNull());
    EXPECT_TRUE(window.CreateReadout(-2000 - kCtFloat, {80, 80}, CInstHandle()).IsNull());
    // The shown module is switched directly for the one call and put back before the assertions,
    // so a failing ASSERT cannot leave the test inside the module.
    s.synth.m_currentModule = module;
    const CInstHandle pin = window.CreateReadout(-2000 - kCtFloat, {80, 80}, CInstHandle());
    s.synth.m_currentModule = s.root;
    ASSERT_FALSE(pin.IsNull());
    EXPECT_EQ(pin.GetTypeId(), 139);
    EXPECT_EQ(pin.GetConnectorType(0), kCtFloat);
    // No module was named in the call, so the pin went into the module on show.
    EXPECT_TRUE(pin.GetParent().IsSame(H(module)));
}

TEST_F(ReadoutComponentsTest, ACtrlShiftReleaseInsideAModuleMakesALabelledLinkedPinOfTheType)
{
    CInstCustom* module = s.AddModule();
    // The module gets the same zoom as the root, so the client points used elsewhere keep their
    // meaning: (36, 8) grabs the output of a box at (0, 0), and (200, 160) is unit (25, 20).
    H(module).SetZoom(8);
    BoxInst* inner = s.Box(0, 1, 0, 0, module);
    inner->GetOutput(0)->SetType(kCtInt);
    inner->GetOutput(0)->SetName("count");
    s.synth.m_currentModule = module;
    // The window is redrawn after the switch, before the mouse events that are meant for the
    // module's content.
    window.RedrawAll(false);
    Hold(platform::kVkControl);
    Hold(platform::kVkShift);
    Press({36, 8});
    Move({200, 160});
    Release({200, 160});
    Hold(platform::kVkShift, false);
    Hold(platform::kVkControl, false);
    // The inner box and the new pin. The pin was added last, so back() finds it.
    ASSERT_EQ(module->m_content->m_components.size(), 2u);
    const CInstHandle pin(module->m_content->m_components.back());
    EXPECT_EQ(pin.GetTypeId(), 139);
    EXPECT_EQ(pin.GetConnectorType(0), kCtInt);
    EXPECT_EQ(pin.GetLabel(), "count");
    EXPECT_EQ(pin.Get()->m_x, 25);
    EXPECT_EQ(pin.Get()->m_y, 19);
    ASSERT_EQ(pin.GetConnectorLinks(0).size(), 1u);
    EXPECT_EQ(pin.GetConnectorLinks(0).front()->GetOutput(), inner->GetOutput(0));
    EXPECT_EQ(Steps(), 2);
    ASSERT_TRUE(list.Undo());
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(module->m_content->m_components.size(), 1u);
    EXPECT_TRUE(H(inner).GetConnectorLinks(0).empty());
    s.synth.m_currentModule = s.root;
}

TEST_F(ReadoutComponentsTest, ToolboxReadOutsNeedAToolbox)
{
    // The precondition of the whole test: a toolbox left attached could let the codes below find a
    // module.
    ASSERT_EQ(window.GetToolbox(), nullptr);
    // The view and value codes -7 and -51 are missing on purpose, because scripts are made without
    // a toolbox.
    for (const int code : {-5, -6, -9, -16, -28, -31, -39})
        EXPECT_TRUE(window.CreateReadout(code, {80, 80}, CInstHandle()).IsNull()) << code;
    // Code 0 is what GetReadoutCode gives for types without a read-out, so a caller may pass its
    // result on unchecked.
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
    // Returns a borrowed pointer, or null for an unknown name. The map keeps the item, so the
    // pointer holds until the toolbox goes or Add replaces that name.
    CGOToolboxItem* FindItemByName(const std::string& name) override
    {
        const auto found = m_items.find(name);
        return found == m_items.end() ? nullptr : found->second.get();
    }
    std::vector<CGOToolboxItem*> GetRecentItems() override { return {}; }
    std::vector<CGOToolboxItem*> GetFavoriteItems() override { return {}; }
    void AddModulesFromSelection(const std::vector<CInstHandle>&) override {}

    // Builds a module around a single pin under a temporary root and stores it as a toolbox item.
    // The pin is what gives the made module a connector 0 for the link to land on. Adding a name
    // again replaces the earlier item.
    void Add(const std::string& name)
    {
        // This root is a local that only gives the source module a parent while it is built; it is
        // destroyed when Add returns.
        CInstCustom root(1, nullptr, {0, 0}, m_synth);
        auto* source = static_cast<CInstCustom*>(CreateInstById(1, &root, {40, 30}));
        root.m_content->AddComponent(source);
        source->m_content->AddComponent(CreateInstById(138, source, {2, 10}));
        // Called once the pin is in place and before the toolbox module is built from the source.
        source->FinishLoadingPins();
        m_items[name] = std::make_unique<CGOToolboxItem>(nullptr, new CModule(name, source));
    }

private:
    CSynth* m_synth;
    // Owns the items. A toolbox must therefore stay alive for as long as the window points to it.
    std::map<std::string, std::unique_ptr<CGOToolboxItem>> m_items;
};

TEST_F(ReadoutComponentsTest, ToolboxReadOutsMakeTheNamedModuleOneUnitRightAndUp)
{
    ReadoutToolbox toolbox(&s.synth);
    toolbox.Add("Mono Readout");
    window.SetToolbox(&toolbox);
    // The stream read-out is looked up under the same name as the mono one, "Mono Readout", which
    // is why this single item is enough.
    const CInstHandle made = window.CreateReadout(-kCtStream, {80, 80}, CInstHandle());
    ASSERT_FALSE(made.IsNull());
    EXPECT_TRUE(made.IsModule());
    EXPECT_TRUE(made.GetParent().IsSame(H(s.root)));
    // The point (80, 80) is unit (10, 10); one unit right gives 11 and one up gives 9.
    EXPECT_EQ(made.Get()->m_x, 11);
    EXPECT_EQ(made.Get()->m_y, 9);
    // Items the toolbox does not hold make nothing.
    EXPECT_TRUE(window.CreateReadout(-kCtBitmap, {80, 80}, CInstHandle()).IsNull());
    // The toolbox is a local of this test, so the window must let go of it before it is destroyed.
    window.SetToolbox(nullptr);
}

TEST_F(ReadoutComponentsTest, ACtrlReleaseOfABitmapLinkMakesALabelledLinkedDisplayWindow)
{
    ReadoutToolbox toolbox(&s.synth);
    // The bitmap read-out is found by this exact name. With only "Mono Readout" in the toolbox the
    // same code makes nothing.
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
    // A whole module still counts as one step, like a primitive, with the link as the second.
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
    // 80 / 8 = 10, less two units gives 8.
    EXPECT_EQ(area.Get()->m_y, 8);
    const CInstHandle point = window.CreateReadout(390, {80, 8}, CInstHandle());
    ASSERT_FALSE(point.IsNull());
    // 8 / 8 = 1, less two units would be -1, so the row is held at 0.
    EXPECT_EQ(point.Get()->m_y, 0);
    const CInstHandle edit = window.CreateReadout(11, {80, 80}, CInstHandle());
    ASSERT_FALSE(edit.IsNull());
    // A direct call leaves an edit at row 10. The one-unit lift seen in the drag tests belongs to
    // the release gesture and not to CreateReadout.
    EXPECT_EQ(edit.Get()->m_y, 10);
}

// Both types give the same component, so the type of connector 0 is the only thing that shows the
// code was understood.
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

// The preview of the read-out a Ctrl release would make -----------------------------------------

// A Ctrl drag of a's "Float" output (client (40, 8)) at zoom 8; the edit it previews sits at
// the drag end, one unit higher.
class ReadoutPreviewTest : public ReadoutComponentsTest
{
protected:
    static constexpr float kScale = 8;

    // Draws the window into an off-screen bitmap, so that two states of the same drag can be
    // compared pixel by pixel.
    platform::Bitmap Render()
    {
        platform::Bitmap bitmap(400, 300, platform::kPixelFormat32bppPArgb);
        std::unique_ptr<platform::Graphics> graphics = platform::Graphics::FromImage(&bitmap);
        window.RenderPass(*graphics, nullptr, 0);
        return bitmap;
    }
    // Counts the pictures among the recorded overlay drawing calls. The overlays draw no other
    // image in these tests, so the result is 1 with a preview picture and 0 without.
    int Images()
    {
        platform::RecordingGraphics graphics;
        window.DrawOverlays(graphics);
        int images = 0;
        for (const auto& record : graphics.GetRecords())
            images += record.kind == platform::RecordingGraphics::Kind::Image ? 1 : 0;
        return images;
    }
    // The preview's size for a read-out like the one made by the code in the shown module.
    platform::SizeF ExpectedSize(int code)
    {
        // Measures a real component, made in the shown module and removed again. The caller must
        // first set up whatever the code needs: a toolbox for module read-outs, a shown module for
        // pins.
        const CInstHandle like = window.CreateReadout(code, {80, 80}, CInstHandle());
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; the null case is left by hand below.
        EXPECT_FALSE(like.IsNull()) << code;
        if (like.IsNull())
            return {};
        const platform::RectF rect = like.GetRect(kScale);
        // Four units are added each way, 32 pixels at zoom 8, and the sum is rounded up to whole
        // pixels: a width of 50.5 gives 82.5 and so 83.
        const platform::SizeF size{std::ceil(rect.Width + 4 * kScale),
                                   std::ceil(rect.Height + 4 * kScale)};
        // Taken out of its module before it is deleted, so that later component counts do not see
        // it.
        like.RemoveFromModule();
        like.DeleteInst();
        return size;
    }
    static platform::SizeF SizeOf(const platform::Bitmap* bitmap)
    {
        // No preview gives an empty size, so a comparison with an expected size fails cleanly
        // instead of reading through a null pointer.
        return bitmap == nullptr
                   ? platform::SizeF{}
                   : platform::SizeF{float(bitmap->GetWidth()), float(bitmap->GetHeight())};
    }
};

TEST_F(ReadoutPreviewTest, ACtrlDragOverEmptySpaceShowsTheReadOutAtHalfOpacity)
{
    a->GetOutput(0)->SetName("level");
    Press({36, 8});
    Move({200, 160});
    // Taken in mid-drag with Ctrl up, so the dashed link line is in both pictures and the preview
    // is the difference between them.
    const platform::Bitmap background = Render();
    Hold(platform::kVkControl);
    // One pixel away and back: the window gets mouse moves with Ctrl down, and the drag still ends
    // exactly where it did in the background picture.
    Move({200, 161});
    Move({200, 160});
    ASSERT_TRUE(window.IsReadoutPreviewShown());
    const platform::Bitmap* preview = window.GetReadoutPreview();
    ASSERT_NE(preview, nullptr);
    const platform::SizeF size = SizeOf(preview);
    EXPECT_EQ(size, ExpectedSize(11));
    const platform::Bitmap shown = Render();
    // The preview's top-left corner lies at the drag end less four units: every opaque pixel
    // of it right of the dashed line's end is half its colour over the background.
    const int left = 200 - 4 * int(kScale), top = 160 - 4 * int(kScale);
    int probed = 0;
    for (int y = 0; y < int(size.Height); y += 2)
        for (int x = 4 * int(kScale) + 3; x < int(size.Width); x += 2)
        {
            // Pixels that are not fully opaque are skipped, since for them the half-and-half sum
            // below does not hold.
            const uint32_t source = preview->GetPixel(x, y);
            if ((source >> 24) != 0xff)
                continue;
            // Counted so that the test cannot pass on a picture with hardly any opaque pixels,
            // where the loop would compare next to nothing.
            ++probed;
            const uint32_t under = background.GetPixel(left + x, top + y);
            const uint32_t pixel = shown.GetPixel(left + x, top + y);
            // Shifts 0, 8 and 16 pick the three colour channels; alpha is left out.
            for (int shift = 0; shift < 24; shift += 8)
            {
                // A source of 200 over 100 should give 150. The tolerance of 3 allows for rounding
                // in the blend.
                const int expected =
                    (int((source >> shift) & 0xff) + int((under >> shift) & 0xff)) / 2;
                ASSERT_NEAR(int((pixel >> shift) & 0xff), expected, 3)
                    << x << ", " << y << " channel " << shift;
            }
        }
    EXPECT_GT(probed, 50);
    // The previewed read-out was made outside the schematic and is no step.
    EXPECT_TRUE(Made().empty());
    // ExpectedSize has also made and removed a read-out in the root by now, so this shows too that
    // CreateReadout alone records no step.
    EXPECT_EQ(Steps(), 0);
    // The preview shows what the release makes.
    Release({200, 160});
    // The release drops the bitmap, so the pointer taken above must not be used from here on.
    EXPECT_EQ(window.GetReadoutPreview(), nullptr);
    ASSERT_EQ(Made().size(), 1u);
    EXPECT_EQ(CInstHandle(Made().front()).GetLabel(), "level");
}

TEST_F(ReadoutPreviewTest, NothingShowsOverAConnectorOrWithoutCtrl)
{
    BoxInst* b = s.Box(1, 0, 40, 0);
    (void)b;
    struct Case
    {
        bool ctrl;
        WindowPoint end;
    };
    // Without Ctrl over empty space; with Ctrl over b's input and over a's own output.
    for (const Case& c : {Case{false, {200, 160}}, Case{true, {316, 10}}, Case{true, {36, 8}}})
    {
        Hold(platform::kVkControl, c.ctrl);
        Press({36, 8});
        Move(c.end);
        // The x of the end point differs in all three cases, so it is enough to name the failing
        // one.
        EXPECT_FALSE(window.IsReadoutPreviewShown()) << c.end.x;
        EXPECT_EQ(Images(), 0) << c.end.x;
        EXPECT_NE(platform::WindowSystem::Get().GetCursor(), 5025u) << c.end.x;
        Release(c.end);
        EXPECT_EQ(window.GetReadoutPreview(), nullptr) << c.end.x;
        Hold(platform::kVkControl, false);
        Move({399, 299});
    }
    // Shown over empty space, then hidden over the input while the drag goes on.
    Hold(platform::kVkControl);
    Press({36, 8});
    Move({200, 160});
    EXPECT_EQ(Images(), 1);
    Move({316, 10});
    // Moving onto a connector hides the preview without ending the drag, and moving off brings it
    // back with no new press.
    EXPECT_FALSE(window.IsReadoutPreviewShown());
    EXPECT_EQ(Images(), 0);
    Move({200, 160});
    EXPECT_EQ(Images(), 1);
    Release({200, 160});
    EXPECT_EQ(window.GetReadoutPreview(), nullptr);
    EXPECT_EQ(Images(), 0);
}

TEST_F(ReadoutPreviewTest, AtTheTopModuleShiftShowsNoPicture)
{
    Hold(platform::kVkControl);
    Press({36, 8});
    Move({200, 160});
    ASSERT_NE(window.GetReadoutPreview(), nullptr);
    // Only the key changes here, with no mouse move, so the preview has to follow the key event
    // itself.
    Hold(platform::kVkShift);
    // The pin Shift asks for is not made at the top module: the picture goes.
    EXPECT_TRUE(window.IsReadoutPreviewShown());
    // The two queries differ: the drag still counts as showing a preview, but there is no picture
    // for it, so callers must allow for null.
    EXPECT_EQ(window.GetReadoutPreview(), nullptr);
    EXPECT_EQ(Images(), 0);
    Hold(platform::kVkShift, false);
    ASSERT_NE(window.GetReadoutPreview(), nullptr);
    EXPECT_EQ(Images(), 1);
    Release({200, 160});
    EXPECT_EQ(window.GetReadoutPreview(), nullptr);
}

TEST_F(ReadoutPreviewTest, InsideAModuleShiftRebuildsThePreviewAsAModulePin)
{
    CInstCustom* module = s.AddModule();
    H(module).SetZoom(kScale);
    BoxInst* inner = s.Box(0, 1, 0, 0, module);
    (void)inner;
    s.synth.m_currentModule = module;
    window.RedrawAll(false);
    // Both sizes are measured before the drag and while the module is on show, since the pin code
    // makes nothing at the top module.
    const platform::SizeF edit = ExpectedSize(11);
    const platform::SizeF pin = ExpectedSize(-2000 - kCtFloat);
    // The checks below tell the edit from the pin by size alone, so equal sizes would make them
    // meaningless.
    ASSERT_FALSE(edit == pin);
    Hold(platform::kVkControl);
    Press({36, 8});
    Move({200, 160});
    EXPECT_EQ(SizeOf(window.GetReadoutPreview()), edit);
    Hold(platform::kVkShift);
    EXPECT_EQ(SizeOf(window.GetReadoutPreview()), pin);
    EXPECT_EQ(Images(), 1);
    Hold(platform::kVkShift, false);
    EXPECT_EQ(SizeOf(window.GetReadoutPreview()), edit);
    // The release with Shift makes the pin the preview showed.
    Hold(platform::kVkShift);
    Release({200, 160});
    EXPECT_EQ(window.GetReadoutPreview(), nullptr);
    // The inner box and the released pin. The components made for measuring and for the previews
    // have left nothing behind.
    ASSERT_EQ(module->m_content->m_components.size(), 2u);
    EXPECT_EQ(H(module->m_content->m_components.back()).GetTypeId(), 139);
    s.synth.m_currentModule = s.root;
}

TEST_F(ReadoutPreviewTest, AToolboxReadOutIsPreviewedFromItsToolboxItem)
{
    ReadoutToolbox toolbox(&s.synth);
    toolbox.Add("Mono Readout");
    window.SetToolbox(&toolbox);
    a->GetOutput(0)->SetType(kCtMono);
    // Measured after the toolbox is attached, because without one this code gives a null handle
    // and no size.
    const platform::SizeF size = ExpectedSize(-kCtMono);
    Hold(platform::kVkControl);
    Press({36, 8});
    Move({200, 160});
    EXPECT_EQ(SizeOf(window.GetReadoutPreview()), size);
    // The module previewed from the toolbox item is not part of the schematic until the release
    // makes one.
    EXPECT_TRUE(Made().empty());
    Release({200, 160});
    EXPECT_EQ(window.GetReadoutPreview(), nullptr);
    ASSERT_EQ(Made().size(), 1u);
    EXPECT_TRUE(CInstHandle(Made().front()).IsModule());
    window.SetToolbox(nullptr);
}

} // namespace
