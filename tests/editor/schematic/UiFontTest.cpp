#include "editor/schematic/UiFont.h"

#include "platform/draw/Font.h"
#include "platform/draw/FontFamily.h"

#include <gtest/gtest.h>

#include <cmath>

struct UiFontCase
{
    int32_t role;
    const char* family;
    int32_t style;
};

class UiFontRoles : public testing::TestWithParam<UiFontCase>
{
};

TEST_P(UiFontRoles, GiveTheFamilyAndStyleOfTheirRow)
{
    const UiFontCase& c = GetParam();
    const std::unique_ptr<platform::Font> font = CreateUiFont(c.role, 12);
    ASSERT_NE(font, nullptr);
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
    EXPECT_EQ(family->GetInstalledName(), "Liberation Serif");
}

TEST(UiFont, WhenNeitherFamilyExistsAnExistingOneDraws)
{
    const auto family = CreateFontFamilyWithFallback("No Such Family", "No Such Fallback");
    EXPECT_TRUE(family->IsAvailable());
    EXPECT_EQ(family->GetFamilyName(), "Arial");
}
