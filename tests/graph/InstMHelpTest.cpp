/*
 * Tests the component that supplies a module's help text. It reads a string through its single
 * input and turns each typed backslash followed by n into a line feed. A module asks the first
 * help component in its own content for that text, and gets an empty one if there is none or it is
 * not linked.
 */
#include "GraphFixture.h"

#include "graph/InstMHelp.h"

#include <gtest/gtest.h>

namespace
{

CInstMHelp* AddHelp(CInstCustom* module)
{
    auto* help = new CInstMHelp(kTypeIdModuleHelp, module, {0, 0});
    module->m_content->AddComponent(help);
    return help;
}

TEST(InstMHelp, HasOneStringInput)
{
    TestSchematic schematic;
    CInstMHelp* help = AddHelp(schematic.root);
    ASSERT_EQ(help->m_inputs.size(), 1u);
    EXPECT_EQ(help->m_inputs[0]->GetType(), kCtString);
    EXPECT_TRUE(help->m_outputs.empty());
    EXPECT_FALSE(help->GetName().empty());
}

TEST(InstMHelp, TypedLineBreakMarkersBecomeLineFeeds)
{
    // The replacement knows no escaping: the \n in C:\new becomes a line feed too, and of two
    // backslashes before an n the first stays while the second is used up. A lone backslash at the
    // end is kept.
    struct Case
    {
        const char* input;
        const char* text;
    } cases[] = {
        {"First\\nSecond\\nThird", "First\nSecond\nThird"},
        {"No marker", "No marker"},
        {"\\n", "\n"},
        {"Ends in a backslash\\", "Ends in a backslash\\"},
        {"C:\\new\\\\n", "C:\new\\\n"},
        {"", ""},
    };
    TestSchematic schematic;
    RecordingInst* source = schematic.Add(0, 1, kCtString);
    CInstMHelp* help = AddHelp(schematic.root);
    schematic.Link(source, 0, help, 0);
    for (const Case& c : cases)
    {
        // The text is pulled through the link at each read, so a new source value needs no
        // trigger.
        source->stringValue = c.input;
        EXPECT_EQ(help->ReadHelpText(), c.text) << c.input;
    }
}

TEST(InstMHelp, UnlinkedHelpGivesAnEmptyText)
{
    TestSchematic schematic;
    CInstMHelp* help = AddHelp(schematic.root);
    EXPECT_EQ(help->ReadHelpText(), "");
    EXPECT_EQ(schematic.root->GetModuleHelpText(), "");
}

TEST(InstMHelp, ModuleShowsTheTextOfItsFirstHelpComponent)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    EXPECT_EQ(module->GetModuleHelpText(), "");
    RecordingInst* first = schematic.Add(0, 1, kCtString, module);
    RecordingInst* second = schematic.Add(0, 1, kCtString, module);
    first->stringValue = "Filter\\nCut-off in Hz";
    second->stringValue = "Other";
    // The order of adding decides which help component is first, so help2 and its text are
    // ignored.
    CInstMHelp* help1 = AddHelp(module);
    CInstMHelp* help2 = AddHelp(module);
    schematic.Link(first, 0, help1, 0);
    schematic.Link(second, 0, help2, 0);
    EXPECT_EQ(module->GetModuleHelpText(), "Filter\nCut-off in Hz");
    // The root's content holds no help component of its own.
    EXPECT_EQ(schematic.root->GetModuleHelpText(), "");
}

} // namespace
