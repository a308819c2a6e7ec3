/*
 * Runs Ruby snippets against the script class DropListItems and compares the text of each result:
 * how the item text is split into options, how options are found by index, and how objects survive
 * copying and marshalling. The rows share the global $d, set by the first row, so they depend on
 * being run in order.
 */
#include "script/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace
{

TEST(ScriptDropListItems, ItemsFollowTheTable)
{
    // The popup's parent b takes index -1, so numbering passes it by: a 0, c 1, d 2, e 3, which
    // makes 5 options but a highest index of 3. A separator of dashes does use up an index: it
    // answers nil at 1, and y is found at 2.
    const ScriptCase cases[] = {
        {"$d = DropListItems.new('a, b, <<, c, d, >>, e'); $d.options.map { |o| "
         "[o[:text], o[:index], o[:level], o[:isPopup]] }.inspect",
         "[[\"a\", 0, 0, false], [\"b\", -1, 0, true], [\"c\", 1, 1, false], "
         "[\"d\", 2, 1, false], [\"e\", 3, 0, false]]"},
        {"[$d.count, $d.highestIndex, $d.items].inspect", "[5, 3, \"a, b, <<, c, d, >>, e\"]"},
        {"$d.getOptionByIndex(2)[:text]", "d"},
        {"$d.getOptionByIndex(9).inspect", "nil"},
        {"s = DropListItems.new(\"x,-----\\ny\"); [s.getOptionByIndex(1).inspect, "
         "s.getOptionByIndex(2)[:text]].inspect",
         "[\"nil\", \"y\"]"},
        {"e = DropListItems.new; [e.count, e.highestIndex, e.items].inspect", "[0, 0, \"\"]"},
        {"DropListItems.new(nil).count", "0"},
        {"DropListItems._load($d._dump(0)).count", "5"},
        {"Marshal.load(Marshal.dump($d)).highestIndex", "3"},
        {"$d.dup.items == $d.items", "True"},
    };
    ExpectScriptResults(cases);
}

} // namespace
