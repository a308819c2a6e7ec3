// Note names both ways: every note number, the worked names, the array outputs converted once
// per pass and the legacy id.

#include "MathsBench.h"
#include "primitives/flow/InstAllNoteName.h"

#include <gtest/gtest.h>

namespace
{

TEST(NoteNames, NumbersToNamesAndBack)
{
    // The octave is the number divided by 12, less one: 60 / 12 - 1 = 4. Number 0 thus lies in
    // octave -1, and its name has two dashes, the separator and the minus sign. Numbers outside 0
    // to 127 give an empty name.
    for (auto [note, name] : std::initializer_list<std::pair<int32_t, const char*>>{{60, "C-4"},
                                                                                    {61, "C#4"},
                                                                                    {69, "A-4"},
                                                                                    {127, "G-9"},
                                                                                    {12, "C-0"},
                                                                                    {0, "C--1"},
                                                                                    {-1, ""},
                                                                                    {128, ""}})
        EXPECT_EQ(NoteNumberToName(note), name) << note;
    for (int32_t note = 0; note < 120; ++note)
        EXPECT_EQ(NoteNameToNumber(NoteNumberToName(note)), note) << note;
    // The names from 120 up do not return their own number but one 120 lower: 127 is "G-9", which
    // reads as 7.
    for (int32_t note = 120; note < 128; ++note)
        EXPECT_EQ(NoteNameToNumber(NoteNumberToName(note)), note - 120) << note;
    // The dash, the case of the letter and leading spaces make no difference. Accidentals may
    // cross the octave: "Cb4" is 60 - 1 = 59 and "B#3" is 59 + 1 = 60. An unknown letter counts as
    // C, so "x5" gives 12 * (5 + 1) = 72.
    for (auto [name, note] : std::initializer_list<std::pair<const char*, int32_t>>{{"C4", 60},
                                                                                    {"c4", 60},
                                                                                    {"C#4", 61},
                                                                                    {"Db4", 61},
                                                                                    {"C-4", 60},
                                                                                    {"B-3", 59},
                                                                                    {"Cb4", 59},
                                                                                    {"  A-4", 69},
                                                                                    {"C--1", 0},
                                                                                    {"G-9", 7},
                                                                                    {"", 0},
                                                                                    {"x5", 72},
                                                                                    {"E#3", 53},
                                                                                    {"B#3", 60}})
        EXPECT_EQ(NoteNameToNumber(name), note) << name;
}

TEST(InstAllToNoteName, ValuesAndArraysConvertedOncePerPass)
{
    MathsBench single(CInstAllToNoteName::kTypeId, {I(61)});
    EXPECT_EQ(single.Pull(1).s, "C#4");

    // The 200 has no name but keeps its place as an empty string, so the indices of both arrays
    // match.
    MathsBench array(CInstAllToNoteName::kTypeId, {IA({60, 200, 69})});
    ASSERT_EQ(array.Types(), (std::vector<int>{kCtIntArray, kCtStringArray}));
    CInst::StringArray* first = array.maths->R2L_GetStringArray(5, 0);
    CInst::StringArray* again = array.maths->R2L_GetStringArray(5, 0);
    EXPECT_EQ(first, again);
    // Equal pointers alone could also mean one buffer filled twice; the single request to the
    // source shows that the second call converted nothing.
    EXPECT_EQ(array.sources[0]->arrayRequests, 1);
    EXPECT_EQ(*first, (CInst::StringArray{"C-4", "", "A-4"}));
    // The new pass id makes the component ask its source again. A missing array then gives an
    // empty one, not null.
    array.sources[0]->value = Missing(kCtIntArray);
    EXPECT_TRUE(array.maths->R2L_GetStringArray(6, 0)->empty());
    EXPECT_EQ(array.maths->R2L_GetString(6, 0), "") << "no answer for another type";
}

TEST(InstAllFromNoteName, NamesToNumbersAndTheLegacyId)
{
    // Array elements follow the same rules as single names, so the unknown letter gives 72 here
    // too.
    MathsBench array(CInstAllFromNoteName::kTypeId, {SA({"C-4", "x5"})});
    EXPECT_EQ(array.Pull(3).ia, (CInst::IntArray{60, 72}));

    // A component created under the legacy id reports the current one, so code that compares type
    // ids needs to know just that one.
    TestSchematic schematic;
    CInst* legacy = CreateInstById(CInstAllFromNoteName::kLegacyTypeId, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(legacy);
    EXPECT_EQ(legacy->GetTypeId(), CInstAllFromNoteName::kTypeId);
    EXPECT_EQ(legacy->GetInput(0)->GetType(), kCtString);
    // The input is a string from creation; the output is checked after this update, which derives
    // its type from the input.
    static_cast<CInstAllBase*>(legacy)->UpdateConnectorTypes(false, -1);
    EXPECT_EQ(legacy->GetOutput(0)->GetType(), kCtInt);
}

} // namespace
