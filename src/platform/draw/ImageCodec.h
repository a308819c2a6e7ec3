#pragma once
// Pictures (PNG, JPEG, GIF, TIFF, BMP) to and from 32-bit ARGB bitmaps.

#include "platform/draw/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform
{

// Decodes a PNG, JPEG, GIF (its first frame), TIFF or BMP picture (told apart by their
// signatures) into a straight 32-bit ARGB bitmap; null for anything else, for damaged data
// and for pictures larger than Bitmap::kMaxPixels.
std::unique_ptr<Bitmap> DecodeImage(const uint8_t* data, size_t size);

// Encodes the bitmap as an RGBA PNG (premultiplied pixels are converted to straight colour
// first). The same pixels always give the same bytes.
std::vector<uint8_t> EncodePng(const Bitmap& bitmap);

// Encodes the bitmap as a baseline JPEG of the quality (1 to 100); alpha is dropped.
std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality);
// The EXIF orientation (1 to 8) that a JPEG picture carries; 0 when it carries none. A TIFF
// picture's orientation tag is applied by DecodeImage itself.
int ReadExifOrientation(const uint8_t* data, size_t size);
// The turn that makes a picture of an EXIF or TIFF orientation (1 to 8) upright; none for any
// other value.
RotateFlipType UprightTurn(int orientation);

} // namespace platform
