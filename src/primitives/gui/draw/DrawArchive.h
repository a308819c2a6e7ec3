#pragma once
// Points, rectangles, paths and pictures in the archive stream (little-endian, in the order
// written). Reading a storing archive or writing a loading one, and data that runs out, raise
// the archive's exceptions; counts are checked against what remains before anything is made.

#include "platform/draw/Bitmap.h"
#include "platform/draw/GraphicsPath.h"

#include <memory>
#include <string>

namespace platform
{
class Archive;
}

// X, Y as float32.
void ArchiveWritePointF(platform::Archive& archive, const platform::PointF& point);
platform::PointF ArchiveReadPointF(platform::Archive& archive);
// X, Y, width, height as float32.
void ArchiveWriteRectF(platform::Archive& archive, const platform::RectF& rect);
platform::RectF ArchiveReadRectF(platform::Archive& archive);
// Fill mode int32, point count int32, then per point X, Y float32 and the point type uint8.
void ArchiveWritePath(platform::Archive& archive, const platform::GraphicsPath& path);
// An empty path with the stored fill mode when the count is 0 or less.
std::unique_ptr<platform::GraphicsPath> ArchiveReadPath(platform::Archive& archive);
// Byte count int32, then the picture encoded by the encoder of the MIME type (a count of 0
// when there is no picture or no such encoder).
void ArchiveWriteImage(platform::Archive& archive, const platform::Bitmap* image,
                       const std::string& mimeType);
// The decoded picture; none for a count of 0 (nothing more is read) or bytes that do not
// decode.
std::unique_ptr<platform::Bitmap> ArchiveReadImage(platform::Archive& archive);
