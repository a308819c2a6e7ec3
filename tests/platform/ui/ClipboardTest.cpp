/*
 * Checks a clipboard that holds one item at a time, text or a bitmap, where a new item pushes out
 * the old one. The state is shared by the whole process, so the test empties it before and after.
 */
#include "platform/ui/Clipboard.h"
#include "platform/draw/Bitmap.h"

#include <gtest/gtest.h>

using namespace platform;

namespace
{

TEST(InProcessClipboardTest, HoldsTextOrABitmapAndEmptyingClearsBoth)
{
    EmptyClipboard();
    EXPECT_FALSE(ClipboardHasText());
    EXPECT_EQ(GetClipboardText(), std::nullopt);
    // The length is given because the text holds a zero byte, which must not cut it off; the 0xE9
    // byte must come back unconverted too.
    SetClipboardText(std::string("caf\xE9\0tail", 9));
    EXPECT_EQ(GetClipboardText(), std::optional<std::string>(std::string("caf\xE9\0tail", 9)));
    Bitmap picture(3, 2);
    picture.SetPixel(2, 1, 0xFF112233);
    SetClipboardBitmap(picture);
    // Putting something on the clipboard replaces what was there.
    EXPECT_FALSE(ClipboardHasText());
    ASSERT_TRUE(ClipboardHasBitmap());
    std::unique_ptr<Bitmap> copy = GetClipboardBitmap();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetWidth(), 3);
    EXPECT_EQ(copy->GetPixel(2, 1), 0xFF112233u);
    EmptyClipboard();
    EXPECT_FALSE(ClipboardHasBitmap());
    EXPECT_EQ(GetClipboardBitmap(), nullptr);
}

} // namespace
