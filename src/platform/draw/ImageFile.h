#pragma once
// Picture files read whole for decoding (platform/draw/ImageCodec.h), with a bound on their size.

#include "platform/draw/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

// The most bytes of a picture file that are read: a picture of Bitmap::kMaxPixels stored
// without compression at the widest pixel the decoders take (four 16-bit samples, 8 bytes),
// and room for its headers and metadata. No larger file decodes.
inline constexpr uint64_t kMostImageFileBytes = uint64_t(Bitmap::kMaxPixels) * 8 + (1 << 20);

// The bytes of the picture file at nativePath, read whole; empty when it cannot be read or
// holds more than kMostImageFileBytes (then nothing is read).
std::vector<uint8_t> ReadImageFile(const std::string& nativePath);

} // namespace platform
