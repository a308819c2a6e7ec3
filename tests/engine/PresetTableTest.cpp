/*
 * Writes presets to a text table and reads such tables back, in full and for one program. The
 * tests share a schematic with one preset of each of four types, set stored values directly and
 * compare either the whole text or the values read. Rows find their presets by name and type,
 * programs that the table lacks take defaults, and a refused table must leave the values and names
 * untouched. The last test measures how reading time grows with the table.
 */
#include "PresetManagerFixture.h"
#include "support/WorkGrowth.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Adds four presets whose orders fix the order of their rows, and sources for their defaults.
// Tests set those sources without firing them, as the defaults are read when needed.
struct TableSchematic : ManagerSchematic
{
    explicit TableSchematic(int32_t programs = 2)
    {
        value = AddPreset<CInstPresetFloat>("Cutoff", 1);
        flag = AddPreset<CInstPresetBool>("On", 2);
        text = AddPreset<CInstPresetString>("Label", 3);
        array = AddPreset<CInstPresetFloatArray>("Steps", 4);
        SetProgramCount(programs);
        // Comes after the count and replaces all the array's values, so the number of programs
        // given here has to be the same one.
        SetArrayShape(array, 2, static_cast<size_t>(programs));
        valueDefault = Source(7, kCtFloat, value);
        textDefault = Source(3, kCtString, text);
        arrayDefault = Source(9, kCtFloat, array);
    }
    CInstPresetFloat* value;
    CInstPresetBool* flag;
    CInstPresetString* text;
    CInstPresetFloatArray* array;
    RecordingInst* valueDefault;
    RecordingInst* textDefault;
    RecordingInst* arrayDefault;
};

// Columns are programs and rows are parameters. An array has a row with its length in brackets and
// then one row for each element, numbered from one with an empty type cell. Tabs and line ends
// inside names and strings are written as escapes.
const char kTwoProgramTable[] = "Preset Table Format\r\n"
                                "Number of programs = 2\r\n"
                                "Number of parameters = 4\r\n"
                                "\r\n"
                                "Parameter\tType\tFirst\tSecond\\tTabbed\r\n"
                                "Cutoff\tFloat\t0.250000\t0.500000\r\n"
                                "On\tBool\t1\t0\r\n"
                                "Label\tString\tone\ttwo\\r\\nlines\r\n"
                                "Steps\tFloat Array\t(2)\r\n"
                                "1\t\t1.000000\t3.000000\r\n"
                                "2\t\t2.000000\t4.000000\r\n";

void FillTwoPrograms(TableSchematic& s)
{
    s.value->m_values = {0.25f, 0.5f};
    s.flag->m_values = {true, false};
    s.text->m_values = {"one", "two\r\nlines"};
    // The outer index is the program and the inner one the element, so the table turns them round:
    // the row of element 1 reads 1 and 3.
    s.array->m_values = {{1, 2}, {3, 4}};
}

TEST(PresetTableTest, TheArraysLengthPastTheCapChangesNothing)
{
    TableSchematic s;
    RecordingInst* length = s.Source(1, kCtInt, s.array);
    // The length is set on the array's input 1 and taken by triggering that input. A refused
    // length must change neither the live value nor the stored programs.
    for (int32_t refused : {std::numeric_limits<int32_t>::max(), int32_t(1) << 23})
    {
        length->intValue = refused;
        s.array->L2R_TriggerId(s.array->NewPassId(), 1);
        EXPECT_EQ(s.array->m_value.size(), 2u) << refused;
        EXPECT_EQ(s.array->m_values[1].size(), 2u) << refused;
    }
    // An accepted length afterwards shows that the refusals did not block the input, and that the
    // stored programs are resized with the live value.
    length->intValue = 5;
    s.array->L2R_TriggerId(s.array->NewPassId(), 1);
    EXPECT_EQ(s.array->m_value.size(), 5u);
    EXPECT_EQ(s.array->m_values[1].size(), 5u);
}

TEST(PresetTableTest, WritesTheTable)
{
    TableSchematic s;
    FillTwoPrograms(s);
    std::string table = "replaced";
    std::vector<std::string> names{"First", "Second\tTabbed"};
    // The old text is replaced, not added to, and the result is the number of programs written.
    EXPECT_EQ(s.manager->WritePresetTable(table, names, false), 2);
    EXPECT_EQ(table, kTwoProgramTable);

    // For one program the table takes the live value: program 1 stores 0.5, but 0.75 is written.
    s.manager->SelectProgram(1, false, false);
    s.value->m_value = 0.75f;
    names = {"a", "b", "c"};
    EXPECT_EQ(s.manager->WritePresetTable(table, names, true), 1);
    // The names are cut down to that of the current program, so they match the single column.
    EXPECT_EQ(names, std::vector<std::string>{"b"});
    EXPECT_EQ(table, "Preset Table Format\r\n"
                     "Number of programs = 1\r\n"
                     "Number of parameters = 4\r\n"
                     "\r\n"
                     "Parameter\tType\tb\r\n"
                     "Cutoff\tFloat\t0.750000\r\n"
                     "On\tBool\t0\r\n"
                     "Label\tString\ttwo\\r\\nlines\r\n"
                     "Steps\tFloat Array\t(2)\r\n"
                     "1\t\t3.000000\r\n"
                     "2\t\t4.000000\r\n");

    // Without presets the table ends after the two counts, with no blank line and no column heads.
    ManagerSchematic empty;
    std::vector<std::string> none;
    EXPECT_EQ(empty.manager->WritePresetTable(table, none, false), 0);
    EXPECT_EQ(table,
              "Preset Table Format\r\nNumber of programs = 0\r\nNumber of parameters = 0\r\n");
}

TEST(PresetTableTest, ReadsBackWhatWasWritten)
{
    TableSchematic s;
    std::string table = kTwoProgramTable;
    // Names from the table are added behind those already in the list.
    std::vector<std::string> names{"kept"};
    ASSERT_TRUE(s.manager->ReadPresetTable(table, names, false));
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "First", "Second\tTabbed"}));
    EXPECT_EQ(s.value->m_values, (std::vector<float>{0.25f, 0.5f}));
    EXPECT_EQ(s.flag->m_values, (std::vector<bool>{true, false}));
    EXPECT_EQ(s.text->m_values, (std::vector<std::string>{"one", "two\r\nlines"}));
    EXPECT_EQ(s.array->m_values, (std::vector<std::vector<float>>{{1, 2}, {3, 4}}));

    // Writing the values again must give the same text, which covers the escapes in both
    // directions.
    std::string again;
    std::vector<std::string> written{"First", "Second\tTabbed"};
    s.manager->WritePresetTable(again, written, false);
    EXPECT_EQ(again, kTwoProgramTable);
}

TEST(PresetTableTest, MorePresetProgramsTakeTheDefaults)
{
    TableSchematic s(5);
    // The table fills programs 0 and 1 of five. The other three take these defaults, and an array
    // puts its default in each element.
    s.valueDefault->floatValue = 0.1f;
    s.textDefault->stringValue = "dflt";
    s.arrayDefault->floatValue = 9;
    std::string table = kTwoProgramTable;
    std::vector<std::string> names;
    ASSERT_TRUE(s.manager->ReadPresetTable(table, names, false));
    EXPECT_EQ(s.value->m_values, (std::vector<float>{0.25f, 0.5f, 0.1f, 0.1f, 0.1f}));
    EXPECT_EQ(s.text->m_values,
              (std::vector<std::string>{"one", "two\r\nlines", "dflt", "dflt", "dflt"}));
    EXPECT_EQ(s.array->m_values[4], (std::vector<float>{9, 9}));
    EXPECT_EQ(s.array->m_values[1], (std::vector<float>{3, 4}));
}

TEST(PresetTableTest, RowsMatchByNameAndType)
{
    TableSchematic s;
    auto* twin = s.AddPreset<CInstPresetFloat>("Cutoff", 5);
    // The head is read loosely: case, blanks around the equals sign, a wrong number of parameters
    // and a missing blank line do not matter. Rows of presets that do not exist are skipped,
    // whatever their type, and the rows may come in any order.
    std::string table = "  preset table format\r\n"
                        "number of PROGRAMS=2\r\n"
                        "Number of parameters =  9\r\n"
                        "Parameter\tType\r\n"
                        "Gone\tString\tx\ty\r\n"
                        "Label\tString\tl1\tl2\r\n"
                        "Cutoff\tFloat\t1\t2\r\n"
                        "Gone\tFloat\t1\t2\r\n"
                        "Gone\tBool\t1\t1\r\n"
                        "Gone\tFloat Array\t(0)\r\n"
                        "Cutoff\tFloat\t3\t4\r\n"
                        "\r\n";
    std::vector<std::string> names;
    ASSERT_TRUE(s.manager->ReadPresetTable(table, names, false));
    // The head line has no program columns, so there are no names to add.
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(s.text->m_values, (std::vector<std::string>{"l1", "l2"}));
    EXPECT_EQ(s.value->m_values, (std::vector<float>{1, 2}));
    EXPECT_EQ(twin->m_values, (std::vector<float>{3, 4}))
        << "the second row of a name goes to the second preset";
}

TEST(PresetTableTest, OrderingFormAndOneProgram)
{
    TableSchematic s(3);
    s.manager->SelectProgram(2, false, false);
    // This form has an order cell before the values, which must not be read as one: 17 and 4
    // appear nowhere in the results. The array's length may also stand in its type cell.
    std::string table = "Preset Table Format with Ordering\r\n"
                        "Number of programs = 1\r\nNumber of parameters = 1\r\n\r\n"
                        "Parameter\tType\tOrder\tOnly\r\n"
                        "Cutoff\tFloat\t17\t0.5\r\n"
                        "Steps\tFloat Array (2)\t4\r\n"
                        "1\t\t7\r\n"
                        "2\t\t8\r\n";
    std::vector<std::string> names;
    ASSERT_TRUE(s.manager->ReadPresetTable(table, names, true));
    EXPECT_EQ(names, std::vector<std::string>{"Only"});
    // The single column goes to the current program, here 2, and the other programs keep their
    // values.
    EXPECT_EQ(s.value->m_values, (std::vector<float>{0, 0, 0.5f}));
    EXPECT_EQ(s.array->m_values[2], (std::vector<float>{7, 8}));
}

TEST(PresetTableTest, FailuresLeaveTheValuesAsTheyWere)
{
    // In turn: a wrong title, a colon for the equals sign, no programs, a wrong column head, an
    // unknown type, a length without brackets, and element rows for an array that does not exist.
    // The last three have a good Cutoff row before the bad one, so a reader that stored values row
    // by row would be caught.
    const char* tables[] = {
        "Preset Tables\r\n",
        "Preset Table Format\r\nNumber of programs : 2\r\n",
        "Preset Table Format\r\nNumber of programs = 0\r\nNumber of parameters = 1\r\n",
        "Preset Table Format\r\nNumber of programs = 1\r\nNumber of parameters = "
        "1\r\nParam\tType\r\n",
        "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n"
        "Parameter\tType\tA\tB\r\nCutoff\tFloat\t5\t6\r\nGone\tColour\t1\r\n",
        "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n"
        "Parameter\tType\tA\tB\r\nCutoff\tFloat\t5\t6\r\nSteps\tFloat Array\t2\r\n",
        "Preset Table Format\r\nNumber of programs = 2\r\nNumber of parameters = 1\r\n"
        "Parameter\tType\tA\tB\r\nCutoff\tFloat\t5\t6\r\nGone\tFloat Array\t(1)\r\n1\t\t1\t1\r\n",
    };
    for (const char* text : tables)
    {
        TableSchematic s;
        FillTwoPrograms(s);
        std::string table = text;
        std::vector<std::string> names;
        EXPECT_FALSE(s.manager->ReadPresetTable(table, names, false)) << text;
        EXPECT_EQ(s.value->m_values, (std::vector<float>{0.25f, 0.5f})) << text;
        EXPECT_TRUE(names.empty()) << text;
    }

    // A well-formed table is refused as well when there is no preset to take it.
    ManagerSchematic noPresets;
    std::string table = kTwoProgramTable;
    std::vector<std::string> names;
    EXPECT_FALSE(noPresets.manager->ReadPresetTable(table, names, false));

    TableSchematic outside;
    // A table of one program goes to the current one, and this preset has no program 7 to receive
    // it.
    outside.value->m_currentProgram = 7;
    std::string oneProgram =
        "Preset Table Format\r\nNumber of programs = 1\r\n"
        "Number of parameters = 1\r\nParameter\tType\tA\r\nCutoff\tFloat\t5\r\n";
    EXPECT_FALSE(outside.manager->ReadPresetTable(oneProgram, names, true));
}

struct GrowthCase
{
    const char* name;
    size_t size;
    // Readies the schematic for a table of the size: its presets and the array's length.
    std::function<void(TableSchematic&, size_t)> prepare;
    // The table's rows after its header, for a size.
    std::function<std::string(size_t)> rows;
    // Whether the schematic holds what the table of the size gives.
    std::function<bool(TableSchematic&, size_t)> read;
};

// A table reads in time proportional to its length, whatever its rows: each cell once erased
// the text before it, a row searched every preset not yet read for its own, and the count
// in an array's type cell was inserted in front of the whole rest.
TEST(PresetTableTest, ReadsInTimeProportionalToTheTable)
{
    const GrowthCase cases[] = {
        {"an array of many rows", 3000,
         [](TableSchematic& s, size_t size) { SetArrayShape(s.array, size, 2); },
         [](size_t size)
         {
             std::string rows = "Steps\tFloat Array\t(" + std::to_string(size) + ")\r\n";
             for (size_t k = 1; k <= size; ++k)
                 rows += std::to_string(k) + "\t\t0.5\t1.5\r\n";
             return rows;
         },
         [](TableSchematic& s, size_t size)
         { return s.array->m_values[1].size() == size && s.array->m_values[1].back() == 1.5f; }},
        {"many presets, the last first", 1500,
         [](TableSchematic& s, size_t size)
         {
             for (size_t k = 0; k < size; ++k)
                 s.AddPreset<CInstPresetFloat>("P" + std::to_string(k));
             s.SetProgramCount(2);
         },
         [](size_t size)
         {
             std::string rows;
             // Tests before it subtracts, so the unsigned counter ends at zero without wrapping: a
             // size of 3 gives 2, 1, 0. The presets were added in rising order, so each row's
             // preset is the last of those still unread.
             for (size_t k = size; k-- > 0;)
                 rows += "P" + std::to_string(k) + "\tFloat\t0.5\t1.5\r\n";
             return rows;
         },
         [](TableSchematic& s, size_t)
         {
             // P0 has the last row of the table, so its values show that the reading got to the
             // end.
             for (CInst* component : s.schematic.root->m_content->m_components)
                 if (auto* preset = dynamic_cast<CInstPresetFloat*>(component);
                     preset != nullptr && preset->GetParamName() == "P0")
                     return preset->m_values == std::vector<float>{0.5f, 1.5f};
             return false;
         }},
        {"many arrays gone, their counts in the type cells", 3000, [](TableSchematic&, size_t) {},
         [](size_t size)
         {
             std::string rows;
             // The length of zero means that no element rows follow, and each line is a complete
             // array to skip.
             for (size_t k = 0; k < size; ++k)
                 rows += "Gone\tFloat Array (0)\r\n";
             return rows;
         },
         [](TableSchematic&, size_t) { return true; }},
    };
    for (const GrowthCase& c : cases)
    {
        // One schematic and table for each size, made once.
        std::map<size_t, std::pair<std::shared_ptr<TableSchematic>, std::string>> made;
        // The outer function prepares a size and returns the work to be run for it, which keeps
        // the building of presets and text out of that work.
        const double growth = WorkGrowth(
            [&](size_t size) -> std::function<void()>
            {
                // A map does not move its entries when others are added, so the returned function
                // can go on referring to this table.
                auto& [schematic, table] = made[size];
                if (!schematic)
                {
                    schematic = std::make_shared<TableSchematic>();
                    c.prepare(*schematic, size);
                    table = "Preset Table Format\r\nNumber of programs = 2\r\n"
                            "Number of parameters = 1\r\n\r\nParameter\tType\tA\tB\r\n" +
                            c.rows(size);
                }
                return [schematic, &table]
                {
                    // Each run reads a fresh copy of the text into an empty list, because reading
                    // takes the text by reference and adds to the names.
                    std::string text = table;
                    std::vector<std::string> names;
                    EXPECT_TRUE(schematic->manager->ReadPresetTable(text, names, false));
                    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
                };
            },
            c.size);
        EXPECT_LT(growth, kMostLinearGrowth) << c.name;
        // The largest size was prepared during the measurement, so its entry exists; looking up an
        // unused size would insert a null schematic.
        EXPECT_TRUE(c.read(*made[4 * c.size].first, 4 * c.size)) << c.name;
    }
}

} // namespace
