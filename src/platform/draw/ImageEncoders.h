#pragma once
// The installed image encoders, found by MIME type: BMP, JPEG, GIF, TIFF and PNG, in that
// order. Each has a class id by which callers pick it.

#include "platform/Guid.h"
#include "platform/draw/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

// An encoder's class id.
using ImageEncoderClsid = Guid;

// The index of the first encoder whose MIME type equals the text exactly (case-sensitive),
// with its class id copied out; -1, and nothing copied, when there is none.
int FindImageEncoderClsid(const std::string& mimeType, ImageEncoderClsid* clsid);
// The bitmap encoded by the encoder of the class id into bytes (replacing them); false when
// no encoder has that id or encoding fails. JPEG pictures are written at quality 90.
bool EncodeImage(const Bitmap& bitmap, const ImageEncoderClsid& clsid, std::vector<uint8_t>& bytes);

} // namespace platform
