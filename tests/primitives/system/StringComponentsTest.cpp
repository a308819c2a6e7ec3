// The string components read through their outputs: a table of cases per component, with
// their inputs answered by sources, and the way input triggers reach their outputs.

#include "platform/Log.h"
#include "primitives/flow/MathsBench.h"
#include "primitives/system/InstStringCharset.h"
#include "primitives/system/InstStringFind.h"
#include "primitives/system/InstStringReplace.h"
#include "primitives/system/InstStringSplit.h"
#include "primitives/system/InstStringToHex.h"
#include "primitives/system/InstStringToStringArray.h"

#include <gtest/gtest.h>

namespace
{

// An input left unlinked.
Value Unlinked()
{
    // A default Value has the type kCtTemplate, which EvaluateStringCase takes as the sign to skip
    // the input.
    return Value{};
}

// One table row, filled by position, so a field added in the middle shifts the rows below. A row
// may list fewer inputs than its component has, and the rest stay unlinked: FindFirst gives two
// where FindFromEnd gives four.
struct StringCase
{
    // Ends up in the name of the test through NameOf, so it must be unique within its table and
    // hold only letters, digits and underscores.
    const char* name;
    int typeId;
    std::vector<Value> inputs; // by input index; Unlinked() leaves the input without a link
    int output;
    Value expected; // its type chooses the request
};

// The component of the case, its linked inputs answered by sources, asked at the output.
Value EvaluateStringCase(const StringCase& c)
{
    TestSchematic schematic;
    CInst* component = CreateInstById(c.typeId, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(component);
    for (size_t index = 0; index < c.inputs.size(); ++index)
    {
        // The index still advances past a skipped input, so later values keep their places:
        // {Unlinked(), S("a")} links "a" to input 1.
        if (c.inputs[index].type == kCtTemplate)
            continue;
        auto* source = new ValueSource(schematic.root, c.inputs[index]);
        schematic.root->m_content->AddComponent(source);
        schematic.Link(source, 0, component, static_cast<int>(index));
    }
    Value result;
    // The expected type decides which request is made, so the answer takes the same type and only
    // the member for it is filled.
    result.type = c.expected.type;
    switch (c.expected.type)
    {
    case kCtString:
        result.s = component->R2L_GetString(7, c.output);
        break;
    case kCtInt:
        result.i = component->R2L_GetInt(7, c.output);
        break;
    case kCtStringArray:
        // A null array is recorded as missing, which keeps it apart from an empty one. The
        // elements are copied here because the result outlives the schematic of this call.
        if (CInst::StringArray* array = component->R2L_GetStringArray(7, c.output))
            result.sa = *array;
        else
            result.missing = true;
        break;
    default:
        ADD_FAILURE() << "no request for type " << c.expected.type;
    }
    return result;
}

class StringComponents : public testing::TestWithParam<StringCase>
{
};

TEST_P(StringComponents, AnswerTheirOutputs)
{
    const StringCase& c = GetParam();
    // The streamed call runs only when the comparison fails, and it then builds a second schematic
    // to print the answer.
    EXPECT_PRED2(SameValue, EvaluateStringCase(c), c.expected) << EvaluateStringCase(c);
}

std::string NameOf(const testing::TestParamInfo<StringCase>& info)
{
    return info.param.name;
}

// Differs from SA({}): for type 494 without an array, output 0 answers no array while output 1
// answers an empty one.
Value NoArray()
{
    return Missing(kCtStringArray);
}

// Both types take the place searched, the sought text, a flag to match case and a flag to search
// from the end; an unlinked flag counts as false. The answer is a zero-based index, or -1 when
// nothing is found, the sought text is empty or there is no array. From the end, "ab" in "abcab"
// gives 3, counted from the front. In "abca" the last "a" has no "b" after it, so the search goes
// on back to 0.
const StringCase kFindCases[] = {
    {"ArrayFindAbsent", 493, {SA({"a", "b"}), S("c")}, 0, I(-1)},
    {"ArrayFindIgnoresCase", 493, {SA({"x", "a", "A"}), S("a")}, 0, I(1)},
    {"ArrayFindMatchesCase", 493, {SA({"x", "a", "A"}), S("A"), B(true)}, 0, I(2)},
    {"ArrayFindFromEnd", 493, {SA({"a", "b", "A", "c"}), S("a"), B(false), B(true)}, 0, I(2)},
    {"ArrayFindNoArray", 493, {Unlinked(), S("a")}, 0, I(-1)},
    {"FindFirst", 435, {S("abcab"), S("ab")}, 0, I(0)},
    {"FindFromEnd", 435, {S("abcab"), S("ab"), B(false), B(true)}, 0, I(3)},
    {"FindFromEndOneCharacter", 435, {S("abcab"), S("b"), B(false), B(true)}, 0, I(4)},
    {"FindFromEndPastTheEnd", 435, {S("abca"), S("ab"), B(false), B(true)}, 0, I(0)},
    {"FindEmptySought", 435, {S("abc"), S("")}, 0, I(-1)},
    {"FindIgnoresCase", 435, {S("xABc"), S("bC")}, 0, I(2)},
    {"FindMatchesCase", 435, {S("xABc"), S("bC"), B(true)}, 0, I(-1)},
    {"FindAbsent", 435, {S("abc"), S("d")}, 0, I(-1)},
};
// The first argument goes in front of the suite's name, as in
// Find/StringComponents.AnswerTheirOutputs/FindFirst, so each table needs a prefix of its own.
INSTANTIATE_TEST_SUITE_P(Find, StringComponents, testing::ValuesIn(kFindCases), NameOf);

// For 494 and 436 output 0 gives the part before the position and output 1 the rest. The position
// is held between zero and the length: 10 on "abc" gives "abc" and "", and -2 leaves the whole
// text in the rest. Type 433 takes a start and a count. A count too large is cut, so 1 and 100 on
// "abc" give "bc", but a negative start is not raised to zero: it gives an empty text, as a
// negative count does.
const StringCase kSplitCases[] = {
    {"ArraySplitFirst", 494, {SA({"a", "b", "c"}), I(2)}, 0, SA({"a", "b"})},
    {"ArraySplitRest", 494, {SA({"a", "b", "c"}), I(2)}, 1, SA({"c"})},
    {"ArraySplitZeroFirst", 494, {SA({"a", "b", "c"}), I(0)}, 0, SA({})},
    {"ArraySplitZeroRest", 494, {SA({"a", "b", "c"}), I(0)}, 1, SA({"a", "b", "c"})},
    {"ArraySplitNegativeRest", 494, {SA({"a", "b"}), I(-3)}, 1, SA({"a", "b"})},
    {"ArraySplitBeyondFirst", 494, {SA({"a", "b"}), I(5)}, 0, SA({"a", "b"})},
    {"ArraySplitBeyondRest", 494, {SA({"a", "b"}), I(5)}, 1, SA({})},
    {"ArraySplitNoArrayFirst", 494, {Unlinked(), I(1)}, 0, NoArray()},
    {"ArraySplitNoArrayRest", 494, {Unlinked(), I(1)}, 1, SA({})},
    {"SplitLeft", 436, {S("abcdef"), I(2)}, 0, S("ab")},
    {"SplitRest", 436, {S("abcdef"), I(2)}, 1, S("cdef")},
    {"SplitBeyondLeft", 436, {S("abc"), I(10)}, 0, S("abc")},
    {"SplitBeyondRest", 436, {S("abc"), I(10)}, 1, S("")},
    {"SplitZeroLeft", 436, {S("abc"), I(0)}, 0, S("")},
    {"SplitNegativeRest", 436, {S("abc"), I(-2)}, 1, S("abc")},
    {"SubStr", 433, {S("abc"), I(1), I(100)}, 0, S("bc")},
    {"SubStrMiddle", 433, {S("abcdef"), I(2), I(3)}, 0, S("cde")},
    {"SubStrAtEnd", 433, {S("abc"), I(3), I(1)}, 0, S("")},
    {"SubStrNegativeStart", 433, {S("abc"), I(-1), I(2)}, 0, S("")},
    {"SubStrNegativeCount", 433, {S("abc"), I(0), I(-1)}, 0, S("")},
};
INSTANTIATE_TEST_SUITE_P(Split, StringComponents, testing::ValuesIn(kSplitCases), NameOf);

// Type 437 writes over characters without changing the length: "XYZ" at 4 in "abcdef" gives
// "abcdXY", and a position of 6 or -1 leaves the text as it was. Type 684 replaces each
// occurrence, or the first alone when its fourth input is true, and it minds case. The search
// resumes behind a match, so "aaaa" with "aa" sought holds two matches and becomes "bb". An empty
// sought text changes nothing.
const StringCase kEditCases[] = {
    {"OverrideInside", 437, {S("abcdef"), I(1), S("XY")}, 0, S("aXYdef")},
    {"OverridePastTheEnd", 437, {S("abcdef"), I(4), S("XYZ")}, 0, S("abcdXY")},
    {"OverrideAtLength", 437, {S("abcdef"), I(6), S("XYZ")}, 0, S("abcdef")},
    {"OverrideNegative", 437, {S("abcdef"), I(-1), S("XYZ")}, 0, S("abcdef")},
    {"ReplaceAll", 684, {S("banana"), S("a"), S("b")}, 0, S("bbnbnb")},
    {"ReplaceFirst", 684, {S("banana"), S("a"), S("b"), B(true)}, 0, S("bbnana")},
    {"ReplaceWithoutOverlap", 684, {S("aaaa"), S("aa"), S("b")}, 0, S("bb")},
    {"ReplaceLonger", 684, {S("a.b"), S("."), S("::")}, 0, S("a::b")},
    {"ReplaceCaseCounts", 684, {S("Banana"), S("b"), S("x")}, 0, S("Banana")},
    {"ReplaceEmptySought", 684, {S("abc"), S(""), S("x")}, 0, S("abc")},
    {"ReplaceEmptyText", 684, {S(""), S("a"), S("x")}, 0, S("")},
    {"ReplaceByItself", 684, {S("abc"), S("b"), S("b")}, 0, S("abc")},
    {"ReplaceDeletes", 684, {S("abcb"), S("b"), S("")}, 0, S("ac")},
};
INSTANTIATE_TEST_SUITE_P(Edit, StringComponents, testing::ValuesIn(kEditCases), NameOf);

// Type 438 makes one element per byte. Type 572 cuts at the separator, trims the parts and then
// cuts each part by the length in its third input: "abcde;f" with 2 gives "ab", "cd", "e", "f",
// the chunks starting anew at each part. Zero or no length leaves the parts whole. An empty text
// gives no elements with a separator but one empty element without. Type 573 puts its separator
// only between elements that are not empty, so "a", "", "bc" become "a, bc".
const StringCase kArrayCases[] = {
    {"ToArray", 438, {S("ab\xE9")}, 0, SA({"a", "b", "\xE9"})},
    {"ToArrayEmpty", 438, {S("")}, 0, SA({})},
    {"ToArray2Separator", 572, {S("a;b;;c"), S(";"), I(0)}, 0, SA({"a", "b", "", "c"})},
    {"ToArray2Trimmed", 572, {S(" a ; b "), S(";")}, 0, SA({"a", "b"})},
    {"ToArray2SeparatorChunks", 572, {S("abcde;f"), S(";"), I(2)}, 0, SA({"ab", "cd", "e", "f"})},
    {"ToArray2SeparatorEmptyText", 572, {S(""), S(";"), I(0)}, 0, SA({})},
    {"ToArray2Chunks", 572, {S("abcdefg"), S(""), I(3)}, 0, SA({"abc", "def", "g"})},
    {"ToArray2ChunkTooLong", 572, {S("abc"), S(""), I(3)}, 0, SA({"abc"})},
    {"ToArray2Whole", 572, {S("abc"), S(""), I(0)}, 0, SA({"abc"})},
    {"ToArray2EmptyWhole", 572, {S(""), S(""), I(2)}, 0, SA({""})},
    {"ArrayToString", 441, {SA({"a", "", "bc"})}, 0, S("abc")},
    {"ArrayToStringNoArray", 441, {Unlinked()}, 0, S("")},
    {"ArrayToString2", 573, {SA({"a", "", "bc"}), S(", ")}, 0, S("a, bc")},
    {"ArrayToString2NoArray", 573, {Unlinked(), S(",")}, 0, S("")},
};
INSTANTIATE_TEST_SUITE_P(Arrays, StringComponents, testing::ValuesIn(kArrayCases), NameOf);

// Answers whose size multiplies two inputs, or an array of one element per byte: within the
// bytes an array's strings hold they are made, past it the output is empty and a line logged.
struct BoundCase
{
    StringCase answer;
    // When set, the expected answer is the empty one and exactly one line must be logged;
    // otherwise the log must stay silent.
    bool refused;
};

std::vector<BoundCase> BoundCases()
{
    // Joining 4,097 elements takes 4,096 separators of 32,768 bytes, which is exactly 134,217,728
    // bytes; the letters themselves carry the sum past the bound.
    const std::string separator(32768, ';');
    // Replacing 4,097 characters by this text would give 134,250,496 bytes, one replacement more
    // than 128 MiB holds.
    const std::string longer(32768, 'r');
    // 4,097 elements joined by 32 KiB: 4,097 bytes past 128 MiB.
    const CInst::StringArray letters(4097, "x");
    // Two elements among many empty ones, which take no separator.
    CInst::StringArray sparse(100000, "");
    // Counting a separator for each gap would give over 3 GB and a refusal. Only one is really
    // written, so the answer has 32,770 bytes.
    sparse.front() = "a";
    sparse.back() = "b";
    // A text whose length alone would allow too many occurrences, holding one.
    const std::string once = "x" + std::string(200000, 'y');
    // The texts for the array rows are far below 128 MiB themselves, so their refusal depends on
    // the cost of the elements and not on the characters alone. In ReplaceCountsOccurrences the
    // true answer has 232,768 bytes, as only one "x" is replaced.
    return {
        {{"JoinPastTheBound", 573, {SA(letters), S(separator)}, 0, S("")}, true},
        {{"JoinSkipsEmpty", 573, {SA(sparse), S(separator)}, 0, S("a" + separator + "b")}, false},
        {{"ReplacePastTheBound", 684, {S(std::string(4097, 'x')), S("x"), S(longer)}, 0, S("")},
         true},
        {{"ReplaceCountsOccurrences",
          684,
          {S(once), S("x"), S(longer)},
          0,
          S(longer + once.substr(1))},
         false},
        {{"ToArrayPastTheBound", 438, {S(std::string(4100000, 'z'))}, 0, SA({})}, true},
        {{"ToArray2PastTheBound", 572, {S(std::string(4100000, 'z')), S(""), I(1)}, 0, SA({})},
         true},
        // More parts than an array's bytes hold, each empty: refused before they are made.
        {{"ToArray2PartsPastTheBound",
          572,
          {S(std::string(4200000, ';')), S(";"), I(0)},
          0,
          SA({})},
         true},
    };
}

// gtest finds this by argument-dependent lookup and prints the name of a case in place of the
// bytes of the object.
void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.answer.name;
}

class StringBounds : public testing::TestWithParam<BoundCase>
{
};

TEST_P(StringBounds, RefuseAnswersPastTheBytesAnArrayHolds)
{
    const BoundCase& c = GetParam();
    std::vector<std::string> lines;
    // The sink writes into a local vector by reference, so it must be taken out again before the
    // vector ends.
    platform::LogSink previous =
        platform::SetLogSink([&lines](const std::string& line) { lines.push_back(line); });
    const Value answer = EvaluateStringCase(c.answer);
    // Restored ahead of the expectations, so that only lines logged by the evaluation are counted.
    platform::SetLogSink(std::move(previous));
    // A plain truth check with sizes in its message keeps a failure from printing texts of many
    // megabytes.
    EXPECT_TRUE(SameValue(answer, c.answer.expected))
        << "answer of " << answer.s.size() << " bytes, " << answer.sa.size() << " elements";
    EXPECT_EQ(lines.size(), c.refused ? 1u : 0u);
}

std::string BoundName(const testing::TestParamInfo<BoundCase>& info)
{
    return info.param.answer.name;
}

INSTANTIATE_TEST_SUITE_P(Sizes, StringBounds, testing::ValuesIn(BoundCases()), BoundName);

// Type 1000 reads binary digits from the left, doubling the sum and adding the value of each
// character: "20" gives 2 * 2 + 0 = 4, and in "1x1" the x adds zero, which gives 5. The result is
// padded to whole pairs of digits, so nine ones, 511, become "01FF". Type 592 writes two capital
// digits per byte. Type 432 answers the first byte as an unsigned number, so \xE9 is 233 and not
// negative.
const StringCase kNumberCases[] = {
    {"BinaryNineOnes", 1000, {S("111111111")}, 0, S("01FF")},
    {"Binary101", 1000, {S("101")}, 0, S("05")},
    {"BinaryEmpty", 1000, {S("")}, 0, S("")},
    {"BinaryOtherCharactersCountZero", 1000, {S("1x1")}, 0, S("05")},
    {"BinaryDigitsCountTheirValue", 1000, {S("20")}, 0, S("04")},
    {"ToHex", 592, {S("\nA")}, 0, S("0A41")},
    {"ToHexHighByte", 592, {S("\xFF\x01")}, 0, S("FF01")},
    {"ToHexEmpty", 592, {S("")}, 0, S("")},
    {"ToAscii", 432, {S("\xE9t\xE9")}, 0, I(233)},
    {"ToAsciiLetter", 432, {S("A")}, 0, I(65)},
    {"ToAsciiEmpty", 432, {S("")}, 0, I(0)},
};
INSTANTIATE_TEST_SUITE_P(Numbers, StringComponents, testing::ValuesIn(kNumberCases), NameOf);

// Type 431 keeps the low byte, so 321 = 256 + 65 gives "A". Type 510 pads to an even number of
// digits. Type 511 skips leading blanks, stops at the first character that is no digit and keeps
// the low 32 bits, so "1FFFFFFFF" is -1. In type 593 a bad pair repeats the byte before it, or
// gives a zero byte when it comes first, and a single last digit is dropped. In type 1001 a bad
// pair gives eight zeros. Texts holding a zero byte need their length stated, or they would end at
// it.
const StringCase kHexCases[] = {
    {"AsciiLetter", 431, {I(65)}, 0, S("A")},
    {"AsciiLowByte", 431, {I(321)}, 0, S("A")},
    {"AsciiZero", 431, {I(0)}, 0, S(std::string(1, '\0'))},
    {"IntToHexTen", 510, {I(10)}, 0, S("0A")},
    {"IntToHex255", 510, {I(255)}, 0, S("FF")},
    {"IntToHex4095", 510, {I(4095)}, 0, S("0FFF")},
    {"IntToHexMinusOne", 510, {I(-1)}, 0, S("FFFFFFFF")},
    {"IntToHexZero", 510, {I(0)}, 0, S("00")},
    {"HexToInt1f", 511, {S("1f")}, 0, I(31)},
    {"HexToIntPrefix", 511, {S("0x10")}, 0, I(16)},
    {"HexToIntEmpty", 511, {S("")}, 0, I(0)},
    {"HexToIntLeadingBlanks", 511, {S("  ff zz")}, 0, I(255)},
    {"HexToIntNoDigits", 511, {S("zz")}, 0, I(0)},
    {"HexToIntNegative", 511, {S("-1")}, 0, I(-1)},
    {"HexToIntWraps", 511, {S("1FFFFFFFF")}, 0, I(-1)},
    {"HexToIntPrefixAlone", 511, {S("0x")}, 0, I(0)},
    {"HexToStringAbc", 593, {S("414243")}, 0, S("ABC")},
    {"HexToStringOddLast", 593, {S("4142F")}, 0, S("AB")},
    {"HexToStringBadPairRepeats", 593, {S("41zz42")}, 0, S("AAB")},
    {"HexToStringBadFirstPair", 593, {S("zz41")}, 0, S(std::string("\0A", 2))},
    {"HexToBinaryA5", 1001, {S("A5")}, 0, S("10100101")},
    {"HexToBinaryTwoPairs", 1001, {S("0F01")}, 0, S("0000111100000001")},
    {"HexToBinaryBadPair", 1001, {S("zz01")}, 0, S("0000000000000001")},
    {"HexToBinaryOdd", 1001, {S("F")}, 0, S("")},
};
INSTANTIATE_TEST_SUITE_P(Hex, StringComponents, testing::ValuesIn(kHexCases), NameOf);

// Type 249 answers "\r\n" for numbers without an entry of their own, such as 7. Type 685 takes a
// text, its charset and the wanted one, by name or code page number, with blanks around a name
// ignored. Equal charsets give an empty text and not the input, and so does a code page that
// cannot be converted. The accented letter is \xE9 in windows-1252, \x82 in ibm437 and the pair
// \xC3\xA9 in UTF-8, so each row shows which table was used.
const StringCase kCharacterCases[] = {
    {"SpecialZero", 249, {I(0)}, 0, S("\r\n")},
    {"SpecialLineFeed", 249, {I(1)}, 0, S("\n")},
    {"SpecialReturn", 249, {I(2)}, 0, S("\r")},
    {"SpecialTab", 249, {I(3)}, 0, S("\t")},
    {"SpecialOther", 249, {I(7)}, 0, S("\r\n")},
    {"CharsetSame", 685, {S("abc"), S("utf-8"), S("utf-8")}, 0, S("")},
    {"CharsetEmptyText", 685, {S(""), S("windows-1252"), S("utf-8")}, 0, S("")},
    {"CharsetToUtf8", 685, {S("\xE9"), S(" windows-1252 "), S("utf-8")}, 0, S("\xC3\xA9")},
    {"CharsetFromUtf8", 685, {S("\xC3\xA9"), S("utf-8"), S("windows-1252")}, 0, S("\xE9")},
    {"CharsetByNumber", 685, {S("\xE9"), S("1252"), S("65001")}, 0, S("\xC3\xA9")},
    {"CharsetDos", 685, {S("\x82"), S("ibm437"), S("utf-8")}, 0, S("\xC3\xA9")},
    {"CharsetUnknownNameIsAnsi", 685, {S("\xE9"), S("no-such-set"), S("utf-8")}, 0, S("\xC3\xA9")},
    {"CharsetUnconvertible", 685, {S("abc"), S("12345"), S("utf-8")}, 0, S("")},
    // Names match as the table writes them: capitals make an unknown name, which reads as 0.
    {"CharsetCapitalsAreNoName", 685, {S("\xE9"), S("windows-1252"), S("UTF-8")}, 0, S("\xE9")},
    {"CharsetCapitalSourceIsAnsi",
     685,
     {S("\xC3\xA9"), S("UTF-8"), S("windows-1252")},
     0,
     S("\xC3\xA9")},
};
INSTANTIATE_TEST_SUITE_P(Characters, StringComponents, testing::ValuesIn(kCharacterCases), NameOf);

// Blanks and tabs are trimmed before the name is looked up, and digits are taken as the code page
// itself. Zero answers both an empty input and an unknown name, so the caller cannot tell them
// apart. " IBM437 " is trimmed and still gives 0 because of its capitals.
TEST(StringCharset, CodePagesOfItsInputs)
{
    EXPECT_EQ(CodePageOfCharsetInput(""), 0);
    EXPECT_EQ(CodePageOfCharsetInput(" utf-8\t"), 65001);
    EXPECT_EQ(CodePageOfCharsetInput("ibm437"), 437);
    EXPECT_EQ(CodePageOfCharsetInput("28591"), 28591);
    EXPECT_EQ(CodePageOfCharsetInput("nothing"), 0);
    EXPECT_EQ(CodePageOfCharsetInput("UTF-8"), 0);
    EXPECT_EQ(CodePageOfCharsetInput(" IBM437 "), 0);
}

// How a trigger on an input reaches the outputs.
enum class Passing
{
    // Two triggers of pass 40 leave each output twice, both times with the id 40.
    kEveryTime,
    // The second trigger of a pass is held back, so two triggers of pass 40 give one.
    kOncePerPass,
    // Both triggers go on, but under a fresh id from the synth's counter instead of the 40 that
    // came in.
    kRenewed,
};

struct TriggerCase
{
    int typeId;
    int outputs;
    Passing passing;
};

// Each row gives the type id, its number of outputs and its way of passing. Type 494 is the only
// one here that renews the pass id; type 436 also has two outputs but keeps it.
const TriggerCase kTriggerCases[] = {
    {493, 1, Passing::kEveryTime},    {494, 2, Passing::kRenewed},
    {441, 1, Passing::kEveryTime},    {573, 1, Passing::kOncePerPass},
    {1000, 1, Passing::kOncePerPass}, {685, 1, Passing::kEveryTime},
    {435, 1, Passing::kEveryTime},    {249, 1, Passing::kEveryTime},
    {437, 1, Passing::kEveryTime},    {684, 1, Passing::kEveryTime},
    {436, 2, Passing::kEveryTime},    {433, 1, Passing::kEveryTime},
    {432, 1, Passing::kEveryTime},    {592, 1, Passing::kOncePerPass},
    {438, 1, Passing::kEveryTime},    {572, 1, Passing::kOncePerPass},
    {431, 1, Passing::kOncePerPass},  {510, 1, Passing::kOncePerPass},
    {511, 1, Passing::kOncePerPass},  {593, 1, Passing::kOncePerPass},
    {1001, 1, Passing::kOncePerPass},
};

// The inputs stay unlinked, so the triggers must pass without any values. The parameterised tests
// run under prefixed suite names, which keeps this plain test apart from their fixture.
TEST(StringComponents, InputTriggersReachTheOutputs)
{
    for (const TriggerCase& c : kTriggerCases)
    {
        SCOPED_TRACE(c.typeId);
        TestSchematic schematic;
        CInst* component = CreateInstById(c.typeId, schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(component);
        // Fatal, because the loop below indexes m_outputs up to the count in the table.
        ASSERT_EQ(static_cast<int>(component->m_outputs.size()), c.outputs);
        std::vector<RecordingInst*> sinks;
        for (int output = 0; output < c.outputs; ++output)
        {
            sinks.push_back(schematic.Add(1, 0, component->m_outputs[output]->GetType()));
            schematic.Link(component, output, sinks.back(), 0);
        }
        // For a component with a single input this is input 0 again, which is then triggered
        // twice.
        int lastInput = static_cast<int>(component->m_inputs.size()) - 1;
        // Read before the first trigger, since a renewing component moves this counter on.
        int32_t before = schematic.synth.m_passId;
        component->L2R_TriggerId(40, 0);
        component->L2R_TriggerId(40, lastInput);
        for (RecordingInst* sink : sinks)
        {
            size_t expected = c.passing == Passing::kOncePerPass ? 1 : 2;
            // Fatal, as the first trigger is read right after it.
            ASSERT_EQ(sink->triggers.size(), expected);
            int32_t passId = sink->triggers[0].passId;
            if (c.passing == Passing::kRenewed)
                EXPECT_EQ(passId, before + 1) << "the pass id is renewed";
            else
                EXPECT_EQ(passId, 40);
        }
    }
}

} // namespace
