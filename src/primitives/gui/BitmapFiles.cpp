/*
 * Moves bitmaps between files, memory and encoded bytes. Format text passes through
 * BitmapFormatName on its way to a MIME type, which picks the encoder; writing a file encodes in
 * memory first and then saves the bytes. Failures come back as null or false.
 */
#include "primitives/gui/BitmapFiles.h"

#include "engine/Paths.h"
#include "platform/draw/ImageCodec.h"
#include "platform/draw/ImageFile.h"
#include "platform/draw/ImageEncoders.h"

#include <fstream>

std::string BitmapFormatName(const std::string& format)
{
    for (const char* name : {"bmp", "jpeg", "gif", "tiff", "png"})
        if (format == name)
            return format;
    // The match is exact, so "jpg" and "PNG" both end up here as "png".
    return "png";
}

std::string BitmapMimeType(const std::string& format)
{
    return "image/" + BitmapFormatName(format);
}

std::unique_ptr<platform::Bitmap> ReadBitmapFile(const std::string& path)
{
    if (!FileExists(path))
        return nullptr;
    const std::vector<uint8_t> bytes = platform::ReadImageFile(NativePath(path));
    return platform::DecodeImage(bytes.data(), bytes.size());
}

bool EncodeBitmap(const platform::Bitmap& bitmap, const std::string& format,
                  std::vector<uint8_t>& bytes)
{
    platform::ImageEncoderClsid clsid;
    // A negative index means no encoder was found, and EncodeImage is then not called with the
    // unset class id.
    return platform::FindImageEncoderClsid(BitmapMimeType(format), &clsid) >= 0 &&
           platform::EncodeImage(bitmap, clsid, bytes);
}

bool WriteBitmapFile(const platform::Bitmap& bitmap, const std::string& path,
                     const std::string& format)
{
    const std::string folder = GetPathFolder(path);
    if (!folder.empty())
        CreateFolderPath(folder);
    std::vector<uint8_t> bytes;
    // Encoding comes before the file is opened, because opening truncates: a failed encode leaves
    // an existing file as it was.
    if (!EncodeBitmap(bitmap, format, bytes))
        return false;
    std::ofstream out(NativePath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
