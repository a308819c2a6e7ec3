// The formatted-string component: formats as a table of cases, formats that give nothing,
// hostile formats with bounded results, and when the component formats.

#include "primitives/flow/MathsBench.h"
#include "primitives/system/InstFormatString.h"

#include <gtest/gtest.h>

namespace
{

// A format component with a source of the value on input 0 and of the format on input 1.
struct FormatBench
{
    // Wires the value source to input 0 and the format to input 1, and records what output 0
    // passes on. The value is fixed here, so another value needs another bench.
    explicit FormatBench(const Value& value)
    {
        component = AddComponent<CInstFormatString>(schematic);
        source = new ValueSource(schematic.root, value);
        schematic.root->m_content->AddComponent(source);
        schematic.Link(source, 0, component, 0);
        format = schematic.Add(0, 1, kCtString);
        schematic.Link(format, 0, component, 1);
        sink = schematic.Add(1, 0, kCtString);
        schematic.Link(component, 0, sink, 0);
    }

    std::string Format(const std::string& text)
    {
        format->stringValue = text;
        // The component keeps its text until a trigger arrives, so without this one a second call
        // on the same bench would read the first call's text.
        component->L2R_TriggerId(++passId, 0);
        return component->R2L_GetString(passId, 0);
    }

    TestSchematic schematic;
    CInstFormatString* component = nullptr;
    ValueSource* source = nullptr;
    RecordingInst* format = nullptr;
    RecordingInst* sink = nullptr;
    int32_t passId = 10;
};

// One row of the table; an empty expected text means that the format is refused or that it is
// empty itself.
struct FormatCase
{
    const char* format;
    Value value;
    const char* expected;
};

TEST(FormatString, FormatsItsValueByTheConversion)
{
    // One value feeds one conversion, so "%d and %d" gives nothing. 300 is 256 + 44, so "%hhd"
    // leaves 44; -1 under "%lx" gives eight digits, as a long of 32 bits; exponents have three
    // digits. Text such as "42" is turned into a number for "%d".
    const FormatCase cases[] = {
        {"%.2f", F(3.14159f), "3.14"},
        {"%04d", I(7), "0007"},
        {"%x", I(255), "ff"},
        {"Name: %s", S("abc"), "Name: abc"},
        {"100%%", I(5), "100%"},
        {"%d%%", I(5), "5%"},
        {"%d and %d", I(5), ""},
        {"50%", I(5), ""},
        {"%q", I(5), ""},
        {"", I(5), ""},
        {"plain", I(5), "plain"},
        {"%lld", I(-3), "-3"},
        {"%I64d", I(12), "12"},
        {"%hhd", I(300), "44"},
        {"%lx", I(-1), "ffffffff"},
        {"%Ss|%Zs", S("x"), ""},
        {"[%S]", S("wide"), "[wide]"},
        {"[%ls]", S("wide"), "[wide]"},
        {"%-5s|", S("ab"), "ab   |"},
        {"%.1s", S("abc"), "a"},
        {"%+.1e", F(1500), "+1.5e+003"},
        {"%#o", I(8), "010"},
        {"%+s", S("t"), "t"},
        {"%d", S("42"), "42"},
        {"%.3f", S("2.5"), "2.500"},
        {"%%d", I(5), "%d"},
        {"%%%d", I(5), "%5"},
        {"%%d%d", I(5), ""},
    };
    for (const FormatCase& c : cases)
    {
        FormatBench bench(c.value);
        EXPECT_EQ(bench.Format(c.format), c.expected) << '"' << c.format << '"';
    }
}

TEST(FormatString, HostileFormatsGiveBoundedResults)
{
    FormatBench bench(S("abc"));
    // The width is cut to 4096 characters.
    EXPECT_EQ(bench.Format("%999999999999999999s").size(), 4096u);
    FormatBench number(F(1));
    // The precision is cut to 4096 digits too: "1." and the digits make 4098.
    EXPECT_EQ(number.Format("%.99999999f").size(), 4098u);
    // "1.", 4096 digits and "e+000" make 2 + 4096 + 5 characters.
    EXPECT_EQ(number.Format("%99999.99999e").size(), 4096u + 7);
    // Long formats are read in one pass, without recursion.
    std::string longText(1 << 20, 'a');
    EXPECT_EQ(number.Format(longText + "%d").size(), longText.size() + 1);
    std::string escapes;
    for (int i = 0; i < 100000; ++i)
        escapes += "%%";
    EXPECT_EQ(number.Format(escapes).size(), 100000u);
    // A lone percent sign at the end discards the whole text, however much came before it.
    EXPECT_EQ(number.Format(escapes + "%").size(), 0u);
}

TEST(FormatString, ReadingBeforeATriggerFormatsOnceUntilTheNextTrigger)
{
    FormatBench bench(I(7));
    bench.format->stringValue = "%d";
    EXPECT_EQ(bench.component->R2L_GetString(3, 0), "7");
    bench.source->value = I(8);
    // The source already holds 8, but the text made by the first read stays.
    EXPECT_EQ(bench.component->R2L_GetString(4, 0), "7");
    bench.component->L2R_TriggerId(5, 1);
    EXPECT_EQ(bench.component->R2L_GetString(6, 0), "8");
    // The two reads passed nothing on; the single trigger recorded is the one sent with pass 5.
    ASSERT_EQ(bench.sink->triggers.size(), 1u);
    EXPECT_EQ(bench.sink->triggers[0].passId, 5);
    // The same pass id again is not taken for a repeat.
    bench.component->L2R_TriggerId(5, 1);
    EXPECT_EQ(bench.sink->triggers.size(), 2u) << "every trigger formats and passes on";
}

} // namespace
