#pragma once
// Bitmaps to and from files and memory for the bitmap components: the format names they take,
// and file reading and writing without messages (premultiplied copies: engine/ImagePool.h).

#include "engine/ImagePool.h"
#include "platform/draw/Bitmap.h"

#include <memory>
#include <string>
#include <vector>

// "bmp", "jpeg", "gif", "tiff" or "png" as given (case-sensitive); any other text gives "png".
std::string BitmapFormatName(const std::string& format);
// "image/" and the format name.
std::string BitmapMimeType(const std::string& format);
// The format text that stores nothing.
constexpr const char* kNoBitmapFormat = "none";

// The picture in the file; none when it is missing or does not decode.
std::unique_ptr<platform::Bitmap> ReadBitmapFile(const std::string& path);
// The bitmap encoded in the format; false when the encoder is missing or fails.
bool EncodeBitmap(const platform::Bitmap& bitmap, const std::string& format,
                  std::vector<uint8_t>& bytes);
// The folders of the path made, then the bitmap written in the format; false on failure.
bool WriteBitmapFile(const platform::Bitmap& bitmap, const std::string& path,
                     const std::string& format);
