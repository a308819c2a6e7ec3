#include "platform/draw/IconFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

void Put16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

// An icon file of one 2 x 2 picture of 32 bits per pixel: the pixels row by row from the top,
// as ARGB.
std::vector<uint8_t> MakeIcon(const uint32_t (&pixels)[4])
{
    std::vector<uint8_t> bytes;
    Put16(bytes, 0);
    Put16(bytes, 1); // an icon
    Put16(bytes, 1); // one picture
    const uint32_t imageSize = 40 + 16 + 8;
    bytes.insert(bytes.end(), {2, 2, 0, 0});
    Put16(bytes, 1);
    Put16(bytes, 32);
    Put32(bytes, imageSize);
    Put32(bytes, 22);
    // The bitmap header: twice the height (picture and mask), 32 bits, no compression.
    Put32(bytes, 40);
    Put32(bytes, 2);
    Put32(bytes, 4);
    Put16(bytes, 1);
    Put16(bytes, 32);
    for (int i = 0; i < 6; ++i)
        Put32(bytes, 0);
    // Bottom row first, blue, green, red, alpha.
    for (int row : {1, 0})
        for (int column = 0; column < 2; ++column)
        {
            const uint32_t argb = pixels[row * 2 + column];
            bytes.insert(bytes.end(), {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16),
                                       uint8_t(argb >> 24)});
        }
    // The mask: every pixel shown, rows padded to four bytes.
    bytes.insert(bytes.end(), 8, 0);
    return bytes;
}

} // namespace

TEST(IconFile, TheFirstPictureOfAnIconFileIsRead)
{
    TempFolder temp;
    const uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
    WriteBytes(temp / "icon.ico", MakeIcon(pixels));
    std::unique_ptr<platform::Bitmap> icon = platform::LoadFirstIcon(temp / "icon.ico");
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->GetWidth(), 2);
    ASSERT_EQ(icon->GetHeight(), 2);
    EXPECT_EQ(std::vector<uint32_t>(icon->GetPixels().begin(), icon->GetPixels().end()),
              std::vector<uint32_t>(std::begin(pixels), std::end(pixels)));
}

TEST(IconFile, FilesWithoutAnIconYieldNone)
{
    TempFolder temp;
    WriteBytes(temp / "text.ico", Bytes("not an icon"));
    const uint32_t pixels[4] = {};
    std::vector<uint8_t> damaged = MakeIcon(pixels);
    damaged.resize(30);
    WriteBytes(temp / "damaged.ico", damaged);
    for (const std::string& path :
         {temp / "text.ico", temp / "damaged.ico", temp / "missing.ico", std::string()})
        EXPECT_EQ(platform::LoadFirstIcon(path), nullptr) << path;
}
