/*
 * Checks how an output turns its owner's value into whatever type a reader asks for. Each table
 * case sets one value on a recording component, asks its output for one type and compares the
 * answer rendered as text, so that a single parameterised test covers all combinations. The
 * separate tests cover what a single question cannot show, such as reuse of converted arrays, text
 * limits, repeated questions to the owner, and objects passed by address. Display preferences are
 * shared by the whole process, so a test that changes them has to restore them.
 */
#include "GraphFixture.h"

#include "engine/Preferences.h"
#include "graph/TextBound.h"
#include "hardware/InstQuillbox.h"
#include "platform/Format.h"
#include "platform/draw/Color.h"
#include "primitives/gui/draw/PaintTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{

// A recording component that also answers areas, colours and paint tools.
class ConvertingInst : public RecordingInst
{
public:
    using RecordingInst::RecordingInst;
    // Null unless the test has set an area. The pointer leads into the component itself, which
    // lets a test check by address that the object was not copied; the colour works the same way.
    platform::RectF* R2L_GetArea(int32_t, int) override { return area ? &*area : nullptr; }
    platform::Color* R2L_GetColor(int32_t, int) override { return color ? &*color : nullptr; }
    CPaintTool* R2L_GetPaintTool(int32_t, int) override { return &ownPaintTool; }
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override
    {
        ++floatArrayRequests;
        return RecordingInst::R2L_GetFloatArray(passId, index);
    }
    // A null array and an empty one are separate cases for the conversions, so a flag selects null
    // while the member stays an ordinary array. The string and point arrays follow the same
    // scheme.
    IntArray* R2L_GetIntArray(int32_t, int) override { return intArrayNull ? nullptr : &intArray; }
    StringArray* R2L_GetStringArray(int32_t, int) override
    {
        return stringArrayNull ? nullptr : &stringArray;
    }
    PointArray* R2L_GetPointArray(int32_t, int) override
    {
        return pointArrayNull ? nullptr : &pointArray;
    }

    std::optional<platform::RectF> area;
    std::optional<platform::Color> color;
    // A fixed object of the component's own, so that a test can tell by its address whether the
    // output answered with the owner's tool or with one it made.
    CPaintTool ownPaintTool;
    bool intArrayNull = false;
    bool stringArrayNull = false;
    bool pointArrayNull = false;
    int floatArrayRequests = 0;
};

// The type a reader asks for, independent of the type the output has. Each value corresponds to
// one branch of Ask.
enum class Request
{
    Boolean,
    Int,
    Float,
    Point,
    String,
    FloatArray,
    IntArray,
    StringArray,
    PointArray,
};

// Nine significant digits tell any two different floats apart, so a conversion that is off by the
// smallest step is visible in the text, while values such as 0.5 stay short.
std::string Show(float value)
{
    return platform::Format("%.9g", value);
}

std::string Show(const platform::PointF& point)
{
    return "(" + Show(point.X) + ", " + Show(point.Y) + ")";
}

// Renders a null pointer as "null" and an empty array as "[]", so the two cannot be confused in an
// expected answer.
template <typename Array, typename ShowElement>
std::string ShowArray(const Array* values, ShowElement show)
{
    if (values == nullptr)
        return "null";
    std::string text = "[";
    for (size_t i = 0; i < values->size(); ++i)
        text += (i > 0 ? " " : "") + show((*values)[i]);
    return text + "]";
}

// The answer of the output to the request, as text.
std::string Ask(CConnectorOut& output, Request request)
{
    // One fixed pass id is enough, since every table case builds a new component and nothing is
    // left from an earlier question.
    constexpr int32_t kPass = 5;
    switch (request)
    {
    case Request::Boolean:
        return output.GetBoolean(kPass) ? "true" : "false";
    case Request::Int:
        return std::to_string(output.GetInt(kPass));
    case Request::Float:
        return Show(output.GetFloat(kPass));
    case Request::Point:
        return Show(output.GetPoint(kPass));
    case Request::String:
        // The quotation marks make an empty text and leading or trailing spaces visible.
        return "'" + output.GetString(kPass) + "'";
    case Request::FloatArray:
        return ShowArray(output.GetFloatArray(kPass), [](float v) { return Show(v); });
    case Request::IntArray:
        return ShowArray(output.GetIntArray(kPass), [](int32_t v) { return std::to_string(v); });
    case Request::StringArray:
        return ShowArray(output.GetStringArray(kPass),
                         [](const std::string& v) { return "'" + v + "'"; });
    case Request::PointArray:
        return ShowArray(output.GetPointArray(kPass),
                         [](const platform::PointF& v) { return Show(v); });
    }
    return {};
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// One row of the tables: what the output is, what its owner holds, what is asked and what must
// come back.
struct ConversionCase
{
    const char* name;
    int outputType;
    // Runs on the finished component before the question is put, so it can fill any of the owner's
    // values.
    std::function<void(ConvertingInst&)> setUp;
    Request request;
    // The expected answer in the notation of Ask, not a raw value.
    const char* answer;
};

// The test library finds this overload through the type and prints the case's name in messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const ConversionCase& c, std::ostream* out)
{
    *out << c.name;
}

class OutputConversion : public ::testing::TestWithParam<ConversionCase>
{
};

// The value is set after the output exists, so the answer has to be fetched from the owner at the
// time of the question.
TEST_P(OutputConversion, AnswersTheRequestedType)
{
    const ConversionCase& c = GetParam();
    TestSchematic schematic;
    auto* component = new ConvertingInst(schematic.root, 0, 1, c.outputType);
    schematic.root->m_content->AddComponent(component);
    c.setUp(*component);
    EXPECT_EQ(Ask(*component->m_outputs[0], c.request), c.answer);
}

// The lambda keeps only the pointer, so the text has to outlive it; the callers pass string
// literals, which do.
auto Text(const char* text)
{
    return [text](ConvertingInst& c) { c.stringValue = text; };
}
// Sets this one member and leaves the others at their defaults. A case whose output has an
// unrelated type thereby shows which of the owner's answers was used.
auto FloatValue(float value)
{
    return [value](ConvertingInst& c) { c.floatValue = value; };
}
auto IntValue(int32_t value)
{
    return [value](ConvertingInst& c) { c.intValue = value; };
}
auto BoolValue(bool value)
{
    return [value](ConvertingInst& c) { c.boolValue = value; };
}
// For cases in which the owner's untouched defaults are the input.
void Nothing(ConvertingInst&) {}
// The count 4 differs from the first element 1, so an answer made from the count cannot be
// mistaken for one made from an element.
void FourFloats(ConvertingInst& c)
{
    c.floatArray = {1, 0.5f, 2, 3};
}

// Numbers are true unless they equal zero, which makes NaN true. Text is true only if the whole of
// it is a known word in any case: "oN" passes, "true " with a space does not, and "1" is not read
// as a number. Arrays are true when they hold an element, even an empty string. A trigger is false
// although its owner would answer true.
INSTANTIATE_TEST_SUITE_P(
    Boolean, OutputConversion,
    ::testing::Values(
        ConversionCase{"IntZero", kCtInt, IntValue(0), Request::Boolean, "false"},
        ConversionCase{"IntNonZero", kCtInt, IntValue(-3), Request::Boolean, "true"},
        ConversionCase{"FloatZero", kCtFloat, FloatValue(0), Request::Boolean, "false"},
        ConversionCase{"FloatHalf", kCtFloat, FloatValue(0.5f), Request::Boolean, "true"},
        ConversionCase{"FloatNaN", kCtFloat, FloatValue(kNaN), Request::Boolean, "true"},
        ConversionCase{"TextYes", kCtString, Text("yes"), Request::Boolean, "true"},
        ConversionCase{"TextOnMixedCase", kCtString, Text("oN"), Request::Boolean, "true"},
        ConversionCase{"TextT", kCtString, Text("t"), Request::Boolean, "true"},
        ConversionCase{"TextTrueWithSpace", kCtString, Text("true "), Request::Boolean, "false"},
        ConversionCase{"TextOne", kCtString, Text("1"), Request::Boolean, "false"},
        ConversionCase{"TextNumberAndLetters", kCtString, Text("12.5abc"), Request::Boolean,
                       "false"},
        ConversionCase{"Trigger", kCtTrigger, BoolValue(true), Request::Boolean, "false"},
        ConversionCase{"FloatArrayEmpty", kCtFloatArray, Nothing, Request::Boolean, "false"},
        ConversionCase{"FloatArrayNull", kCtFloatArray,
                       [](ConvertingInst& c) { c.floatArrayNull = true; }, Request::Boolean,
                       "false"},
        ConversionCase{"FloatArrayFilled", kCtFloatArray, FourFloats, Request::Boolean, "true"},
        ConversionCase{"StringArrayFilled", kCtStringArray,
                       [](ConvertingInst& c) { c.stringArray = {""}; }, Request::Boolean, "true"},
        ConversionCase{"StringArrayNull", kCtStringArray,
                       [](ConvertingInst& c) { c.stringArrayNull = true; }, Request::Boolean,
                       "false"},
        ConversionCase{"BooleanOwn", kCtBoolean, BoolValue(true), Request::Boolean, "true"},
        ConversionCase{"ValueAsksTheOwnersBoolean", kCtValue, BoolValue(true), Request::Boolean,
                       "true"}),
    [](const auto& info) { return std::string(info.param.name); });

// Text is first compared with the words for true, so "YES" gives 1; otherwise the number at its
// start counts and the rest is ignored, so " -3e2x" gives -300. A comma ends the number, hence 1
// for "1,5". Arrays answer their element count, and null counts as 0. A trigger gives 0 without
// regard to the owner, while a point output falls back on the owner's float.
INSTANTIATE_TEST_SUITE_P(
    Float, OutputConversion,
    ::testing::Values(
        ConversionCase{"BooleanTrue", kCtBoolean, BoolValue(true), Request::Float, "1"},
        ConversionCase{"BooleanFalse", kCtBoolean, BoolValue(false), Request::Float, "0"},
        ConversionCase{"Int", kCtInt, IntValue(-7), Request::Float, "-7"},
        ConversionCase{"TextYes", kCtString, Text("YES"), Request::Float, "1"},
        ConversionCase{"TextNumberAndLetters", kCtString, Text("12.5abc"), Request::Float, "12.5"},
        ConversionCase{"TextLowerCaseExponent", kCtString, Text(" -3e2x"), Request::Float, "-300"},
        ConversionCase{"TextCommaIsNoDecimalPoint", kCtString, Text("1,5"), Request::Float, "1"},
        ConversionCase{"TextWithoutNumber", kCtString, Text("abc"), Request::Float, "0"},
        ConversionCase{"Trigger", kCtTrigger, FloatValue(3), Request::Float, "0"},
        ConversionCase{"FloatArrayCount", kCtFloatArray, FourFloats, Request::Float, "4"},
        ConversionCase{"IntArrayCount", kCtIntArray,
                       [](ConvertingInst& c) {
                           c.intArray = {1, 2};
                       },
                       Request::Float, "2"},
        ConversionCase{"IntArrayNull", kCtIntArray,
                       [](ConvertingInst& c) { c.intArrayNull = true; }, Request::Float, "0"},
        ConversionCase{"StringArrayCount", kCtStringArray,
                       [](ConvertingInst& c) {
                           c.stringArray = {"a", "b", "c"};
                       },
                       Request::Float, "3"},
        ConversionCase{"Value", kCtValue, FloatValue(2.5f), Request::Float, "2.5"},
        ConversionCase{"NaN", kCtFloat, FloatValue(kNaN), Request::Float, "nan"},
        ConversionCase{"PointAsksTheOwnersFloat", kCtPoint, FloatValue(6), Request::Float, "6"}),
    [](const auto& info) { return std::string(info.param.name); });

// Floats are cut towards zero, but a value just short of the next integer counts as that integer:
// 2.7 gives 2 and 2.99999 gives 3. NaN becomes 0 and values out of range stop at the limits of 32
// bits, where a bare cast would be undefined. Float and string arrays answer their count, whereas
// an int array passes the question to its owner.
INSTANTIATE_TEST_SUITE_P(
    Int, OutputConversion,
    ::testing::Values(
        ConversionCase{"FloatNegativeHalf", kCtFloat, FloatValue(-2.5f), Request::Int, "-2"},
        ConversionCase{"FloatJustBelowThree", kCtFloat, FloatValue(2.99999f), Request::Int, "3"},
        ConversionCase{"FloatJustBelowOne", kCtFloat, FloatValue(0.99999f), Request::Int, "1"},
        ConversionCase{"FloatTruncates", kCtFloat, FloatValue(2.7f), Request::Int, "2"},
        ConversionCase{"FloatNaN", kCtFloat, FloatValue(kNaN), Request::Int, "0"},
        ConversionCase{"FloatTooLarge", kCtFloat, FloatValue(3e9f), Request::Int, "2147483647"},
        ConversionCase{"FloatTooSmall", kCtFloat, FloatValue(-3e9f), Request::Int, "-2147483648"},
        ConversionCase{"BooleanTrue", kCtBoolean, BoolValue(true), Request::Int, "1"},
        ConversionCase{"TextYes", kCtString, Text("Y"), Request::Int, "1"},
        ConversionCase{"TextNumberAndLetters", kCtString, Text("12.5abc"), Request::Int, "12"},
        ConversionCase{"TextNegative", kCtString, Text("  -42"), Request::Int, "-42"},
        ConversionCase{"TextWithoutNumber", kCtString, Text("abc"), Request::Int, "0"},
        ConversionCase{"Trigger", kCtTrigger, IntValue(4), Request::Int, "0"},
        ConversionCase{"FloatArrayCount", kCtFloatArray, FourFloats, Request::Int, "4"},
        ConversionCase{"StringArrayCount", kCtStringArray,
                       [](ConvertingInst& c) {
                           c.stringArray = {"a", "b"};
                       },
                       Request::Int, "2"},
        ConversionCase{"IntArrayAsksTheOwnersInt", kCtIntArray, IntValue(9), Request::Int, "9"},
        ConversionCase{"ValueAsksTheOwnersInt", kCtValue, IntValue(8), Request::Int, "8"}),
    [](const auto& info) { return std::string(info.param.name); });

// A single number becomes both coordinates, so 1.5 gives (1.5, 1.5), and true counts as 1. A
// string output does not parse its text but asks its owner for a point.
INSTANTIATE_TEST_SUITE_P(
    Point, OutputConversion,
    ::testing::Values(
        ConversionCase{"Float", kCtFloat, FloatValue(1.5f), Request::Point, "(1.5, 1.5)"},
        ConversionCase{"Value", kCtValue, FloatValue(-1), Request::Point, "(-1, -1)"},
        ConversionCase{"Int", kCtInt, IntValue(3), Request::Point, "(3, 3)"},
        ConversionCase{"Trigger", kCtTrigger, Nothing, Request::Point, "(0, 0)"},
        ConversionCase{"BooleanTrue", kCtBoolean, BoolValue(true), Request::Point, "(1, 1)"},
        ConversionCase{"BooleanFalse", kCtBoolean, BoolValue(false), Request::Point, "(0, 0)"},
        ConversionCase{"StringAsksTheOwnersPoint", kCtString,
                       [](ConvertingInst& c) {
                           // Different coordinates show that the owner's point came through, since
                           // a converted number would fill both with the same value.
                           c.pointValue = {2, 4};
                       },
                       Request::Point, "(2, 4)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every array element is followed by a carriage return and a line feed, including the last, so two
// elements give two line ends. A missing area is shown as four zeros, a null array as empty text.
// Exponents have three digits, as in 1e+010. A trigger gives empty text even if its owner has one.
INSTANTIATE_TEST_SUITE_P(
    String, OutputConversion,
    ::testing::Values(
        ConversionCase{"Float", kCtFloat, FloatValue(0.1f), Request::String, "'0.1'"},
        ConversionCase{"FloatExponent", kCtFloat, FloatValue(1e10f), Request::String, "'1e+010'"},
        ConversionCase{"FloatNaN", kCtFloat, FloatValue(kNaN), Request::String, "'nan'"},
        ConversionCase{"Int", kCtInt, IntValue(-42), Request::String, "'-42'"},
        ConversionCase{"AreaNull", kCtArea, Nothing, Request::String, "'0, 0, 0, 0'"},
        ConversionCase{"Area", kCtArea,
                       [](ConvertingInst& c) {
                           c.area = platform::RectF{1, 2, 3.5f, 4};
                       },
                       Request::String, "'1, 2, 3.5, 4'"},
        ConversionCase{"Trigger", kCtTrigger, Text("x"), Request::String, "''"},
        ConversionCase{"BooleanTrue", kCtBoolean, BoolValue(true), Request::String, "'True'"},
        ConversionCase{"BooleanFalse", kCtBoolean, BoolValue(false), Request::String, "'False'"},
        ConversionCase{"Point", kCtPoint,
                       [](ConvertingInst& c) {
                           c.pointValue = {1.5f, -2};
                       },
                       Request::String, "'1.5, -2'"},
        ConversionCase{"FloatArray", kCtFloatArray, FourFloats, Request::String,
                       "'1\r\n0.5\r\n2\r\n3\r\n'"},
        ConversionCase{"FloatArrayNull", kCtFloatArray,
                       [](ConvertingInst& c) { c.floatArrayNull = true; }, Request::String, "''"},
        ConversionCase{"IntArray", kCtIntArray,
                       [](ConvertingInst& c) {
                           c.intArray = {1, -2};
                       },
                       Request::String, "'1\r\n-2\r\n'"},
        ConversionCase{"StringArray", kCtStringArray,
                       [](ConvertingInst& c) {
                           // An element that looks like a format must come out as it is; it would
                           // be altered if it were itself used as the format string.
                           c.stringArray = {"a", "%d"};
                       },
                       Request::String, "'a\r\n%d\r\n'"},
        ConversionCase{"PointArray", kCtPointArray,
                       [](ConvertingInst& c) {
                           c.pointArray = {{1, 2}, {0.25f, 0}};
                       },
                       Request::String, "'1, 2\r\n0.25, 0\r\n'"},
        ConversionCase{"StringOwn", kCtString, Text("abc"), Request::String, "'abc'"},
        ConversionCase{"ValueAsksTheOwnersString", kCtValue, Text("v"), Request::String, "'v'"}),
    [](const auto& info) { return std::string(info.param.name); });

// An array of the requested type is passed through, and a null one stays null. A single number
// becomes an array of one element. A string or template output asks its owner for the float array,
// an int array asked for floats gives just its count, and a trigger has no array at all. The
// 2.99999 case shows that an int array element follows the same rounding as a plain int.
INSTANTIATE_TEST_SUITE_P(
    Arrays, OutputConversion,
    ::testing::Values(
        ConversionCase{"FloatArrayOwn", kCtFloatArray, FourFloats, Request::FloatArray,
                       "[1 0.5 2 3]"},
        ConversionCase{"StringAsksTheOwnersFloatArray", kCtString, FourFloats, Request::FloatArray,
                       "[1 0.5 2 3]"},
        ConversionCase{"TemplateAsksTheOwnersFloatArray", kCtTemplate, FourFloats,
                       Request::FloatArray, "[1 0.5 2 3]"},
        ConversionCase{"TriggerHasNoFloatArray", kCtTrigger, FourFloats, Request::FloatArray,
                       "null"},
        ConversionCase{"IntAsOneFloat", kCtInt, IntValue(5), Request::FloatArray, "[5]"},
        ConversionCase{"BooleanAsOneFloat", kCtBoolean, BoolValue(true), Request::FloatArray,
                       "[1]"},
        ConversionCase{"IntArrayAsItsCount", kCtIntArray,
                       [](ConvertingInst& c) {
                           // Three equal elements of 4 make the count 3 differ from every element.
                           c.intArray = {4, 4, 4};
                       },
                       Request::FloatArray, "[3]"},
        ConversionCase{"FloatAsOneInt", kCtFloat, FloatValue(2.99999f), Request::IntArray, "[3]"},
        ConversionCase{"IntArrayOwn", kCtIntArray,
                       [](ConvertingInst& c) {
                           c.intArray = {7, 8};
                       },
                       Request::IntArray, "[7 8]"},
        ConversionCase{"TriggerHasNoIntArray", kCtTrigger, Nothing, Request::IntArray, "null"},
        ConversionCase{"IntAsOneString", kCtInt, IntValue(7), Request::StringArray, "['7']"},
        ConversionCase{"StringArrayOwn", kCtStringArray,
                       [](ConvertingInst& c) { c.stringArray = {"x"}; }, Request::StringArray,
                       "['x']"},
        ConversionCase{"FloatAsOnePoint", kCtFloat, FloatValue(2), Request::PointArray, "[(2, 2)]"},
        ConversionCase{"PointArrayOwnNull", kCtPointArray,
                       [](ConvertingInst& c) { c.pointArrayNull = true; }, Request::PointArray,
                       "null"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputConversion, ExactFloatsShowEightSignificantDigits)
{
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 1, kCtFloat);
    component->floatValue = 1.0f / 3.0f;
    EXPECT_EQ(component->m_outputs[0]->GetString(1), "0.333333");
    // The setting is read when the text is made, so it takes effect on the existing output without
    // rebuilding anything.
    GetPreferences().m_displayExactFloats = true;
    EXPECT_EQ(component->m_outputs[0]->GetString(2), "0.33333334");
    // The same output is switched to a point, whose coordinates follow the same setting. The 2
    // stays short, as eight is the most digits shown, not a fixed width.
    component->m_outputs[0]->SetType(kCtPoint);
    component->pointValue = {1.0f / 3.0f, 2};
    EXPECT_EQ(component->m_outputs[0]->GetString(3), "0.33333334, 2");
    // Later tests in the same process expect six digits. The checks above do not end the test when
    // they fail, so this line is reached either way.
    ResetPreferences();
}

// The integer conversion asks the owner for its text twice, first to look for a word for true and
// then to read the number. An owner whose answer changes between the calls is therefore read from
// its second text.
TEST(OutputConversion, TextIsAskedAgainForTheInteger)
{
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 1, kCtString);
    int asked = 0;
    // The first answer is no word for true, which sends the conversion on to its second question.
    component->onString = [&](int32_t, int) { return ++asked == 1 ? "no" : "25"; };
    EXPECT_EQ(component->m_outputs[0]->GetInt(1), 25);
    EXPECT_EQ(asked, 2);
}

// The output keeps one array for its converted value and refills it. A pointer from an earlier
// request stays usable but shows the newest value, so a caller that needs the old one has to copy
// it.
TEST(OutputConversion, ConvertedArrayIsReusedAndHoldsTheLatestValue)
{
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 1, kCtFloat);
    component->floatValue = 1;
    CInst::FloatArray* first = component->m_outputs[0]->GetFloatArray(1);
    component->floatValue = 2;
    CInst::FloatArray* second = component->m_outputs[0]->GetFloatArray(2);
    // Equal addresses mean that the first pointer now also sees the 2.
    EXPECT_EQ(first, second);
    EXPECT_EQ(*second, (CInst::FloatArray{2}));
}

// A caller that uses only the start of a text (a paint, a host's name field) bounds what an
// array's text makes: the answer is the whole text's start, however many elements the array or
// bytes one element holds; nested bounds keep the smaller.
TEST(OutputConversion, AnArraysTextStopsAtTheCallersBound)
{
    // About a million elements, each giving several bytes, so that the whole text is far longer
    // than any bound tried below.
    constexpr size_t kElements = 1 << 20;
    const std::string longElement(size_t(1) << 24, 'x');
    struct Case
    {
        const char* name;
        int type;
        std::function<void(ConvertingInst&)> fill;
    };
    const Case cases[] = {
        {"floats", kCtFloatArray, [](ConvertingInst& c) { c.floatArray.assign(kElements, 0.25f); }},
        {"ints", kCtIntArray, [](ConvertingInst& c) { c.intArray.assign(kElements, 12345); }},
        {"strings", kCtStringArray,
         [](ConvertingInst& c) { c.stringArray.assign(kElements, "abc"); }},
        {"one long string", kCtStringArray,
         [&](ConvertingInst& c) {
             // The long element stands in the middle. The text before it, "a" and its line end,
             // takes 3 bytes, so a bound of 100 falls 97 bytes into the long element and the cut
             // has to happen inside it.
             c.stringArray = {"a", longElement, "b"};
         }},
        {"points", kCtPointArray,
         [](ConvertingInst& c) {
             c.pointArray.assign(kElements, platform::PointF{1, 2});
         }},
    };
    for (const Case& c : cases)
    {
        TestSchematic schematic;
        auto* component = new ConvertingInst(schematic.root, 0, 1, c.type);
        schematic.root->m_content->AddComponent(component);
        c.fill(*component);
        CConnectorOut& output = *component->m_outputs[0];
        // Taken before any bound exists, as the reference for all the shortened texts.
        const std::string whole = output.GetString(1);
        // The text must exceed the inner bound of 1 << 20 used below; otherwise the check of
        // nested bounds would prove less.
        ASSERT_GT(whole.size(), size_t(1) << 20) << c.name;
        // The bounds cover no text at all, a cut in the first element and cuts further on. With
        // the floats each element takes 6 bytes, so 100 is sixteen elements and the four
        // characters of the next, without its line end.
        for (const size_t bound : {size_t(0), size_t(1), size_t(100), size_t(4097)})
        {
            // The bound holds for as long as this object lives and reaches the conversion without
            // being passed as an argument.
            const CTextBound outer(bound);
            EXPECT_EQ(output.GetString(2), whole.substr(0, bound)) << c.name << " " << bound;
            // A wider bound inside a narrower one must not lift it, so the size stays that of the
            // outer bound.
            const CTextBound inner(1 << 20);
            EXPECT_EQ(output.GetString(3).size(), bound) << c.name << " " << bound;
        }
        // Both bounds have ended with the loop body, so the full text is back, which shows that
        // nothing cut short was kept.
        EXPECT_EQ(output.GetString(4).size(), whole.size()) << c.name;
    }
}

TEST(OutputConversion, OutputWithoutOwnerAnswersNothing)
{
    // The first argument is the owner. With none there is nobody to ask, and each request must
    // give the empty value of its type instead of following the null pointer.
    CConnectorOut output(nullptr, 0, 0, 0);
    output.SetType(kCtString);
    EXPECT_EQ(Ask(output, Request::Int), "0");
    EXPECT_EQ(Ask(output, Request::Boolean), "false");
    EXPECT_EQ(Ask(output, Request::String), "''");
    EXPECT_EQ(Ask(output, Request::Point), "(0, 0)");
    EXPECT_EQ(Ask(output, Request::FloatArray), "null");
    EXPECT_EQ(output.R2L_GetPaintTool(1), nullptr);
}

// The sensor board reads the outputs named "Unique..." as integers, whatever their type.
class SensorBoardInst : public CInst
{
public:
    // The type id is what makes this component a sensor board for the output, and the base class
    // also sets up the outputs that the test uses.
    explicit SensorBoardInst(CInstCustom* parent) : CInst(kTypeIdQuillbox, parent, {0, 0}) {}
    // The two answers are chosen so that the route shows: 77 can only come from the integer
    // question, and 2 only from converting the float.
    int32_t R2L_GetInt(int32_t, int) override { return 77; }
    float R2L_GetFloat(int32_t, int) override { return 2.5f; }
};

TEST(OutputConversion, SensorBoardUniqueOutputsAreReadAsIntegers)
{
    TestSchematic schematic;
    auto* board = new SensorBoardInst(schematic.root);
    schematic.root->m_content->AddComponent(board);
    ASSERT_EQ(board->GetTypeId(), kTypeIdQuillbox);
    // Both entries are indexed below, so their presence is asserted first.
    ASSERT_GE(board->m_outputs.size(), 2u);
    CConnectorOut* unique = board->m_outputs[0];
    CConnectorOut* other = board->m_outputs[1];
    // Both outputs are made floats, leaving the name as the only difference between them.
    unique->SetType(kCtFloat);
    unique->SetName("Unique ID");
    other->SetType(kCtFloat);
    other->SetName("Temperature");
    EXPECT_EQ(unique->GetInt(1), 77);
    // Without the special name the ordinary conversion applies, and 2.5 is cut to 2.
    EXPECT_EQ(other->GetInt(1), 2);
}

TEST(OutputConversion, ColourOutputGivesASolidBrushOfItsColour)
{
    TestSchematic schematic;
    auto* component = new ConvertingInst(schematic.root, 0, 1, kCtColour);
    schematic.root->m_content->AddComponent(component);
    CConnectorOut* output = component->m_outputs[0];

    // Without a colour the brush is opaque black.
    CPaintTool* tool = output->R2L_GetPaintTool(1);
    // An owner without a colour still yields a tool, so a caller that paints with a colour output
    // does not receive null here.
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetKind(), CPaintTool::kSolidBrush);
    auto* brush = dynamic_cast<platform::SolidBrush*>(tool->GetBrush());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->GetColor().GetValue(), 0xFF000000u);

    component->color = platform::Color(0x80102030u);
    CPaintTool* again = output->R2L_GetPaintTool(2);
    // The output owns one tool and recolours it, so the pointer from the first request now stands
    // for the new colour as well.
    EXPECT_EQ(again, tool);
    // The brush is fetched anew, because only the tool is known to stay the same object.
    brush = dynamic_cast<platform::SolidBrush*>(again->GetBrush());
    ASSERT_NE(brush, nullptr);
    // The alpha of 0x80 is kept; opaque is only the default for a missing colour.
    EXPECT_EQ(brush->GetColor().GetValue(), 0x80102030u);

    // Any other type answers with the owner's paint tool.
    output->SetType(kCtPaintTool);
    // Compared by address: for this type the output hands on the owner's tool and not the brush it
    // made before.
    EXPECT_EQ(output->R2L_GetPaintTool(3), &component->ownPaintTool);
}

// Areas and colours are not converted. Even a float output hands out pointers to the owner's own
// objects, so the comparison is by address and a copy with equal contents would fail.
TEST(OutputConversion, ObjectsPassUnchanged)
{
    TestSchematic schematic;
    auto* component = new ConvertingInst(schematic.root, 0, 1, kCtFloat);
    schematic.root->m_content->AddComponent(component);
    component->area = platform::RectF{1, 1, 1, 1};
    component->color = platform::Color(0xFF00FF00u);
    EXPECT_EQ(component->m_outputs[0]->GetArea(1), &*component->area);
    EXPECT_EQ(component->m_outputs[0]->GetColor(1), &*component->color);
}

} // namespace
