// How the polymorphic maths components take their connector types: from their links through
// their tables, from an older type id they were made under, and from the saved data of each
// stream version; and how they save them again.

#include "MathsBench.h"

#include "primitives/flow/InstAllArithmetic.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using Bytes = std::vector<uint8_t>;

constexpr int T = kCtTemplate;

// Bytes spelled out with the archive's own operators.
class ByteWriter
{
public:
    // The initialiser uses m_file, which works because m_file is declared before m_archive and is
    // therefore constructed first.
    ByteWriter() : m_archive(m_file, platform::Archive::kStore) {}
    // The number of bytes written follows the C++ type of the value, so callers cast to the exact
    // width that the stream expects.
    template <typename V> ByteWriter& operator<<(V value)
    {
        m_archive << value;
        return *this;
    }
    // The four saved lists: input types, output types, fixed inputs, fixed outputs.
    ByteWriter& Lists(std::vector<int32_t> inputs, std::vector<int32_t> outputs,
                      std::vector<int32_t> fixedInputs, std::vector<int32_t> fixedOutputs)
    {
        // Each list is its length followed by its values, all as int32_t. An empty list is still
        // written, as a single 0, so that the reader finds the next one.
        for (const auto* list : {&inputs, &outputs, &fixedInputs, &fixedOutputs})
        {
            *this << static_cast<int32_t>(list->size());
            for (int32_t value : *list)
                *this << value;
        }
        return *this;
    }
    Bytes Get() const { return m_file.GetBytes(); }

private:
    platform::MemFile m_file;
    platform::Archive m_archive;
};

// Loads the component's own data from the bytes; checks that it read all of them.
void LoadOwnData(CInst* component, const Bytes& bytes, int version)
{
    // An empty byte list is allowed and stands for a component that should read nothing; a load
    // that reads on regardless would then run past the end.
    platform::MemFile file(bytes.data(), bytes.size());
    platform::Archive archive(file, platform::Archive::kLoad);
    component->Load(archive, version);
    EXPECT_EQ(file.Remaining(), 0u);
}

// Inputs come first and outputs after them, the order of a table row.
std::vector<int> TypesOf(CInst* component)
{
    std::vector<int> types;
    for (CConnectorIn* input : component->GetInputs())
        types.push_back(input->GetType());
    for (CConnectorOut* output : component->GetOutputs())
        types.push_back(output->GetType());
    return types;
}

std::unique_ptr<CInstAllBase> Make(int typeId, CInstCustom* parent = nullptr)
{
    // The cast is unchecked, so the id must belong to a maths component, own or older.
    return std::unique_ptr<CInstAllBase>(
        static_cast<CInstAllBase*>(CreateInstById(typeId, parent, {0, 0})));
}

} // namespace

// Row choice ---------------------------------------------------------------------------------

TEST(MathsTypeRows, OneFloatLinkTypesTheWholeAdd)
{
    MathsBench bench(1042, {F(1)});
    // Only input 0 is linked, yet the unlinked input and the output take their types from the
    // matching row as well.
    EXPECT_EQ(bench.Types(), (std::vector<int>{kCtFloat, kCtFloat, kCtFloat}));
}

TEST(MathsTypeRows, IntArrayAndFloatLinksGiveAFloatArray)
{
    MathsBench bench(1042, {IA({1}), F(1)});
    EXPECT_EQ(bench.Types(), (std::vector<int>{kCtIntArray, kCtFloat, kCtFloatArray}));
}

TEST(MathsTypeRows, AddTableHasItsFortyOneRowsAndAllowedTypes)
{
    auto add = Make(1042);
    EXPECT_EQ(add->BuildTypeTable().size(), 41u);
    // Compares addresses: both instances return the same table, and it outlives the temporary
    // component it was asked from.
    EXPECT_EQ(&add->BuildTypeTable(), &Make(1042)->BuildTypeTable());
    std::vector<int> types;
    add->GetInputTypes(types, 0);
    // Boolean is not among them, which is what makes a stream with a Boolean input for this member
    // hold a disallowed type.
    EXPECT_EQ(types,
              (std::vector<int>{kCtTemplate, kCtString, kCtFloat, kCtInt, kCtArea, kCtFloatArray,
                                kCtIntArray, kCtPointArray, kCtStringArray, kCtPoint}));
}

struct TableSize
{
    int typeId;
    // Includes the leading Template row, so it is one more than the rows that the table sweep
    // visits for the member.
    size_t rows;
};

class MathsTableSize : public ::testing::TestWithParam<TableSize>
{
};

TEST_P(MathsTableSize, TableHasItsRowsAndStartsWithTemplates)
{
    auto maths = Make(GetParam().typeId);
    const CInstAllBase::TypeTable& table = maths->BuildTypeTable();
    EXPECT_EQ(table.size(), GetParam().rows);
    // front() on an empty table would be undefined, so the test stops here if there are no rows.
    ASSERT_FALSE(table.empty());
    for (int32_t code : table.front())
        EXPECT_EQ(code, T);
    for (const CInstAllBase::TypeRow& row : table)
        EXPECT_EQ(row.size(), maths->GetInputs().size() + maths->GetOutputs().size());
}

INSTANTIATE_TEST_SUITE_P(
    Members, MathsTableSize,
    ::testing::Values(TableSize{1042, 41}, TableSize{1043, 37}, TableSize{1044, 35},
                      TableSize{1045, 35}, TableSize{1170, 31}, TableSize{1046, 31},
                      TableSize{1047, 31}, TableSize{675, 31}, TableSize{1194, 5},
                      TableSize{1199, 5}, TableSize{466, 7}, TableSize{465, 5}, TableSize{651, 5},
                      TableSize{668, 5}, TableSize{669, 5}, TableSize{674, 5}, TableSize{1166, 7},
                      TableSize{371, 3}, TableSize{429, 3}, TableSize{676, 24}, TableSize{677, 6},
                      TableSize{678, 6}, TableSize{679, 5}, TableSize{680, 5}));

TEST(MathsTypeRows, UnlinkingTheOnlyLinkReturnsEveryConnectorToTemplate)
{
    MathsBench bench(1042, {F(1)});
    ASSERT_EQ(bench.Types(), (std::vector<int>{kCtFloat, kCtFloat, kCtFloat}));
    // No input is linked or fixed after this, so nothing is left to hold the row and the types
    // fall back to Template.
    UnlinkNotified(bench.maths->m_inputs[0]->GetLinks().front());
    EXPECT_EQ(bench.Types(), (std::vector<int>{T, T, T}));
}

TEST(MathsTypeRows, UnlinkingKeepsAFixedInput)
{
    // 59 is an older id of the add, which starts with both inputs fixed to Float.
    MathsBench bench(59, {F(1)});
    // As a load leaves it.
    bench.maths->UpdateConnectorTypes(false, -1);
    ASSERT_EQ(bench.Types(), (std::vector<int>{kCtFloat, kCtFloat, kCtFloat}));
    UnlinkNotified(bench.maths->m_inputs[0]->GetLinks().front());
    // The same unlinking as in the test before, but the fixed inputs hold the row without a link.
    EXPECT_EQ(bench.Types(), (std::vector<int>{kCtFloat, kCtFloat, kCtFloat}));
}

TEST(MathsTypeRows, ChoosingATypeFixesTheInputAndTriggersTheOutput)
{
    MathsBench bench(1042, {});
    RecordingInst* sink = bench.schematic.Add(1, 0, kCtTemplate);
    LinkNotified(bench.schematic.root, bench.maths->GetOutput(0), sink->GetInput(0));
    bench.maths->SetInputType(1, kCtString);
    // The choice on input 1 retypes the whole row, but only the chosen input joins the fixed list.
    EXPECT_EQ(bench.Types(), (std::vector<int>{kCtString, kCtString, kCtString}));
    EXPECT_EQ(bench.maths->m_fixedInputs, (std::vector<int32_t>{1}));
    EXPECT_EQ(sink->triggers.size(), 1u);
    // The output is not the user's to choose.
    bench.maths->SetOutputType(0, kCtFloat);
    EXPECT_EQ(bench.Types(), (std::vector<int>{kCtString, kCtString, kCtString}));
}

// Older type ids ------------------------------------------------------------------------------

struct Legacy
{
    int createdAs;
    int ownId;
    std::vector<int> inputs;
    // The indices of the inputs whose types were preset. Empty where the older id leaves its
    // inputs as Template, to be typed by their links.
    std::vector<int32_t> fixed;
    // When false, a load under this id reads no type data at all, whatever the stream version.
    bool readsOwnData;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Legacy. It names a failing case by its older id.
void PrintTo(const Legacy& legacy, std::ostream* out)
{
    *out << legacy.createdAs;
}

class MathsLegacyId : public ::testing::TestWithParam<Legacy>
{
};

TEST_P(MathsLegacyId, PresetsAndFixesItsInputsAndIsSavedUnderTheOwnId)
{
    const Legacy& legacy = GetParam();
    auto maths = Make(legacy.createdAs);
    ASSERT_NE(maths, nullptr);
    // The older id is gone as soon as the component exists: it reports the own id from then on.
    EXPECT_EQ(maths->GetTypeId(), legacy.ownId);
    std::vector<int> inputs;
    for (CConnectorIn* input : maths->GetInputs())
        inputs.push_back(input->GetType());
    EXPECT_EQ(inputs, legacy.inputs);
    EXPECT_EQ(maths->m_fixedInputs, legacy.fixed);
    EXPECT_TRUE(maths->m_fixedOutputs.empty());
    EXPECT_EQ(maths->m_loadOwnData, legacy.readsOwnData);

    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    maths->SaveCommon(archive);
    // Guards the two byte reads below.
    ASSERT_GE(file.GetBytes().size(), 2u);
    // The record starts with the type id, low byte first: 1042 is stored as 0x12, 0x04, and 0x12 +
    // 0x04 * 256 is 1042 again.
    EXPECT_EQ(file.GetBytes()[0] | (file.GetBytes()[1] << 8), legacy.ownId);
}

constexpr int F2 = kCtFloat;
constexpr int I3 = kCtInt;
constexpr int S1 = kCtString;
constexpr int FA23 = kCtFloatArray;
constexpr int B15 = kCtBoolean;

// Several older ids can lead to one member with different presets, as 59 and 292 do for 1042. 39
// and 412 even lead to the same member with the same preset.
INSTANTIATE_TEST_SUITE_P(
    Members, MathsLegacyId,
    ::testing::Values(
        Legacy{59, 1042, {F2, F2}, {0, 1}, true}, Legacy{127, 1042, {T, T}, {}, true},
        Legacy{128, 1042, {S1, S1}, {0, 1}, false}, Legacy{292, 1042, {I3, I3}, {0, 1}, true},
        Legacy{359, 1042, {FA23, F2}, {0, 1}, false}, Legacy{360, 1042, {FA23, FA23}, {0, 1}, true},
        Legacy{63, 1043, {F2, F2}, {0, 1}, true}, Legacy{291, 1043, {I3, I3}, {0, 1}, true},
        Legacy{548, 1043, {FA23, F2}, {0, 1}, false}, Legacy{549, 1043, {FA23, FA23}, {0, 1}, true},
        Legacy{56, 1044, {F2, F2}, {0, 1}, true}, Legacy{164, 1044, {T, T}, {}, true},
        Legacy{289, 1044, {I3, I3}, {0, 1}, true}, Legacy{358, 1044, {FA23, F2}, {0, 1}, false},
        Legacy{502, 1044, {FA23, FA23}, {0, 1}, true}, Legacy{66, 1045, {F2, F2}, {0, 1}, false},
        Legacy{174, 1045, {T, T}, {}, false}, Legacy{290, 1045, {I3, I3}, {0, 1}, false},
        Legacy{173, 1170, {T, T}, {}, false}, Legacy{301, 1170, {I3, I3}, {0, 1}, false},
        Legacy{58, 1046, {F2, F2}, {0, 1}, true}, Legacy{299, 1046, {I3, I3}, {0, 1}, true},
        Legacy{57, 1047, {F2, F2}, {0, 1}, true}, Legacy{300, 1047, {I3, I3}, {0, 1}, true},
        Legacy{99, 675, {F2, F2}, {0, 1}, true}, Legacy{303, 466, {I3}, {0}, true},
        Legacy{305, 466, {F2}, {0}, true}, Legacy{306, 465, {F2}, {0}, true},
        Legacy{410, 651, {F2}, {0}, true}, Legacy{411, 652, {F2}, {0}, true},
        Legacy{39, 654, {F2}, {0}, true}, Legacy{412, 654, {F2}, {0}, true},
        Legacy{413, 655, {F2}, {0}, true}, Legacy{414, 656, {F2}, {0}, true},
        Legacy{415, 658, {F2}, {0}, true}, Legacy{416, 659, {F2}, {0}, true},
        Legacy{417, 664, {F2}, {0}, true}, Legacy{418, 665, {F2}, {0}, true},
        Legacy{240, 666, {F2}, {0}, true}, Legacy{283, 669, {F2}, {0}, true},
        Legacy{302, 1166, {I3}, {0}, false}, Legacy{304, 1166, {F2}, {0}, false},
        Legacy{547, 1166, {FA23}, {0}, false}, Legacy{229, 371, {FA23}, {0}, true},
        Legacy{439, 676, {B15, B15}, {0, 1}, true}, Legacy{507, 676, {I3, I3}, {0, 1}, true},
        Legacy{440, 677, {B15, B15}, {0, 1}, true}, Legacy{1022, 677, {I3, I3}, {0, 1}, true},
        Legacy{1020, 678, {B15, B15}, {0, 1}, true}, Legacy{1021, 678, {I3, I3}, {0, 1}, true},
        Legacy{508, 679, {I3, I3}, {0, 1}, true}, Legacy{509, 680, {I3, I3}, {0, 1}, true}));

// Unlike the older ids, an own id presets nothing: the types are all Template and no input is
// fixed until links, a choice or a load set them.
TEST(MathsLegacyIds, EveryOwnIdCreatesItsClassUntyped)
{
    for (int typeId : {1042, 1043, 1044, 1045, 1170, 1046, 1047, 675, 1194, 1199, 466, 465, 651,
                       652,  654,  655,  656,  658,  659,  664,  665, 666,  667,  668, 669, 670,
                       671,  672,  673,  674,  1166, 371,  429,  676, 677,  678,  679, 680})
    {
        auto maths = Make(typeId);
        ASSERT_NE(maths, nullptr) << typeId;
        EXPECT_EQ(maths->GetTypeId(), typeId);
        EXPECT_FALSE(maths->GetName().empty()) << typeId;
        EXPECT_FALSE(maths->GetHelpText().empty()) << typeId;
        for (int type : TypesOf(maths.get()))
            EXPECT_EQ(type, T) << typeId;
        EXPECT_TRUE(maths->m_fixedInputs.empty()) << typeId;
    }
}

// Loading and saving -----------------------------------------------------------------------

TEST(MathsLoad, ListsFromVersion148AreReadAndSavedAlike)
{
    auto add = Make(1042);
    Bytes saved = ByteWriter().Lists({kCtFloatArray, kCtFloat}, {kCtFloatArray}, {1}, {}).Get();
    LoadOwnData(add.get(), saved, 150);
    EXPECT_EQ(TypesOf(add.get()), (std::vector<int>{kCtFloatArray, kCtFloat, kCtFloatArray}));
    EXPECT_EQ(add->m_fixedInputs, (std::vector<int32_t>{1}));
    // Saving gives the same bytes back, so the lists are neither reordered nor completed on the
    // way.
    EXPECT_EQ(SaveOwnData(add.get()), saved);
}

TEST(MathsLoad, DisallowedTypesAndIndicesAreSkipped)
{
    auto add = Make(1042);
    // A Boolean input (not in the column), a third input, a fixed index out of range and a
    // fixed output (the output cannot be retyped). The load settles input 0 on Int.
    LoadOwnData(add.get(),
                ByteWriter().Lists({kCtBoolean, kCtInt, kCtInt}, {kCtInt}, {1, 7}, {0}).Get(), 170);
    // Input 0 stays Template when its Boolean is refused. Input 1 keeps Int, and the row that fits
    // it makes all three connectors Int.
    EXPECT_EQ(TypesOf(add.get()), (std::vector<int>{kCtInt, kCtInt, kCtInt}));
    // Index 7 is dropped, while index 1 stays although another entry in the same list was refused.
    EXPECT_EQ(add->m_fixedInputs, (std::vector<int32_t>{1}));
    EXPECT_TRUE(add->m_fixedOutputs.empty());
    EXPECT_EQ(SaveOwnData(add.get()),
              ByteWriter().Lists({kCtInt, kCtInt}, {kCtInt}, {1}, {}).Get());
}

TEST(MathsLoad, OneTypeWithFixFlagFrom128To147)
{
    auto add = Make(1042);
    // These versions store one flag byte and one type for the whole component. The type goes to
    // both inputs, and flag 1 fixes both of them.
    LoadOwnData(add.get(), (ByteWriter() << uint8_t(1) << int32_t(kCtString)).Get(), 140);
    EXPECT_EQ(TypesOf(add.get()), (std::vector<int>{kCtString, kCtString, kCtString}));
    EXPECT_EQ(add->m_fixedInputs, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(SaveOwnData(add.get()),
              ByteWriter().Lists({kCtString, kCtString}, {kCtString}, {0, 1}, {}).Get());

    auto log2 = Make(667);
    // With flag 0 the type is still applied, but no input is fixed. 128 is the first version that
    // has this form.
    LoadOwnData(log2.get(), (ByteWriter() << uint8_t(0) << int32_t(kCtFloatArray)).Get(), 128);
    EXPECT_EQ(TypesOf(log2.get()), (std::vector<int>{kCtFloatArray, kCtFloatArray}));
    EXPECT_TRUE(log2->m_fixedInputs.empty());
}

TEST(MathsLoad, NothingBefore128)
{
    // The preset types stay; the load clears the fixed lists before it finds nothing to read.
    auto add = Make(59);
    LoadOwnData(add.get(), {}, 127);
    EXPECT_EQ(TypesOf(add.get()), (std::vector<int>{kCtFloat, kCtFloat, kCtFloat}));
    EXPECT_TRUE(add->m_fixedInputs.empty());
    // The save always uses the four lists, whatever version was loaded.
    EXPECT_EQ(SaveOwnData(add.get()),
              ByteWriter().Lists({kCtFloat, kCtFloat}, {kCtFloat}, {}, {}).Get());
}

TEST(MathsLoad, LegacyIdWithoutSavedTypesReadsNothingAndKeepsItsPreset)
{
    auto add = Make(359);
    // Version 170 has lists for other components, but this id skips them. Unlike the load from
    // version 127 above, the fixed list survives, so the save holds 0 and 1.
    LoadOwnData(add.get(), {}, 170);
    EXPECT_EQ(TypesOf(add.get()), (std::vector<int>{kCtFloatArray, kCtFloat, kCtFloatArray}));
    EXPECT_EQ(SaveOwnData(add.get()),
              ByteWriter().Lists({kCtFloatArray, kCtFloat}, {kCtFloatArray}, {0, 1}, {}).Get());

    auto abs = Make(547);
    LoadOwnData(abs.get(), {}, 170);
    EXPECT_EQ(TypesOf(abs.get()), (std::vector<int>{kCtFloatArray, kCtFloatArray}));
}

TEST(MathsLoad, MembersWithTypesFrom170ReadNothingFromOlderStreams)
{
    auto sin = Make(410);
    // 169 is the last version in which this member has no lists. The preset types and the fixed
    // input both stay.
    LoadOwnData(sin.get(), {}, 169);
    EXPECT_EQ(TypesOf(sin.get()), (std::vector<int>{kCtFloat, kCtFloat}));
    EXPECT_EQ(sin->m_fixedInputs, (std::vector<int32_t>{0}));
    EXPECT_EQ(SaveOwnData(sin.get()), ByteWriter().Lists({kCtFloat}, {kCtFloat}, {0}, {}).Get());

    auto toDecibel = Make(229);
    LoadOwnData(toDecibel.get(), {}, 160);
    EXPECT_EQ(TypesOf(toDecibel.get()), (std::vector<int>{kCtFloatArray, kCtFloatArray}));

    auto andGate = Make(439);
    LoadOwnData(andGate.get(), {}, 150);
    EXPECT_EQ(andGate->GetTypeId(), 676);
    EXPECT_EQ(TypesOf(andGate.get()), (std::vector<int>{kCtBoolean, kCtBoolean, kCtBoolean}));

    // From version 170 on the lists are read.
    auto pow = Make(675);
    Bytes saved = ByteWriter().Lists({kCtInt, kCtInt}, {kCtInt}, {}, {}).Get();
    // The same member reads its lists one version later, so the boundary lies exactly at 170.
    LoadOwnData(pow.get(), saved, 170);
    EXPECT_EQ(TypesOf(pow.get()), (std::vector<int>{kCtInt, kCtInt, kCtInt}));
    EXPECT_EQ(SaveOwnData(pow.get()), saved);
}

TEST(MathsLoad, MembersWithTypesAlwaysReadThemFromOlderStreams)
{
    auto log2 = Make(667);
    Bytes saved = ByteWriter().Lists({kCtPointArray}, {kCtPointArray}, {0}, {}).Get();
    // At version 150 this member already has lists, while the sine above reads none before 170.
    // The version limit therefore depends on the member.
    LoadOwnData(log2.get(), saved, 150);
    EXPECT_EQ(TypesOf(log2.get()), (std::vector<int>{kCtPointArray, kCtPointArray}));
    EXPECT_EQ(SaveOwnData(log2.get()), saved);
}

TEST(MathsLoad, DivideUnderItsLinkFollowingIdTakesItsTypesFromItsLinksAfterTheLoad)
{
    MathsBench bench(174, {I(7), I(2)});
    auto* divide = static_cast<CInstAllDivide*>(bench.maths);
    // As a load leaves it: the types worked out without the links.
    for (CConnectorIn* input : divide->m_inputs)
        input->SetType(T);
    divide->m_outputs[0]->SetType(T);
    // 174 reads nothing and presets nothing, so after the load the connectors are still Template
    // although both inputs are linked.
    LoadOwnData(divide, {}, 170);
    EXPECT_EQ(bench.Types(), (std::vector<int>{T, T, T}));
    // This call works out the types from the links, which the load could not do.
    divide->UpdateOutputs();
    EXPECT_EQ(bench.Types(), (std::vector<int>{kCtInt, kCtInt, kCtInt}));
    // Integer division drops the fraction: 7 / 2 gives 3, which also shows that the Int row was
    // chosen and not the Float one.
    EXPECT_EQ(bench.Pull(1).i, 3);

    MathsBench plain(1045, {I(7), I(2)});
    for (CConnectorIn* input : plain.maths->m_inputs)
        input->SetType(T);
    plain.maths->m_outputs[0]->SetType(T);
    plain.maths->UpdateOutputs();
    // Under its own id the same class leaves the types alone here, so the late typing belongs to
    // the older id only.
    EXPECT_EQ(plain.Types(), (std::vector<int>{T, T, T}));
}
