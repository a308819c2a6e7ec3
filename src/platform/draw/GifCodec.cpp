/*
 * Reads the first frame of a GIF into a bitmap and writes a bitmap as a single-frame GIF, using
 * giflib with callbacks that work on memory. Decoding steps through the records to the first image
 * and copies it line by line onto a picture of the screen's size. Encoding first reduces the
 * pixels to at most 256 palette entries, then writes header, transparency, image and trailer in
 * that order. Failures give a null bitmap or an empty byte vector.
 */
#include "platform/draw/detail/ImageFormats.h"

#include <cstring>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include <gif_lib.h>

namespace platform::detail
{

namespace
{

// A view of the caller's bytes, which must outlive the reader. position never exceeds size, so the
// subtraction in ReadGifBytes cannot wrap.
struct GifReader
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

// At the end of the data it returns fewer bytes than asked for, which the library takes as a read
// error.
int ReadGifBytes(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* reader = static_cast<GifReader*>(gif->UserData);
    const size_t available = std::min(size_t(count), reader->size - reader->position);
    std::memcpy(buffer, reader->data + reader->position, available);
    reader->position += available;
    return int(available);
}

int WriteGifBytes(GifFileType* gif, const GifByteType* buffer, int count)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(gif->UserData);
    // No exception may pass through the library: a failed growth is a short write.
    try
    {
        bytes->insert(bytes->end(), buffer, buffer + count);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    return count;
}

// GIF has no partial transparency: pixels with alpha below this become transparent, the others
// fully opaque.
constexpr uint32_t kHalfAlpha = 0x80;
// The fixed palette of pictures with more colours: 6 reds, 7 greens, 6 blues.
constexpr int kReds = 6, kGreens = 7, kBlues = 6;

// Rounds each channel to its nearest level. For 0x808080 red is (128 * 5 + 127) / 255 = 3, green
// and blue are also 3, and the index is (3 * 7 + 3) * 6 + 3 = 147. The formula must match the loop
// order in MakePalette, with blue running fastest.
int FixedPaletteIndex(uint32_t argb)
{
    const int r = (int((argb >> 16) & 0xFF) * (kReds - 1) + 127) / 255;
    const int g = (int((argb >> 8) & 0xFF) * (kGreens - 1) + 127) / 255;
    const int b = (int(argb & 0xFF) * (kBlues - 1) + 127) / 255;
    return (r * kGreens + g) * kBlues + b;
}

// Palette colours (RGB) and the index of every pixel; -1 when no pixel is transparent.
struct GifPalette
{
    std::vector<uint32_t> colors;
    std::vector<uint8_t> indexes;
    int transparent = -1;
};

// Keeps the exact colours when they fit and otherwise falls back to the fixed palette. The first
// pass collects colours, the second gives each pixel its index.
GifPalette MakePalette(const Bitmap& bitmap)
{
    GifPalette palette;
    const PixelVector& pixels = bitmap.GetPixels();
    std::map<uint32_t, int> exact;
    bool anyTransparent = false;
    for (uint32_t pixel : pixels)
    {
        // Collecting stops at 257 colours, which is already enough to know that they do not fit.
        if ((pixel >> 24) < kHalfAlpha)
            anyTransparent = true;
        else if (exact.size() <= 256)
            exact.emplace(pixel & 0xFFFFFF, 0);
    }
    // A transparent pixel needs an entry of its own, leaving 255 for colours.
    const size_t limit = anyTransparent ? 255 : 256;
    if (exact.size() <= limit)
    {
        for (auto& [rgb, index] : exact)
        {
            index = int(palette.colors.size());
            palette.colors.push_back(rgb);
        }
    }
    else
    {
        // Makes 6 * 7 * 6 = 252 entries, so the transparent one still fits.
        for (int r = 0; r < kReds; ++r)
            for (int g = 0; g < kGreens; ++g)
                for (int b = 0; b < kBlues; ++b)
                    palette.colors.push_back(uint32_t(r * 255 / (kReds - 1)) << 16 |
                                             uint32_t(g * 255 / (kGreens - 1)) << 8 |
                                             uint32_t(b * 255 / (kBlues - 1)));
        // An empty map tells the pixel loop to use the fixed palette. It is also empty when every
        // pixel is transparent, but then that loop never gets as far as testing it.
        exact.clear();
    }
    if (anyTransparent)
    {
        palette.transparent = int(palette.colors.size());
        palette.colors.push_back(0);
    }
    palette.indexes.reserve(pixels.size());
    for (uint32_t pixel : pixels)
    {
        if ((pixel >> 24) < kHalfAlpha)
            palette.indexes.push_back(uint8_t(palette.transparent));
        else if (!exact.empty())
            palette.indexes.push_back(uint8_t(exact[pixel & 0xFFFFFF]));
        else
            palette.indexes.push_back(uint8_t(FixedPaletteIndex(pixel)));
    }
    return palette;
}

} // namespace

bool IsGif(const uint8_t* data, size_t size)
{
    return size >= 6 &&
           (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

namespace
{

// The rows of an image in the order they are stored: interlaced images in four passes.
std::vector<int> StoredRowOrder(int height, bool interlaced)
{
    // For 10 interlaced rows the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    std::vector<int> rows;
    rows.reserve(size_t(height));
    if (!interlaced)
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
    else
        for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < height; y += step)
                rows.push_back(y);
    return rows;
}

// Reads the records up to the first image and decodes that image line by line into a picture
// of the screen's size. Only the first frame is read, and nothing larger than one line is
// allocated for it, whatever size the file claims for its frames.
std::unique_ptr<Bitmap> ReadFirstFrame(GifFileType& gif)
{
    // The screen size comes from the file, so it is checked before a bitmap of that size is
    // allocated.
    if (gif.SWidth <= 0 || gif.SHeight <= 0 ||
        !FitsBitmap(uint64_t(gif.SWidth), uint64_t(gif.SHeight)))
        return nullptr;
    GraphicsControlBlock control{};
    // Stays in force when no graphics control extension precedes the image; no pixel index equals
    // it.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    do
    {
        if (DGifGetRecordType(&gif, &record) == GIF_ERROR)
            return nullptr;
        if (record == EXTENSION_RECORD_TYPE)
        {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(&gif, &code, &block) == GIF_ERROR)
                return nullptr;
            // The first byte of a block is its length and the data follows it.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr)
                DGifExtensionToGCB(block[0], block + 1, &control);
            // The remaining blocks must be read even when unused, or the next record would be
            // looked for inside this extension.
            while (block != nullptr)
                if (DGifGetExtensionNext(&gif, &block) == GIF_ERROR)
                    return nullptr;
        }
    } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
    if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(&gif) == GIF_ERROR)
        return nullptr;
    const GifImageDesc& desc = gif.Image;
    if (desc.Width <= 0 || desc.Height <= 0)
        return nullptr;
    // A frame's own colour map takes precedence over the one shared by the file.
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif.SColorMap;
    std::unique_ptr<Bitmap> bitmap;
    try
    {
        bitmap = std::make_unique<Bitmap>(gif.SWidth, gif.SHeight);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    std::vector<GifPixelType> line(size_t(desc.Width));
    for (int row : StoredRowOrder(desc.Height, desc.Interlace))
    {
        if (DGifGetLine(&gif, line.data(), desc.Width) == GIF_ERROR)
            return nullptr;
        const int py = desc.Top + row;
        // A frame may reach beyond the screen. Its row is skipped only after decoding, because the
        // lines come from one continuous stream.
        if (py < 0 || py >= gif.SHeight)
            continue;
        for (int x = 0; x < desc.Width; ++x)
        {
            const int px = desc.Left + x;
            const int index = line[size_t(x)];
            // Skipped pixels keep the value they had in the new bitmap; without any colour map
            // that is all of them.
            if (px < 0 || px >= gif.SWidth || map == nullptr || index == control.TransparentColor ||
                index >= map->ColorCount)
                continue;
            const GifColorType& color = map->Colors[index];
            bitmap->SetPixel(px, py,
                             0xFF000000u | uint32_t(color.Red) << 16 | uint32_t(color.Green) << 8 |
                                 color.Blue);
        }
    }
    return bitmap;
}

} // namespace

std::unique_ptr<Bitmap> DecodeGif(const uint8_t* data, size_t size)
{
    GifReader reader{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadGifBytes, &error);
    if (gif == nullptr)
        return nullptr;
    std::unique_ptr<Bitmap> bitmap = ReadFirstFrame(*gif);
    // Closes the file whether or not a frame was read; reader must still exist here.
    DGifCloseFile(gif, &error);
    return bitmap;
}

std::vector<uint8_t> EncodeGif(const Bitmap& bitmap)
{
    std::unique_ptr<Bitmap> keep;
    const Bitmap& source = StraightPixels(bitmap, keep);
    const int width = source.GetWidth(), height = source.GetHeight();
    // GIF stores width and height in 16 bits each.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        return {};
    const GifPalette palette = MakePalette(source);
    // Colour maps must have a power of two as their size: 3 colours take 4 entries and 253 take
    // 256. The spare entries stay black.
    int mapSize = 2;
    while (mapSize < int(palette.colors.size()))
        mapSize *= 2;
    std::vector<GifColorType> colors(size_t(mapSize), GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.colors.size(); ++i)
        colors[i] =
            GifColorType{GifByteType(palette.colors[i] >> 16), GifByteType(palette.colors[i] >> 8),
                         GifByteType(palette.colors[i])};
    std::vector<uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, WriteGifBytes, &error);
    if (gif == nullptr)
        return {};
    ColorMapObject* map = GifMakeMapObject(mapSize, colors.data());
    bool ok = map != nullptr;
    // Transparency needs the GIF89a version, which has to be chosen before the screen descriptor
    // writes the header.
    if (ok && palette.transparent >= 0)
        EGifSetGifVersion(gif, true);
    ok = ok && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    if (ok && palette.transparent >= 0)
    {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.TransparentColor = palette.transparent;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
    }
    // The null map makes the image use the global colours written above.
    ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (int y = 0; ok && y < height; ++y)
    {
        // The library takes a writable line, so each row is copied out of the const palette.
        std::memcpy(row.data(), palette.indexes.data() + size_t(y) * width, size_t(width));
        ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
    }
    // The close stands first in the condition so that it runs after a failure too. Its own result
    // counts because it writes the trailer.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok ? bytes : std::vector<uint8_t>();
}

} // namespace platform::detail
