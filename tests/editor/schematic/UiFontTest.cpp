/*
 * Pins how a font role number becomes a drawable font. GetUiFontFace gives a role's wanted family,
 * fallback and style, CreateFontFamilyWithFallback picks a family that exists, and CreateUiFont
 * yields the pixel-sized font. Two tables check this from different sides: the UiFontCase rows
 * hold the family that finally draws for sample roles, while kUiFaceRows holds the wanted face of
 * each role from 0 to 59. A change to a role's face therefore has to agree with both.
 */
#include "editor/schematic/UiFont.h"

#include "platform/draw/Font.h"
#include "platform/draw/FontFamily.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

struct UiFontCase
{
    int32_t role;
    const char* family;
    // 0 is regular and 1 is bold: role 1 has 1 here and FontStyleBold in kUiFaceRows.
    int32_t style;
};

class UiFontRoles : public testing::TestWithParam<UiFontCase>
{
};

TEST_P(UiFontRoles, GiveTheFamilyAndStyleOfTheirRow)
{
    const UiFontCase& c = GetParam();
    const std::unique_ptr<platform::Font> font = CreateUiFont(c.role, 12);
    // Stops the test here on null, since the checks below dereference the font.
    ASSERT_NE(font, nullptr);
    // The role goes into the message because a parameterised test is named by its index by
    // default, not by its role.
    EXPECT_TRUE(font->IsAvailable()) << c.role;
    EXPECT_EQ(font->GetFamily().GetFamilyName(), c.family) << c.role;
    EXPECT_EQ(font->GetStyle(), c.style) << c.role;
    EXPECT_EQ(font->GetSize(), 12);
    EXPECT_EQ(font->GetUnit(), platform::Unit::Pixel);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UiFontRoles,
    testing::Values(
        UiFontCase{0, "Segoe UI", 0}, UiFontCase{1, "Segoe UI", 1}, UiFontCase{6, "Arial", 0},
        UiFontCase{8, "Arial", 0}, UiFontCase{11, "Arial", 0}, UiFontCase{13, "Arial", 0},
        UiFontCase{16, "Arial", 1}, UiFontCase{19, "Arial", 0}, UiFontCase{20, "Arial", 1},
        UiFontCase{21, "Arial", 0}, UiFontCase{23, "Segoe UI", 0}, UiFontCase{25, "Segoe UI", 0},
        // "Segoe UI Black" is not mapped here: its fallback "Arial" draws.
        UiFontCase{26, "Arial", 0}, UiFontCase{29, "Arial", 0}, UiFontCase{31, "Arial", 0},
        UiFontCase{34, "Segoe UI", 1}, UiFontCase{35, "Segoe UI", 0}, UiFontCase{38, "Consolas", 0},
        UiFontCase{39, "Consolas", 1}, UiFontCase{41, "Arial", 1}, UiFontCase{42, "Consolas", 0},
        UiFontCase{45, "Consolas", 1}, UiFontCase{47, "Consolas", 0}, UiFontCase{57, "Segoe UI", 1},
        UiFontCase{58, "Segoe UI", 0}, UiFontCase{59, "Segoe UI", 0},
        // Outside the table: "Arial" regular.
        UiFontCase{60, "Arial", 0}, UiFontCase{-1, "Arial", 0}));

TEST(UiFont, SizesOfOneOrLessBecomeOne)
{
    struct Case
    {
        float size;
        float expected;
    };
    // 1.0001 and 8.8 must come back unrounded, so the limit is a lower bound and not a step to
    // whole pixels. NaN compares false with everything, so a limit written as "if size < 1" would
    // let it through; it has to end as 1 too.
    for (const Case& c : {Case{0.5f, 1}, Case{1, 1}, Case{1.0001f, 1.0001f}, Case{-4, 1},
                          Case{std::nanf(""), 1}, Case{8.8f, 8.8f}})
        EXPECT_EQ(CreateUiFont(8, c.size)->GetSize(), c.expected) << c.size;
}

TEST(UiFont, MissingFamilyTakesTheFallback)
{
    EXPECT_EQ(CreateFontFamilyWithFallback("Segoe UI", "Arial")->GetFamilyName(), "Segoe UI");
    // Without "Consolas" the Consolas roles draw in "Times New Roman".
    const auto family = CreateFontFamilyWithFallback("No Consolas Here", "Times New Roman");
    EXPECT_EQ(family->GetFamilyName(), "Times New Roman");
    // The family keeps the name it was asked for, while the installed name tells which face really
    // supplies the glyphs.
    EXPECT_EQ(family->GetInstalledName(), "Liberation Serif");
}

TEST(UiFont, WhenNeitherFamilyExistsAnExistingOneDraws)
{
    const auto family = CreateFontFamilyWithFallback("No Such Family", "No Such Fallback");
    EXPECT_TRUE(family->IsAvailable());
    EXPECT_EQ(family->GetFamilyName(), "Arial");
}

// The faces of the font roles, row by row.
struct UiFaceRow
{
    std::vector<int32_t> roles;
    const char* family;
    const char* fallback;
    int32_t style;
};

// Each role stands in exactly one row, so a role that changes its face moves to another row. The
// families are the wanted ones, even where the fallback draws.
const UiFaceRow kUiFaceRows[] = {
    {{0, 4, 5, 22, 23, 24, 25, 28, 30, 32, 33, 35, 36, 40, 48, 49, 50, 51, 52, 53, 54, 55, 58, 59},
     "Segoe UI",
     "Arial",
     platform::FontStyleRegular},
    {{1, 2, 3, 34, 56, 57}, "Segoe UI", "Arial", platform::FontStyleBold},
    {{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 19, 21, 31, 37},
     "Arial",
     "Arial",
     platform::FontStyleRegular},
    {{16, 17, 18, 20, 41}, "Arial", "Arial", platform::FontStyleBold},
    {{26, 27, 29}, "Segoe UI Black", "Arial", platform::FontStyleRegular},
    {{38, 42, 43, 46, 47}, "Consolas", "Times New Roman", platform::FontStyleRegular},
    {{39, 44, 45}, "Consolas", "Times New Roman", platform::FontStyleBold},
};

TEST(UiFont, EveryRoleHasTheFaceOfItsRowAndDrawsWithIt)
{
    std::set<int32_t> roles;
    for (const UiFaceRow& row : kUiFaceRows)
        for (int32_t role : row.roles)
        {
            SCOPED_TRACE(role);
            // insert reports false for a role already seen, which catches one listed in two rows.
            EXPECT_TRUE(roles.insert(role).second);
            const UiFontFace& face = GetUiFontFace(role);
            EXPECT_STREQ(face.family, row.family);
            EXPECT_STREQ(face.fallback, row.fallback);
            EXPECT_EQ(face.style, row.style);
            // The font takes the family where it exists and the fallback elsewhere.
            const auto font = CreateUiFont(role, 10);
            // Worked out from the fonts at hand: role 0 expects "Segoe UI", while role 26 expects
            // "Arial" because "Segoe UI Black" is unavailable.
            const char* drawn =
                platform::FontFamily(row.family).IsAvailable() ? row.family : row.fallback;
            EXPECT_TRUE(font->IsAvailable());
            EXPECT_EQ(font->GetFamily().GetFamilyName(), drawn);
            EXPECT_EQ(font->GetStyle(), row.style);
        }
    // Sixty distinct integers with lowest 0 and highest 59 leave no gap, so these three checks
    // together prove the table complete.
    EXPECT_EQ(roles.size(), 60u);
    EXPECT_EQ(*roles.begin(), 0);
    EXPECT_EQ(*roles.rbegin(), 59);

    // Covers the first role past the end and both signs; a check of the upper bound alone would
    // let -1 and INT_MIN index before the table.
    for (int32_t role : {60, 61, 1000, -1, INT_MIN})
    {
        const UiFontFace& face = GetUiFontFace(role);
        EXPECT_STREQ(face.family, "Arial") << role;
        EXPECT_STREQ(face.fallback, "Arial") << role;
        EXPECT_EQ(face.style, platform::FontStyleRegular) << role;
    }
}

TEST(UiFont, RolesOfAFamilyThePinnedFontsLackDrawWithTheFallback)
{
    // The font mapping built into the library has no "Segoe UI Black".
    ASSERT_FALSE(platform::FontFamily("Segoe UI Black").IsAvailable());
    for (int32_t role : {26, 27, 29})
    {
        const auto font = CreateUiFont(role, 11);
        EXPECT_EQ(font->GetFamily().GetFamilyName(), "Arial") << role;
        EXPECT_EQ(font->GetFamily().GetInstalledName(), "Liberation Sans") << role;
        EXPECT_EQ(font->GetStyle(), platform::FontStyleRegular) << role;
    }
}
