/*
 * Exercises the descriptor of a component type: its texts and flags, its connectors, and the list
 * of graphics that draw it. The standard builders fill the descriptor in some tests, and a
 * recording element takes the place of real drawing in another. Graphics keep the order in which
 * they were added, and lookups and drawing both depend on that order. The run mode is process-wide
 * and decides whether titles and labels are created, so it has to be set before a descriptor is
 * built, and the fixture resets it around each test.
 */
#include "registry/PrimitiveSymbol.h"
#include "editor/support/graphics/GOStdPrimitiveBackground.h"
#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "editor/support/graphics/GOStdPrimitiveTitle.h"
#include "platform/ProcessState.h"
#include "registry/ConnectorTypes.h"
#include "registry/SymbolBuilders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Records what the descriptor asks of it.
class RecordingElement : public CGOPrimitiveBackground
{
public:
    // The log is held by reference and shared between elements, so it shows the order of calls
    // across them and must outlive them. The background flag is what DrawGraphics consults when it
    // draws shadows.
    RecordingElement(std::vector<std::string>& log, std::string name, bool background)
        : m_log(log), m_name(std::move(name)), m_background(background)
    {
    }
    bool IsBackground() const override { return m_background; }
    void Draw(platform::Graphics*, float, platform::PointF) override
    {
        m_log.push_back("draw " + m_name);
    }
    void DrawShadow(platform::Graphics*, float, platform::PointF) override
    {
        m_log.push_back("shadow " + m_name);
    }
    void AddShapeToPath(platform::GraphicsPath&, float, platform::PointF) override
    {
        m_log.push_back("shape " + m_name);
    }

protected:
    BackgroundLook GetLook() const override { return {"", "", ""}; }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_background;
};

class PrimitiveSymbolTest : public ::testing::Test
{
protected:
    // The reset before a test clears what other suites left, and the one after it undoes a
    // SetRunMode call, even when an assertion ended the test early.
    void SetUp() override { platform::ResetProcessState(); }
    void TearDown() override { platform::ResetProcessState(); }
};

} // namespace

TEST_F(PrimitiveSymbolTest, NewDescriptorIsEmpty)
{
    CPrimitiveSymbol symbol(1093);
    EXPECT_EQ(symbol.GetId(), 1093);
    EXPECT_EQ(symbol.GetName(), "");
    // The empty body belongs to a bare descriptor; InitStdSymbol replaces it with {-1, 0, 0, 2}.
    EXPECT_EQ(symbol.GetBody(), (platform::RectF{0, 0, 0, 0}));
    EXPECT_TRUE(symbol.GetGraphics().empty());
    EXPECT_TRUE(symbol.GetInputs().empty());
    EXPECT_TRUE(symbol.GetOutputs().empty());
    EXPECT_TRUE(symbol.GetTexts().empty());
    EXPECT_TRUE(symbol.GetKeywords().empty());
    EXPECT_EQ(symbol.GetFlags(), 0u);
    EXPECT_EQ(symbol.FindBackground(), nullptr);
}

TEST_F(PrimitiveSymbolTest, FlagsTextsAndKeywords)
{
    CPrimitiveSymbol symbol(5);
    symbol.AddFlags(0x1);
    symbol.AddFlags(0x2000);
    // Calls add to the flags already set: 0x1 and 0x2000 give 0x2001.
    EXPECT_EQ(symbol.GetFlags(), 0x2001u);
    // An empty text is dropped, so the list below holds one entry, not two.
    symbol.AddText("");
    symbol.AddText("Maths");
    EXPECT_EQ(symbol.GetTexts(), std::vector<std::string>{"Maths"});
    // Texts and keywords are separate lists, so adding a text doesn't make it a keyword.
    EXPECT_FALSE(symbol.HasKeyword("Maths"));
    EXPECT_FALSE(symbol.HasKeyword(""));
}

TEST_F(PrimitiveSymbolTest, FindsGraphicsByKindAndTheFirstBackground)
{
    SetRunMode(0);
    CPrimitiveSymbol symbol(7);
    // Puts the background at index 0 and the title at 1, so the two labels that follow land at 2
    // and 3.
    InitStdSymbol(&symbol, "Name", true);
    AddLabelledInput(&symbol, 1, kCtFloat, "A", "a", 0);
    AddLabelledInput(&symbol, 2, kCtFloat, "B", "b", 0);
    EXPECT_EQ(symbol.FindGraphic(CGOStdPrimitiveTitle::kKind), symbol.GetGraphics()[1].get());
    // Two labels share this kind, and the lookup returns the one added first.
    EXPECT_EQ(symbol.FindGraphic(CGOStdPrimitiveInputLabel::kKind), symbol.GetGraphics()[2].get());
    // A kind that no graphic has gives null, not an exception.
    EXPECT_EQ(symbol.FindGraphic(2500), nullptr);
    EXPECT_EQ(symbol.FindBackground(), symbol.GetGraphics()[0].get());
}

TEST_F(PrimitiveSymbolTest, TitleOnlyInRunMode0)
{
    for (int mode : {0, 2})
    {
        SetRunMode(mode);
        CPrimitiveSymbol symbol(7);
        InitStdSymbol(&symbol, "Name", true);
        CGOPrimitiveElement* title = symbol.FindGraphic(CGOStdPrimitiveTitle::kKind);
        // In run mode 2 the lookup must give null, so the index check below is skipped there.
        EXPECT_EQ(title != nullptr, mode == 0);
        if (title)
        {
            EXPECT_EQ(title, symbol.GetGraphics()[1].get());
        }
    }
}

TEST_F(PrimitiveSymbolTest, UsesTypeMatchesGenericStreamsByCategory)
{
    // A generic stream type covers the types of its own category: kCtStream matches kCtPoly and
    // kCtMono4, but not their boolean or double forms. The match runs one way, so a declared
    // kCtPoly doesn't answer for kCtStream.
    struct Case
    {
        int declared;
        int asked;
        bool uses;
    } cases[] = {
        {kCtStream, kCtStream, true},
        {kCtStream, kCtPoly, true},
        {kCtStream, kCtMono, true},
        {kCtStream, kCtMono4, true},
        {kCtStream, kCtStreamDouble, false},
        {kCtStream, kCtFloat, false},
        {kCtStream, kCtPolyBoolean, false},
        {kCtStreamBoolean, kCtPolyBoolean, true},
        {kCtStreamBoolean, kCtMonoBoolean, true},
        {kCtStreamBoolean, kCtPoly, false},
        {kCtStreamDouble, kCtPolyDouble, true},
        {kCtStreamDouble, kCtMono4Double, true},
        {kCtStreamDouble, kCtStream, false},
        {kCtFloat, kCtFloat, true},
        {kCtFloat, kCtInt, false},
        {kCtPoly, kCtStream, false},
    };
    for (const Case& c : cases)
    {
        // Inputs and outputs are tested on separate descriptors, so a match on one side can't hide
        // a miss on the other.
        CPrimitiveSymbol inputOnly(1);
        AddSymbolInput(&inputOnly, 1, c.declared, "", "");
        EXPECT_EQ(inputOnly.UsesType(c.asked), c.uses) << c.declared << " " << c.asked;
        CPrimitiveSymbol outputOnly(1);
        AddSymbolOutput(&outputOnly, 1, c.declared, "", "");
        EXPECT_EQ(outputOnly.UsesType(c.asked), c.uses) << c.declared << " " << c.asked;
    }
    // Without connectors there is nothing to match, even for a generic type.
    CPrimitiveSymbol none(1);
    EXPECT_FALSE(none.UsesType(kCtStream));
}

TEST_F(PrimitiveSymbolTest, ConnectorLabelsComeInRowOrder)
{
    SetRunMode(0);
    CPrimitiveSymbol symbol(9);
    InitStdSymbol(&symbol, "Name", true);
    // Rows are added as 3, 1, 2 with an output in between, so returning them in the order added
    // would give C, A, B. The expected A, B, C needs a sort by row and a split by side.
    AddLabelledInput(&symbol, 3, kCtFloat, "C", "c", 0);
    AddLabelledInput(&symbol, 1, kCtFloat, "A", "a", 0);
    AddLabelledOutput(&symbol, 1, kCtFloat, "O", "o", 0);
    AddLabelledInput(&symbol, 2, kCtFloat, "B", "b", 0);
    std::vector<CGOStdPrimitiveLabel*> inputs = symbol.GetConnectorLabels(true);
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0]->GetText(), "A");
    EXPECT_EQ(inputs[1]->GetText(), "B");
    EXPECT_EQ(inputs[2]->GetText(), "C");
    std::vector<CGOStdPrimitiveLabel*> outputs = symbol.GetConnectorLabels(false);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0]->GetText(), "O");
    SetRunMode(2);
    CPrimitiveSymbol plugin(9);
    // The connector still exists in run mode 2, but no label graphic is made for it, so the list
    // is empty.
    AddLabelledInput(&plugin, 1, kCtFloat, "A", "a", 0);
    EXPECT_TRUE(plugin.GetConnectorLabels(true).empty());
}

TEST_F(PrimitiveSymbolTest, DrawsVisibleObjectsInOrderAndShadowsOfBackgrounds)
{
    // Declared before the descriptor, so it is still alive when the elements that refer to it are
    // destroyed.
    std::vector<std::string> log;
    CPrimitiveSymbol symbol(3);
    symbol.AddGraphic(std::make_unique<RecordingElement>(log, "body", true));
    symbol.AddGraphic(std::make_unique<RecordingElement>(log, "label", false));
    symbol.AddGraphic(std::make_unique<RecordingElement>(log, "hidden", true));
    symbol.AddGraphic(std::make_unique<RecordingElement>(log, "second", true));
    // Hides a background, which must then vanish from both passes.
    symbol.GetGraphics()[2]->SetVisible(false);
    // The last argument selects the pass. With true, the visible backgrounds cast shadows: "label"
    // is left out as it is no background, "hidden" as it is invisible. A null graphics is fine
    // because the recording elements never use it.
    symbol.DrawGraphics(nullptr, 1, {}, true);
    symbol.DrawGraphics(nullptr, 1, {}, false);
    EXPECT_EQ(log, (std::vector<std::string>{"shadow body", "shadow second", "draw body",
                                             "draw label", "draw second"}));
}
