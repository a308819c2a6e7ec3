/*
 * Checks that a RubyEditConnector, made from an index and a name, acts as its index beside numbers
 * and as its name beside strings, and that script objects without native data raise from their
 * methods. The rows of the first table share $c, made by its first row.
 */
#include "script/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace
{

TEST(ScriptRubyEditConnector, ComparesCoercesAndCalculatesAsItsIndexAndItsName)
{
    // Both operand orders are needed, because 1 + $c and 'gain' == $c call the methods of Integer
    // and String and not those of the connector. 7 / $c is integer division by 2 and gives 3. A
    // false result reads as empty text.
    const ScriptCase cases[] = {
        {"$c = RubyEditConnector.new(2, 'gain'); [$c.index, $c.name].inspect", "[2, \"gain\"]"},
        {"$c == 2", "True"},
        {"$c == 'gain'", "True"},
        {"'gain' == $c", "True"},
        {"$c == 'other'", ""},
        {"$c + 1", "3"},
        {"1 + $c", "3"},
        {"$c * 2.5", "5.0"},
        {"7 / $c", "3"},
        {"$c - RubyEditConnector.new(1, 'x')", "1"},
        {"$c < 3", "True"},
        {"$c.between?(1, 2)", "True"},
        {"($c <=> Object.new).inspect", "nil"},
        {"case $c when 'gain' then :name else :none end", "name"},
        {"case 'gain' when $c then :matched else :none end", "matched"},
        // String equality stays strict for everything else.
        {"'a' == 'a'", "True"},
        {"'a' == :a", ""},
    };
    ExpectScriptResults(cases);
}

// Objects a script makes with new hold no native data: their methods raise the type error.
TEST(ScriptCustomModule, ObjectsMadeWithNewHaveNoDataAndTheirMethodsRaise)
{
    const ScriptCase cases[] = {
        {"CustomModule.new.class", "CustomModule"},
        {"CustomModule.new.caption rescue $!.class", "TypeError"},
        {"LineFormat.new.class", "LineFormat"},
        {"f = LineFormat.new; %w[newLine clear].map { |m| (f.send(m); 'ran') rescue $!.class }",
         "[TypeError, TypeError]"},
        {"f = LineFormat.new; [(f.addSection(0, 1, :ident) rescue $!.class), "
         "(f.endLine(2) rescue $!.class)]",
         "[TypeError, TypeError]"},
    };
    // The parentheses make inspect apply to the result of the whole rescue expression.
    for (const ScriptCase& c : cases)
        EXPECT_EQ(EvaluateScript("(" + std::string(c.code) + ").inspect"), c.expected) << c.code;
    EXPECT_EQ(EvaluateScript("RubyEdit.new"), "raised");
}

} // namespace
