/*
 * Checks how a polymorphic component chooses a row of its type table, and how that choice is saved
 * and loaded. A row holds one type code per connector, inputs first and then outputs; code 20 is
 * kCtTemplate, the undecided type. Links and types fixed by hand narrow the choice, and the
 * earliest row that fits is taken. PolyInst supplies connectors and a table and records the
 * callbacks, while PolySchematic places components and links typed sources. The record tests
 * compare or build the bytes by hand, since the layout depends on the version passed to Load.
 */
#include "GraphFixture.h"

#include "graph/InstAllBase.h"
#include "platform/Archive.h"

#include <gtest/gtest.h>

namespace
{

// A polymorphic component with connectors of its own and a table given by the test.
class PolyInst : public CInstAllBase
{
public:
    PolyInst(CInstCustom* parent, int inputs, int outputs, const TypeTable& table,
             bool inputsChange = true, bool outputsChange = false)
        : CInstAllBase(0, parent, {0, 0}), m_table(table), m_inputsChange(inputsChange),
          m_outputsChange(outputsChange)
    {
        for (int i = 0; i < inputs; ++i)
        {
            m_inputs.push_back(new CConnectorIn(this, i, -1, static_cast<int16_t>(2 * i + 1)));
            m_inputs.back()->SetType(kCtTemplate);
        }
        for (int i = 0; i < outputs; ++i)
        {
            m_outputs.push_back(new CConnectorOut(this, i, 5, static_cast<int16_t>(2 * i + 1)));
            m_outputs.back()->SetType(kCtTemplate);
        }
    }
    const TypeTable& BuildTypeTable() override { return m_table; }
    bool CanChangeInputType(int) override { return m_inputsChange; }
    bool CanChangeOutputType(int) override { return m_outputsChange; }
    void OnTypesChanged(int32_t passId) override { typesChanged.push_back(passId); }
    void TriggerFirstOutput(int32_t passId) override
    {
        firstOutputTriggers.push_back(passId);
        // The base still runs, so recording the call does not stop the trigger itself.
        CInstAllBase::TriggerFirstOutput(passId);
    }

    // Inputs and then outputs, in the column order of a table row, so the result can be compared
    // with a row directly.
    std::vector<int> Types()
    {
        std::vector<int> types;
        for (CConnectorIn* input : m_inputs)
            types.push_back(input->GetType());
        for (CConnectorOut* output : m_outputs)
            types.push_back(output->GetType());
        return types;
    }

    std::vector<int32_t> typesChanged;
    std::vector<int32_t> firstOutputTriggers;

private:
    // A reference: the table must outlive the component, and every call of BuildTypeTable hands
    // out the same object.
    const TypeTable& m_table;
    bool m_inputsChange;
    bool m_outputsChange;
};

// The absolute-value component's table, and the first rows of the add component's.
const CInstAllBase::TypeTable kAbsTable = {{20, 20}, {2, 2},   {3, 3},  {52, 52},
                                           {23, 23}, {24, 24}, {29, 29}};
// Columns 0 and 1 are the inputs and column 2 the output. Row order matters: code 24 on input 1
// fits both (2, 24, 23) and (3, 24, 24), and the earlier one is taken.
const CInstAllBase::TypeTable kAddTable = {{20, 20, 20}, {2, 2, 2}, {2, 23, 23},
                                           {2, 24, 23},  {3, 3, 3}, {3, 24, 24},
                                           {3, 23, 23},  {1, 1, 1}, {1, 33, 33}};
// No row holds 20, so connectors of this table cannot stay undecided.
const CInstAllBase::TypeTable kNoTemplateTable = {{2, 3}, {3, 2}};

struct PolySchematic
{
    PolyInst* Add(int inputs, int outputs, const CInstAllBase::TypeTable& table,
                  bool inputsChange = true, bool outputsChange = false)
    {
        auto* component =
            new PolyInst(schematic.root, inputs, outputs, table, inputsChange, outputsChange);
        schematic.root->m_content->AddComponent(component);
        return component;
    }
    // A source of the type linked to input i of the component, which is told of the link.
    CLink* LinkSource(PolyInst* component, int i, int type)
    {
        RecordingInst* source = schematic.Add(0, 1, type);
        CLink* link = schematic.Link(source, 0, component, i);
        // The callback is used after linking as well as after unlinking: it makes the component
        // look at its links and choose a row again.
        component->OnInputUnlinked(i);
        return link;
    }

    TestSchematic schematic;
};

std::vector<uint8_t> Saved(CInst& component)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    component.Save(archive);
    // Read while the archive is still open, so whatever Save wrote must already be in the file.
    return file.GetBytes();
}

// The version selects the layout: these tests use the full lists at 148 and 170, a single code at
// 128 and 140, and nothing at 127.
void LoadFrom(CInst& component, std::vector<uint8_t> bytes, int version)
{
    platform::MemFile file(std::move(bytes));
    platform::Archive archive(file, platform::Archive::kLoad);
    component.Load(archive, version);
}

void AppendInt(std::vector<uint8_t>& bytes, int32_t value)
{
    // Lowest byte first. The cast to unsigned keeps the shift well defined for negative values: 3
    // gives 03 00 00 00 and -1 gives four FF bytes.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

std::vector<uint8_t> Ints(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> bytes;
    for (int32_t value : values)
        AppendInt(bytes, value);
    return bytes;
}

} // namespace

// Row choice -------------------------------------------------------------------------------------

TEST(PolymorphicTypes, NothingLinkedKeepsTheAllTemplateRow)
{
    PolySchematic s;
    PolyInst* abs = s.Add(1, 1, kAbsTable);
    // The return value tells whether any type changed: false here, true in the next test, where
    // (20, 20) becomes (2, 3).
    EXPECT_FALSE(abs->UpdateConnectorTypes(true, -1));
    EXPECT_EQ(abs->Types(), (std::vector<int>{20, 20}));
}

TEST(PolymorphicTypes, TableWithoutTemplateAppliesItsFirstRow)
{
    PolySchematic s;
    PolyInst* component = s.Add(1, 1, kNoTemplateTable);
    EXPECT_TRUE(component->UpdateConnectorTypes(true, -1));
    EXPECT_EQ(component->Types(), (std::vector<int>{2, 3}));
}

TEST(PolymorphicTypes, LinkedFloatMakesEveryConnectorFloat)
{
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable);
    s.LinkSource(add, 0, kCtFloat);
    EXPECT_EQ(add->Types(), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(add->typesChanged.size(), 1u);
    // A new link changes the types without triggering the output; a type chosen by hand does
    // trigger it.
    EXPECT_TRUE(add->firstOutputTriggers.empty());
}

TEST(PolymorphicTypes, ALinkedTypeOutsideTheColumnCountsAsTemplate)
{
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable);
    // Column 0 holds only 20, 2, 3 and 1, so Mono narrows nothing and the types stay as they were.
    s.LinkSource(add, 0, kCtMono);
    EXPECT_EQ(add->Types(), (std::vector<int>{20, 20, 20}));
    EXPECT_TRUE(add->typesChanged.empty());
}

TEST(PolymorphicTypes, OutputFollowsTheTypeItsLinkAsksFor)
{
    PolySchematic s;
    PolyInst* abs = s.Add(1, 1, kAbsTable);
    RecordingInst* sink = s.schematic.Add(1, 0, kCtInt);
    s.schematic.Link(abs, 0, sink, 0);
    // The choice runs backwards too: the sink wants Int, and (3, 3) is the row with 3 in the
    // output column.
    abs->OnOutputUnlinked(0);
    EXPECT_EQ(abs->Types(), (std::vector<int>{3, 3}));
}

TEST(PolymorphicTypes, ChosenInputTypeIsFixedAndWeighsMost)
{
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable);
    add->SetInputType(0, kCtInt);
    EXPECT_EQ(add->Types(), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(add->m_fixedInputs, (std::vector<int32_t>{0}));
    ASSERT_EQ(add->typesChanged.size(), 1u);
    // Equal lists mean that both callbacks ran once and with the same pass id.
    EXPECT_EQ(add->firstOutputTriggers, add->typesChanged);
}

TEST(PolymorphicTypes, ChoosingTemplateLetsTheInputFollowItsLinksAgain)
{
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable);
    s.LinkSource(add, 0, kCtFloat);
    // The link still offers Float, but the fixed type outweighs it until the template code removes
    // the fix.
    add->SetInputType(0, kCtInt);
    EXPECT_EQ(add->Types(), (std::vector<int>{3, 3, 3}));
    add->SetInputType(0, kCtTemplate);
    EXPECT_TRUE(add->m_fixedInputs.empty());
    EXPECT_EQ(add->Types(), (std::vector<int>{2, 2, 2}));
}

TEST(PolymorphicTypes, FixedInputSurvivesTheRemovalOfItsLink)
{
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable);
    CLink* link = s.LinkSource(add, 0, kCtFloat);
    add->SetInputType(0, kCtInt);
    add->typesChanged.clear();
    // The link goes before the callback, so the component finds none when it chooses again. The
    // fix leads to the same row, hence no change is reported.
    link->Delete();
    add->OnInputUnlinked(0);
    EXPECT_EQ(add->Types(), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(add->m_fixedInputs, (std::vector<int32_t>{0}));
    EXPECT_TRUE(add->typesChanged.empty());
}

TEST(PolymorphicTypes, RowThatChangesAFixedConnectorUnfixesIt)
{
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable);
    add->SetInputType(1, kCtIntArray); // (2, 24, 23): input 0 becomes Float
    EXPECT_EQ(add->Types(), (std::vector<int>{2, 24, 23}));
    add->SetInputType(0, kCtString); // the focus wins: (1, 1, 1)
    EXPECT_EQ(add->Types(), (std::vector<int>{1, 1, 1}));
    // String on input 0 leaves only (1, 1, 1) and (1, 33, 33). Neither keeps 24 on input 1, so the
    // earlier fix is dropped and the first of the two rows is taken.
    EXPECT_EQ(add->m_fixedInputs, (std::vector<int32_t>{0}));
}

// A choice that must be ignored. The name becomes the test's suffix, so it may hold only letters,
// digits and underscores.
struct RefusedChoice
{
    const char* name;
    bool inputsChange;
    int index;
    int type;
};

class RefusedTypeChoiceTest : public testing::TestWithParam<RefusedChoice>
{
};

TEST_P(RefusedTypeChoiceTest, ChangesNothing)
{
    const RefusedChoice& c = GetParam();
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable, c.inputsChange);
    add->SetInputType(c.index, c.type);
    EXPECT_EQ(add->Types(), (std::vector<int>{20, 20, 20}));
    EXPECT_TRUE(add->m_fixedInputs.empty());
    EXPECT_TRUE(add->typesChanged.empty());
}

// FloatArray is in the columns of input 1 and the output but not in that of input 0, so a code is
// checked against its own column. With two inputs, index 2 is the first one out of range.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedTypeChoiceTest,
                         testing::Values(RefusedChoice{"CodeOutsideTheColumn", true, 0,
                                                       kCtFloatArray},
                                         RefusedChoice{"InputThatMayNotChange", false, 0, kCtFloat},
                                         RefusedChoice{"IndexPastTheInputs", true, 2, kCtFloat},
                                         RefusedChoice{"NegativeIndex", true, -1, kCtFloat}),
                         [](const testing::TestParamInfo<RefusedChoice>& info)
                         { return info.param.name; });

TEST(PolymorphicTypes, ChosenOutputTypeIsFixedToo)
{
    PolySchematic s;
    // The last argument lets outputs change; it is false by default, and SetOutputType needs it
    // here.
    PolyInst* abs = s.Add(1, 1, kAbsTable, true, true);
    abs->SetOutputType(0, kCtFloatArray);
    EXPECT_EQ(abs->Types(), (std::vector<int>{23, 23}));
    EXPECT_EQ(abs->m_fixedOutputs, (std::vector<int32_t>{0}));
    EXPECT_EQ(abs->firstOutputTriggers.size(), 1u);
}

TEST(PolymorphicTypes, ColumnsListEachCodeOnceTemplateFirst)
{
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable);
    std::vector<int> types;
    add->GetInputTypes(types, 1);
    // After the template the codes come in ascending order, not in row order: column 1 lists 20,
    // 2, 23, 24, 3 and so on in the table.
    EXPECT_EQ(types, (std::vector<int>{20, 1, 2, 3, 23, 24, 33}));
    add->GetOutputTypes(types, 0);
    EXPECT_EQ(types, (std::vector<int>{20, 1, 2, 3, 23, 24, 33}));
    // The vector is refilled and not appended to: it held seven codes and now holds four.
    add->GetInputTypes(types, 0);
    EXPECT_EQ(types, (std::vector<int>{20, 1, 2, 3}));
}

TEST(PolymorphicTypes, TheTableIsOneObjectPerClass)
{
    PolySchematic s;
    PolyInst* first = s.Add(1, 1, kAbsTable);
    PolyInst* second = s.Add(1, 1, kAbsTable);
    EXPECT_EQ(&first->BuildTypeTable(), &second->BuildTypeTable());
}

// Saved data -------------------------------------------------------------------------------------

TEST(PolymorphicRecord, SavesCodesAndFixedListsAsLittleEndianIntegers)
{
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable);
    add->SetInputType(1, kCtIntArray);
    // Two input codes (2, 24), one output code (23), one fixed input (index 1) and no fixed
    // output. Each list starts with its count.
    EXPECT_EQ(Saved(*add), Ints({2, 2, 24, 1, 23, 1, 1, 0}));
}

TEST(PolymorphicRecord, RoundTripsByteForByte)
{
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable, true, true);
    add->SetInputType(1, kCtIntArray);
    // The one row with 24 in the output column is (3, 24, 24). It keeps input 1 at 24, so both
    // fixes hold and both lists are saved with an entry.
    add->SetOutputType(0, kCtIntArray);
    const std::vector<uint8_t> bytes = Saved(*add);

    PolyInst* copy = s.Add(2, 1, kAddTable, true, true);
    LoadFrom(*copy, bytes, 170);
    EXPECT_EQ(copy->Types(), add->Types());
    EXPECT_EQ(copy->m_fixedInputs, add->m_fixedInputs);
    EXPECT_EQ(copy->m_fixedOutputs, add->m_fixedOutputs);
    EXPECT_EQ(Saved(*copy), bytes);
}

TEST(PolymorphicRecord, EntriesPastTheConnectorsOrOutsideTheirColumnsAreDropped)
{
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable);
    // Three input codes for two inputs, a FloatArray for input 0 (not in its column), fixed
    // inputs past the inputs and below 0, and a fixed output of a class whose outputs may not
    // change.
    std::vector<uint8_t> bytes = Ints({3, 23, 2, 2, 1, 2, 3, 5, -1, 1, 1, 0});
    // Built by hand instead of through LoadFrom because the archive is needed afterwards. Dropped
    // entries must still be read, or whatever follows in a larger stream would be taken from the
    // wrong position.
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    add->Load(archive, 148);
    EXPECT_EQ(archive.Remaining(), 0u);
    EXPECT_EQ(add->Types(), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(add->m_fixedInputs, (std::vector<int32_t>{1}));
    EXPECT_TRUE(add->m_fixedOutputs.empty());
}

TEST(PolymorphicRecord, SingleCodeFormSetsEveryColumnThatAllowsIt)
{
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable, true, true);
    // The older layout is one flag byte followed by a four-byte code; 1 asks for the inputs that
    // take the code to be fixed.
    std::vector<uint8_t> bytes = {1};
    AppendInt(bytes, kCtFloatArray);
    LoadFrom(*add, bytes, 140);
    // Input 1 and the output allow FloatArray; only the input is fixed. The row choice then
    // settles input 0 on the earliest row that keeps them: (2, 23, 23).
    EXPECT_EQ(add->Types(), (std::vector<int>{2, 23, 23}));
    EXPECT_EQ(add->m_fixedInputs, (std::vector<int32_t>{1}));
    EXPECT_TRUE(add->m_fixedOutputs.empty());
}

TEST(PolymorphicRecord, SingleCodeFormFixesOnlyWithItsFlag)
{
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable);
    std::vector<uint8_t> bytes = {0};
    AppendInt(bytes, kCtInt);
    LoadFrom(*add, bytes, 128);
    // Int is in all three columns, so every connector takes it; with the flag at 0 the types are
    // set but stay free to follow links.
    EXPECT_EQ(add->Types(), (std::vector<int>{3, 3, 3}));
    EXPECT_TRUE(add->m_fixedInputs.empty());
}

TEST(PolymorphicRecord, OlderStreamsHoldNothing)
{
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable);
    // Set beforehand to show that loading clears the old fixes even when the version has nothing
    // to read.
    add->m_fixedInputs = {1};
    LoadFrom(*add, {}, 127);
    EXPECT_TRUE(add->m_fixedInputs.empty());
    EXPECT_EQ(add->Types(), (std::vector<int>{20, 20, 20}));
}

TEST(PolymorphicRecord, ShortStreamFailsKeepingTheCodesReadSoFar)
{
    PolySchematic s;
    PolyInst* add = s.Add(2, 1, kAddTable);
    // The count promises two input codes but only one follows, so the second read meets the end of
    // the stream.
    std::vector<uint8_t> bytes = Ints({2, 3});
    try
    {
        LoadFrom(*add, bytes, 170);
        FAIL() << "no error";
    }
    catch (const platform::ArchiveException& error)
    {
        EXPECT_EQ(error.GetKind(), platform::ArchiveException::kEndOfFile);
    }
    // Codes are applied as they are read and not rolled back, so a failed load leaves the
    // component partly changed.
    EXPECT_EQ(add->m_inputs[0]->GetType(), kCtInt);
}
