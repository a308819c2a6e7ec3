// Modules drawn into pictures: the body of each GUI kind, pin-label tabs, the error badge, the
// wireless and property symbols, the shared-id marker and the purgeable outline; and the
// content drawn per run mode and drawing flags.

#include "DrawingFixture.h"
#include "ModuleGuiFixture.h"
#include "WirelessFixture.h"

#include "engine/Preferences.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "platform/draw/RecordingGraphics.h"

namespace module_drawing_test
{

// One colour per drawn part, as alpha, red, green and blue bytes. They are given to the styles in
// SetUp and differ from one another, so a pixel's colour tells which part painted it. The values
// here and there have to be changed together.
constexpr uint32_t kNoGui = 0xff808080;
constexpr uint32_t kGuiBody = 0xff008000;
constexpr uint32_t kPropertiesBody = 0xff800080;
constexpr uint32_t kEmptyOutline = 0xff00c0c0;
constexpr uint32_t kInputTab = 0xff0000ff;
constexpr uint32_t kOutputTab = 0xffff0000;
constexpr uint32_t kWireless = 0xff00ff00;
constexpr uint32_t kWirelessActive = 0xff00ffff;
constexpr uint32_t kPropertyButton = 0xffffff00;
constexpr uint32_t kPinButton = 0xffff8000;
constexpr uint32_t kCloseButton = 0xff80ff00;
constexpr uint32_t kSync = 0xffff00ff;
constexpr uint32_t kBadge = 0xffa00000;
constexpr uint32_t kPurgeGround = 0xffe6e600;
constexpr int kTolerance = 60;
// Ten pixels to a grid unit, so the pixel positions in the tests are grid positions times ten.
constexpr float kZoom = 10;

// Draws one module of known place and size in distinct style colours, so tests can sample single
// pixels or count the pixels of a colour.
class ModuleDrawing : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        // Label texts get the same colour as their tabs, so a sample inside a tab gives the tab's
        // colour even where it hits a letter.
        SetStyle({{kStyleModuleNoGuiBackground, "#ff808080"},
                  {kStyleModuleGuiBackground, "#ff008000"},
                  {kStyleModulePropertiesBackground, "#ff800080"},
                  {kStyleModuleEmptyGuiNoBorderOutline, "#ff00c0c0"},
                  {kStyleModuleInputLabelBackground, "#ff0000ff"},
                  {kStyleModuleInputLabelText, "#ff0000ff"},
                  {kStyleModuleOutputLabelBackground, "#ffff0000"},
                  {kStyleModuleOutputLabelText, "#ffff0000"},
                  {kStyleModuleWirelessIcon, "#ff00ff00"},
                  {kStyleModuleWirelessIconActive, "#ff00ffff"},
                  {kStyleModulePropertySymbol, "#ffffff00"},
                  {kStyleModulePropertySymbolPin, "#ffff8000"},
                  {kStyleModulePropertySymbolClose, "#ff80ff00"},
                  {kStyleModuleSyncIcon, "#ffff00ff"},
                  {kStylePrimitiveErrorBadgeBackground, "#ffa00000"},
                  {kStylePrimitivePurgeableOutline2, "#ffe6e600"}});
        platform::GetProcessState().drawComponentLabels = false;
        m_module = m_schematic.AddModule();
        // The body starts one grid unit left of m_x, so x 5 and width 12 give 4 to 16; vertically
        // it starts at m_y, so y 5 and height 8 give 5 to 13.
        m_module->m_x = 5;
        m_module->m_y = 5;
        m_module->m_gridWidth = 12;
        m_module->m_gridHeight = 8;
    }

    // The body (4, 5) to (16, 13) in grid units: pixels (40, 50) to (160, 130).
    void Draw(Canvas& canvas) { m_module->Draw(&canvas.graphics, kZoom, nullptr, 0); }
    // The pixels of the colour in a fresh drawing of the module.
    int CountDrawn(uint32_t colour)
    {
        // A new canvas for each call keeps the ink of earlier drawings out of the count, so a test
        // can change the module and count again.
        Canvas canvas;
        Draw(canvas);
        return canvas.CountNear(colour, 30);
    }
    // Adding a panel makes it the module's current GUI, as the body test asserts. A property GUI
    // is made current by setting m_currentGui where a test needs it shown.
    CInstModuleGui* AddGui(int16_t typeId)
    {
        auto* gui = new CInstModuleGui(typeId, m_module, {0, 0}, true);
        m_module->m_content->AddComponent(gui);
        return gui;
    }
    // The y position decides the pin's row: in the tab test, y 2 becomes row 0 and y 6 row 1.
    // Tests call ArrangePins after adding their pins and before drawing.
    void AddInputPin(const std::string& label, float y)
    {
        CInstAllIn* pin = CreateModuleInputPin(3, m_module, {2, y});
        pin->m_label = label;
        m_module->m_content->AddComponent(pin);
    }
    void AddOutputPin(const std::string& label, float y)
    {
        CInstAllOut* pin = CreateModuleOutputPin(5, m_module, {8, y});
        pin->m_label = label;
        m_module->m_content->AddComponent(pin);
    }

    WirelessSchematic m_schematic;
    CInstCustom* m_module = nullptr;
};

TEST_F(ModuleDrawing, BodyFillFollowsTheGuiKind)
{
    {
        Canvas canvas;
        Draw(canvas);
        EXPECT_TRUE(drawtest::Near(canvas.At(100, 120), kNoGui, kTolerance));
        // The body spans x 40 to 160, so 30 and 165 lie just outside it on either side.
        EXPECT_EQ(canvas.At(30, 120), Canvas::kWhite);
        EXPECT_EQ(canvas.At(165, 120), Canvas::kWhite);
    }
    CInstModuleGui* properties = AddGui(kTypeIdModuleGuiProperties);
    m_module->m_currentGui = properties;
    properties->SetBodySize(12, 8);
    {
        Canvas canvas;
        Draw(canvas);
        EXPECT_TRUE(drawtest::Near(canvas.At(45, 120), kPropertiesBody, kTolerance));
    }
    CInstModuleGui* panel = AddGui(kTypeIdModuleGuiPanel);
    ASSERT_EQ(m_module->m_currentGui, panel);
    panel->SetBodySize(12, 8);
    // The view leaves one grid unit of body on each side: it covers pixels (50, 60) to (150, 120).
    // The sample at (45, 55) is in that frame, the one at (100, 90) in the view.
    panel->SetViewRect({1, 1, 10, 6}, false);
    {
        // Around the panel, not over it.
        Canvas canvas;
        Draw(canvas);
        EXPECT_TRUE(drawtest::Near(canvas.At(45, 55), kGuiBody, kTolerance));
        EXPECT_EQ(canvas.At(100, 90), Canvas::kWhite);
    }
}

TEST_F(ModuleDrawing, EmptyBorderlessPanelShowsADashedOutline)
{
    CInstModuleGui* panel = AddGui(kTypeIdModuleGuiPanel);
    panel->SetBodySize(12, 8);
    panel->SetViewRect({1, 1, 10, 6}, false);
    RecordingInst* noBorder = m_schematic.Add(0, 1, kCtBoolean, m_module);
    noBorder->boolValue = true;
    // A true value at this input of the panel turns the body's background off, which the assertion
    // confirms before anything is drawn.
    m_schematic.Link(noBorder, 0, panel, 2);
    ASSERT_FALSE(panel->HasBodyBackground());
    Canvas canvas;
    Draw(canvas);
    EXPECT_EQ(canvas.CountNear(kGuiBody, 20), 0);
    // The fill colour must be gone entirely while the outline leaves a good number of pixels, so a
    // body that was simply not drawn would not pass.
    EXPECT_GT(canvas.CountNear(kEmptyOutline, 40), 100);
    // Dashed: the outline leaves gaps along the top edge.
    int gaps = 0;
    for (int x = 50; x < 150; ++x)
        gaps += canvas.At(float(x), 50) == Canvas::kWhite ? 1 : 0;
    EXPECT_GT(gaps, 0);
}

TEST_F(ModuleDrawing, PinLabelTabsInTheirColoursAndNoTabForAPlaceholder)
{
    AddInputPin("In", 2);
    AddOutputPin("Out", 2);
    AddInputPin("<0>", 6);
    // The rows sampled below exist only after the pins have been arranged.
    m_module->ArrangePins();
    Canvas canvas;
    Draw(canvas);
    // Row 0 from y = (5 + 1.2) zoom, 1.6 zoom high; the input tab starts at (5 - 0.3) zoom,
    // beside the connector's glyph.
    EXPECT_TRUE(drawtest::Near(canvas.At(55, 66), kInputTab, kTolerance));
    // The output tab reaches towards the body's right edge, under the output's glyph.
    EXPECT_TRUE(drawtest::Near(canvas.At(146, 66), kOutputTab, kTolerance));
    // The body ends at x 160, so this makes sure the output tab does not stick out beyond it.
    for (int x = 160; x < 200; ++x)
        EXPECT_FALSE(drawtest::Near(canvas.At(float(x), 66), kOutputTab, kTolerance)) << x;
    // Row 1 carries "<0>" only: no tab.
    for (int x = 45; x < 160; ++x)
        EXPECT_FALSE(drawtest::Near(canvas.At(float(x), 86), kInputTab, kTolerance)) << x;
}

TEST_F(ModuleDrawing, LongLabelIsShortenedWithinItsRoom)
{
    AddInputPin("A very long input label that cannot fit", 2);
    AddOutputPin("Out", 2);
    m_module->ArrangePins();
    // A recording keeps the bounds of each text, which pixels could not show reliably.
    platform::RecordingGraphics recording;
    m_module->Draw(&recording, kZoom, nullptr, 0);
    int texts = 0;
    for (const auto& record : recording.GetRecords())
        if (record.kind == platform::RecordingGraphics::Kind::Text)
        {
            ++texts;
            // Shortened below the room less 0.65 zoom; the output text is left out.
            EXPECT_LT(record.textBounds.Width, (12 - 2.5f) * kZoom - 0.65f * kZoom);
        }
    // Exactly one text also shows that the width check in the loop ran at all.
    EXPECT_EQ(texts, 1);

    Canvas canvas;
    Draw(canvas);
    // The tab spans the whole room, never past the body.
    EXPECT_TRUE(drawtest::Near(canvas.At(130, 66), kInputTab, kTolerance));
    for (int x = 160; x < 200; ++x)
        EXPECT_FALSE(drawtest::Near(canvas.At(float(x), 66), kInputTab, kTolerance)) << x;
    // With the input label taking the whole room, the output loses its tab as well as its text.
    EXPECT_EQ(canvas.CountNear(kOutputTab, 20), 0);
}

TEST_F(ModuleDrawing, ErrorBadgeShortAndLongForms)
{
    struct Case
    {
        int32_t width;
        bool longForm;
    };
    // The two widths sit on either side of the switch: at 14 the badge is still short, at 15 it
    // takes its long form.
    for (const Case& c : {Case{14, false}, Case{15, true}})
    {
        SCOPED_TRACE(c.width);
        m_module->m_gridWidth = c.width;
        m_module->m_errorFlag = true;
        Canvas canvas(260, 200);
        Draw(canvas);
        // The badge's bottom row: 2.25 grid units wide, or 13.
        EXPECT_TRUE(drawtest::Near(canvas.At(45, 122), kBadge, kTolerance));
        // Between the badge's border and its text.
        EXPECT_EQ(drawtest::Near(canvas.At(40 + 11 * kZoom, 112), kBadge, kTolerance), c.longForm);
    }
}

TEST_F(ModuleDrawing, WirelessSymbolInactiveAndActive)
{
    CInstWirelessOut* out =
        m_schematic.AddOut(m_module, "link", kCtFloat, kTypeIdGrandparentWirelessOut);
    {
        Canvas canvas;
        Draw(canvas);
        // The out has no partner yet, so the symbol appears in its inactive colour and the active
        // one is absent.
        EXPECT_GT(canvas.CountNear(kWireless, 30), 0);
        EXPECT_EQ(canvas.CountNear(kWirelessActive, 30), 0);
    }
    CInstWirelessIn* in = m_schematic.AddIn(m_schematic.Sub(m_schematic.root), "link");
    m_schematic.root->RefreshAllWirelessLinks();
    // The symbol's colour depends on the out having an in. If the refresh did not pair the two,
    // the list is filled by hand, so that the drawing can be tested independently of the matching.
    if (out->GetIns().empty())
        out->m_ins.push_back(in);
    {
        Canvas canvas;
        Draw(canvas);
        EXPECT_GT(canvas.CountNear(kWirelessActive, 30), 0);
        EXPECT_EQ(canvas.CountNear(kWireless, 30), 0);
        // Bottom right without a property panel: the square at (W - 3, H - 2).
        int top = 200;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (drawtest::Near(canvas.At(float(x), float(y)), kWirelessActive, 30))
                    top = std::min(top, y);
        EXPECT_GE(top, 110);
    }
    // Both ends drop their pointers to each other before the schematic is taken down, whichever
    // way they were paired.
    out->m_ins.clear();
    in->m_outs.clear();
}

TEST_F(ModuleDrawing, WirelessSymbolMovesToTheTopWithAPropertyPanel)
{
    m_schematic.AddOut(m_module, "link", kCtFloat, kTypeIdGrandparentWirelessOut);
    // The property GUI is not made current here: having one in the module is enough to move the
    // symbol.
    AddGui(kTypeIdModuleGuiProperties);
    ASSERT_TRUE(m_module->HasPropertiesGui());
    Canvas canvas;
    Draw(canvas);
    // Keeps the lowest pixel of the symbol. It stays 0 if none is found, so the first check proves
    // the symbol was drawn and the second that it lies within two grid units of the body's top at
    // y 50.
    int bottom = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (drawtest::Near(canvas.At(float(x), float(y)), kWireless, 30))
                bottom = std::max(bottom, y);
    EXPECT_GT(bottom, 0);
    EXPECT_LE(bottom, 70);
}

TEST_F(ModuleDrawing, PropertyButtonTakesThreeForms)
{
    CInstModuleGui* properties = AddGui(kTypeIdModuleGuiProperties);
    properties->SetBodySize(12, 8);
    // The button's middle at (5 - 1.4 + 12 - 1.3 + 0.7, 5 - 1.4 + 8 - 0.3 + 0.7) grid units.
    const float cx = (5 - 1.4f + 12 - 1.3f + 0.7f) * kZoom;
    const float cy = (5 - 1.4f + 8 - 0.3f + 0.7f) * kZoom;
    struct Case
    {
        bool showProperties;
        bool pinned;
        bool autoClose;
        uint32_t colour;
    };
    // Hidden properties give the plain button. Shown ones give the close form only when they are
    // unpinned and close by themselves; pinning them or switching automatic closing off gives the
    // pin form.
    const Case cases[] = {
        {false, false, true, kPropertyButton},
        {true, false, true, kCloseButton},
        {true, true, true, kPinButton},
        {true, false, false, kPinButton},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.showProperties << c.pinned << c.autoClose);
        // Properties count as shown when their GUI is the module's current one.
        m_module->m_currentGui = c.showProperties ? properties : nullptr;
        m_module->m_propertyViewPinned = c.pinned;
        GetPreferences().m_autoCloseProperties = c.autoClose;
        Canvas canvas;
        Draw(canvas);
        // Inside the ring, clear of every glyph.
        EXPECT_TRUE(drawtest::Near(canvas.At(cx + 4, cy + 2), c.colour, kTolerance));
        for (uint32_t other : {kPropertyButton, kCloseButton, kPinButton})
        {
            if (other != c.colour)
            {
                // The narrow tolerance of 10 keeps blended edge pixels from passing for one of the
                // other forms' colours.
                EXPECT_EQ(canvas.CountNear(other, 10), 0);
            }
        }
    }
    // The preferences are shared beyond this fixture, so the changed setting must not reach later
    // tests.
    ResetPreferences();
}

TEST_F(ModuleDrawing, SharedIdMarkerOnlyForAnIdCarriedTwice)
{
    m_module->SetSharedId(7);
    EXPECT_EQ(CountDrawn(kSync), 0);
    // The second module with the id raises the count to 2. Only the first is drawn, so the marker
    // found afterwards is its own and not the twin's.
    CInstCustom* twin = m_schematic.AddModule();
    twin->SetSharedId(7);
    ASSERT_EQ(m_schematic.synth.GetModuleSyncCount(7), 2);
    EXPECT_GT(CountDrawn(kSync), 0);
    // The suppression flag wins although the id is still carried twice.
    m_module->m_syncMarkerSuppressed = true;
    EXPECT_EQ(CountDrawn(kSync), 0);
}

TEST_F(ModuleDrawing, PurgeableOutlineUnlessTheModuleShowsItsError)
{
    EXPECT_EQ(CountDrawn(kPurgeGround), 0);
    m_module->m_purgeable = true;
    {
        Canvas canvas;
        Draw(canvas);
        EXPECT_GT(canvas.CountNear(kPurgeGround, 30), 20);
        // Inset: inside the body only.
        EXPECT_EQ(canvas.At(38, 90), Canvas::kWhite);
    }
    m_module->m_errorFlag = true;
    // The error takes the outline's place: the module is still purgeable, but just the badge is
    // drawn.
    EXPECT_EQ(CountDrawn(kPurgeGround), 0);
    EXPECT_GT(CountDrawn(kBadge), 0);
}

TEST_F(ModuleDrawing, OutsideTheEditorOnlyThePanelIsDrawn)
{
    SetRunMode(2);
    // Even the error badge must stay away in this mode. The module has no panel, so the canvas
    // stays blank.
    m_module->m_errorFlag = true;
    Canvas canvas;
    Draw(canvas);
    EXPECT_FALSE(canvas.HasInk());
    // The run mode is not part of the fixture's own state and is put back for later tests.
    SetRunMode(0);
}

// Counts how it is drawn.
class CountingInst : public RecordingInst
{
public:
    // One input and one output let an instance stand at either end of a link. The log is held by
    // reference, so the vector must exist whenever the component is drawn.
    CountingInst(CInstCustom* parent, std::vector<std::string>& log, std::string name)
        : RecordingInst(parent, 1, 1), m_log(log), m_name(std::move(name))
    {
    }
    // Logs the call and paints nothing, so strokes recorded alongside these components come from
    // the links.
    void Draw(platform::Graphics*, float, const platform::RectF*, uint32_t) override
    {
        m_log.push_back(m_name);
    }
    void DrawConnectors(platform::Graphics*, float, const platform::RectF*, uint32_t) override
    {
        // The suffix tells a call for connectors alone from a full drawing in the log.
        m_log.push_back(m_name + " connectors");
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

int CountStrokes(const platform::RecordingGraphics& graphics)
{
    int strokes = 0;
    for (const auto& record : graphics.GetRecords())
        strokes += record.kind == platform::RecordingGraphics::Kind::Stroke ? 1 : 0;
    return strokes;
}

// Three components in a chain, a to b to c, with two links. b is at the end of both links and a
// and c at one each, which gives the link filters different results for each component.
class ContentDrawing : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        m_a = Add("a", 0, 2);
        m_b = Add("b", 20, 2);
        m_c = Add("c", 20, 10);
        m_ab = m_schematic.Link(m_a, 0, m_b, 0);
        m_schematic.Link(m_b, 0, m_c, 0);
    }
    CountingInst* Add(const std::string& name, uint16_t x, uint16_t y)
    {
        auto* component = new CountingInst(m_schematic.root, m_log, name);
        component->m_x = x;
        component->m_y = y;
        m_schematic.root->m_content->AddComponent(component);
        return component;
    }
    // The log of one drawing, with a mark where the links were drawn.
    std::vector<std::string> DrawContent(uint32_t flags, const std::vector<CInst*>& only = {},
                                         const std::vector<CInst*>& except = {},
                                         const CLink* skipped = nullptr)
    {
        m_log.clear();
        platform::RecordingGraphics graphics;
        // One drawing gives two results: the order of the components in the log and the number of
        // strokes in m_strokes, which tests read right after the call and the next call replaces.
        m_schematic.root->DrawContent(&graphics, {0, 0}, 10, nullptr, flags, only, except, skipped);
        m_strokes = CountStrokes(graphics);
        return m_log;
    }

    TestSchematic m_schematic;
    std::vector<std::string> m_log;
    CountingInst* m_a = nullptr;
    CountingInst* m_b = nullptr;
    CountingInst* m_c = nullptr;
    CLink* m_ab = nullptr;
    int m_strokes = 0;
};

TEST_F(ContentDrawing, ComponentsInListOrderAboveOrBeneathTheLinks)
{
    using Log = std::vector<std::string>;
    EXPECT_EQ(DrawContent(0), (Log{"a", "b", "c"}));
    // Two links, each a line and an arrow head.
    EXPECT_EQ(m_strokes, 4);
    EXPECT_EQ(DrawContent(CModuleContent::kDrawNoLinks), (Log{"a", "b", "c"}));
    EXPECT_EQ(m_strokes, 0);
    // The list of components to draw also sets their order: c comes before a here, although the
    // module holds a first.
    EXPECT_EQ(DrawContent(0, {m_c, m_a}), (Log{"c", "a"}));
    EXPECT_EQ(DrawContent(0, {}, {m_b}), (Log{"a", "c"}));
}

TEST_F(ContentDrawing, LinksOfTheListOnlyWithTheirFlag)
{
    // One end in the list is enough: a touches just its link to b, and that link's line and arrow
    // head make 2 strokes.
    DrawContent(CModuleContent::kDrawLinksOfListOnly, {m_a});
    EXPECT_EQ(m_strokes, 2);
    // An excluded end drops the link even if the other end is drawn. Without a, the link from b to
    // c remains; without b, neither does.
    DrawContent(CModuleContent::kDrawLinksOfListOnly, {}, {m_a});
    EXPECT_EQ(m_strokes, 2);
    DrawContent(CModuleContent::kDrawLinksOfListOnly, {}, {m_b});
    EXPECT_EQ(m_strokes, 0);
    // Without the flag the list limits the components alone, and both links are drawn.
    DrawContent(0, {m_a});
    EXPECT_EQ(m_strokes, 4);
}

TEST_F(ContentDrawing, TheSkippedLinkIsLeftOut)
{
    DrawContent(0, {}, {}, m_ab);
    EXPECT_EQ(m_strokes, 2);
    // The link to skip is the only one that touches a, so nothing is left.
    DrawContent(CModuleContent::kDrawLinksOfListOnly, {m_a}, {}, m_ab);
    EXPECT_EQ(m_strokes, 0);
}

TEST_F(ContentDrawing, LinksAboveUnlessComponentsGoBeneath)
{
    // Components drawn before the links: the link strokes come last.
    m_log.clear();
    platform::RecordingGraphics graphics;
    // A real module is needed here, because the counting components leave no records to compare
    // the links' place with.
    auto* module = m_schematic.AddModule();
    module->m_x = 2;
    module->m_y = 20;
    m_schematic.root->DrawContent(&graphics, {0, 0}, 10, nullptr,
                                  CModuleContent::kDrawComponentsBeneathLinks);
    const auto& records = graphics.GetRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().kind, platform::RecordingGraphics::Kind::Stroke);
    // The colour shows that the last stroke belongs to a link and not to an outline of the module.
    EXPECT_EQ(records.back().color.GetValue(), m_ab->GetColour(0));
    // Without the flag the module's body comes after the links.
    platform::RecordingGraphics above;
    m_schematic.root->DrawContent(&above, {0, 0}, 10, nullptr, 0);
    // The module's drawing ends with a fill and the links consist of strokes, so the last record
    // tells which of them is on top.
    EXPECT_EQ(above.GetRecords().back().kind, platform::RecordingGraphics::Kind::Fill);
}

TEST_F(ContentDrawing, BackedModulesDrawOnlyTheirConnectorsWithTheirFlag)
{
    auto* module = m_schematic.AddModule();
    module->m_x = 2;
    module->m_y = 20;
    // The flag concerns modules with a GUI background, so the test has to know that this is one.
    ASSERT_TRUE(module->HasGuiBackground());
    platform::RecordingGraphics plain;
    m_schematic.root->DrawContent(&plain, {0, 0}, 10, nullptr, CModuleContent::kDrawNoLinks,
                                  {module});
    // Without the flag the module leaves records, which shows that the empty recording below is
    // due to the flag.
    EXPECT_FALSE(plain.GetRecords().empty());
    platform::RecordingGraphics connectors;
    m_schematic.root->DrawContent(
        &connectors, {0, 0}, 10, nullptr,
        CModuleContent::kDrawNoLinks | CModuleContent::kDrawConnectorsOfBackedModules, {module});
    // A module without connectors draws nothing but them.
    EXPECT_TRUE(connectors.GetRecords().empty());
    // A component that is no module is drawn in full despite the flag: the log has its plain name
    // and not the entry for connectors.
    EXPECT_EQ(DrawContent(CModuleContent::kDrawConnectorsOfBackedModules, {m_a}),
              (std::vector<std::string>{"a"}));
}

TEST_F(ContentDrawing, OutsideTheEditorOnlyModulesAndNoLinks)
{
    auto* module = m_schematic.AddModule();
    module->m_x = 2;
    module->m_y = 20;
    SetRunMode(2);
    // The module draws nothing without a panel and the counting components are passed over, so the
    // log stays empty and no link is stroked.
    EXPECT_TRUE(DrawContent(0).empty());
    EXPECT_EQ(m_strokes, 0);
    SetRunMode(0);
}

// A module that notes when it is drawn.
class CountingModule : public CInstCustom
{
public:
    CountingModule(CInstCustom* parent, std::vector<std::string>& log)
        : CInstCustom(1, parent, {0, 0}, nullptr), m_log(log)
    {
    }
    // Replaces the whole drawing with a log entry, so a test sees that the module was asked to
    // draw even in a mode where it would leave no ink.
    void Draw(platform::Graphics*, float, const platform::RectF*, uint32_t) override
    {
        m_log.push_back("module");
    }

private:
    std::vector<std::string>& m_log;
};

TEST_F(ContentDrawing, OutsideTheEditorTheExceptListLeavesNoModuleOut)
{
    auto* module = new CountingModule(m_schematic.root, m_log);
    m_schematic.root->m_content->AddComponent(module);
    using Log = std::vector<std::string>;
    // In the editor the list applies to modules and components alike, leaving b and c. In the
    // other run mode the module is drawn although it is listed, while b and c are left out for not
    // being modules.
    EXPECT_EQ(DrawContent(0, {}, {module, m_a}), (Log{"b", "c"}));
    SetRunMode(2);
    EXPECT_EQ(DrawContent(0, {}, {module, m_a}), (Log{"module"}));
    SetRunMode(0);
}

TEST_F(ContentDrawing, ContentMovesByTheOffset)
{
    m_log.clear();
    Canvas moved;
    Canvas still;
    m_schematic.root->DrawContent(&still.graphics, {0, 0}, 5, nullptr, 0);
    // The offset is taken off the position in pixels: the link's middle at (60, 15) moves by (20,
    // 10) to (40, 5).
    m_schematic.root->DrawContent(&moved.graphics, {20, 10}, 5, nullptr, 0);
    // The first link's middle, from (25, 15) to (95, 15) in pixels at this scale.
    EXPECT_TRUE(still.HasInk());
    EXPECT_NE(still.At(60, 15), Canvas::kWhite);
    EXPECT_NE(moved.At(40, 5), Canvas::kWhite);
    platform::Matrix transform;
    moved.graphics.GetTransform(&transform);
    // The shift must not stay behind in the graphics, or whatever is drawn next on it would be
    // moved too.
    EXPECT_TRUE(transform.IsIdentity());
}

} // namespace module_drawing_test
