// The schematic style table of the code components: values by id with their defaults, entries
// that take another entry's value, lookups by name, and the zero record outside the table.
#include "style/SchematicStyle.h"

#include "primitives/system/ConfigFile.h"

#include <gtest/gtest.h>

namespace
{

struct SettingCase
{
    int32_t id;
    const char* name;
    uint32_t colour;
    // -1 for an entry with a value of its own, otherwise the id of the entry it takes its value
    // from.
    int32_t aliasId;
};

// The colour of a row with a source is the resolved one, so a new default for the source has to be
// entered here too: 204 names 203 and expects 0xff808080 through it.
const SettingCase kSettingCases[] = {
    {200, "ColorDspPrimitiveBackground", 0xff000060, -1},
    {201, "ColorDspPrimitiveShadow", 0x60606060, 135},
    {204, "ColorDspPrimitiveScrollDown", 0xff808080, 203},
    {205, "ColorAsmPrimitiveBackground", 0xff006000, -1},
    {209, "ColorAsmPrimitiveScrollDown", 0xff808080, 208},
    {355, "ColorMultiLineSelectionBackground", 0xff3269c3, -1},
    {376, "ColorDspCodeBackground", 0xffffffff, 350},
    {397, "ColorDspCodeLineErrorForeground", 0x00000000, 371},
    {467, "ColorAsmCodeErrorBackground", 0xffdc0000, 363},
    {403, "ColorDspFormatBlockCommentForeground", 0xff606060, 402},
    {427, "ColorDspFormatFuncNameForeground", 0xff008000, -1},
    {453, "ColorDspFormatFuncNameBackground", 0x00000000, -1},
    {487, "ColorAsmFormatMemUndeclaredVarNameForeground", 0xffffffff, -1},
    {522, "ColorAsmFormatMemUndeclaredVarNameBackground", 0xffff4000, -1},
    {516, "ColorAsmFormatBlockCommentBackground", 0x00000000, 515},
    {549, "ColorAsmFormatOpFpuRegBackground", 0x00000000, -1},
};

class SchematicSettingById : public ::testing::TestWithParam<SettingCase>
{
};

TEST_P(SchematicSettingById, HasItsNameDefaultAndSource)
{
    const SettingCase& c = GetParam();
    const CConfigValue* value = GetSchematicSetting(c.id);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->isSet);
    EXPECT_EQ(value->colour, c.colour);
    EXPECT_EQ(value->aliasId, c.aliasId);
    EXPECT_EQ(FindSchematicSettingId(c.name), c.id);
}

INSTANTIATE_TEST_SUITE_P(CodeComponentEntries, SchematicSettingById,
                         ::testing::ValuesIn(kSettingCases));

TEST(SchematicSetting, IdsOutsideTheTableReadTheZeroRecord)
{
    // A miss gives a readable record, not null, and 0 counts as a miss.
    for (int32_t id : {0, -1, 968, 100000})
    {
        const CConfigValue* value = GetSchematicSetting(id);
        ASSERT_NE(value, nullptr);
        EXPECT_FALSE(value->isSet) << id;
        EXPECT_EQ(value->colour, 0u) << id;
        EXPECT_EQ(value->floatValue, 0.0f) << id;
    }
}

TEST(SchematicSetting, NamesAreCaseSensitive)
{
    // Id 0 reports an unknown name; as the test above shows, passing it on to GetSchematicSetting
    // reads the unset record.
    EXPECT_EQ(FindSchematicSettingId("colordspcodebackground"), 0);
    EXPECT_EQ(FindSchematicSettingId(""), 0);
}

TEST(ConfigDefaults, ReferencesFollowChainsInAnyOrderAndCirclesStayUnset)
{
    // Id 1 gets its colour through 3, 2 and 4, a path that runs both forwards and backwards
    // through this list. 6 and 7 name each other, and 8 names 50, which has no entry.
    const std::vector<CConfigEntry> entries = {
        {1, "A", 3},
        {2, "B", 4},
        {4, "D", kConfigKindColour, CConfigValue::FromColour(0xff112233)},
        {3, "C", 2},
        {6, "E", 7},
        {7, "F", 6},
        {8, "G", 50},
    };
    const CConfigFile defaults(entries);
    EXPECT_EQ(defaults.GetValue(1, false).colour, 0xff112233u);
    // Each entry keeps the id it names directly, not the end of its chain: 1 shows 3, not 4.
    EXPECT_EQ(defaults.GetValue(1, false).aliasId, 3);
    EXPECT_EQ(defaults.GetValue(3, false).aliasId, 2);
    EXPECT_EQ(defaults.GetValue(2, false).aliasId, 4);
    // 5 and 9 are not listed at all; 6, 7 and 8 are, but their references reach no value.
    for (int32_t unset : {5, 6, 7, 8, 9})
        EXPECT_FALSE(defaults.GetValue(unset, false).isSet) << unset;
}

} // namespace
