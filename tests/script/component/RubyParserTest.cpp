/*
 * Runs a script's own parse method through the component's parser and compares the coloured spans
 * it yields. Each test adds a script whose parse receives the text and a line format object.
 * ParseWith passes the text in and returns one record per line, each a list of {first column, last
 * column, colour}, where -1 marks columns no section covered.
 */
#include "ScriptComponentFixture.h"

#include "script/component/RubyParser.h"

namespace
{

using Spans = std::vector<LineRecord>;

// The lines a script's parse method gives for a text.
Spans ParseWith(CInstRubyEdit* script, const std::string& text)
{
    Spans lines;
    script->GetParser().ParseText(text, lines);
    return lines;
}

TEST_F(ScriptComponentTest, TheScriptsParseMethodColoursItsCodeLineByLine)
{
    CInstRubyEdit* script = AddScript({}, {}, R"(
def parse(text, f)
  text.each_line do |line|
    f.newLine
    f.addSection(4, 6, :keyword)
    f.addSection(10, 12, :schematic)
    f.addSection(5, 3, :comment)
    f.endLine(line.chomp.size)
  end
end)");
    // Both lines have 15 characters, so endLine(15) fills up to column 14. The section from 5 to 3
    // ends before it starts and adds nothing.
    EXPECT_EQ(ParseWith(script, "123456789012345\nabcdefghijklmno"),
              (Spans{{{0, 3, -1}, {4, 6, 3}, {7, 9, -1}, {10, 12, 19}, {13, 14, -1}},
                     {{0, 3, -1}, {4, 6, 3}, {7, 9, -1}, {10, 12, 19}, {13, 14, -1}}}));
    // No text: nothing runs.
    EXPECT_TRUE(ParseWith(script, "").empty());
}

TEST_F(ScriptComponentTest, LineFormatTakesKnownSymbolsOnlyAndNeedsALine)
{
    CInstRubyEdit* script = AddScript({}, {}, R"(
def parse(text, f)
  f.addSection(0, 1, :keyword)
  f.endLine(4)
  f.newLine
  f.addSection(0, 3, 'keyword')
  f.newLine
  f.endLine(0)
  f.newLine
  f.addSection(0, 0, :nothing)
  f.addSection(1, 1, :delimeter)
  @made = (LineFormat.new.newLine rescue $!.class)
end)");
    // The calls before the first newLine have no line to write to and leave no record. The string
    // 'keyword' and the unknown symbol both give colour 0, while endLine(0) leaves its line empty.
    EXPECT_EQ(ParseWith(script, "x"), (Spans{{{0, 3, 0}}, {}, {{0, 0, 0}, {1, 1, 1}}}));
    EXPECT_EQ(Inspect(script, "@made"), "TypeError");
}

TEST_F(ScriptComponentTest, LineFormatColumnsAreKeptWithinTheIntRange)
{
    CInstRubyEdit* script = AddScript({}, {}, R"(
def parse(text, f)
  f.newLine
  f.addSection(-4, 2**31 - 1, :keyword)
  f.endLine(2**31 - 1)
  f.newLine
  f.addSection(2, 3, :comment)
  f.endLine(-2**31)
end)");
    // The start -4 becomes 0 and the end 2**31 - 1 becomes one less. A hugely negative endLine
    // keeps the sections already added.
    EXPECT_EQ(ParseWith(script, "x"), (Spans{{{0, INT32_MAX - 1, 3}}, {{0, 1, -1}, {2, 3, 6}}}));
}

TEST_F(ScriptComponentTest, AParseErrorIsReportedForTheParseMethod)
{
    CInstRubyEdit* script = AddScript({}, {}, "def parse(t, f)\n  raise 'no'\nend");
    EXPECT_TRUE(ParseWith(script, "x").empty());
    EXPECT_EQ(script->GetErrorText(), "Line 2: no (in method 'parse')");
}

TEST_F(ScriptComponentTest, ALineFormatKeptPastTheParseCallRaisesInsteadOfWriting)
{
    CInstRubyEdit* script = AddScript({}, {}, R"(
def parse(text, f)
  @f = f
  f.newLine
  f.endLine(text.size)
end)");
    EXPECT_EQ(ParseWith(script, "x"), (Spans{{{0, 0, -1}}}));
    // The lines of that parse are gone; the kept object reaches none of them.
    for (const char* use :
         {"@f.newLine", "@f.addSection(0, 1, :keyword)", "@f.endLine(3)", "@f.clear"})
        EXPECT_EQ(Inspect(script, use), "raised #<RuntimeError: LineFormat used outside parse>")
            << use;
    // A new parse call hands over a usable object again, despite the failed uses before it.
    EXPECT_EQ(ParseWith(script, "ab"), (Spans{{{0, 1, -1}}}));
}

} // namespace
