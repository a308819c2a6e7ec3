// The expression component: inputs that follow the expression's variables, links kept on
// connectors that come back, when it parses, and its saved data.

#include "graph/ConnectorIn.h"
#include "platform/Archive.h"
#include "primitives/flow/MathsBench.h"
#include "primitives/system/InstMathEvaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// Drives an expression component in a small schematic and checks its inputs, its parse state, its
// saved bytes and its size. The bench links a string source to input 0 and a float sink to output
// 0, so a test sets a text, triggers input 0 and pulls the result back with the same pass number.
// Variable inputs start at index 1, and Feed puts float sources on them. The loading tests write
// an archive by hand or with Save and read it into a second component.
struct ExpressionBench
{
    ExpressionBench()
    {
        component = AddComponent<CInstMathEvaluator>(schematic);
        expression = schematic.Add(0, 1, kCtString);
        schematic.Link(expression, 0, component, 0);
        sink = schematic.Add(1, 0, kCtFloat);
        schematic.Link(component, 0, sink, 0);
    }

    // Sets the expression and triggers input 0; the result.
    float Set(const std::string& text)
    {
        expression->stringValue = text;
        component->L2R_TriggerId(++passId, 0);
        return component->R2L_GetFloat(passId, 0);
    }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        // Input 0 belongs to the expression itself, so the variables' names start at 1.
        for (size_t i = 1; i < component->m_inputs.size(); ++i)
            names.push_back(component->m_inputs[i]->GetName());
        return names;
    }

    // A float source on an input.
    RecordingInst* Feed(int input, float value)
    {
        RecordingInst* source = schematic.Add(0, 1, kCtFloat);
        source->floatValue = value;
        // Kept by input number so that a test can cut the link later; a second call for the same
        // input replaces the entry.
        links[input] = schematic.Link(source, 0, component, input);
        return source;
    }

    TestSchematic schematic;
    CInstMathEvaluator* component = nullptr;
    RecordingInst* expression = nullptr;
    RecordingInst* sink = nullptr;
    std::map<int, CLink*> links;
    int32_t passId = 50;
};

TEST(MathEvaluatorComponent, EachVariableHasAnInputNamedInOrder)
{
    ExpressionBench bench;
    bench.Set("b+a");
    // The order is alphabetical, not that of the text: "b+a" puts a on input 1 and b on input 2.
    EXPECT_EQ(bench.Names(), (std::vector<std::string>{"a", "b"}));
    for (size_t i = 1; i < bench.component->m_inputs.size(); ++i)
        EXPECT_EQ(bench.component->m_inputs[i]->GetType(), kCtFloat);
    bench.Feed(1, 2);
    bench.Feed(2, 5);
    EXPECT_FLOAT_EQ(bench.Set("b+a"), 7);
    // The source on input 1 still gives 2, so this is 2 * 2 + 0 = 4. The names sin and pi get no
    // inputs, and the variable's name comes back in lower case.
    EXPECT_FLOAT_EQ(bench.Set("Zeta * 2 + sin(0) + pi - pi"), 4) << "input 1 is now zeta";
    EXPECT_EQ(bench.Names(),
              (std::vector<std::string>{"zeta", CInstMathEvaluator::kUnusedInputName}))
        << "the linked input 2 stays";
    // One trigger for each of the three Set calls; linking the two sources added none.
    ASSERT_EQ(bench.sink->triggers.size(), 3u);
    EXPECT_EQ(bench.sink->triggers.back().passId, bench.passId);
}

TEST(MathEvaluatorComponent, UnlinkedSurplusInputsGoAndComeBackWithTheirLinks)
{
    ExpressionBench bench;
    bench.Set("a+b");
    CConnectorIn* second = bench.component->m_inputs[2];
    bench.Set("a");
    EXPECT_EQ(bench.component->m_inputs.size(), 2u);
    // The removed connector is held as a spare, which is why the next expression with two
    // variables gets the same pointer back.
    EXPECT_EQ(bench.component->GetSpareInputCount(), 1u);
    bench.Set("a*b");
    ASSERT_EQ(bench.component->m_inputs.size(), 3u);
    EXPECT_EQ(bench.component->m_inputs[2], second) << "the same connector is reused";

    bench.Feed(2, 3);
    bench.Set("a");
    ASSERT_EQ(bench.component->m_inputs.size(), 3u);
    EXPECT_EQ(bench.Names(), (std::vector<std::string>{"a", CInstMathEvaluator::kUnusedInputName}));
    // Input 1 has no source and counts as 0, so the 3 comes from the link that input 2 kept while
    // it was unused.
    EXPECT_FLOAT_EQ(bench.Set("a+b"), 3);
    EXPECT_EQ(bench.component->m_inputs[2], second);
    EXPECT_EQ(bench.component->m_inputs[2]->m_links.size(), 1u) << "its link is kept";
}

TEST(MathEvaluatorComponent, EveryTriggerFitsTheInputsButAfterLoadingSurplusInputsStay)
{
    ExpressionBench bench;
    bench.Set("a+b");
    bench.Feed(1, 1);
    bench.Feed(2, 3);
    bench.Set("a");
    ASSERT_EQ(bench.component->m_inputs.size(), 3u);
    CConnectorIn* second = bench.component->m_inputs[2];
    // Only the link held the surplus input in place. Once it is cut, the next trigger removes the
    // input, even one on input 1 that does not parse again.
    UnlinkNotified(bench.links[2]);
    bench.component->L2R_TriggerId(++bench.passId, 1);
    EXPECT_EQ(bench.component->m_inputs.size(), 2u) << "gone at a variable's trigger";
    EXPECT_FLOAT_EQ(bench.component->R2L_GetFloat(0, 0), 1);
    // The input for b returns without its link, so b is 0 and the sum is a's 1.
    EXPECT_EQ(bench.Set("a+b"), 1);
    EXPECT_EQ(bench.component->m_inputs[2], second);

    // Loaded with more inputs than its expression has variables: the refresh after loading
    // names them and keeps them; the next trigger takes the unlinked ones away.
    platform::MemFile file;
    platform::Archive store(file, platform::Archive::kStore);
    // The saved layout is a byte with the number of variable inputs, then the width and the result
    // as floats. A count of 3 gives four inputs with the expression's own.
    store << uint8_t(3) << 0.0f << 0.0f;
    bench.expression->stringValue = "a";
    auto* loaded = AddComponent<CInstMathEvaluator>(bench.schematic);
    bench.schematic.Link(bench.expression, 0, loaded, 0);
    file.SeekToBegin();
    platform::Archive load(file, platform::Archive::kLoad);
    loaded->Load(load, 170);
    loaded->UpdateOutputs();
    ASSERT_EQ(loaded->m_inputs.size(), 4u);
    EXPECT_EQ(loaded->m_inputs[1]->GetName(), "a");
    EXPECT_EQ(loaded->m_inputs[3]->GetName(), CInstMathEvaluator::kUnusedInputName);
    loaded->L2R_TriggerId(++bench.passId, 1);
    EXPECT_EQ(loaded->m_inputs.size(), 2u);
}

TEST(MathEvaluatorComponent, AVariableTriggerOnlyEvaluates)
{
    ExpressionBench bench;
    bench.Set("a*10");
    RecordingInst* a = bench.Feed(1, 1);
    EXPECT_FLOAT_EQ(bench.Set("a*10"), 10);
    bench.expression->stringValue = "a*100";
    a->floatValue = 2;
    // The new text has not been announced on input 0, so the program is still "a*10" and gives 2 *
    // 10 = 20.
    bench.component->L2R_TriggerId(++bench.passId, 1);
    EXPECT_FLOAT_EQ(bench.component->R2L_GetFloat(0, 0), 20) << "not parsed again";

    // After a failed parse, any trigger parses again.
    bench.Set("a*(");
    EXPECT_FALSE(bench.component->m_parsed);
    EXPECT_FLOAT_EQ(bench.component->R2L_GetFloat(0, 0), 20) << "no program: the result stays";
    bench.expression->stringValue = "a*100";
    bench.component->L2R_TriggerId(++bench.passId, 1);
    EXPECT_TRUE(bench.component->m_parsed);
    // The text is read again because m_parsed was false: 2 * 100 = 200.
    EXPECT_FLOAT_EQ(bench.component->R2L_GetFloat(0, 0), 200);
    EXPECT_TRUE(bench.component->IsInputLinked(0));
}

TEST(MathEvaluatorComponent, HostileExpressionsFailWithoutExhaustingTheStack)
{
    ExpressionBench bench;
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    bench.Set(deep);
    EXPECT_FALSE(bench.component->m_parsed);
    std::string manyVariables;
    for (int i = 0; i < 300; ++i)
        manyVariables += (i == 0 ? "v" : "+v") + std::to_string(i);
    bench.Set(manyVariables);
    EXPECT_TRUE(bench.component->m_parsed);
    // The count is saved in one byte, so at most 255 of the 300 variables get an input; the
    // expression's input makes 256.
    EXPECT_EQ(bench.component->m_inputs.size(), 256u) << "as many as the saved data can count";
}

TEST(MathEvaluatorComponent, SavesItsInputCountWidthAndResult)
{
    ExpressionBench bench;
    bench.Set("x/2");
    bench.Feed(1, 4);
    bench.Set("x/2");
    platform::MemFile file;
    platform::Archive store(file, platform::Archive::kStore);
    bench.component->Save(store);
    // One byte for the count and four each for the width and the result.
    EXPECT_EQ(file.GetBytes().size(), 9u);
    EXPECT_EQ(file.GetBytes()[0], 1);

    TestSchematic other;
    auto* loaded = AddComponent<CInstMathEvaluator>(other);
    file.SeekToBegin();
    platform::Archive load(file, platform::Archive::kLoad);
    loaded->Load(load, 170);
    EXPECT_EQ(loaded->m_inputs.size(), 2u);
    // The second schematic has no sources, so the 2 (4 / 2) can only come from the saved data.
    EXPECT_FLOAT_EQ(loaded->m_result, 2);
    EXPECT_FLOAT_EQ(loaded->m_width, bench.component->m_width);
    for (CConnectorOut* output : loaded->m_outputs)
        EXPECT_EQ(output->m_xOffset, static_cast<int16_t>(loaded->m_width));
}

// A stored or requested width stays within the extent of a schematic, where the outputs'
// 16-bit places hold it.
TEST(MathEvaluatorComponent, StoredAndRequestedWidthsStayWithinTheExtent)
{
    const float huge = std::numeric_limits<float>::infinity();
    // 40000 would overflow a 16-bit place, 16384 is the limit itself and -5 lies below the
    // minimum. NaN fails both comparisons below, so it has to be replaced and not just compared
    // against the bounds.
    for (float stored : {1e9f, 40000.0f, 16384.0f, -5.0f, huge, std::nanf("")})
    {
        ExpressionBench bench;
        const float minimum = bench.component->m_width;
        platform::MemFile file;
        platform::Archive store(file, platform::Archive::kStore);
        store << uint8_t(0) << stored << 0.0f;
        TestSchematic other;
        auto* loaded = AddComponent<CInstMathEvaluator>(other);
        file.SeekToBegin();
        platform::Archive load(file, platform::Archive::kLoad);
        loaded->Load(load, 170);
        EXPECT_GE(loaded->m_width, minimum) << stored;
        EXPECT_LE(loaded->m_width, 16384.0f) << stored;
        for (CConnectorOut* output : loaded->m_outputs)
            EXPECT_EQ(output->m_xOffset, int16_t(loaded->m_width)) << stored;

        bench.component->Resize({stored, 10});
        EXPECT_GE(bench.component->m_width, minimum) << stored;
        EXPECT_LE(bench.component->m_width, 16384.0f) << stored;
    }
}

TEST(MathEvaluatorComponent, WidensToWholeGridUnitsAndNeverBelowTheDescriptor)
{
    ExpressionBench bench;
    const float minimum = bench.component->m_width;
    // Two units of the requested width lie outside the body, and the fraction is dropped: 2 + 5.4
    // more than the minimum widens the body by 5.
    EXPECT_TRUE(bench.component->Resize({minimum + 2 + 5.4f, 10}));
    EXPECT_FLOAT_EQ(bench.component->m_width, minimum + 5);
    bench.component->Resize({1, 1});
    EXPECT_FLOAT_EQ(bench.component->m_width, minimum);
    EXPECT_TRUE(bench.component->HasBodyControl());

    // Three variables: four inputs, so five rows.
    bench.Set("a+b+c");
    bench.component->m_x = 10;
    bench.component->m_y = 20;
    const platform::RectF rect = bench.component->GetRect(2);
    // At zoom 2 the left edge is (10 - 1) * 2 = 18, one unit left of the component's place.
    EXPECT_FLOAT_EQ(rect.X, 18);
    EXPECT_FLOAT_EQ(rect.Y, 40);
    EXPECT_FLOAT_EQ(rect.Width, (minimum + 2) * 2);
    // Five rows of two units and one more make 11 units.
    EXPECT_FLOAT_EQ(rect.Height, 11 * 2);
    const platform::RectF label = bench.component->GetLabelRect({10, 20});
    EXPECT_FLOAT_EQ(label.Y, 18.5f);
    EXPECT_FLOAT_EQ(label.Width, minimum + 2);
}

} // namespace
