/*
 * Checks how Ruby values become C++ booleans, numbers, text, colours, points, arrays and bytes,
 * and how a CScriptArg turns into a Ruby value and takes one back. Script values are made and
 * converted inside RunOnInterpreter, and the plain C++ results are compared after it returns. The
 * table tests go through Convert, which evaluates one piece of Ruby and applies one conversion
 * function. Tests that need several steps share local variables with their lambda by reference.
 * C++ text is in Windows-1252 on both sides of the conversions, while Ruby strings hold UTF-8.
 */
#include "script/ScriptConversion.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Font.h"
#include "platform/draw/Pen.h"
#include "platform/draw/StringFormat.h"
#include "primitives/gui/draw/PaintTool.h"
#include "script/ScriptArg.h"
#include "script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// Evaluates code on the interpreter thread and converts its value there.
template <typename Result>
Result Convert(const std::string& code, Result (*conversion)(ScriptValue))
{
    // The lambda writes to this local by reference, so Convert relies on RunOnInterpreter
    // returning only after the lambda has run. Result must be default-constructible. Only the
    // converted C++ value leaves the interpreter thread, not the ScriptValue.
    Result result{};
    RunOnInterpreter([&] { result = conversion(EvalScriptText(code)); });
    return result;
}

// One row: Ruby source and the value it must convert to. The source doubles as the label printed
// when the row fails.
struct BoolCase
{
    const char* code;
    bool expected;
};

TEST(ScriptToBool, FollowsTheTable)
{
    // The rule differs from Ruby's own truthiness, where 0 and every string count as true. Here a
    // number is true when it is not zero, which includes NaN and an Integer too big for a machine
    // word, while strings, symbols and arrays are false whatever they hold.
    const BoolCase cases[] = {
        {"true", true},    {"false", false}, {"nil", false}, {"1", true},   {"0", false},
        {"-3", true},      {"2**70", true},  {"0.0", false}, {"0.5", true}, {"Float::NAN", true},
        {"'true'", false}, {":yes", false},  {"[1]", false},
    };
    for (const BoolCase& c : cases)
        EXPECT_EQ(Convert<bool>(c.code, ScriptToBool), c.expected) << c.code;
}

struct IntCase
{
    const char* code;
    int32_t expected;
};

TEST(ScriptToInt, FollowsTheTable)
{
    // Floats are cut towards zero, so 2.9 gives 2 and -2.9 gives -2, and 2147483647.5 still fits.
    // Text is read as leading blanks, a sign and digits up to the first other character: '42abc'
    // gives 42 and 'x1' gives 0. The lowest value is written as -2147483647 - 1 because 2147483648
    // does not fit an int literal.
    const IntCase cases[] = {
        {"nil", 0},
        {"false", 0},
        {"true", 1},
        {"2.9", 2},
        {"-2.9", -2},
        // A Float beyond 32 bits (or NaN) gives the lowest value, as the processor's
        // conversion does.
        {"1e20", -2147483647 - 1},
        {"0.0 / 0", -2147483647 - 1},
        {"2147483647.5", 2147483647},
        {"'42abc'", 42},
        {"'  -7'", -7},
        {"'x1'", 0},
        // A text beyond 32 bits reads as the nearest end of the range.
        {"'99999999999'", 2147483647},
        {"'-99999999999'", -2147483647 - 1},
        {"2**31 - 1", 2147483647},
        {"-2**31", -2147483647 - 1},
        {"[3]", 0},
        {":sym", 0},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(Convert<int32_t>(c.code, ScriptToInt), c.expected) << c.code;
}

// Integers differ here from Floats and text, which give an end of the range instead of raising.
// The error is caught by a rescue inside the script, so the conversion has to run within a method
// called from Ruby; in a table row it would run after the evaluation had ended, outside any
// rescue.
TEST(ScriptToInt, IntegerBeyond32BitsRaisesTheInterpretersRangeError)
{
    // The setters of Midi read their number with ScriptToInt.
    EXPECT_EQ(
        EvaluateScript("begin; Midi.new.status = 2**40; 'no'; rescue RangeError; 'range'; end"),
        "range");
    // 2**31 is the first Integer above the range, one more than the 2**31 - 1 that the table
    // accepts.
    EXPECT_EQ(
        EvaluateScript("begin; Midi.new.status = 2**31; 'no'; rescue RangeError; 'range'; end"),
        "range");
}

struct FloatCase
{
    const char* code;
    double expected;
};

TEST(ScriptToDouble, FollowsTheTable)
{
    // Text is read up to the first character that cannot belong to the number, so '1.5e2xyz' gives
    // 150. A comma is not a decimal separator: '2,5' gives 2. The expected values are exact in
    // binary, which makes EXPECT_EQ usable on doubles.
    const FloatCase cases[] = {
        {"nil", 0.0},          {"true", 1.0}, {"1.25", 1.25}, {"3", 3.0},
        {"'1.5e2xyz'", 150.0}, {"'x'", 0.0},  {"[1.0]", 0.0}, {"'2,5'", 2.0},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(Convert<double>(c.code, ScriptToDouble), c.expected) << c.code;
    // 0.1 has no exact binary form, so this compares against the float literal; the double 0.1
    // would not be equal.
    EXPECT_EQ(Convert<float>("0.1", ScriptToFloat), 0.1f);
}

// The expected text is in Windows-1252 and ends at its first zero byte, being a C string.
struct StringCase
{
    const char* code;
    const char* expected;
};

TEST(ScriptToString, FollowsTheTable)
{
    const StringCase cases[] = {
        {"true", "True"},
        {"false", ""},
        {"nil", ""},
        {":name", "name"},
        {"'text'", "text"},
        {"12", "12"},
        {"1.5", "1.5"},
        {"[1, 'a']", "[1, \"a\"]"},
        {"\"a\\0b\"", "a"},
        {"o = Object.new; def o.to_s; raise 'no'; end; o", ""},
        {"\"caf\\u00e9\"", "caf\xE9"},
        {"\"\\u20ac\"", "\x80"},
        // Not representable in Windows-1252: the UTF-8 bytes stay.
        {"\"\\u4e00\"", "\xE4\xB8\x80"},
    };
    for (const StringCase& c : cases)
        EXPECT_EQ(Convert<std::string>(c.code, ScriptToString), c.expected) << c.code;
}

// Expected colours are written as 0xAARRGGBB.
struct ColorCase
{
    const char* code;
    uint32_t expected;
};

TEST(ScriptToColor, FollowsTheTable)
{
    // A number from 0 to 255 is an opaque grey, so 128 gives FF808080; any other is taken as the
    // whole ARGB value, so 256 gives 00000100. Names ignore case and surrounding blanks, and an
    // unknown one gives opaque black. Arrays go by length: one element is a grey, two are alpha
    // and grey, three are red, green and blue, four or more are alpha first with the rest ignored.
    // Elements keep their low byte: 300 is 256 + 44, hence 2C.
    const ColorCase cases[] = {
        {"128", 0xFF808080},
        {"0", 0xFF000000},
        {"255", 0xFFFFFFFF},
        {"256", 0x00000100},
        {"-1", 0xFFFFFFFF},
        {"12.9", 0xFF0C0C0C},
        {"' red '", 0xFFFF0000},
        {":Red", 0xFFFF0000},
        {"'nosuch'", 0xFF000000},
        {"'transparent'", 0x00FFFFFF},
        {"'Cyan'", 0xFF00FFFF},
        {"'MAGENTA'", 0xFFFF00FF},
        {"'aliceblue'", 0xFFF0F8FF},
        {"'yellowgreen'", 0xFF9ACD32},
        {"[10, 20, 30]", 0xFF0A141E},
        {"[0, 255]", 0x00FFFFFF},
        {"[300, 1, 2, 3]", 0x2C010203},
        {"[]", 0xFF000000},
        {"[5]", 0xFF050505},
        {"[1, 2, 3, 4, 5]", 0x01020304},
        {"[1.9, 2, 3]", 0xFF010203},
        {"nil", 0xFF000000},
        {"Object.new", 0xFF000000},
    };
    for (const ColorCase& c : cases)
        EXPECT_EQ(Convert<uint32_t>(c.code, ScriptToColor), c.expected) << c.code;
}

TEST(ScriptToPoint, ClampsAndRefusesShortArrays)
{
    platform::PointF point(7.0f, 7.0f);
    // The flags start at the opposite of the expected result, so a lambda that never ran would
    // fail the test.
    bool converted = false;
    platform::PointF nanPoint;
    // Starts at 7, 7 to show that a refused array leaves the target as it was.
    platform::PointF kept(7.0f, 7.0f);
    bool shortConverted = true;
    platform::RectF area;
    bool areaConverted = false;
    RunOnInterpreter(
        [&]
        {
            converted = ScriptToPoint(EvalScriptText("[1e9, 2]"), 1.0f, point);
            // NaN compares false with everything, yet it must still end inside the limits; it
            // lands on the lower one, as -1e12 does.
            ScriptToPoint(EvalScriptText("[Float::NAN, -1e12]"), 1.0f, nanPoint);
            shortConverted = ScriptToPoint(EvalScriptText("[1]"), 1.0f, kept);
            // The third argument scales the coordinates: 1 becomes 2 and 4e9 becomes 8e9. That is
            // far above the 1e8 at which points are held, so areas are not clamped the same way.
            areaConverted = ScriptToArea(EvalScriptText("[1, 2, 3, 4e9]"), 2.0f, area);
        });
    EXPECT_TRUE(converted);
    EXPECT_EQ(point.X, 100000000.0f);
    EXPECT_EQ(point.Y, 2.0f);
    EXPECT_EQ(nanPoint.X, -100000000.0f);
    EXPECT_EQ(nanPoint.Y, -100000000.0f);
    EXPECT_FALSE(shortConverted);
    EXPECT_EQ(kept.X, 7.0f);
    EXPECT_TRUE(areaConverted);
    EXPECT_EQ(area.X, 2.0f);
    EXPECT_EQ(area.Height, 8e9f);
}

TEST(ScriptToArrays, ConvertElementByElement)
{
    std::vector<platform::PointF> points;
    std::vector<platform::PointF> refused;
    std::vector<float> floats;
    // Holds a 9 beforehand to show that converting an empty array returns false and leaves the
    // vector alone.
    std::vector<int32_t> ints = {9};
    std::vector<std::string> texts;
    bool refusedResult = true;
    bool emptyResult = true;
    RunOnInterpreter(
        [&]
        {
            // A wrong element after the first becomes a point with zeros, and a missing coordinate
            // reads as 0, so the result still has three points. With the wrong element in first
            // place, as in the next call, the whole array is refused.
            ScriptToPointArray(EvalScriptText("[[1, 2], 5, [3]]"), 1.0f, points);
            refusedResult = ScriptToPointArray(EvalScriptText("[5, [1, 2]]"), 1.0f, refused);
            ScriptToFloatArray(EvalScriptText("[1, '2.5', nil]"), floats);
            emptyResult = ScriptToIntArray(EvalScriptText("[]"), ints);
            ScriptToStringArray(EvalScriptText("[:a, true, 3]"), texts);
        });
    // ASSERT rather than EXPECT, because the lines below index into the vector.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].X, 1.0f);
    EXPECT_EQ(points[0].Y, 2.0f);
    EXPECT_EQ(points[1].X, 0.0f);
    EXPECT_EQ(points[2].Y, 0.0f);
    EXPECT_FALSE(refusedResult);
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(floats, (std::vector<float>{1.0f, 2.5f, 0.0f}));
    EXPECT_FALSE(emptyResult);
    EXPECT_EQ(ints, std::vector<int32_t>{9});
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "True", "3"}));
}

TEST(ScriptStrings, Cp1252RoundTripsThroughUtf8)
{
    std::string bytes;
    std::string back;
    std::vector<uint8_t> raw;
    bool rawFromNumber = true;
    RunOnInterpreter(
        [&]
        {
            // E9 and 80 are é and the euro sign in Windows-1252. Inside Ruby they take two and
            // three UTF-8 bytes, which ScriptToBytes shows unchanged; ScriptToString turns them
            // back into one byte each.
            ScriptValue text = ToScriptString("caf\xE9 \x80");
            ScriptToBytes(text, raw);
            back = ScriptToString(text);
            // The length is passed explicitly because the data begins with a zero byte. These
            // bytes must come back without any change of encoding, unlike the text above.
            ScriptValue binary = MakeScriptBytes("\x00\xFF", 2);
            std::vector<uint8_t> binaryBytes;
            ScriptToBytes(binary, binaryBytes);
            bytes.assign(binaryBytes.begin(), binaryBytes.end());
            std::vector<uint8_t> none;
            rawFromNumber = ScriptToBytes(EvalScriptText("5"), none);
        });
    EXPECT_EQ(std::string(raw.begin(), raw.end()), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(back, "caf\xE9 \x80");
    EXPECT_EQ(bytes, std::string("\x00\xFF", 2));
    EXPECT_FALSE(rawFromNumber);
    // Script source is converted as well: the literal's E9 byte arrives as one UTF-8 character, so
    // Ruby counts 4 characters.
    EXPECT_EQ(EvaluateScript("'caf\xE9'.encoding.name + ' ' + 'caf\xE9'.size.to_s"), "UTF-8 4");
}

TEST(ScriptText, EvaluationReportsRaisesAndInstanceEvalUsesTheReceiver)
{
    int state = -1;
    int instanceState = -1;
    std::string fromInstance;
    RunOnInterpreter(
        [&]
        {
            // A raise is reported as a non-zero state and does not leave the call as an error.
            EvalScriptText("raise 'broken'", &state);
            // The global keeps the object referenced by the interpreter while C++ holds only its
            // ScriptValue.
            ScriptValue receiver = EvalScriptText("$receiver = Struct.new(:x).new(5)");
            // x is found as a method of the receiver, whose field is 5, so the text evaluates to
            // 10 only if self is the struct.
            fromInstance =
                ScriptToString(InstanceEvalScriptText(receiver, "x * 2", &instanceState));
        });
    EXPECT_NE(state, 0);
    EXPECT_EQ(instanceState, 0);
    EXPECT_EQ(fromInstance, "10");
}

TEST(ScriptText, SingletonMethodsAreListedAndRemovedExceptTheKeptOnes)
{
    std::vector<std::string> before;
    std::vector<std::string> after;
    std::string calls;
    RunOnInterpreter(
        [&]
        {
            // Stored in a global so that the second script, further down, can call the same
            // object.
            ScriptValue object = EvalScriptText(
                "$object = Object.new; def $object.keep; 1; end; def $object.drop; 2; end; "
                "$object");
            GetSingletonMethodNames(object, before);
            RemoveSingletonMethodsExcept(object, {"keep"});
            GetSingletonMethodNames(object, after);
            // Calling drop after its removal raises NoMethodError, which the inline rescue turns
            // into 'gone'. This proves the method is really gone and not merely left out of the
            // list.
            calls = ScriptToString(
                EvalScriptText("[$object.keep, ($object.drop rescue 'gone')].join(',')"));
        });
    // Sorted so that the test does not depend on the order in which the names are listed.
    std::sort(before.begin(), before.end());
    EXPECT_EQ(before, (std::vector<std::string>{"drop", "keep"}));
    EXPECT_EQ(after, std::vector<std::string>{"keep"});
    EXPECT_EQ(calls, "1,gone");
}

TEST(ScriptText, HasClassNameComparesExactly)
{
    bool exact = false;
    bool other = true;
    RunOnInterpreter(
        [&]
        {
            exact = ScriptHasClassName(EvalScriptText("[]"), "Array");
            other = ScriptHasClassName(EvalScriptText("[]"), "array");
        });
    EXPECT_TRUE(exact);
    EXPECT_FALSE(other);
}

// One row: fill gives a fresh argument its value, and inspected is the Windows-1252 description
// expected of the resulting Ruby value. fill is a std::function because one of the lambdas has a
// capture.
struct ArgCase
{
    const char* name;
    std::function<void(CScriptArg&)> fill;
    const char* inspected;
};

TEST(ScriptArg, BecomesTheScriptValueOfItsType)
{
    // Static, so the lambdas in the table can name these objects without capturing them.
    // SetBorrowed is given their addresses, so they must outlive the arguments and their copies.
    // note is an ordinary local, which is why its lambda captures it.
    static const std::vector<float> floats = {1.5f, 2.0f};
    static const std::vector<int32_t> ints = {3, -4};
    static const std::vector<std::string> texts = {"a", "\xE9"};
    static const std::vector<platform::PointF> points = {{1.0f, 2.0f}};
    static const platform::RectF area(1.0f, 2.0f, 3.0f, 4.0f);
    // Status 0x91 is 144 plus channel index 1; the script sees them apart, with channels counted
    // from 1, hence [144, 2, 60, 100].
    CMidiMessage note = CMidiMessage::FromShortMessage(0x91, 60, 100);
    static const platform::Color colour(0x80010203u);
    // empty is never given a pen or brush and must become nil.
    static CPaintTool pen, hatch, empty;
    pen.TakePen(std::make_unique<platform::Pen>(platform::Color(0xFF0000FFu), 2.0f));
    hatch.TakeBrush(CPaintTool::kHatchBrush,
                    std::make_unique<platform::HatchBrush>(platform::HatchStyle::Cross,
                                                           platform::Color(0xFF000000u)));
    static const platform::Bitmap bitmap(3, 2);
    static const platform::Font font("Verdana", 12.0f, 1);
    static platform::StringFormat format;
    format.SetFormatFlags(4096);
    format.SetAlignment(platform::StringAlignment::Center);
    format.SetLineAlignment(platform::StringAlignment::Far);
    // A null pointer does not give the same result for each type: a missing area becomes an empty
    // array, a missing colour or bitmap becomes nil. Colours are dumped as alpha, red, green,
    // blue, so 0x80010203 reads 128:1:2:3. The format dump is flags, alignment, line alignment,
    // with Center as 1 and Far as 2.
    const ArgCase cases[] = {
        {"none", [](CScriptArg&) {}, "nil"},
        {"string", [](CScriptArg& a) { a.SetString("caf\xE9"); }, "\"caf\xE9\""},
        {"float", [](CScriptArg& a) { a.SetFloat(0.5f); }, "0.5"},
        {"int", [](CScriptArg& a) { a.SetInt(-7); }, "-7"},
        {"bool", [](CScriptArg& a) { a.SetBool(true); }, "true"},
        {"point",
         [](CScriptArg& a) {
             a.SetPoint({1.0f, 2.0f});
         },
         "[1.0, 2.0]"},
        {"area", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kArea, &area); },
         "[1.0, 2.0, 3.0, 4.0]"},
        {"no area", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kArea, nullptr); }, "[]"},
        {"floats", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kFloatArray, &floats); },
         "[1.5, 2.0]"},
        {"ints", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kIntArray, &ints); }, "[3, -4]"},
        {"texts", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kStringArray, &texts); },
         "[\"a\", \"\xE9\"]"},
        {"points", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kPointArray, &points); },
         "[[1.0, 2.0]]"},
        {"midi", [&note](CScriptArg& a) { a.SetMidi(note); }, "Midi [144, 2, 60, 100]"},
        {"colour", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kColour, &colour); },
         "Color 128:1:2:3"},
        {"no colour", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kColour, nullptr); }, "nil"},
        {"pen", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kPaintTool, &pen); },
         "Pen 255:0:0:255:2.000000"},
        {"hatch", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kPaintTool, &hatch); },
         "HatchBrush"},
        {"empty tool", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kPaintTool, &empty); }, "nil"},
        {"bitmap", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kBitmap, &bitmap); },
         "Bitmap [3, 2]"},
        {"no bitmap", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kBitmap, nullptr); }, "nil"},
        {"font", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kFont, &font); },
         "Font Verdana:12.000000:1"},
        {"format", [](CScriptArg& a) { a.SetBorrowed(CScriptArg::kStringFormat, &format); },
         "StringFormat 4096:1:2"},
        {"connector", [](CScriptArg& a) { a.SetConnector(2, "in"); }, "Connector [2, \"in\"]"},
    };
    for (const ArgCase& c : cases)
    {
        CScriptArg arg;
        c.fill(arg);
        // The copy is what gets converted, so every row also checks that copying keeps the type
        // and value.
        CScriptArg copy(arg);
        std::string inspected;
        RunOnInterpreter(
            [&]
            {
                ScriptValue value = copy.ToScriptValue();
                // The text runs with the value as self, so index, name or widthPixels are calls on
                // it. The order of the tests matters: Midi, connector and bitmap are described by
                // their own properties before the general _dump test is reached, and plain values
                // fall through to inspect.
                inspected = ScriptToString(InstanceEvalScriptText(
                    value, "is_a?(Midi) ? 'Midi ' + to_array.inspect : is_a?(RubyEditConnector) ? "
                           "'Connector ' + [index, name].inspect : is_a?(Bitmap) ? "
                           "'Bitmap ' + [widthPixels, heightPixels].inspect : "
                           "respond_to?(:_dump) ? self.class.name + ' ' + _dump(0) : "
                           "self.class.name == 'HatchBrush' ? 'HatchBrush' : inspect"));
                if (value == kScriptNil)
                    inspected = "nil";
            });
        EXPECT_EQ(inspected, c.inspected) << c.name;
    }
}

TEST(ScriptArg, TakesScriptResults)
{
    CScriptArg arg;
    arg.SetInt(5);
    std::vector<std::string> seen;
    RunOnInterpreter(
        [&]
        {
            // One argument is reused for the whole list, so each entry also shows what the
            // previous result left behind. The order of the scripts is part of the test.
            for (const char* code : {"nil", "true", "2.5", "'caf\xE9'", "12", "2**40", "[1]"})
            {
                arg.SetFromScriptResult(EvalScriptText(code));
                seen.push_back(std::to_string(arg.GetType()) + ":" + std::to_string(arg.GetInt()) +
                               ":" + arg.GetString());
            }
        });
    // Each entry is type, integer, text. nil leaves the initial 5 in place, and 2**40 and [1]
    // leave the 12 before them, since neither is taken over. An accepted result clears what the
    // old type held: after true the integer reads 0, and after 12 the text is empty again.
    EXPECT_EQ(seen, (std::vector<std::string>{"3:5:", "15:0:", "2:0:", "1:0:caf\xE9",
                                              "3:12:", "3:12:", "3:12:"}));
}

} // namespace
