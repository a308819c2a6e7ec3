// The font value: made from a font and a scale, compared field by field, and saved as its
// name, size and style.
#include "primitives/flow/FontInfo.h"
#include "platform/Archive.h"
#include "platform/draw/Font.h"

#include <gtest/gtest.h>

#include <vector>

namespace font_info_test
{

std::vector<uint8_t> Saved(const CFontInfo& info)
{
    // The inner scope ends the archive's life before Detach takes the bytes out of the file it
    // writes to.
    platform::MemFile file;
    {
        platform::Archive archive(file, platform::Archive::kStore);
        info.Save(archive);
    }
    return file.Detach();
}

CFontInfo Loaded(std::vector<uint8_t> bytes)
{
    platform::MemFile file(std::move(bytes));
    platform::Archive archive(file, platform::Archive::kLoad);
    // Each field starts out different from the values the tests load, so a field that Load left
    // alone would show up in the comparison.
    CFontInfo info("", 0, 0);
    info.Load(archive);
    return info;
}

TEST(FontInfo, NoFontGivesArialOfSizeOneAndNoStyle)
{
    // The scale of 2 has no effect without a font: the size stays 1, not 0.5.
    EXPECT_EQ(CFontInfo(nullptr, 2.0f), CFontInfo("Arial", 1.0f, 0));
    EXPECT_EQ(CFontInfo(), CFontInfo("Arial", 1.0f, 0));
}

TEST(FontInfo, AFontGivesItsFamilyItsSizeOverTheScaleAndItsStyle)
{
    const platform::Font font("Times New Roman", 24.0f, platform::FontStyleBold);
    EXPECT_EQ(CFontInfo(&font, 2.0f), CFontInfo("Times New Roman", 12.0f, 1));
    EXPECT_EQ(CFontInfo(&font, 1.0f).m_size, 24.0f);
    // A family that is not installed keeps its name.
    const platform::Font unknown("No Such Family", 10.0f, platform::FontStyleItalic);
    EXPECT_EQ(CFontInfo(&unknown, 1.0f), CFontInfo("No Such Family", 10.0f, 2));
    // A font without a family name reads as Arial.
    const platform::Font unnamed(static_cast<const platform::FontFamily*>(nullptr), 8.0f, 4);
    EXPECT_EQ(CFontInfo(&unnamed, 1.0f), CFontInfo("Arial", 8.0f, 4));
}

TEST(FontInfo, ValuesDifferInAnyField)
{
    // Each unequal value below differs from this one in a single field; "arial" shows that names
    // compare with case counting.
    const CFontInfo base("Arial", 10.0f, 1);
    EXPECT_EQ(base, CFontInfo(base));
    EXPECT_NE(base, CFontInfo("arial", 10.0f, 1));
    EXPECT_NE(base, CFontInfo("Arial", 10.5f, 1));
    EXPECT_NE(base, CFontInfo("Arial", 10.0f, 3));
    CFontInfo assigned;
    assigned = base;
    EXPECT_EQ(assigned, base);
}

TEST(FontInfo, SavesNameSizeAndStyleAndLoadsThemBack)
{
    const CFontInfo info("Arial", 1.5f, 3);
    // A length byte of 5 and the name without a terminator, then 1.5f (0x3FC00000) and the style
    // 3, each as four bytes with the lowest first: 14 bytes in all.
    const std::vector<uint8_t> expected = {5,    'A',  'r',  'i',  'a',  'l',  0x00,
                                           0x00, 0xC0, 0x3F, 0x03, 0x00, 0x00, 0x00};
    EXPECT_EQ(Saved(info), expected);
    EXPECT_EQ(Loaded(expected), info);
    // A negative size and a style above 3 must come back unchanged, neither clamped nor masked.
    const CFontInfo other("Courier New", -2.0f, 12);
    EXPECT_EQ(Loaded(Saved(other)), other);
}

TEST(FontInfo, ATruncatedRecordFailsToLoad)
{
    // The name is complete, but the record ends after two of the four size bytes.
    EXPECT_ANY_THROW(Loaded({5, 'A', 'r', 'i', 'a', 'l', 0x00, 0x00}));
}

} // namespace font_info_test
