/*
 * Saves drawing values to an archive and rebuilds them from it, in pairs of functions that must
 * handle the same fields in the same order and width, since no tags are written. Points and
 * rectangles have a fixed size, while paths and pictures lead with an int32 count that the reader
 * checks before it allocates. A count of 0 or less ends the read there, with an empty path or no
 * picture.
 */
#include "primitives/gui/draw/DrawArchive.h"

#include "platform/Archive.h"
#include "platform/draw/ImageCodec.h"
#include "platform/draw/ImageEncoders.h"

#include <vector>

void ArchiveWritePointF(platform::Archive& archive, const platform::PointF& point)
{
    archive << point.X << point.Y;
}

platform::PointF ArchiveReadPointF(platform::Archive& archive)
{
    platform::PointF point;
    archive >> point.X >> point.Y;
    return point;
}

void ArchiveWriteRectF(platform::Archive& archive, const platform::RectF& rect)
{
    archive << rect.X << rect.Y << rect.Width << rect.Height;
}

platform::RectF ArchiveReadRectF(platform::Archive& archive)
{
    platform::RectF rect;
    archive >> rect.X >> rect.Y >> rect.Width >> rect.Height;
    return rect;
}

void ArchiveWritePath(platform::Archive& archive, const platform::GraphicsPath& path)
{
    const std::vector<platform::PointF>& points = path.GetPoints();
    const std::vector<uint8_t>& types = path.GetTypes();
    // Points and types are parallel arrays, so one count serves both and the loop pairs them by
    // index.
    archive << int32_t(path.GetFillMode()) << int32_t(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        archive << points[i].X << points[i].Y << types[i];
}

std::unique_ptr<platform::GraphicsPath> ArchiveReadPath(platform::Archive& archive)
{
    const auto fillMode = platform::FillMode(archive.Get<int32_t>());
    const int32_t count = archive.Get<int32_t>();
    if (count <= 0)
        return std::make_unique<platform::GraphicsPath>(fillMode);
    // A stored point takes 9 bytes, two float32 coordinates and one type byte, so a count of 100
    // needs 900 bytes.
    archive.CheckCount(uint64_t(count), 9);
    std::vector<platform::PointF> points(static_cast<size_t>(count));
    std::vector<uint8_t> types(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        archive >> points[i].X >> points[i].Y >> types[i];
    return std::make_unique<platform::GraphicsPath>(points.data(), types.data(), count, fillMode);
}

void ArchiveWriteImage(platform::Archive& archive, const platform::Bitmap* image,
                       const std::string& mimeType)
{
    std::vector<uint8_t> bytes;
    platform::ImageEncoderClsid encoder;
    // Without a picture or an encoder the buffer stays empty, so the count written below is 0 and
    // ArchiveReadImage returns none.
    if (image != nullptr && platform::FindImageEncoderClsid(mimeType, &encoder) >= 0)
        platform::EncodeImage(*image, encoder, bytes);
    archive << int32_t(bytes.size());
    archive.Write(bytes.data(), bytes.size());
}

std::unique_ptr<platform::Bitmap> ArchiveReadImage(platform::Archive& archive)
{
    const int32_t count = archive.Get<int32_t>();
    if (count <= 0)
        return nullptr;
    archive.CheckCount(uint64_t(count));
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    archive.Read(bytes.data(), bytes.size());
    return platform::DecodeImage(bytes.data(), bytes.size());
}
