/*
 * Converts between encoded pictures and 32-bit bitmaps held in memory. DecodeImage picks a decoder
 * by the leading bytes; PNG and JPEG are handled here, the other formats by the detail functions.
 * The encoders first obtain straight pixels through StraightPixels and answer an empty vector on
 * failure. JPEG errors leave libjpeg by longjmp, so both JPEG directions keep their working state
 * in one heap block. ReadExifOrientation and UprightTurn are separate steps for the caller:
 * decoding a JPEG here does not turn it.
 */
#include "platform/draw/ImageCodec.h"

#include "platform/Log.h"
#include "platform/draw/ImageFile.h"
#include "platform/draw/detail/ImageFormats.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>

#include <jpeglib.h>
#include <png.h>

namespace platform
{

namespace
{

bool IsPng(const uint8_t* data, size_t size)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

bool IsJpeg(const uint8_t* data, size_t size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

using detail::FitsBitmap;

// Uses libpng's simplified interface: the first call reads the header, so the size can be judged
// before any pixel memory is allocated, and the second writes straight into the bitmap.
std::unique_ptr<Bitmap> DecodePng(const uint8_t* data, size_t size)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    // The structure must be zeroed and carry the version before the first call, or libpng refuses
    // it.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return nullptr;
    if (!FitsBitmap(image.width, image.height))
    {
        png_image_free(&image);
        return nullptr;
    }
    // Bytes blue, green, red, alpha are one little-endian 0xAARRGGBB word.
    image.format = PNG_FORMAT_BGRA;
    auto bitmap = std::make_unique<Bitmap>(int32_t(image.width), int32_t(image.height));
    if (!png_image_finish_read(&image, nullptr, bitmap->GetPixels().data(),
                               int32_t(image.width * 4), nullptr))
    {
        png_image_free(&image);
        return nullptr;
    }
    return bitmap;
}

// libjpeg reports fatal errors through a callback that must not return: it jumps back to
// the decoder, which then frees everything it made.
struct JpegErrorManager
{
    // Must stay the first member: JpegErrorExit casts the library's pointer to this base back to
    // the whole structure.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// Replaces libjpeg's default, which prints to stderr, and sends its messages to the log.
void JpegOutputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    Log(std::string("JPEG: ") + text);
}

struct JpegDecoder
{
    jpeg_decompress_struct info;
    JpegErrorManager error;
    std::unique_ptr<Bitmap> bitmap;
};

std::unique_ptr<Bitmap> DecodeJpeg(const uint8_t* data, size_t size)
{
    // Everything the jump may leave half-made lives in one heap block that the pointer below,
    // never changed after setjmp, reaches.
    auto decoder = std::make_unique<JpegDecoder>();
    JpegDecoder* const state = decoder.get();
    // jpeg_std_error fills in all the handlers, so our own are assigned after it. They must be in
    // place before the decompressor is created, since creating it can already report an error.
    state->info.err = jpeg_std_error(&state->error.base);
    state->error.base.error_exit = JpegErrorExit;
    state->error.base.output_message = JpegOutputMessage;
    // Returns 0 when first called. A later fatal error arrives here a second time with 1, from
    // whichever libjpeg call was running.
    if (setjmp(state->error.jump))
    {
        jpeg_destroy_decompress(&state->info);
        return nullptr;
    }
    jpeg_create_decompress(&state->info);
    jpeg_mem_src(&state->info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&state->info, TRUE);
    // Reading the header chooses a default output colour space and starting decompression fixes
    // it, so the choice has to be made between the two. This libjpeg-turbo format fills the fourth
    // byte with opaque alpha.
    state->info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&state->info);
    if (!FitsBitmap(state->info.output_width, state->info.output_height))
    {
        jpeg_destroy_decompress(&state->info);
        return nullptr;
    }
    // Running out of memory is caught here so that libjpeg's own memory is released before
    // returning.
    try
    {
        state->bitmap = std::make_unique<Bitmap>(int32_t(state->info.output_width),
                                                 int32_t(state->info.output_height));
    }
    catch (const std::bad_alloc&)
    {
        jpeg_destroy_decompress(&state->info);
        return nullptr;
    }
    uint32_t* pixels = state->bitmap->GetPixels().data();
    // The library advances output_scanline itself. Each row is decoded in place: in a picture 200
    // wide, row 10 starts at pixel 2000.
    while (state->info.output_scanline < state->info.output_height)
    {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels + size_t(state->info.output_scanline) *
                                                               state->info.output_width);
        jpeg_read_scanlines(&state->info, &row, 1);
    }
    jpeg_finish_decompress(&state->info);
    jpeg_destroy_decompress(&state->info);
    // The bitmap is a member of the heap block, not a local, so it needs an explicit move.
    return std::move(state->bitmap);
}

struct JpegEncoder
{
    jpeg_compress_struct info;
    JpegErrorManager error;
    const Bitmap* source = nullptr; // straight pixels
    int quality = 0;
    unsigned char* output = nullptr; // the library's buffer, freed by the caller
    unsigned long size = 0;
    bool done = false;
};

// As in the decoder, everything the jump may leave half-made is reached through the one
// pointer, which does not change after setjmp.
void CompressJpeg(JpegEncoder* const state)
{
    state->info.err = jpeg_std_error(&state->error.base);
    state->error.base.error_exit = JpegErrorExit;
    state->error.base.output_message = JpegOutputMessage;
    if (setjmp(state->error.jump))
    {
        jpeg_destroy_compress(&state->info);
        return;
    }
    jpeg_create_compress(&state->info);
    // With a null output pointer the library allocates the buffer and enlarges it as needed.
    // Destroying the compressor does not free it.
    jpeg_mem_dest(&state->info, &state->output, &state->size);
    state->info.image_width = JDIMENSION(state->source->GetWidth());
    state->info.image_height = JDIMENSION(state->source->GetHeight());
    // The bytes of a little-endian 0xAARRGGBB word; alpha is dropped.
    state->info.input_components = 4;
    state->info.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on the input colour space, so that is set first. They also set a
    // quality, so ours comes after.
    jpeg_set_defaults(&state->info);
    jpeg_set_quality(&state->info, state->quality, TRUE);
    jpeg_start_compress(&state->info, TRUE);
    while (state->info.next_scanline < state->info.image_height)
    {
        // libjpeg takes rows through a non-const pointer but only reads them when compressing.
        auto row = reinterpret_cast<JSAMPROW>(
            const_cast<uint32_t*>(state->source->GetPixels().data() +
                                  size_t(state->info.next_scanline) * state->source->GetWidth()));
        jpeg_write_scanlines(&state->info, &row, 1);
    }
    jpeg_finish_compress(&state->info);
    jpeg_destroy_compress(&state->info);
    // Set last, so a jump out of any earlier call leaves it false and EncodeJpeg discards the
    // output.
    state->done = true;
}

// Joins 1 to 4 bytes, most significant first after reordering. The bytes 01 12 in big-endian order
// and 12 01 in little-endian order both give 0x0112, or 274. The caller checks that the bytes
// exist.
uint32_t ReadTiffWord(const uint8_t* p, bool bigEndian, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return value;
}

// The orientation tag of IFD0 of an EXIF block (the bytes after "Exif\0\0").
int OrientationFromTiff(const uint8_t* tiff, size_t size)
{
    // The TIFF header takes 8 bytes. This test also keeps the subtraction in the offset check
    // below from wrapping.
    if (size < 8)
        return 0;
    bool bigEndian;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else
        return 0;
    uint32_t ifd = ReadTiffWord(tiff + 4, bigEndian, 4);
    if (ifd > size - 2)
        return 0;
    uint32_t count = ReadTiffWord(tiff + ifd, bigEndian, 2);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Entries of 12 bytes follow the 2-byte count. With the directory at 8, the third entry (i
        // = 2) starts at 8 + 2 + 24 = 34. The count comes from the file, so each entry is checked
        // against the size before it is read.
        size_t entry = size_t(ifd) + 2 + size_t(i) * 12;
        if (entry + 12 > size)
            return 0;
        const uint8_t* p = tiff + entry;
        const uint32_t kOrientationTag = 274, kShortType = 3;
        if (ReadTiffWord(p, bigEndian, 2) == kOrientationTag &&
            ReadTiffWord(p + 2, bigEndian, 2) == kShortType)
        {
            // A short value sits in the first two bytes of the entry's 4-byte value field in
            // either byte order, so two bytes are read and not four.
            uint32_t value = ReadTiffWord(p + 8, bigEndian, 2);
            return value >= 1 && value <= 8 ? int(value) : 0;
        }
    }
    return 0;
}

} // namespace

std::vector<uint8_t> ReadImageFile(const std::string& nativePath)
{
    // Opened at the end, so the position is the file's size. The limit can then be applied before
    // memory is allocated.
    std::ifstream in(nativePath, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    const std::streamoff size = in.tellg();
    if (size <= 0 || uint64_t(size) > kMostImageFileBytes)
    {
        if (size > 0)
            Log("Picture file too large to read: " + nativePath);
        return {};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    // A short read gives an empty result, not a partly filled one.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return {};
    return bytes;
}

std::unique_ptr<Bitmap> DecodeImage(const uint8_t* data, size_t size)
{
    if (data == nullptr)
        return nullptr;
    if (IsPng(data, size))
        return DecodePng(data, size);
    if (IsJpeg(data, size))
        return DecodeJpeg(data, size);
    if (detail::IsGif(data, size))
        return detail::DecodeGif(data, size);
    if (detail::IsTiff(data, size))
        return detail::DecodeTiff(data, size);
    if (detail::IsBmp(data, size))
        return detail::DecodeBmp(data, size);
    return nullptr;
}

// Returns the bitmap itself unless its pixels are premultiplied; then keep owns a converted copy.
// The reference may point into keep, so keep must live as long as the reference is used.
const Bitmap& detail::StraightPixels(const Bitmap& bitmap, std::unique_ptr<Bitmap>& keep)
{
    if (bitmap.GetPixelFormat() != kPixelFormat32bppPArgb)
        return bitmap;
    keep = bitmap.Clone(kPixelFormat32bppArgb);
    return *keep;
}

std::vector<uint8_t> EncodePng(const Bitmap& bitmap)
{
    std::unique_ptr<Bitmap> straight;
    const Bitmap* source = &detail::StraightPixels(bitmap, straight);
    if (source->GetWidth() == 0 || source->GetHeight() == 0)
        return {};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(source->GetWidth());
    image.height = uint32_t(source->GetHeight());
    image.format = PNG_FORMAT_BGRA;
    const void* pixels = source->GetPixels().data();
    png_alloc_size_t size = 0;
    // Called twice: with a null buffer it only reports the size needed, then it writes. A row
    // stride of 0 means rows without padding.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr))
        return {};
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, nullptr))
        return {};
    // The second call updates the size to the bytes written.
    bytes.resize(size);
    return bytes;
}

std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality)
{
    std::unique_ptr<Bitmap> straight;
    const Bitmap& source = detail::StraightPixels(bitmap, straight);
    if (source.GetWidth() <= 0 || source.GetHeight() <= 0)
        return {};
    auto encoder = std::make_unique<JpegEncoder>();
    encoder->source = &source;
    encoder->quality = quality;
    CompressJpeg(encoder.get());
    std::vector<uint8_t> bytes;
    if (encoder->done)
        bytes.assign(encoder->output, encoder->output + encoder->size);
    // The library allocated this buffer with malloc. It is freed whether or not encoding finished;
    // a null pointer is fine here.
    std::free(encoder->output);
    return bytes;
}

// The table is indexed by the orientation itself, with entry 0 as filler. Orientation 6, for
// example, gives a 90 degree turn without a flip.
RotateFlipType UprightTurn(int orientation)
{
    static constexpr RotateFlipType kTurns[9] = {
        kRotateNoneFlipNone, // no orientation
        kRotateNoneFlipNone, // 1 upright
        kRotateNoneFlipX,    // 2 mirrored
        kRotate180FlipNone,  // 3 upside down
        kRotate180FlipX,     // 4 mirrored upside down
        kRotate90FlipX,      // 5 rows are the columns from the left
        kRotate90FlipNone,   // 6 rows are the columns from the right
        kRotate270FlipX,     // 7 rows are the columns from the right, upside down
        kRotate270FlipNone,  // 8 rows are the columns from the left, upside down
    };
    return orientation >= 1 && orientation <= 8 ? kTurns[orientation] : kRotateNoneFlipNone;
}

int ReadExifOrientation(const uint8_t* data, size_t size)
{
    if (data == nullptr || !IsJpeg(data, size))
        return 0;
    // Walk the marker segments up to the start of the scan, looking for APP1 "Exif".
    size_t position = 2;
    // Four bytes are needed for the marker and its length. Anything but 0xFF here means the
    // segment chain is broken, and the walk ends.
    while (position + 4 <= size && data[position] == 0xFF)
    {
        uint8_t marker = data[position + 1];
        // End of image or start of scan: compressed data follows the latter, which has no such
        // segments to walk.
        if (marker == 0xD9 || marker == 0xDA)
            break;
        size_t length = (size_t(data[position + 2]) << 8) | data[position + 3];
        // The length counts its own two bytes, so a value below 2 would wrap the payload size. A
        // length of 16 means 14 bytes of payload, and the next marker is 18 bytes on.
        if (length < 2 || position + 2 + length > size)
            break;
        const uint8_t* segment = data + position + 4;
        size_t segmentSize = length - 2;
        // APP1 also carries other data, such as XMP, so the identifier is compared; segments
        // without it are skipped. The first EXIF block decides the answer.
        if (marker == 0xE1 && segmentSize >= 6 && std::memcmp(segment, "Exif\0\0", 6) == 0)
            return OrientationFromTiff(segment + 6, segmentSize - 6);
        position += 2 + length;
    }
    return 0;
}

} // namespace platform
