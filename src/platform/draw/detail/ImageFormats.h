#pragma once
// The picture formats behind DecodeImage and the image encoders. Decoders return null for
// damaged data and for pictures larger than Bitmap::kMaxPixels; encoders return no bytes when
// they fail.

#include "platform/draw/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::detail
{

inline bool FitsBitmap(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX &&
           width * height <= uint64_t(Bitmap::kMaxPixels);
}

// The bitmap itself when its colour is straight, else a straight copy held in keep.
const Bitmap& StraightPixels(const Bitmap& bitmap, std::unique_ptr<Bitmap>& keep);

bool IsGif(const uint8_t* data, size_t size);
std::unique_ptr<Bitmap> DecodeGif(const uint8_t* data, size_t size);
// Colours exactly while the picture has at most 256 (255 with transparency), else a fixed
// palette of 252; pixels below half alpha become transparent, the others opaque.
std::vector<uint8_t> EncodeGif(const Bitmap& bitmap);

bool IsTiff(const uint8_t* data, size_t size);
std::unique_ptr<Bitmap> DecodeTiff(const uint8_t* data, size_t size);
// 8-bit RGBA with straight alpha, LZW compressed.
std::vector<uint8_t> EncodeTiff(const Bitmap& bitmap);

bool IsBmp(const uint8_t* data, size_t size);
std::unique_ptr<Bitmap> DecodeBmp(const uint8_t* data, size_t size);
// 32-bit with an alpha mask, bottom-up.
std::vector<uint8_t> EncodeBmp(const Bitmap& bitmap);

} // namespace platform::detail
