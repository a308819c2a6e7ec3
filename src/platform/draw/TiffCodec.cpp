/*
 * Reads and writes TIFF pictures held in memory, through libtiff. The library sees a TiffMemory as
 * its file and reaches it by the read, write, seek and size callbacks, which share its position
 * and size. Decoding tries an exact reader for straight RGBA first, then the library's converting
 * reader, and finally turns the picture upright. Encoding writes the layout that the exact reader
 * accepts. Failures come back as a null bitmap or an empty vector.
 */
#include "platform/draw/detail/ImageFormats.h"

#include "platform/draw/ImageCodec.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include <tiffio.h>

namespace platform::detail
{

namespace
{

// A TIFF file in memory, read from data or written into bytes.
struct TiffMemory
{
    // A file being read sets data and size. A file being written sets bytes, and size then follows
    // the furthest byte written.
    const uint8_t* data = nullptr;
    std::vector<uint8_t>* bytes = nullptr;
    size_t size = 0;
    size_t position = 0;
};

// Gives what is left when less than count remains, and 0 at the end. While writing, the library
// may read back what it wrote, so bytes comes before data as the source.
tsize_t ReadTiff(thandle_t handle, tdata_t buffer, tsize_t count)
{
    auto* file = static_cast<TiffMemory*>(handle);
    if (count < 0 || file->position >= file->size)
        return 0;
    const size_t available = std::min(size_t(count), file->size - file->position);
    const uint8_t* source = file->bytes != nullptr ? file->bytes->data() : file->data;
    std::memcpy(buffer, source + file->position, available);
    file->position += available;
    return tsize_t(available);
}

tsize_t WriteTiff(thandle_t handle, tdata_t buffer, tsize_t count)
{
    auto* file = static_cast<TiffMemory*>(handle);
    if (file->bytes == nullptr || count < 0)
        return 0;
    // A write beyond the end fills the gap with zeros: at position 10 in an 8-byte file, 4 bytes
    // grow it to 14, and bytes 8 and 9 become 0.
    const size_t end = file->position + size_t(count);
    // No exception may pass through the library: a failed growth is a short write.
    try
    {
        if (end > file->bytes->size())
            file->bytes->resize(end);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    std::memcpy(file->bytes->data() + file->position, buffer, size_t(count));
    file->position = end;
    // The library goes back to patch offsets it wrote earlier, and such a write must not shrink
    // the file.
    file->size = std::max(file->size, end);
    return count;
}

toff_t SeekTiff(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<TiffMemory*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = file->size;
    // The offset is unsigned, so a step back arrives as a huge number and the sum wraps round:
    // from 100, an offset of -8 gives 92.
    const uint64_t position = base + offset;
    // Reading never goes past the end; writing may leave a gap that the next write fills.
    if (file->bytes == nullptr && position > file->size)
        return toff_t(-1);
    file->position = size_t(position);
    return position;
}

// There is nothing to release, as the TiffMemory belongs to the caller of OpenTiff.
int CloseTiff(thandle_t)
{
    return 0;
}

toff_t TiffSize(thandle_t handle)
{
    return static_cast<TiffMemory*>(handle)->size;
}

// Answering 0 tells the library that the file cannot be mapped, so it uses ReadTiff.
int MapTiff(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}

void UnmapTiff(thandle_t, tdata_t, toff_t) {}

// The library would print its warnings and errors; damaged files are simply refused.
void QuietTiffLibrary()
{
    // The handlers belong to the whole process, so they are set once, even when several threads
    // open pictures together.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       TIFFSetErrorHandler(nullptr);
                       TIFFSetWarningHandler(nullptr);
                   });
}

// The library keeps the address of file, which must therefore stay in place until TIFFClose.
TIFF* OpenTiff(TiffMemory& file, const char* mode)
{
    QuietTiffLibrary();
    return TIFFClientOpen("memory", mode, &file, ReadTiff, WriteTiff, SeekTiff, CloseTiff, TiffSize,
                          MapTiff, UnmapTiff);
}

// The picture's orientation tag, 1 to 8; upright when it has none or another value.
uint16_t ReadOrientation(TIFF* tiff)
{
    uint16_t orientation = 0;
    if (!TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation) ||
        orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT)
        return ORIENTATION_TOPLEFT;
    return orientation;
}

// Straight 8-bit RGBA rows as EncodeTiff writes them, in the order they are stored; false for
// any other layout.
bool ReadRgbaRows(TIFF* tiff, Bitmap& bitmap)
{
    uint16_t samples = 0, bits = 0, planar = 0, photometric = 0, extraCount = 0;
    uint16_t sampleFormat = 0;
    uint16_t* extra = nullptr;
    // Signed samples go through the library's reader.
    if (!TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat) ||
        sampleFormat != SAMPLEFORMAT_UINT)
        return false;
    // Photometric has no default in the library, so a file without that tag is left to the other
    // reader.
    if (!TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) ||
        !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra))
        return false;
    // The count of extra samples is tested before extra[0] is read, as the array may be absent.
    // The scanline size must equal the row buffer below, or the library would write past its end.
    if (samples != 4 || bits != 8 || planar != PLANARCONFIG_CONTIG ||
        photometric != PHOTOMETRIC_RGB || extraCount != 1 || extra[0] != EXTRASAMPLE_UNASSALPHA ||
        TIFFIsTiled(tiff) || TIFFScanlineSize(tiff) != tmsize_t(bitmap.GetWidth()) * 4)
        return false;
    std::vector<uint8_t> row(static_cast<size_t>(bitmap.GetWidth()) * 4);
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
    {
        // A failure here may leave some rows already set. ReadAnyLayout then writes every pixel
        // again, so they do not show.
        if (TIFFReadScanline(tiff, row.data(), uint32_t(y)) < 0)
            return false;
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
        {
            const uint8_t* p = row.data() + size_t(x) * 4;
            bitmap.SetPixel(
                x, y, uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    }
    return true;
}

// Any other layout through the library's RGBA reader, which premultiplies. Asked for the
// picture's own orientation, it keeps the rows in the order they are stored.
bool ReadAnyLayout(TIFF* tiff, Bitmap& bitmap, uint16_t orientation)
{
    std::vector<uint32_t> raster(static_cast<size_t>(bitmap.GetWidth()) *
                                 size_t(bitmap.GetHeight()));
    // The final 0 lets the library carry on past damaged data where it can.
    if (!TIFFReadRGBAImageOriented(tiff, uint32_t(bitmap.GetWidth()), uint32_t(bitmap.GetHeight()),
                                   raster.data(), orientation, 0))
        return false;
    PixelVector& pixels = bitmap.GetPixels();
    for (size_t i = 0; i < raster.size(); ++i)
    {
        // Red sits in the low byte of the raster, so red and blue change places: 0x80402010
        // becomes 0x80102040.
        const uint32_t abgr = raster[i];
        const uint32_t premultiplied =
            (abgr & 0xFF00FF00u) | (abgr & 0xFF) << 16 | (abgr >> 16 & 0xFF);
        pixels[i] = UnpremultiplyArgb(premultiplied);
    }
    return true;
}

} // namespace

// The signature is the byte order, II for little-endian or MM for big-endian, followed by the
// number 42 in that order. The size test comes first so that short data is not read past its end.
bool IsTiff(const uint8_t* data, size_t size)
{
    return size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0);
}

std::unique_ptr<Bitmap> DecodeTiff(const uint8_t* data, size_t size)
{
    TiffMemory file;
    file.data = data;
    file.size = size;
    // The m in the mode turns off memory mapping. Only the file's first picture is decoded.
    TIFF* tiff = OpenTiff(file, "rm");
    if (tiff == nullptr)
        return nullptr;
    uint32_t width = 0, height = 0;
    std::unique_ptr<Bitmap> bitmap;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) &&
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) && FitsBitmap(width, height))
    {
        // Running out of memory is caught here so that TIFFClose below is still reached.
        try
        {
            bitmap = std::make_unique<Bitmap>(int32_t(width), int32_t(height));
            const uint16_t orientation = ReadOrientation(tiff);
            // The rows as stored, turned upright by the orientation tag: flipped for 2 to 4,
            // a quarter turn (and a flip for 5 and 7) for 5 to 8, whose rows are columns.
            if (ReadRgbaRows(tiff, *bitmap) || ReadAnyLayout(tiff, *bitmap, orientation))
                bitmap->RotateFlip(UprightTurn(orientation));
            else
                bitmap.reset();
        }
        catch (const std::bad_alloc&)
        {
            bitmap.reset();
        }
    }
    TIFFClose(tiff);
    return bitmap;
}

std::vector<uint8_t> EncodeTiff(const Bitmap& bitmap)
{
    // Must live as long as source is used, since the picture source refers to may be held here.
    std::unique_ptr<Bitmap> keep;
    const Bitmap& source = StraightPixels(bitmap, keep);
    const int32_t width = source.GetWidth(), height = source.GetHeight();
    if (width <= 0 || height <= 0)
        return {};
    std::vector<uint8_t> bytes;
    TiffMemory file;
    file.bytes = &bytes;
    TIFF* tiff = OpenTiff(file, "wm");
    if (tiff == nullptr)
        return {};
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    // The order matters: the default strip size is worked out from the width, samples and
    // compression set before it. Orientation and sample format are left out, and their defaults,
    // top-left and unsigned, are what decoding expects.
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width)) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height)) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int32_t y = 0; ok && y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t argb = source.GetPixel(x, y);
            uint8_t* p = row.data() + size_t(x) * 4;
            p[0] = uint8_t(argb >> 16);
            p[1] = uint8_t(argb >> 8);
            p[2] = uint8_t(argb);
            p[3] = uint8_t(argb >> 24);
        }
        ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) >= 0;
    }
    // TIFFClose reports nothing, so the flush shows whether the last strip and the directory were
    // written. It stands left of && so that it runs even after a failed row.
    ok = TIFFFlush(tiff) == 1 && ok;
    TIFFClose(tiff);
    if (!ok)
        return {};
    bytes.resize(file.size);
    return bytes;
}

} // namespace platform::detail
