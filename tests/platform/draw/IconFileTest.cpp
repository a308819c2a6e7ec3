/*
 * Writes small icon files into a temporary folder and checks that LoadFirstIcon gives back their
 * pixels unchanged, or null where there is no icon to read.
 */
#include "platform/draw/IconFile.h"
#include "support/IconBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

TEST(IconFile, TheFirstPictureOfAnIconFileIsRead)
{
    TempFolder temp;
    const uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
    WriteBytes(temp / "icon.ico", MakeIcon(pixels));
    std::unique_ptr<platform::Bitmap> icon = platform::LoadFirstIcon(temp / "icon.ico");
    // The lines below dereference the pointer, so a null result has to end the test here.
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
    // A file header and one directory entry take 6 + 16 = 22 bytes, so at most 8 bytes of picture
    // remain.
    damaged.resize(30);
    WriteBytes(temp / "damaged.ico", damaged);
    for (const std::string& path :
         {temp / "text.ico", temp / "damaged.ico", temp / "missing.ico", std::string()})
        EXPECT_EQ(platform::LoadFirstIcon(path), nullptr) << path;
}
