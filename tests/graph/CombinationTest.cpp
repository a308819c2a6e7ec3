/*
 * Checks what an input connector answers when several links feed it. A Fan wires a number of
 * SourceInst components to one sink input; a test sets the values the sources hand out, asks the
 * input, and compares the combined result. Numbers and points add, strings join, booleans stop at
 * the first true, arrays combine element by element, and objects are picked from one link. The bus
 * forms, which ask by element name, are held to the same rules.
 */
#include "GraphFixture.h"

#include "graph/SchematicControlArea.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// Answers bus elements by name, counts boolean requests and hands out a window area.
class SourceInst : public RecordingInst
{
public:
    using RecordingInst::RecordingInst;
    // Counts before passing the request on, so a test can see which links were asked at all and
    // not just what came out.
    bool R2L_GetBoolean(int32_t passId, int index) override
    {
        ++booleanRequests;
        return RecordingInst::R2L_GetBoolean(passId, index);
    }
    // Hands out a pointer to the member itself, which lets a test tell by address whether the
    // input passed the source's array on or built its own.
    IntArray* R2L_GetIntArray(int32_t, int) override { return intArrayNull ? nullptr : &intArray; }
    StringArray* R2L_GetStringArray(int32_t, int) override
    {
        return stringArrayNull ? nullptr : &stringArray;
    }
    PointArray* R2L_GetPointArray(int32_t, int) override
    {
        return pointArrayNull ? nullptr : &pointArray;
    }
    // Indexing the map adds a missing name with the value 0, so a source that was not given the
    // element contributes nothing to the sum.
    float R2L_BusGetFloat(const std::string& name, int32_t, int) override
    {
        return busFloats[name];
    }
    // Drops the fraction in each source, before the input adds anything: 0.5 becomes 0.
    int32_t R2L_BusGetInt(const std::string& name, int32_t, int) override
    {
        return static_cast<int32_t>(busFloats[name]);
    }
    // Puts the element name in front, so the answer proves that the name travelled through the
    // input to every source.
    std::string R2L_BusGetString(const std::string& name, int32_t, int) override
    {
        return name + stringValue;
    }
    platform::PointF R2L_BusGetPoint(const std::string&, int32_t, int) override
    {
        return pointValue;
    }
    // Knows the single name "wave" and answers null for others, which gives the tests a bus
    // element that no source has.
    FloatArray* R2L_BusGetFloatArray(const std::string& name, int32_t, int) override
    {
        return name == "wave" ? &floatArray : nullptr;
    }
    IntArray* R2L_BusGetIntArray(const std::string&, int32_t, int) override { return &intArray; }
    StringArray* R2L_BusGetStringArray(const std::string&, int32_t, int) override
    {
        return &stringArray;
    }
    PointArray* R2L_BusGetPointArray(const std::string&, int32_t, int) override
    {
        return &pointArray;
    }
    platform::RectF* R2L_BusGetArea(const std::string&, int32_t, int) override { return &area; }
    CSchematicControlArea* R2L_GetWndArea(int32_t, const platform::RectF&, float, int) override
    {
        // Null unless a test sets it, standing for a source with no area at the asked position.
        return windowArea;
    }

    int booleanRequests = 0;
    bool intArrayNull = false;
    bool stringArrayNull = false;
    bool pointArrayNull = false;
    std::map<std::string, float> busFloats;
    platform::RectF area;
    // Not owned; it points at an area that lives in the test body.
    CSchematicControlArea* windowArea = nullptr;
};

// Sources linked, in order, to input 0 of a sink.
struct Fan
{
    // The order in which the links are made is the order the input asks them, so sources[0] comes
    // first in joined strings and in the choice of objects. The parameter hides the member of the
    // same name, hence this->sources. With 0 sources the input stays unlinked.
    explicit Fan(int sources, int type)
    {
        sink = schematic.Add(1, 0, type);
        for (int i = 0; i < sources; ++i)
        {
            auto* source = new SourceInst(schematic.root, 0, 1, type);
            schematic.root->m_content->AddComponent(source);
            schematic.Link(source, 0, sink, 0);
            this->sources.push_back(source);
        }
    }
    CConnectorIn& Input() { return *sink->m_inputs[0]; }

    // Holds the components that the raw pointers below refer to, so those pointers are good for as
    // long as the Fan exists.
    TestSchematic schematic;
    RecordingInst* sink;
    std::vector<SourceInst*> sources;
};

// Positions present in both arrays add, 1 + 10 and 2 + 20, and the 3 has no partner and stays. A
// null array counts as empty.
TEST(InputCombination, FloatArraysAddElementByElementKeepingTheLongerTail)
{
    Fan fan(2, kCtFloatArray);
    fan.sources[0]->floatArray = {1, 2, 3};
    fan.sources[1]->floatArray = {10, 20};
    EXPECT_EQ(*fan.Input().GetFloatArray(1), (CInst::FloatArray{11, 22, 3}));

    fan.sources[0]->floatArrayNull = true;
    fan.sources[1]->floatArray = {5};
    EXPECT_EQ(*fan.Input().GetFloatArray(2), (CInst::FloatArray{5}));

    fan.sources[1]->floatArrayNull = true;
    // With two links that both answer null, the result is an empty array and not null. Null is
    // what an input without links gives, so callers have to be ready for both.
    CInst::FloatArray* none = fan.Input().GetFloatArray(3);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->empty());
}

TEST(InputCombination, OneLinkAnswersThatLinksOwnArray)
{
    Fan fan(1, kCtFloatArray);
    // Compares addresses: with one link there is nothing to combine, so no copy is made and the
    // caller is looking at the source's own data.
    EXPECT_EQ(fan.Input().GetFloatArray(1), &fan.sources[0]->floatArray);
    fan.sources[0]->m_outputs[0]->SetType(kCtIntArray);
    EXPECT_EQ(fan.Input().GetIntArray(1), &fan.sources[0]->intArray);
}

TEST(InputCombination, IntAndPointArraysAddAndStringArraysConcatenate)
{
    Fan fan(2, kCtIntArray);
    fan.sources[0]->intArray = {1, 2147483647};
    fan.sources[1]->intArray = {2, 1, 7};
    // The second element wraps round: 2147483647 + 1 gives the lowest 32-bit value. It is written
    // as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(*fan.Input().GetIntArray(1), (CInst::IntArray{3, -2147483647 - 1, 7}));

    // Giving the outputs another type lets the same fan serve for the next kind of value, with the
    // links left in place.
    for (SourceInst* source : fan.sources)
        source->m_outputs[0]->SetType(kCtPointArray);
    fan.sources[0]->pointArray = {{1, 2}};
    fan.sources[1]->pointArray = {{10, 20}, {5, 6}};
    EXPECT_EQ(*fan.Input().GetPointArray(2), (CInst::PointArray{{11, 22}, {5, 6}}));

    for (SourceInst* source : fan.sources)
        source->m_outputs[0]->SetType(kCtStringArray);
    fan.sources[0]->stringArray = {"a", "b"};
    fan.sources[1]->stringArray = {"c"};
    // Strings join position by position, "a" with "c", and the longer array's "b" stays. The
    // arrays are not put one behind the other, which would give three entries.
    EXPECT_EQ(*fan.Input().GetStringArray(3), (CInst::StringArray{"ac", "b"}));
}

TEST(InputCombination, ScalarsSumAndStringsConcatenateInLinkOrder)
{
    Fan fan(3, kCtString);
    const char* texts[] = {"ab", "cd", ""};
    for (int i = 0; i < 3; ++i)
        fan.sources[i]->stringValue = texts[i];
    EXPECT_EQ(fan.Input().GetString(1), "abcd");

    for (SourceInst* source : fan.sources)
        source->m_outputs[0]->SetType(kCtInt);
    fan.sources[0]->intValue = 2147483647;
    fan.sources[1]->intValue = 1;
    fan.sources[2]->intValue = 5;
    // The sum wraps: 2147483647 + 1 is -2147483648, and adding 5 gives -2147483643.
    EXPECT_EQ(fan.Input().GetInt(2), -2147483643);

    for (SourceInst* source : fan.sources)
        source->m_outputs[0]->SetType(kCtFloat);
    fan.sources[0]->floatValue = 0.5f;
    fan.sources[1]->floatValue = 0.25f;
    fan.sources[2]->floatValue = -1;
    EXPECT_FLOAT_EQ(fan.Input().GetFloat(3), -0.25f);

    for (SourceInst* source : fan.sources)
        source->m_outputs[0]->SetType(kCtPoint);
    fan.sources[0]->pointValue = {1, 2};
    fan.sources[1]->pointValue = {3, 4};
    EXPECT_EQ(fan.Input().GetPoint(4), (platform::PointF{4, 6}));
}

// Once source 1 says true, source 2 is not asked. With all of them false the request has to reach
// the last one, so its count goes from 0 to 1.
TEST(InputCombination, BooleansStopAtTheFirstTrue)
{
    Fan fan(3, kCtBoolean);
    fan.sources[1]->boolValue = true;
    EXPECT_TRUE(fan.Input().GetBoolean(1));
    EXPECT_EQ(fan.sources[0]->booleanRequests, 1);
    EXPECT_EQ(fan.sources[1]->booleanRequests, 1);
    EXPECT_EQ(fan.sources[2]->booleanRequests, 0);

    fan.sources[1]->boolValue = false;
    EXPECT_FALSE(fan.Input().GetBoolean(2));
    EXPECT_EQ(fan.sources[2]->booleanRequests, 1);
}

// Scalars come back as zero, false or an empty string, while arrays and objects come back as null,
// so a caller must test those pointers before using them.
TEST(InputCombination, InputWithoutLinksAnswersEmptyValues)
{
    Fan fan(0, kCtFloat);
    CConnectorIn& input = fan.Input();
    EXPECT_EQ(input.GetInt(1), 0);
    EXPECT_EQ(input.GetFloat(1), 0.0f);
    EXPECT_FALSE(input.GetBoolean(1));
    EXPECT_EQ(input.GetPoint(1), (platform::PointF{0, 0}));
    EXPECT_EQ(input.GetString(1), "");
    EXPECT_EQ(input.GetFloatArray(1), nullptr);
    EXPECT_EQ(input.GetIntArray(1), nullptr);
    EXPECT_EQ(input.GetStringArray(1), nullptr);
    EXPECT_EQ(input.GetPointArray(1), nullptr);
    EXPECT_EQ(input.GetColor(1), nullptr);
    EXPECT_EQ(input.R2L_GetPaintTool(1), nullptr);
    EXPECT_EQ(input.R2L_BusGetFloat("x", 1), 0.0f);
    EXPECT_EQ(input.R2L_BusGetFloatArray("x", 1), nullptr);
    EXPECT_EQ(input.R2L_BusGetArea("x", 1), nullptr);
    EXPECT_EQ(input.R2L_GetWndArea(1, {}, 1), nullptr);
}

TEST(InputCombination, BusFormsCombineAsThePlainForms)
{
    Fan fan(2, kCtBus);
    fan.sources[0]->busFloats["gain"] = 0.5f;
    fan.sources[1]->busFloats["gain"] = 2;
    fan.sources[0]->stringValue = "1";
    fan.sources[1]->stringValue = "2";
    fan.sources[0]->pointValue = {1, 1};
    fan.sources[1]->pointValue = {2, 3};
    fan.sources[0]->floatArray = {1, 2};
    fan.sources[1]->floatArray = {1, 1, 1};
    fan.sources[0]->stringArray = {"x"};
    fan.sources[1]->stringArray = {"y", "z"};
    fan.sources[0]->intArray = {4};
    fan.sources[1]->intArray = {5};
    fan.sources[0]->pointArray = {{1, 2}};

    CConnectorIn& input = fan.Input();
    EXPECT_FLOAT_EQ(input.R2L_BusGetFloat("gain", 1), 2.5f);
    // Each source converts first, so this adds 0 and 2. Rounding the float sum 2.5 would hide that
    // order, as it can also give 2.
    EXPECT_EQ(input.R2L_BusGetInt("gain", 1), 2);
    EXPECT_EQ(input.R2L_BusGetString("s", 1), "s1s2");
    EXPECT_EQ(input.R2L_BusGetPoint("p", 1), (platform::PointF{3, 4}));
    EXPECT_EQ(*input.R2L_BusGetFloatArray("wave", 1), (CInst::FloatArray{2, 3, 1}));
    // Neither source knows this name, yet the result can be dereferenced: two links give an empty
    // array.
    EXPECT_TRUE(input.R2L_BusGetFloatArray("other", 1)->empty());
    EXPECT_EQ(*input.R2L_BusGetIntArray("i", 1), (CInst::IntArray{9}));
    EXPECT_EQ(*input.R2L_BusGetStringArray("s", 1), (CInst::StringArray{"xy", "z"}));
    // The second source's point array was left empty, so the first one's point passes through
    // unchanged.
    EXPECT_EQ(*input.R2L_BusGetPointArray("p", 1), (CInst::PointArray{{1, 2}}));
    // Objects come from the first link.
    EXPECT_EQ(input.R2L_BusGetArea("a", 1), &fan.sources[0]->area);
}

TEST(InputCombination, WindowAreaOfTheComponentThatTookTheMouseWins)
{
    Fan fan(3, kCtView);
    // Each area is tied to the component it is built with, and that is what can be matched against
    // m_activePanelGui.
    CSchematicControlArea first(fan.sources[1]);
    CSchematicControlArea active(fan.sources[2]);
    fan.sources[1]->windowArea = &first;
    fan.sources[2]->windowArea = &active;

    // Without an active panel the first answer wins; links that answer null are passed over.
    EXPECT_EQ(fan.Input().R2L_GetWndArea(1, {0, 0, 10, 10}, 1), &first);
    fan.schematic.synth.m_activePanelGui = fan.sources[2];
    // Source 2 is active, so its area is chosen although source 1 comes earlier and also has one.
    EXPECT_EQ(fan.Input().R2L_GetWndArea(2, {0, 0, 10, 10}, 1), &active);
    // The active component has no area to offer here, so the choice falls back to the first link
    // that answers.
    fan.schematic.synth.m_activePanelGui = fan.sources[0];
    EXPECT_EQ(fan.Input().R2L_GetWndArea(3, {0, 0, 10, 10}, 1), &first);
}

} // namespace
