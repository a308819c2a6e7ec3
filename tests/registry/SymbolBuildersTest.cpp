/*
 * Checks the functions that build descriptors, from single connectors to whole standard, edit,
 * inline, in/out and round shapes, and the fitting step that sizes a standard shape to its texts.
 * Building comes first and leaves a provisional body; fitting then measures the title and labels,
 * sets the body, moves the outputs to the right edge and lays out the graphics. Run mode 0 creates
 * graphics, while run mode 2 keeps just the connectors and body. The fixture installs a fake text
 * measurer with fixed character widths, so sizes can be worked out by hand; the last test measures
 * with the default one instead.
 */
#include "registry/SymbolBuilders.h"
#include "editor/support/FakeTextMeasurer.h"
#include "editor/support/graphics/GOEditPrimitive.h"
#include "editor/support/graphics/GOInOutPrimitiveBackground.h"
#include "editor/support/graphics/GOInlinePrimitiveBackground.h"
#include "editor/support/graphics/GORoundPrimitiveBackground.h"
#include "editor/support/graphics/GOStdPrimitiveBackground.h"
#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "editor/support/graphics/GOStdPrimitiveTitle.h"
#include "graph/GOConnectorSymbol.h"
#include "platform/ProcessState.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/SymbolRow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// Run mode and text measurer are both process-wide, so they are set up afresh for each test and
// cleared afterwards.
class SymbolBuildersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::ResetProcessState();
        SetTextMeasurer(&m_measurer);
    }
    void TearDown() override
    {
        // The measurer is a member of the fixture, so the global pointer to it has to be dropped
        // before the fixture is destroyed.
        SetTextMeasurer(nullptr);
        platform::ResetProcessState();
    }
    // The graphics that FitSymbolWidth needs for measuring; passing null instead turns fitting
    // off.
    platform::Graphics* Measuring() { return m_measurer.Graphics(); }

    FakeTextMeasurer m_measurer;
};

// Uses at(), so a missing connector raises an exception that fails the test instead of reading
// past the end.
const CSymbolConnector& Input(const CPrimitiveSymbol& symbol, size_t i)
{
    return *symbol.GetInputs().at(i);
}

const CSymbolConnector& Output(const CPrimitiveSymbol& symbol, size_t i)
{
    return *symbol.GetOutputs().at(i);
}

} // namespace

TEST_F(SymbolBuildersTest, SingleTextBecomesTheName)
{
    CPrimitiveSymbol symbol(5);
    InitStdSymbol(&symbol, "Name", true);
    AddLabelledInput(&symbol, 3, kCtFloat, "", "N", 0);
    AddLabelledOutput(&symbol, 1, kCtInt, "L", "", 0);
    // A connector in row r sits at y = 2r + 1: row 3 gives 7, and row 1 gives 3.
    EXPECT_EQ(Input(symbol, 0).GetY(), 7);
    EXPECT_EQ(Input(symbol, 0).GetName(), "N");
    EXPECT_EQ(Input(symbol, 0).GetLabel(), "");
    EXPECT_EQ(Output(symbol, 0).GetY(), 3);
    // The text was passed as the label here, yet it ends up as the name. A lone text becomes the
    // name whichever argument carried it.
    EXPECT_EQ(Output(symbol, 0).GetName(), "L");
    EXPECT_EQ(Output(symbol, 0).GetLabel(), "");
    // Background and title only: no label without both texts.
    EXPECT_EQ(symbol.GetGraphics().size(), 2u);
}

TEST_F(SymbolBuildersTest, LabelAndNameMakeALabelInRunMode0)
{
    CPrimitiveSymbol symbol(5);
    InitStdSymbol(&symbol, "Name", true);
    AddLabelledInput(&symbol, 1, kCtFloat, "L", "N", 0.5f);
    EXPECT_EQ(Input(symbol, 0).GetY(), 3);
    // Inputs sit at x 0, one unit inside the standard body, whose left edge is -1.
    EXPECT_EQ(Input(symbol, 0).GetX(), 0);
    EXPECT_EQ(Input(symbol, 0).GetLabel(), "L");
    EXPECT_EQ(Input(symbol, 0).GetName(), "N");
    // Compares pointers: the connector refers to the shared record for its type code.
    EXPECT_EQ(Input(symbol, 0).GetTypeRecord(), GetConnectorSymbol(kCtFloat));
    ASSERT_EQ(symbol.GetGraphics().size(), 3u);
    auto* label = dynamic_cast<CGOStdPrimitiveInputLabel*>(symbol.GetGraphics()[2].get());
    ASSERT_NE(label, nullptr);
    // Rows are numbered from 1 in the builders and from 0 in the label, so row 1 becomes index 0.
    EXPECT_EQ(label->GetRowIndex(), 0u);
    EXPECT_EQ(label->GetText(), "L");
    EXPECT_EQ(label->GetCentreWidth(), 0.5f);
    // The label is centred on its connector: y 3 less half the height of 1.6 gives 2.2.
    EXPECT_FLOAT_EQ(label->GetRect().Y, 2.2f);
    EXPECT_FLOAT_EQ(label->GetRect().Height, 1.6f);

    SetRunMode(2);
    CPrimitiveSymbol plugin(5);
    AddLabelledInput(&plugin, 1, kCtFloat, "L", "N", 0);
    // The label text survives on the connector in run mode 2, even though no graphic shows it.
    EXPECT_EQ(Input(plugin, 0).GetLabel(), "L");
    EXPECT_TRUE(plugin.GetGraphics().empty());
}

TEST_F(SymbolBuildersTest, ByIdTextsLoadEmpty)
{
    CPrimitiveSymbol symbol(5);
    // Texts asked for by number come out empty here, whether the number is 0 or not. With both
    // texts empty no label is made, so just the background and title remain.
    InitStdSymbolById(&symbol, 23005, true);
    AddLabelledInputById(&symbol, 1, kCtFloat, 20910, 20911, 0);
    AddLabelledOutputById(&symbol, 1, kCtFloat, 0, 0, 0);
    EXPECT_EQ(symbol.GetName(), "");
    EXPECT_EQ(Input(symbol, 0).GetName(), "");
    EXPECT_EQ(Output(symbol, 0).GetName(), "");
    EXPECT_EQ(symbol.GetGraphics().size(), 2u);
}

TEST_F(SymbolBuildersTest, UnknownTypeCodesThrowAndLeaveTheDescriptor)
{
    for (int code : {10, 11, 19, 22, 26, 40, 53, -1})
    {
        CPrimitiveSymbol symbol(17);
        // One valid connector on each side first, so the counts of 1 below show that a failed call
        // adds nothing and removes nothing.
        AddSymbolInput(&symbol, 1, kCtTrigger, "", "");
        AddSymbolOutput(&symbol, 1, kCtTrigger, "", "");
        try
        {
            AddSymbolOutput(&symbol, 3, code, "", "");
            // Reached when the call returns without throwing, which would otherwise let the test
            // pass.
            ADD_FAILURE() << code;
        }
        catch (const std::string& message)
        {
            // The builders throw a std::string, not a class derived from std::exception, so a
            // handler for the latter would miss it. The text names the descriptor's id, the side
            // and the code.
            EXPECT_EQ(message, "Symbol 17: output symbol " + std::to_string(code) + " not found");
        }
        try
        {
            AddSymbolInput(&symbol, 3, code, "", "");
            ADD_FAILURE() << code;
        }
        catch (const std::string& message)
        {
            EXPECT_EQ(message, "Symbol 17: input symbol " + std::to_string(code) + " not found");
        }
        EXPECT_EQ(symbol.GetInputs().size(), 1u);
        EXPECT_EQ(symbol.GetOutputs().size(), 1u);
    }
}

TEST_F(SymbolBuildersTest, ShapesThrowForUnknownTypeCodes)
{
    // Shows which connector a shape complains about. The edit shape uses one code for both sides
    // and reports the input, so inputs are added first. The inline shape has a good input and
    // fails on its output, and the round shape fails on its second input.
    struct Case
    {
        std::function<void(CPrimitiveSymbol*)> build;
        const char* message;
    } cases[] = {
        {[](CPrimitiveSymbol* s) { BuildEditSymbol(s, 10, "E"); },
         "Symbol 4: input symbol 10 not found"},
        {[](CPrimitiveSymbol* s) { BuildInlineSymbol(s, 2, 11, "I", "I", 7); },
         "Symbol 4: output symbol 11 not found"},
        {[](CPrimitiveSymbol* s) { BuildRoundSymbol(s, 2, 40, 2, 0, "R", "R"); },
         "Symbol 4: input symbol 40 not found"},
        {[](CPrimitiveSymbol* s) { BuildSourceSymbol(s, 53, 0, "S", 9); },
         "Symbol 4: output symbol 53 not found"},
        {[](CPrimitiveSymbol* s) { AddLabelledInput(s, 1, 19, "L", "N", 0); },
         "Symbol 4: input symbol 19 not found"},
    };
    for (const Case& c : cases)
    {
        // The id 4 is what the expected messages begin with.
        CPrimitiveSymbol symbol(4);
        try
        {
            c.build(&symbol);
            ADD_FAILURE() << c.message;
        }
        catch (const std::string& message)
        {
            EXPECT_EQ(message, c.message);
        }
    }
}

TEST_F(SymbolBuildersTest, EditShapes)
{
    // The type decides the layout. A boolean has width 10 and the others 14. Numbers give up one
    // unit of edit area for a drag area: their edit area runs from 1 to 10 and the drag area from
    // 10 to 11, while a string's edit area runs the whole way from 1 to 11.
    struct Case
    {
        int type;
        float width;
        platform::RectF editArea;
        bool dragArea;
    } cases[] = {
        {kCtBoolean, 10, {1, 0, 6, 2}, false},
        {kCtFloat, 14, {1, 0, 9, 2}, true},
        {kCtInt, 14, {1, 0, 9, 2}, true},
        {kCtString, 14, {1, 0, 10, 2}, false},
    };
    for (const Case& c : cases)
    {
        CPrimitiveSymbol symbol(11);
        BuildEditSymbol(&symbol, c.type, "Edit");
        EXPECT_EQ(symbol.GetName(), "Edit");
        EXPECT_EQ(symbol.GetBody(), (platform::RectF{-1, -1, c.width, 4}));
        EXPECT_EQ(Input(symbol, 0).GetTypeCode(), c.type);
        EXPECT_EQ(Output(symbol, 0).GetTypeCode(), c.type);
        // The body starts at x -1 and the output sits one unit inside its right edge, so x is the
        // width less 2: 12 for a width of 14.
        EXPECT_EQ(Output(symbol, 0).GetX(), c.width - 2);
        EXPECT_EQ(Output(symbol, 0).GetY(), 1);
        auto* background = symbol.FindGraphic(CGOEditPrimitiveBackground::kKind);
        ASSERT_NE(background, nullptr);
        // The background spans the two connectors, from x 0 to the output, and its height of 2.8
        // is centred on their y of 1: -0.4 + 1.4 = 1.
        EXPECT_EQ(background->GetRect(), (platform::RectF{0, -0.4f, c.width - 2, 2.8f}));
        auto* area = symbol.FindGraphic(CGOEditPrimitiveEditArea::kKind);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->GetRect(), c.editArea);
        auto* drag = symbol.FindGraphic(CGOEditPrimitiveDragArea::kKind);
        // For booleans and strings the lookup must give null.
        EXPECT_EQ(drag != nullptr, c.dragArea);
        if (drag)
        {
            EXPECT_EQ(drag->GetRect(), (platform::RectF{10, 0, 1, 2}));
        }
    }
}

TEST_F(SymbolBuildersTest, ShapeBodiesConnectorsAndBackgrounds)
{
    // The rows hold y coordinates, not row numbers. Where a builder takes a width as its last
    // argument, the body gets exactly that width; the round shape takes none and is 6 by 4. A
    // background between two connectors is two units narrower than the body, as 8 for 10. With one
    // side empty it reaches the body's edge there: the source's runs from -1 to 6, the sink's from
    // 0 to 7. The round shape's output lies midway between its inputs, at 2 between 1 and 3.
    struct Case
    {
        std::function<void(CPrimitiveSymbol*)> build;
        platform::RectF body;
        std::vector<float> inputRows;
        std::vector<float> outputRows;
        int backgroundKind;
        int style;
        const char* text;
        platform::RectF backgroundRect;
    } cases[] = {
        {[](CPrimitiveSymbol* s) { BuildInOutSymbol(s, 28, 28, 3, "Track", 10); },
         {-1, 0, 10, 2},
         {1},
         {1},
         2400,
         3,
         "Track",
         {0, 0, 8, 2}},
        {[](CPrimitiveSymbol* s) { BuildInlineSymbol(s, 39, 39, "ToFreq", "P-F", 7); },
         {-1, 0, 7, 2},
         {1},
         {1},
         2200,
         0,
         "P-F",
         {0, 0.125f, 5, 1.75f}},
        {[](CPrimitiveSymbol* s) { BuildInlineSymbolTwoOutputs(s, 5, 6, 1, "Poly", "", 6); },
         {-1, 0, 6, 4},
         {1},
         {1, 3},
         2200,
         0,
         "",
         {0, 0.125f, 4, 1.75f}},
        {[](CPrimitiveSymbol* s) { BuildSourceSymbol(s, 20, 0, "In", 8); },
         {-1, 0, 8, 2},
         {},
         {1},
         2400,
         0,
         "In",
         {-1, 0, 7, 2}},
        {[](CPrimitiveSymbol* s) { BuildSinkSymbol(s, 20, 0, "Out", 8); },
         {-1, 0, 8, 2},
         {1},
         {},
         2400,
         0,
         "Out",
         {0, 0, 7, 2}},
        {[](CPrimitiveSymbol* s) { BuildRoundSymbol(s, 39, 39, 39, 1, "Max", "M"); },
         {-1, 0, 6, 4},
         {1, 3},
         {2},
         2300,
         1,
         "M",
         {1, 1, 2, 2}},
    };
    for (const Case& c : cases)
    {
        CPrimitiveSymbol symbol(4);
        c.build(&symbol);
        EXPECT_EQ(symbol.GetBody(), c.body) << c.text;
        // ASSERT, because the loop below indexes the connectors by the expected count.
        ASSERT_EQ(symbol.GetInputs().size(), c.inputRows.size()) << c.text;
        for (size_t i = 0; i < c.inputRows.size(); ++i)
        {
            EXPECT_EQ(Input(symbol, i).GetY(), c.inputRows[i]);
            EXPECT_EQ(Input(symbol, i).GetX(), 0);
            // Connectors of these shapes carry no text of their own; the text goes to the
            // background.
            EXPECT_EQ(Input(symbol, i).GetName(), "");
        }
        ASSERT_EQ(symbol.GetOutputs().size(), c.outputRows.size()) << c.text;
        for (size_t i = 0; i < c.outputRows.size(); ++i)
        {
            EXPECT_EQ(Output(symbol, i).GetY(), c.outputRows[i]);
            // The outputs share one x whatever their row, which matters for the shape with two.
            EXPECT_EQ(Output(symbol, i).GetX(), c.body.Width - 2);
        }
        // These shapes have no title or labels, so the background is their sole graphic.
        ASSERT_EQ(symbol.GetGraphics().size(), 1u);
        CGOPrimitiveElement* background = symbol.GetGraphics()[0].get();
        EXPECT_EQ(background->GetKind(), c.backgroundKind);
        EXPECT_EQ(background->GetRect(), c.backgroundRect) << c.text;
        // The kind was checked above, so the casts merely find the class through which style and
        // text can be read.
        if (auto* inlineBody = dynamic_cast<CGOInlinePrimitiveBackground*>(background))
        {
            EXPECT_EQ(inlineBody->GetStyle(), c.style);
            EXPECT_EQ(inlineBody->GetText(), c.text);
        }
        if (auto* inOut = dynamic_cast<CGOInOutPrimitiveBackground*>(background))
        {
            EXPECT_EQ(inOut->GetStyle(), c.style);
            EXPECT_EQ(inOut->GetText(), c.text);
        }
        if (auto* round = dynamic_cast<CGORoundPrimitiveBackground*>(background))
        {
            EXPECT_EQ(round->GetStyle(), c.style);
            EXPECT_EQ(round->GetText(), c.text);
        }

        // The same builder runs again in run mode 2 and must give the same body without graphics,
        // so a component's size doesn't depend on the mode.
        SetRunMode(2);
        CPrimitiveSymbol plugin(4);
        c.build(&plugin);
        EXPECT_EQ(plugin.GetBody(), c.body);
        EXPECT_TRUE(plugin.GetGraphics().empty());
        // Back to 0 before the next case, which would otherwise build no graphics and fail its
        // count.
        SetRunMode(0);
    }
}

TEST_F(SymbolBuildersTest, GroupLabelsOnlyInRunMode0)
{
    CPrimitiveSymbol symbol(5);
    // Arguments are the first row and the number of rows. Row 5 becomes index 4, as with connector
    // labels.
    AddInputGroupLabel(&symbol, 5, 1, "Info");
    // An empty text still makes a group label, whereas a connector needs both a label and a name
    // to get one.
    AddOutputGroupLabel(&symbol, 2, 3, "");
    ASSERT_EQ(symbol.GetGraphics().size(), 2u);
    auto* input = dynamic_cast<CGOStdPrimitiveInputGroupLabel*>(symbol.GetGraphics()[0].get());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetFirstRowIndex(), 4u);
    EXPECT_EQ(input->GetRowCount(), 1u);
    EXPECT_EQ(input->GetText(), "Info");
    auto* output = dynamic_cast<CGOStdPrimitiveOutputGroupLabel*>(symbol.GetGraphics()[1].get());
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetFirstRowIndex(), 1u);
    // A group label is just a graphic and adds no connector, though it refers to rows.
    EXPECT_TRUE(symbol.GetInputs().empty());
    SetRunMode(2);
    CPrimitiveSymbol plugin(5);
    AddInputGroupLabel(&plugin, 5, 1, "Info");
    EXPECT_TRUE(plugin.GetGraphics().empty());
}

TEST_F(SymbolBuildersTest, StandardLookInEachRunMode)
{
    CPrimitiveSymbol symbol(5);
    InitStdSymbol(&symbol, "Name", false);
    // The provisional body before fitting: width 0 and height 2. The 9 by 11 rectangle of the
    // background is a placeholder too, until fitting replaces it.
    EXPECT_EQ(symbol.GetBody(), (platform::RectF{-1, 0, 0, 2}));
    EXPECT_EQ(symbol.GetName(), "Name");
    ASSERT_EQ(symbol.GetGraphics().size(), 2u);
    EXPECT_EQ(symbol.GetGraphics()[0]->GetRect(), (platform::RectF{0, 0, 9, 11}));
    auto* title = dynamic_cast<CGOStdPrimitiveTitle*>(symbol.GetGraphics()[1].get());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), "Name");
    // The last argument of InitStdSymbol selects the plain title; false gives the other look,
    // which fitting treats as wider.
    EXPECT_FALSE(title->IsPlainTitle());
    EXPECT_EQ(title->GetRect(), (platform::RectF{0, 0, 9, 1.5f}));

    SetRunMode(2);
    CPrimitiveSymbol plugin(5);
    InitStdSymbol(&plugin, "Name", true);
    AddLabelledOutput(&plugin, 1, kCtFloat, "L", "N", 0);
    // In run mode 2 fitting returns without a change or an exception, although the background and
    // title it would need in mode 0 are absent.
    FitSymbolWidth(Measuring(), &plugin);
    EXPECT_EQ(plugin.GetBody(), (platform::RectF{-1, 0, 0, 2}));
    // The output's x is the body width less 2, and the width is still 0 here.
    EXPECT_EQ(Output(plugin, 0).GetX(), -2);
    EXPECT_TRUE(plugin.GetGraphics().empty());
}

TEST_F(SymbolBuildersTest, FittingWithoutMeasuringGraphicsChangesNothing)
{
    CPrimitiveSymbol symbol(5);
    InitStdSymbol(&symbol, "Name", true);
    AddLabelledOutput(&symbol, 1, kCtFloat, "L", "N", 0);
    // Null graphics means there is nothing to measure with, so the body, the output's x and the
    // background keep their provisional values.
    FitSymbolWidth(nullptr, &symbol);
    EXPECT_EQ(symbol.GetBody(), (platform::RectF{-1, 0, 0, 2}));
    EXPECT_EQ(Output(symbol, 0).GetX(), -2);
    EXPECT_EQ(symbol.GetGraphics()[0]->GetRect(), (platform::RectF{0, 0, 9, 11}));
}

TEST_F(SymbolBuildersTest, FittingNeedsTheStandardBackgroundAndTitle)
{
    // The first build adds no graphics at all; the second adds a background of another kind and no
    // title.
    std::function<void(CPrimitiveSymbol*)> builds[] = {
        [](CPrimitiveSymbol*) {},
        [](CPrimitiveSymbol* s) { BuildInlineSymbol(s, 2, 2, "I", "I", 7); },
    };
    for (auto& build : builds)
    {
        CPrimitiveSymbol symbol(5);
        build(&symbol);
        // The inner handler checks the thrown value and rethrows it, since EXPECT_THROW by itself
        // looks at the type alone.
        EXPECT_THROW(
            {
                try
                {
                    FitSymbolWidth(Measuring(), &symbol);
                }
                catch (int code)
                {
                    EXPECT_EQ(code, 42);
                    throw;
                }
            },
            int);
    }
    // Both graphics are present but in the wrong order. Fitting expects the background at index 0
    // and the title at index 1, so the order in which InitStdSymbol adds them must not change.
    CPrimitiveSymbol swapped(5);
    swapped.AddGraphic(std::make_unique<CGOStdPrimitiveTitle>(platform::RectF{}, "T", true));
    swapped.AddGraphic(std::make_unique<CGOStdPrimitiveBackground>(platform::RectF{}));
    EXPECT_THROW(FitSymbolWidth(Measuring(), &swapped), int);
}

TEST_F(SymbolBuildersTest, FittingSizesToTitleAndLabels)
{
    // Half a unit per character: title "Title" 2.5 + 1, label "In" 1 + 1.75, "Output" 3 + 1.75.
    CPrimitiveSymbol symbol(5);
    InitStdSymbol(&symbol, "Title", true);
    AddLabelledInput(&symbol, 1, kCtFloat, "In", "in", 0);
    AddLabelledOutput(&symbol, 1, kCtFloat, "Output", "out", 0);
    // Has to come after the connectors, since it measures the labels that exist at the time of the
    // call.
    FitSymbolWidth(Measuring(), &symbol);
    // Row 1: 2.75 + 4.75 + 2 = 9.5, dropped to 9.
    EXPECT_EQ(symbol.GetBody(), (platform::RectF{-1, 0, 11, 5}));
    // The inner width of 9 plus one unit at either side gives the body's 11, and the output moves
    // to the inner right edge.
    EXPECT_EQ(Output(symbol, 0).GetX(), 9);
    const auto& graphics = symbol.GetGraphics();
    EXPECT_EQ(graphics[0]->GetRect(), (platform::RectF{0, 0, 9, 5}));
    EXPECT_EQ(graphics[1]->GetRect(), (platform::RectF{0, 0, 9, 1.5f}));
    EXPECT_EQ(graphics[2]->GetRect(), (platform::RectF{0, 2.2f, 2.75f, 1.6f}));
    // Output labels are aligned to the right: 9 less 4.75 gives x 4.25. Input labels start at 0.
    EXPECT_EQ(graphics[3]->GetRect(), (platform::RectF{4.25f, 2.2f, 4.75f, 1.6f}));
}

// Each case isolates one rule of fitting. The body's width is the inner width plus 2. Its height
// is the larger of the starting height plus 2 and the last connector's y plus 2.
TEST_F(SymbolBuildersTest, FittingCases)
{
    struct Case
    {
        const char* what;
        std::function<void(CPrimitiveSymbol*)> build;
        platform::RectF body;
    } cases[] = {
        {"badge title",
         [](CPrimitiveSymbol* s) { InitStdSymbol(s, "Title", false); },
         {-1, 0, 8, 4}},
        {"title rounded up",
         [](CPrimitiveSymbol* s)
         {
             // The title needs 3 × 0.5 + 1 = 2.5, which is rounded up to 3, so the body is 5 wide.
             // Row widths are dropped to a whole number instead.
             InitStdSymbol(s, "Tit", true);
             AddLabelledOutput(s, 1, kCtFloat, "", "o", 0);
         },
         {-1, 0, 5, 5}},
        {"label indent",
         [](CPrimitiveSymbol* s)
         {
             InitStdSymbol(s, "T", true);
             // The 2 is the label's centre width. It takes the body to 11, although the title "T"
             // needs no more than 4.
             AddLabelledInput(s, 1, kCtFloat, "In", "in", 2);
         },
         {-1, 0, 11, 5}},
        {"three inputs and one output",
         [](CPrimitiveSymbol* s)
         {
             InitStdSymbol(s, "", true);
             AddLabelledInput(s, 1, kCtFloat, "", "a", 0);
             AddLabelledInput(s, 2, kCtFloat, "", "b", 0);
             // Row 3 has y 7, so the height is 7 + 2 = 9; the side with more rows decides.
             AddLabelledInput(s, 3, kCtFloat, "", "c", 0);
             AddLabelledOutput(s, 1, kCtFloat, "", "o", 0);
         },
         {-1, 0, 4, 9}},
        {"start from a set body",
         [](CPrimitiveSymbol* s)
         {
             InitStdSymbol(s, "", true);
             // Fitting starts from the body already set and doesn't shrink it: 5 + 2 = 7 wide and
             // 4 + 2 = 6 high, though row 1 alone would need a height of 5.
             s->SetBody({-1, 0, 5, 4});
             AddLabelledInput(s, 1, kCtColour, "", "", 0);
         },
         {-1, 0, 7, 6}},
        {"label outside the rows",
         [](CPrimitiveSymbol* s)
         {
             InitStdSymbol(s, "T", true);
             // Row 0 lies above the first row, so its label isn't counted. Ten characters would
             // need 5 + 1.75 = 6.75, yet the width stays at the 4 that the title asks for.
             AddLabelledInput(s, 0, kCtFloat, "Long label", "x", 0);
         },
         {-1, 0, 4, 4}},
    };
    for (const Case& c : cases)
    {
        CPrimitiveSymbol symbol(5);
        c.build(&symbol);
        FitSymbolWidth(Measuring(), &symbol);
        EXPECT_EQ(symbol.GetBody(), c.body) << c.what;
        // Fitting must move the outputs along with the right edge, or connections would end away
        // from the shape.
        for (const auto& output : symbol.GetOutputs())
            EXPECT_EQ(output->GetX(), c.body.Width - 2) << c.what;
    }
}

TEST_F(SymbolBuildersTest, FittingCountsRowsUpToTheLastConnector)
{
    CPrimitiveSymbol symbol(5);
    InitStdSymbol(&symbol, "", true);
    // Rows may have gaps. Three connectors packed together would need a height of 9, but the last
    // one, in row 10, has y 21.
    for (int row : {1, 2, 10})
        AddLabelledInput(&symbol, row, kCtFloat, "", "x", 0);
    ASSERT_EQ(symbol.GetInputs().size(), 3u);
    EXPECT_EQ(Input(symbol, 0).GetY(), 3);
    EXPECT_EQ(Input(symbol, 1).GetY(), 5);
    EXPECT_EQ(Input(symbol, 2).GetY(), 21);
    FitSymbolWidth(Measuring(), &symbol);
    // 21 + 2 = 23, from the last connector's position and not from the number of connectors.
    EXPECT_EQ(symbol.GetHeight(), 23);
}

TEST_F(SymbolBuildersTest, FittingGroupLabels)
{
    CPrimitiveSymbol symbol(5);
    InitStdSymbol(&symbol, "Grp", true);
    AddInputGroupLabel(&symbol, 2, 2, "Grp"); // 1.5 + 1.5 on rows 2 and 3
    for (int row = 1; row <= 3; ++row)
        AddLabelledInput(&symbol, row, kCtFloat, "A", "a", 0); // 2.25 each
    // The empty group label adds no width to its rows, yet it is laid out with the rest.
    AddOutputGroupLabel(&symbol, 1, 3, "");
    AddLabelledOutput(&symbol, 1, kCtFloat, "", "o", 0);
    FitSymbolWidth(Measuring(), &symbol);
    // Rows 2 and 3: 2.25 + 3 + 2 = 7.25, dropped to 7.
    EXPECT_EQ(symbol.GetBody(), (platform::RectF{-1, 0, 9, 9}));
    const auto& graphics = symbol.GetGraphics();
    // Background, title, input group, three input labels and output group. The output "o" has no
    // label text, so it adds no graphic.
    ASSERT_EQ(graphics.size(), 7u);
    EXPECT_EQ(graphics[2]->GetKind(), CGOStdPrimitiveInputGroupLabel::kKind);
    // The group lies over the labels of its rows: 2.25 + 3 = 5.25 wide. It starts at row 2's
    // label, 5 - 0.8 = 4.2, and its height is one row step of 2 plus 1.6.
    EXPECT_EQ(graphics[2]->GetRect(), (platform::RectF{0, 4.2f, 5.25f, 3.6f}));
    EXPECT_EQ(graphics[3]->GetRect(), (platform::RectF{0, 2.2f, 2.25f, 1.6f}));
    EXPECT_EQ(graphics[6]->GetKind(), CGOStdPrimitiveOutputGroupLabel::kKind);
    // Without text the output group takes the full inner width of 7. Three rows give two steps of
    // 2 plus 1.6, so 5.6.
    EXPECT_EQ(graphics[6]->GetRect(), (platform::RectF{0, 2.2f, 7, 5.6f}));
}

TEST_F(SymbolBuildersTest, StandardRowIsFittedAlsoWhenItFails)
{
    // The inputs field lists type codes in row order: 2 is valid and 10 is not, so the recipe
    // fails after its first connector. Fields not named here keep their defaults.
    SymbolRow row{.id = 5,
                  .recipe = SymbolRecipe::kStandard,
                  .name = "Title",
                  .flags = 0x1,
                  .inputs = "2 10"};
    CPrimitiveSymbol symbol(5);
    try
    {
        // The measuring graphics goes in with the row, because applying a standard row includes
        // the fitting step.
        ApplySymbolRow(&symbol, row, Measuring());
        ADD_FAILURE();
    }
    catch (const std::string& message)
    {
        EXPECT_EQ(message, "Symbol 5: input symbol 10 not found");
    }
    // The exception reaches the caller, but fitting has still run. The title's 3.5 rounds up to 4,
    // giving a width of 6, and the input made in row 1 gives a height of 3 + 2 = 5.
    EXPECT_EQ(symbol.GetBody(), (platform::RectF{-1, 0, 6, 5}));
    // The flags come after the connectors, so the failure leaves them unset.
    EXPECT_EQ(symbol.GetFlags(), 0u);
}

// Stands outside the fixture on purpose of measuring with the default measurer, so it has to do
// its own resets.
TEST(SymbolBuildersFonts, LongLabelsFitWiderThanShortOnesInRunMode0)
{
    platform::ResetProcessState();
    // Null removes any measurer set before, and GetTextMeasurer then supplies the default.
    SetTextMeasurer(nullptr);
    // In another run mode no labels would be made and both widths would be equal, so the
    // comparison would mean nothing.
    ASSERT_EQ(GetRunMode(), 0);
    // Builds and fits one descriptor from the two label texts and returns its width. The title is
    // the same for both calls, so a difference comes from the labels.
    const auto fitted = [](const std::string& input, const std::string& output)
    {
        CPrimitiveSymbol symbol(5);
        InitStdSymbol(&symbol, "Title", true);
        AddLabelledInput(&symbol, 1, kCtFloat, input, "in", 0);
        AddLabelledOutput(&symbol, 1, kCtFloat, output, "out", 0);
        platform::Graphics* measuring = GetTextMeasurer().CreateMeasuringGraphics();
        FitSymbolWidth(measuring, &symbol);
        // The graphics goes back to the measurer that created it, once fitting is done with it.
        GetTextMeasurer().DeleteMeasuringGraphics(measuring);
        return symbol.GetBody().Width;
    };
    const float shortLabels = fitted("In", "Out");
    const float longLabels = fitted("Frequency modulation input", "Filtered signal output");
    // "In" and "Out" (3.03 and 3.89 units with their margins) and 2 units between: 8 inside.
    EXPECT_EQ(shortLabels, 10);
    // A lower bound rather than an exact width, as the long texts' size depends on the font.
    EXPECT_GT(longLabels, shortLabels + 10);
    platform::ResetProcessState();
}
