// A picture file read by the bitmap components (PNG, JPEG, GIF, TIFF or BMP), and the EXIF
// orientation of its bytes.

#include "InputFile.h"
#include "platform/draw/ImageCodec.h"
#include "primitives/gui/BitmapFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::InputFile& input = *new fuzz::InputFile("input.img");
    ReadBitmapFile(input.Write(data, size));
    platform::ReadExifOrientation(data, size);
    return 0;
}
