// Snapshots of the selection taken with Shift and C, D, F or X: the area with its margin, the
// visible-part rule, the files in "Clippings" and the clipboard's copy of the same picture.

#include "GestureFixture.h"

#include "engine/ScopedUserFolders.h"
#include "engine/Synth.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodec.h"
#include "platform/ui/Clipboard.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

// p at (5, 5) covers client (32, 40, 48, 32) at zoom 8.
class SnapshotTest : public GestureTest
{
protected:
    SnapshotTest()
    {
        platform::EmptyClipboard();
        window.SetFocus();
    }
    ~SnapshotTest() override { platform::EmptyClipboard(); }
    // Shift with the letter, pressed on the focused window and let go.
    void Shortcut(uint32_t letter)
    {
        Hold(platform::kVkShift);
        Hold(letter);
        Hold(letter, false);
        Hold(platform::kVkShift, false);
    }
    std::filesystem::path Clippings() const
    {
        return std::filesystem::path(folders.Root()) / "documents" / "Velmorant" / "Clippings";
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        if (std::filesystem::exists(Clippings()))
            for (const auto& entry : std::filesystem::directory_iterator(Clippings()))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::unique_ptr<platform::Bitmap> ReadPng(const std::string& name) const
    {
        std::ifstream file(Clippings() / name, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()};
        return platform::DecodeImage(bytes.data(), bytes.size());
    }

    ScopedUserFolders folders;
    BoxInst* p = s.Box(1, 1, 5, 5);
};

TEST_F(SnapshotTest, WithNothingSelectedNothingIsWritten)
{
    for (const uint32_t letter : {'C', 'D', 'F', 'X'})
        Shortcut(letter);
    EXPECT_TRUE(Files().empty());
    EXPECT_FALSE(platform::ClipboardHasBitmap());
}

TEST_F(SnapshotTest, RepeatedFileSnapshotsGetUniqueNamesAfterTheSchematic)
{
    s.synth.m_schematicPath = "/music/song.vqs";
    window.GetCanvas().SelectItems({H(p)}, false);
    Shortcut('D');
    Shortcut('D');
    EXPECT_EQ(Files(), (std::vector<std::string>{"song clip-1.png", "song clip.png"}));
    // D keeps the selection; F clears it, and without a path the name is "clip".
    EXPECT_EQ(window.GetCanvas().GetSelection().size(), 1u);
    s.synth.m_schematicPath.clear();
    Shortcut('F');
    EXPECT_TRUE(window.GetCanvas().GetSelection().empty());
    EXPECT_EQ(Files().front(), "clip.png");
}

TEST_F(SnapshotTest, TheBoundsGetAMarginOfFourUnitsAndTheClipboardTheSamePicture)
{
    window.GetCanvas().SelectItems({H(p)}, false);
    Shortcut('F');
    // p's bounds with its label box and links, snapped to whole units, and 32 pixels round.
    const std::unique_ptr<platform::Bitmap> file = ReadPng("clip.png");
    ASSERT_NE(file, nullptr);
    const platform::RectF bounds = window.GetCanvas().GetItemsBounds({H(p)}, true, true, true);
    EXPECT_EQ(file->GetWidth(), int32_t(std::round(bounds.Width / 8) * 8) + 64);
    EXPECT_EQ(file->GetHeight(), int32_t(std::round(bounds.Height / 8) * 8) + 64);
    const std::unique_ptr<platform::Bitmap> clipboard = platform::GetClipboardBitmap();
    ASSERT_NE(clipboard, nullptr);
    ASSERT_EQ(clipboard->GetWidth(), file->GetWidth());
    ASSERT_EQ(clipboard->GetHeight(), file->GetHeight());
    // Inside the window the view is opaque: both hold the same pixels.
    for (int32_t y = 0; y < file->GetHeight(); y += 5)
        for (int32_t x = 0; x < file->GetWidth(); x += 5)
            ASSERT_EQ(clipboard->GetPixel(x, y) | 0xFF000000u, file->GetPixel(x, y) | 0xFF000000u)
                << x << ", " << y;
    // C takes the same picture to the clipboard alone.
    platform::EmptyClipboard();
    window.GetCanvas().SelectItems({H(p)}, false);
    Shortcut('C');
    EXPECT_TRUE(platform::ClipboardHasBitmap());
    EXPECT_EQ(Files().size(), 1u);
}

TEST_F(SnapshotTest, OnlyWhatTheWindowShowsIsCaptured)
{
    // p half scrolled out at the left: the picture's left part stays as the bitmap was made.
    s.root->m_viewOriginX = 56;
    window.RedrawAll(false);
    window.GetCanvas().SelectItems({H(p)}, false);
    Shortcut('D');
    const std::unique_ptr<platform::Bitmap> file = ReadPng("clip.png");
    ASSERT_NE(file, nullptr);
    const platform::RectF area =
        window.GetCanvas().ContentRectToClient(window.GetCanvas().GetSelectionRedrawRect(true));
    // The picture starts left of the client area: those columns are transparent.
    const int32_t left = int32_t(std::round(area.X / 8) * 8) - 32;
    ASSERT_LT(left, 0);
    EXPECT_EQ(file->GetPixel(0, file->GetHeight() / 2) >> 24, 0u);
    EXPECT_EQ(file->GetPixel(-left + 1, file->GetHeight() / 2) >> 24, 0xFFu);
    // The clipboard shows white there.
    EXPECT_EQ(platform::GetClipboardBitmap()->GetPixel(0, file->GetHeight() / 2), 0xFFFFFFFFu);
}

} // namespace
