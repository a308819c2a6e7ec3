/*
 * Runs the maths base classes for one and two inputs through small components that supply the
 * operations and record their calls. A request at the output pulls values from the linked sources,
 * converts them to the kind the output asks for, and calls the operation once per value, element
 * or coordinate. Flags tell the two-input operations which operands exist. Array and area results
 * are kept in the component for the pass id given, so a test that changes a source asks again with
 * a new id. MathsBench sets connector types directly, leaving the type table out of play.
 */
#include "GraphFixture.h"

#include "graph/InstAllMaths2.h"
#include "graph/InstAllMaths3.h"

#include <gtest/gtest.h>

#include <bit>

namespace
{

// One row is enough to satisfy the override, since these tests set the connector types themselves.
const CInstAllBase::TypeTable kAnyTable = {{20, 20, 20}};

// One call of a two-operand compute operation.
struct Call
{
    // Integer operands are stored as floats too, so one record serves both operations; the small
    // numbers used here convert exactly.
    float a;
    float b;
    // False means that the input had no value at this position; the operand is then 0 and must not
    // be taken for a real one.
    bool hasA;
    bool hasB;
    bool operator==(const Call&) const = default;
};

// Adds, and records what it was given.
class AddInst : public CInstAllMaths3
{
public:
    explicit AddInst(CInstCustom* parent) : CInstAllMaths3(0, parent, {0, 0})
    {
        for (int i = 0; i < 2; ++i)
            m_inputs.push_back(new CConnectorIn(this, i, -1, static_cast<int16_t>(2 * i + 1)));
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
    }
    const TypeTable& BuildTypeTable() override { return kAnyTable; }
    // Counts preparations, which should come once per computed result and not once per element.
    void PrepareCompute() override { ++prepared; }
    float ComputeFloat(float a, float b, bool hasA, bool hasB) override
    {
        floatCalls.push_back({a, b, hasA, hasB});
        return a + b;
    }
    int32_t ComputeInt(int32_t a, int32_t b, bool hasA, bool hasB) override
    {
        intCalls.push_back({static_cast<float>(a), static_cast<float>(b), hasA, hasB});
        return a + b;
    }
    std::string ComputeString(const std::string& a, const std::string& b, bool, bool) override
    {
        return a + b;
    }
    std::string ComputeIntString(int32_t number, const std::string& text, bool hasNumber,
                                 bool hasText) override
    {
        // The marks make absent operands visible in the text: "?" for a missing number and "!" for
        // missing text, so 3 without text gives "3!".
        return std::to_string(number) + text + (hasNumber ? "" : "?") + (hasText ? "" : "!");
    }

    std::vector<Call> floatCalls;
    std::vector<Call> intCalls;
    int prepared = 0;
};

// Negates: only ComputeFloat is its own.
class NegateInst : public CInstAllMaths2
{
public:
    explicit NegateInst(CInstCustom* parent) : CInstAllMaths2(0, parent, {0, 0})
    {
        m_inputs.push_back(new CConnectorIn(this, 0, -1, 1));
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
    }
    const TypeTable& BuildTypeTable() override { return kAnyTable; }
    // The other kinds are left to the base, which brings integers, points and array elements here
    // as floats.
    float ComputeFloat(float value) override
    {
        ++computed;
        return -value;
    }
    int computed = 0;
};

// A maths component whose connectors carry the types given, each input fed by a source.
template <typename Maths> struct MathsBench
{
    MathsBench(std::vector<int> inputTypes, int outputType)
    {
        maths = new Maths(schematic.root);
        schematic.root->m_content->AddComponent(maths);
        // Source i feeds input i. An empty type list makes no sources, for tests that link their
        // own.
        for (size_t i = 0; i < inputTypes.size(); ++i)
        {
            RecordingInst* source = schematic.Add(0, 1, inputTypes[i]);
            schematic.Link(source, 0, maths, static_cast<int>(i));
            maths->m_inputs[i]->SetType(inputTypes[i]);
            sources.push_back(source);
        }
        maths->m_outputs[0]->SetType(outputType);
    }

    TestSchematic schematic;
    Maths* maths;
    std::vector<RecordingInst*> sources;
};

} // namespace

// Two-input base ---------------------------------------------------------------------------------

TEST(MathsArrays, ScalarIsBroadcastOverTheArray)
{
    MathsBench<AddInst> bench({kCtFloatArray, kCtFloat}, kCtFloatArray);
    bench.sources[0]->floatArray = {1, 2, 3};
    bench.sources[1]->floatValue = 10;
    CInst::FloatArray* result = bench.maths->R2L_GetFloatArray(1, 0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*result, (CInst::FloatArray{11, 12, 13}));
    // The scalar counts as present at every position, so both flags are true throughout.
    EXPECT_EQ(bench.maths->floatCalls,
              (std::vector<Call>{{1, 10, true, true}, {2, 10, true, true}, {3, 10, true, true}}));
}

TEST(MathsArrays, ShorterArrayGivesAbsentOperandsPastItsEnd)
{
    MathsBench<AddInst> bench({kCtFloatArray, kCtFloatArray}, kCtFloatArray);
    bench.sources[0]->floatArray = {1, 2, 3};
    bench.sources[1]->floatArray = {10, 20, 30, 40, 50};
    CInst::FloatArray* result = bench.maths->R2L_GetFloatArray(1, 0);
    // The longer array sets the length, whichever input it comes from.
    ASSERT_EQ(result->size(), 5u);
    EXPECT_EQ(bench.maths->floatCalls[3], (Call{0, 40, false, true}));
    EXPECT_EQ(bench.maths->floatCalls[4], (Call{0, 50, false, true}));
}

TEST(MathsArrays, TwoScalarsGiveAnEmptyArray)
{
    MathsBench<AddInst> bench({kCtFloat, kCtInt}, kCtFloatArray);
    CInst::FloatArray* result = bench.maths->R2L_GetFloatArray(1, 0);
    ASSERT_NE(result, nullptr);
    // Without an array there is no length to follow, so the result is empty but not null, and the
    // preparation has still run.
    EXPECT_TRUE(result->empty());
    EXPECT_EQ(bench.maths->prepared, 1);
}

TEST(MathsArrays, FloatElementsBecomeIntegersNudgedAwayFromZero)
{
    MathsBench<AddInst> bench({kCtFloatArray, kCtInt}, kCtIntArray);
    bench.sources[0]->floatArray = {-2.7f, 2.99999f, 0.5f};
    bench.sources[1]->intValue = 0;
    // Each value is pushed slightly away from zero and then cut: 2.99999 reaches 3, while -2.7
    // still becomes -2 and 0.5 becomes 0.
    EXPECT_EQ(*bench.maths->R2L_GetIntArray(1, 0), (CInst::IntArray{-2, 3, 0}));
}

TEST(MathsArrays, IntArraysBecomeFloatAndPointArrays)
{
    MathsBench<AddInst> bench({kCtIntArray, kCtFloat}, kCtFloatArray);
    bench.sources[0]->intArray = {1, -2};
    bench.sources[1]->floatValue = 0.5f;
    EXPECT_EQ(*bench.maths->R2L_GetFloatArray(1, 0), (CInst::FloatArray{1.5f, -1.5f}));

    bench.maths->m_outputs[0]->SetType(kCtPointArray);
    // An element that is a single number fills both axes: 1 + 0.5 gives (1.5, 1.5).
    EXPECT_EQ(*bench.maths->R2L_GetPointArray(2, 0),
              (CInst::PointArray{{1.5f, 1.5f}, {-1.5f, -1.5f}}));
}

TEST(MathsArrays, IntArraysCombineAsIntegersWithAbsentOperandsPastTheShorterEnd)
{
    MathsBench<AddInst> bench({kCtIntArray, kCtIntArray}, kCtIntArray);
    bench.sources[0]->intArray = {1, 2, 3};
    bench.sources[1]->intArray = {10, 20};
    // The last element is 3 plus an absent operand of 0. Integers on both sides stay integers and
    // do not pass through the float operation.
    EXPECT_EQ(*bench.maths->R2L_GetIntArray(1, 0), (CInst::IntArray{11, 22, 3}));
    EXPECT_EQ(bench.maths->intCalls.back(), (Call{3, 0, true, false}));
    EXPECT_TRUE(bench.maths->floatCalls.empty());
}

TEST(MathsArrays, PointArraysTakePointArraysAndPointScalars)
{
    MathsBench<AddInst> bench({kCtPointArray, kCtPoint}, kCtPointArray);
    bench.sources[0]->pointArray = {{1, 2}, {3, 4}};
    bench.sources[1]->pointValue = {10, 20};
    // The single point is repeated for each element and added axis by axis: (1 + 10, 2 + 20), then
    // (3 + 10, 4 + 20).
    EXPECT_EQ(*bench.maths->R2L_GetPointArray(1, 0), (CInst::PointArray{{11, 22}, {13, 24}}));
}

TEST(MathsArrays, AnArrayOfAnotherKindCountsAsAZeroScalarForFloats)
{
    MathsBench<AddInst> bench({kCtFloatArray, kCtPointArray}, kCtFloatArray);
    bench.sources[0]->floatArray = {1, 2};
    bench.sources[1]->pointArray = {{5, 5}, {6, 6}, {7, 7}};
    // The three points set neither the length nor a value: the result keeps two elements, each
    // with 0 added.
    EXPECT_EQ(*bench.maths->R2L_GetFloatArray(1, 0), (CInst::FloatArray{1, 2}));
}

TEST(MathsArrays, ResultIsComputedOncePerPassAndRefilledForTheNext)
{
    MathsBench<AddInst> bench({kCtFloatArray, kCtFloat}, kCtFloatArray);
    bench.sources[0]->floatArray = {1, 2};
    CInst::FloatArray* first = bench.maths->R2L_GetFloatArray(1, 0);
    // The same pass id returns the same buffer without computing; two elements mean two calls in
    // all.
    EXPECT_EQ(bench.maths->R2L_GetFloatArray(1, 0), first);
    EXPECT_EQ(bench.maths->floatCalls.size(), 2u);
    EXPECT_EQ(bench.maths->prepared, 1);

    bench.sources[1]->floatValue = 1;
    CInst::FloatArray* second = bench.maths->R2L_GetFloatArray(2, 0);
    // The buffer is refilled in place, so a pointer kept from an earlier pass now shows the new
    // values. Callers must not hold one across passes.
    EXPECT_EQ(second, first);
    EXPECT_EQ(*second, (CInst::FloatArray{2, 3}));
    EXPECT_EQ(bench.maths->m_cache.GetKind(), CMathsCache::kFloatArray);
    EXPECT_EQ(bench.maths->m_cache.GetPassId(), 2);
}

TEST(MathsArrays, IntegerWithStringArraysComputeIntString)
{
    MathsBench<AddInst> bench({kCtIntArray, kCtStringArray}, kCtStringArray);
    bench.sources[0]->intArray = {1, 2, 3};
    bench.sources[1]->stringArray = {"a", "b"};
    // The third position has a number but no text, which gives "3" and the mark "!".
    EXPECT_EQ(*bench.maths->R2L_GetStringArray(1, 0), (CInst::StringArray{"1a", "2b", "3!"}));
}

// A value source whose outputs give no arrays of their own.
class ScalarSource : public CInst
{
public:
    ScalarSource(CInstCustom* parent, int type) : CInst(0, parent, {0, 0})
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
        m_outputs.back()->SetType(type);
    }
    // An IntArray input without an array must not fall back to this value: the table below expects
    // 0 there, and a 7 would show it.
    int32_t R2L_GetInt(int32_t, int) override { return 7; }
    std::string R2L_GetString(int32_t, int) override { return "x"; }
};

// Beside an integer input each input counts by its type: an Int, Boolean or String input is one
// value for every element, whatever array its link could give; an array input that gives none
// is a scalar.
TEST(MathsArrays, BesideAnIntegerInputEachInputCountsByItsType)
{
    struct Case
    {
        const char* name;
        int firstType;
        int secondType;
        bool firstGivesNoArray;
        bool secondGivesNoArray;
        CInst::StringArray expected;
    };
    const Case cases[] = {
        // An Int or Boolean link would answer its value as a one-element array.
        {"Int and StringArray", kCtInt, kCtStringArray, false, false, {"5a", "5b", "5c"}},
        {"StringArray and Boolean", kCtStringArray, kCtBoolean, false, false, {"1a", "1b", "1c"}},
        // An IntArray input that gives nothing is a scalar 0, present at every position.
        {"no IntArray and StringArray",
         kCtIntArray,
         kCtStringArray,
         true,
         false,
         {"0a", "0b", "0c"}},
        // A String input that gives no array is one string.
        {"IntArray and String", kCtIntArray, kCtString, false, true, {"1x", "2x"}},
        // A String link's own array does not count.
        {"IntArray and String array", kCtIntArray, kCtString, false, false, {"1t", "2t"}},
    };
    for (const Case& c : cases)
    {
        // Built with no input types, since the loop below makes and links a source of its own for
        // each input.
        MathsBench<AddInst> bench({}, kCtStringArray);
        const int types[] = {c.firstType, c.secondType};
        const bool noArray[] = {c.firstGivesNoArray, c.secondGivesNoArray};
        for (int i = 0; i < 2; ++i)
        {
            CInst* source = nullptr;
            if (noArray[i])
            {
                source = new ScalarSource(bench.schematic.root, types[i]);
                bench.schematic.root->m_content->AddComponent(source);
            }
            else
            {
                RecordingInst* recording = bench.schematic.Add(0, 1, types[i]);
                // Every value differs from its counterpart, so reading the wrong one shows: Int
                // gives 5 while the array starts with 1, and a Boolean gives 1 and not 5.
                recording->intValue = 5;
                recording->boolValue = true;
                recording->stringValue = "t";
                recording->intArray = {1, 2};
                // A String source offers "s" as an array and "t" as a value; only "t" may appear
                // in the result.
                recording->stringArray = types[i] == kCtString ? CInst::StringArray{"s"}
                                                               : CInst::StringArray{"a", "b", "c"};
                source = recording;
            }
            bench.schematic.Link(source, 0, bench.maths, i);
            bench.maths->m_inputs[size_t(i)]->SetType(types[i]);
        }
        CInst::StringArray* result = bench.maths->R2L_GetStringArray(1, 0);
        // The case name identifies the failing row, and the assertion stops the test before a null
        // result is read.
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(*result, c.expected) << c.name;
    }
}

TEST(MathsArrays, StringArraysCombineElementByElement)
{
    MathsBench<AddInst> bench({kCtStringArray, kCtString}, kCtStringArray);
    bench.sources[0]->stringArray = {"a", "b"};
    bench.sources[1]->stringValue = "!";
    // The "!" is the second source's own text, repeated for each element, and not the mark for
    // missing text.
    EXPECT_EQ(*bench.maths->R2L_GetStringArray(1, 0), (CInst::StringArray{"a!", "b!"}));
}

TEST(MathsScalars, AnswerOnlyForTheOutputsCurrentType)
{
    MathsBench<AddInst> bench({kCtFloat, kCtFloat}, kCtFloat);
    bench.sources[0]->floatValue = 1.5f;
    bench.sources[1]->floatValue = 2;
    EXPECT_EQ(bench.maths->R2L_GetFloat(1, 0), 3.5f);
    // Output 1 does not exist, so the answer is 0. Each request has its own pass id, and the
    // single recorded call shows that the refused ones computed nothing.
    EXPECT_EQ(bench.maths->R2L_GetFloat(2, 1), 0.0f);
    EXPECT_EQ(bench.maths->R2L_GetInt(3, 0), 0);
    EXPECT_EQ(bench.maths->R2L_GetFloatArray(4, 0), nullptr);
    EXPECT_EQ(bench.maths->R2L_GetArea(5, 0), nullptr);
    EXPECT_EQ(bench.maths->floatCalls.size(), 1u);
}

TEST(MathsScalars, TrueBooleanIsAllBitsWhenTheComponentAsks)
{
    MathsBench<AddInst> bench({kCtBoolean, kCtInt}, kCtInt);
    bench.sources[0]->boolValue = true;
    bench.sources[1]->intValue = 5;
    // True counts as 1 here, giving 1 + 5 = 6; with all bits set it is -1, giving -1 + 5 = 4.
    EXPECT_EQ(bench.maths->R2L_GetInt(1, 0), 6);
    bench.maths->m_trueIsAllBits = true;
    EXPECT_EQ(bench.maths->R2L_GetInt(2, 0), 4);
    EXPECT_EQ(bench.maths->intCalls.back(), (Call{-1, 5, true, true}));

    bench.maths->m_outputs[0]->SetType(kCtFloat);
    bench.maths->R2L_GetFloat(3, 0);
    // As a float, all bits set is a NaN, which never equals itself, so the bit patterns are
    // compared.
    EXPECT_EQ(std::bit_cast<uint32_t>(bench.maths->floatCalls.back().a), 0xFFFFFFFFu);
}

TEST(MathsScalars, BooleanGoesThroughTheIntegerOperation)
{
    MathsBench<AddInst> bench({kCtBoolean, kCtBoolean}, kCtBoolean);
    bench.sources[0]->boolValue = true;
    bench.maths->m_trueIsAllBits = true;
    EXPECT_TRUE(bench.maths->R2L_GetBoolean(1, 0));
    // The operands arrive as integers, and any result other than 0 counts as true: -1 + 0 is -1.
    EXPECT_EQ(bench.maths->intCalls.back(), (Call{-1, 0, true, true}));
    bench.sources[1]->boolValue = true;
    // -1 + -1 is not zero.
    EXPECT_TRUE(bench.maths->R2L_GetBoolean(2, 0));
}

TEST(MathsScalars, StringWithAnIntegerInputUsesIntString)
{
    MathsBench<AddInst> bench({kCtString, kCtInt}, kCtString);
    bench.sources[0]->stringValue = "ab";
    bench.sources[1]->intValue = 7;
    // The operation takes the number first even though it comes from the second input, so the base
    // sorts the operands by type and not by position.
    EXPECT_EQ(bench.maths->R2L_GetString(1, 0), "7ab");

    // Without an integer input the same request goes to ComputeString, with the operands in input
    // order.
    MathsBench<AddInst> texts({kCtString, kCtString}, kCtString);
    texts.sources[0]->stringValue = "ab";
    texts.sources[1]->stringValue = "cd";
    EXPECT_EQ(texts.maths->R2L_GetString(1, 0), "abcd");
}

TEST(MathsScalars, PointsTakeNumbersOnBothAxes)
{
    MathsBench<AddInst> bench({kCtPoint, kCtFloat}, kCtPoint);
    bench.sources[0]->pointValue = {1, 2};
    bench.sources[1]->floatValue = 10;
    EXPECT_EQ(bench.maths->R2L_GetPoint(1, 0), (platform::PointF{11, 12}));
}

TEST(MathsArea, AreaWithAPointOrAFloatIsCachedPerPass)
{
    // An area is handed out as a pointer, here to a member, so it stays valid as long as the
    // source does.
    class AreaSource : public RecordingInst
    {
    public:
        using RecordingInst::RecordingInst;
        platform::RectF* R2L_GetArea(int32_t, int) override { return &area; }
        platform::RectF area{1, 2, 3, 4};
    };
    TestSchematic schematic;
    // Wired by hand because MathsBench makes plain RecordingInst sources, which cannot be given an
    // area.
    auto* maths = new AddInst(schematic.root);
    schematic.root->m_content->AddComponent(maths);
    RecordingInst* number = schematic.Add(0, 1, kCtPoint);
    auto* source = new AreaSource(schematic.root, 0, 1, kCtArea);
    schematic.root->m_content->AddComponent(source);
    schematic.Link(number, 0, maths, 0);
    schematic.Link(source, 0, maths, 1);
    maths->m_inputs[0]->SetType(kCtPoint);
    maths->m_inputs[1]->SetType(kCtArea);
    maths->m_outputs[0]->SetType(kCtArea);
    number->pointValue = {10, 20};

    platform::RectF* area = maths->R2L_GetArea(1, 0);
    ASSERT_NE(area, nullptr);
    // The point's X is added to X and Width (1 + 10, 3 + 10) and its Y to Y and Height (2 + 20, 4
    // + 20): four calls for one area.
    EXPECT_EQ(area->X, 11);
    EXPECT_EQ(area->Y, 22);
    EXPECT_EQ(area->Width, 13);
    EXPECT_EQ(area->Height, 24);
    EXPECT_EQ(maths->R2L_GetArea(1, 0), area);
    EXPECT_EQ(maths->floatCalls.size(), 4u);

    // Both ends of the link change type together, so the source and the input agree on what is
    // asked for.
    number->m_outputs[0]->SetType(kCtFloat);
    maths->m_inputs[0]->SetType(kCtFloat);
    number->floatValue = 1;
    // A new pass id is needed, as pass 1 would return the stored area. The float is added to every
    // field: 4 + 1 = 5 for Height.
    area = maths->R2L_GetArea(2, 0);
    EXPECT_EQ(area->Height, 5);
}

TEST(MathsTrigger, AnyInputTriggersTheFirstOutput)
{
    MathsBench<AddInst> bench({kCtFloat, kCtFloat}, kCtFloat);
    RecordingInst* receiver = bench.schematic.Add(1, 0, kCtFloat);
    bench.schematic.Link(bench.maths, 0, receiver, 0);
    // The second input is used to show that it is not only input 0 that passes a trigger on; the
    // pass id travels with it unchanged.
    bench.maths->m_inputs[1]->L2R_TriggerId(9);
    ASSERT_EQ(receiver->triggers.size(), 1u);
    EXPECT_EQ(receiver->triggers[0].passId, 9);
}

// Unary base -------------------------------------------------------------------------------------

TEST(UnaryMaths, IntegersGoThroughTheFloatOperationTruncated)
{
    MathsBench<NegateInst> bench({kCtInt}, kCtInt);
    bench.sources[0]->intValue = 7;
    // 7 becomes 7.0, is negated and cut back to -7.
    EXPECT_EQ(bench.maths->R2L_GetInt(1, 0), -7);
}

TEST(UnaryMaths, ArraysAreComputedElementByElementOncePerPass)
{
    MathsBench<NegateInst> bench({kCtFloatArray}, kCtFloatArray);
    bench.sources[0]->floatArray = {1, -2};
    CInst::FloatArray* result = bench.maths->R2L_GetFloatArray(1, 0);
    EXPECT_EQ(*result, (CInst::FloatArray{-1, 2}));
    EXPECT_EQ(bench.maths->R2L_GetFloatArray(1, 0), result);
    // Two elements, two calls: the repeated request in the same pass added none.
    EXPECT_EQ(bench.maths->computed, 2);

    bench.sources[0]->floatArrayNull = true;
    // A source that answers null leads to an empty array, so callers can read the result without a
    // null check.
    EXPECT_TRUE(bench.maths->R2L_GetFloatArray(2, 0)->empty());
}

TEST(UnaryMaths, AnotherKindReplacesTheCache)
{
    MathsBench<NegateInst> bench({kCtPointArray}, kCtPointArray);
    bench.sources[0]->pointArray = {{1, 2}};
    EXPECT_EQ(*bench.maths->R2L_GetPointArray(1, 0), (CInst::PointArray{{-1, -2}}));
    EXPECT_EQ(bench.maths->m_cache.GetKind(), CMathsCache::kPointArray);

    bench.maths->m_outputs[0]->SetType(kCtIntArray);
    bench.sources[0]->m_outputs[0]->SetType(kCtIntArray);
    bench.sources[0]->intArray = {3};
    // The pass id is still 1, so a stored result must match in kind as well as in pass before it
    // is reused.
    EXPECT_EQ(*bench.maths->R2L_GetIntArray(1, 0), (CInst::IntArray{-3}));
    EXPECT_EQ(bench.maths->m_cache.GetKind(), CMathsCache::kIntArray);
}

TEST(UnaryMaths, BooleanIsNotAnswered)
{
    MathsBench<NegateInst> bench({kCtBoolean}, kCtBoolean);
    bench.sources[0]->boolValue = true;
    // The source says true, and its negation would not be zero, so false shows that the base does
    // not compute Booleans.
    EXPECT_FALSE(bench.maths->R2L_GetBoolean(1, 0));
    EXPECT_TRUE(bench.maths->CanChangeInputType(0));
    // Index 3 lies past the single output and still gives true: the answer does not depend on the
    // index.
    EXPECT_TRUE(bench.maths->CanChangeOutputType(3));
}

TEST(UnaryMaths, NaNAndOutOfRangeTruncateToTheMostNegativeInteger)
{
    // All bits set is a NaN, and 3e9 exceeds the largest value of 2147483647. A plain C++ cast is
    // undefined for both, so the function has to settle the result itself.
    EXPECT_EQ(TruncateToInt32(std::bit_cast<float>(0xFFFFFFFFu)), INT32_MIN);
    EXPECT_EQ(TruncateToInt32(3e9f), INT32_MIN);
    // Values in range are cut toward zero, not rounded down to -3.
    EXPECT_EQ(TruncateToInt32(-2.9f), -2);
}
