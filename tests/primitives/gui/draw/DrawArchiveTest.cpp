/*
 * Sends points, rectangles, paths and images through an archive in memory and checks what comes
 * back, along with the exceptions for short data and for the wrong direction. A round trip first
 * stores into bytes, then loads from a second file made of those bytes, reading in the order of
 * writing.
 */
#include "primitives/gui/draw/DrawArchive.h"

#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using platform::Archive;
using platform::ArchiveException;
using platform::MemFile;

// The bytes are taken while the archive is still open, so the tests depend on writes reaching the
// file without a close.
std::vector<uint8_t> Stored(const std::function<void(Archive&)>& write)
{
    MemFile file;
    Archive archive(file, Archive::kStore);
    write(archive);
    return file.GetBytes();
}

TEST(DrawArchive, PointsAndRectanglesRoundTrip)
{
    const std::vector<uint8_t> bytes = Stored(
        [](Archive& archive)
        {
            ArchiveWritePointF(archive, {1.5f, -2});
            ArchiveWriteRectF(archive, {1, 2, 3, 4});
        });
    // Two floats for the point and four for the rectangle, 4 bytes each, make 8 + 16 = 24. Once
    // they are read, a further read finds nothing and throws.
    ASSERT_EQ(bytes.size(), 24u);
    MemFile file(bytes);
    Archive archive(file, Archive::kLoad);
    EXPECT_EQ(ArchiveReadPointF(archive), (platform::PointF{1.5f, -2}));
    EXPECT_EQ(ArchiveReadRectF(archive), (platform::RectF{1, 2, 3, 4}));
    EXPECT_THROW(ArchiveReadPointF(archive), ArchiveException);
}

TEST(DrawArchive, PathsKeepPointsTypesAndFillMode)
{
    platform::GraphicsPath path(platform::FillMode::Winding);
    path.AddLine(0, 0, 10, 0);
    path.AddArc(0, 0, 10, 10, 0, 90);
    path.CloseFigure();
    const std::vector<uint8_t> bytes =
        Stored([&](Archive& archive) { ArchiveWritePath(archive, path); });
    // Two 4-byte integers, the fill mode and the point count, come first; each point then takes
    // two floats and one type byte, 9 bytes in all.
    EXPECT_EQ(bytes.size(), 8u + size_t(path.GetPointCount()) * 9);
    MemFile file(bytes);
    Archive archive(file, Archive::kLoad);
    const std::unique_ptr<platform::GraphicsPath> back = ArchiveReadPath(archive);
    EXPECT_EQ(back->GetPoints(), path.GetPoints());
    EXPECT_EQ(back->GetTypes(), path.GetTypes());
    EXPECT_EQ(back->GetFillMode(), platform::FillMode::Winding);
}

TEST(DrawArchive, EmptyPathKeepsItsFillModeAndCountsAreChecked)
{
    // Fill mode 1 (Winding), no points, then a marker. Reading the 7 afterwards shows that an
    // empty path uses up exactly its two header integers.
    const int32_t empty[] = {1, 0, 7};
    MemFile file(empty, sizeof empty);
    Archive archive(file, Archive::kLoad);
    const std::unique_ptr<platform::GraphicsPath> path = ArchiveReadPath(archive);
    EXPECT_EQ(path->GetPointCount(), 0);
    EXPECT_EQ(path->GetFillMode(), platform::FillMode::Winding);
    EXPECT_EQ(archive.Get<int32_t>(), 7);

    // Announces 1000 points with only 4 bytes behind the count.
    const int32_t tooMany[] = {0, 1000, 0};
    MemFile shortFile(tooMany, sizeof tooMany);
    Archive shortArchive(shortFile, Archive::kLoad);
    EXPECT_THROW(ArchiveReadPath(shortArchive), ArchiveException);
}

TEST(DrawArchive, ImagesRoundTripAndACountOfZeroIsNoImage)
{
    platform::Bitmap bitmap(3, 2);
    // The six blue values 0, 40, 80, 100, 140 and 180 all differ, so swapped rows or columns would
    // be noticed.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap.SetPixel(x, y, 0x80000000u | uint32_t(x * 40 + y * 100));
    const std::vector<uint8_t> bytes = Stored(
        [&](Archive& archive)
        {
            ArchiveWriteImage(archive, &bitmap, "image/png");
            ArchiveWriteImage(archive, nullptr, "image/png");
            // An unknown image type is stored like a null image. The 42 behind the three entries
            // shows that each read consumed exactly its own bytes.
            ArchiveWriteImage(archive, &bitmap, "image/x-unknown");
            archive << int32_t(42);
        });
    MemFile file(bytes);
    Archive archive(file, Archive::kLoad);
    const std::unique_ptr<platform::Bitmap> back = ArchiveReadImage(archive);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPixels(), bitmap.GetPixels());
    EXPECT_EQ(ArchiveReadImage(archive), nullptr);
    EXPECT_EQ(ArchiveReadImage(archive), nullptr);
    EXPECT_EQ(archive.Get<int32_t>(), 42);
}

TEST(DrawArchive, WrongDirectionRaises)
{
    MemFile file;
    Archive storing(file, Archive::kStore);
    EXPECT_THROW(ArchiveReadRectF(storing), ArchiveException);
    const int32_t count[] = {5};
    MemFile loadFile(count, sizeof count);
    Archive loading(loadFile, Archive::kLoad);
    EXPECT_THROW(ArchiveWritePointF(loading, {}), ArchiveException);
    EXPECT_THROW(ArchiveReadImage(loading), ArchiveException); // 5 bytes announced, none left
}

} // namespace
