/*
 * Puts a picture pool through adding, looking up, releasing, compacting, saving and loading, and
 * reads picture files into it. Small generated bitmaps, hand-built pool streams and JPEG and TIFF
 * files made in memory are the input, so the expected pixels and bytes can be computed in the
 * tests. A saved pool is a 32-bit count followed by an entry per item, each a 32-bit length and
 * that many bytes. Reference counts run through many tests: adding and GetAt each count one, and
 * an item without references is saved as an empty entry.
 */
#include "engine/ImagePool.h"

#include "platform/Archive.h"
#include "platform/ProcessState.h"
#include "platform/draw/ImageCodec.h"
#include "platform/draw/ImageFile.h"

#include "support/AddressSpaceLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <jpeglib.h>

using platform::Archive;
using platform::ArchiveException;
using platform::Bitmap;
using platform::MemFile;

namespace
{

// Equal seeds and sizes give equal pictures in separate bitmaps, so a test can build its expected
// picture anew instead of keeping the one the pool took. For seed 1, pixel (3, 2) of the default 4
// x 3 is 0x010203 + 11, which is 0xFF01020E with its opaque alpha.
std::unique_ptr<Bitmap> Picture(uint32_t seed, int32_t width = 4, int32_t height = 3)
{
    auto bitmap = std::make_unique<Bitmap>(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap->SetPixel(x, y, 0xFF000000u | (seed * 0x010203u + uint32_t(y * width + x)));
    return bitmap;
}

std::vector<uint8_t> SavePool(const CImagePool& pool)
{
    MemFile file;
    Archive ar(file, Archive::kStore);
    pool.Save(ar);
    return file.GetBytes();
}

// An ArchiveException raised by Load passes through to the caller; the test of corrupted streams
// relies on that.
void LoadPool(CImagePool& pool, const std::vector<uint8_t>& bytes)
{
    MemFile file(bytes);
    Archive ar(file, Archive::kLoad);
    pool.Load(ar);
}

// Least significant byte first, whatever the machine: 0xDEADBEEF becomes EF BE AD DE. Pool streams
// and TIFF headers both use this order.
void Put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// Empty data gives just the length 0, which is how the pool itself writes an item that has nothing
// to save.
void PutEntry(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& data)
{
    Put32(bytes, uint32_t(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
}

// A JPEG of 16 x 8 pixels, red on the left half and blue on the right, carrying the EXIF
// orientation given.
std::vector<uint8_t> JpegWithOrientation(uint16_t orientation)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager has to be in place before jpeg_create_compress, which already reports its
    // errors through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // With a null buffer and size 0, jpeg_mem_dest allocates the memory itself and leaves it to
    // the caller to free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 16;
    info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it is set before this call, and the quality is
    // changed after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The offset 8 counts from the first 'I', not from the "Exif" prefix. The entry holds one
    // 16-bit value, padded to four bytes, and the last four zeros say that no further directory
    // follows.
    const uint8_t exif[] = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 0x2A,
                            0,    8,    0,   0,   0, // TIFF header
                            1,    0,                 // one entry
                            0x12, 0x01, 3,   0,   1, 0, 0,   0,   uint8_t(orientation),
                            0,    0,    0, // tag 274
                            0,    0,    0,   0};
    // The library accepts extra markers only between jpeg_start_compress and the first scanline.
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
    // The colour depends on the column alone, so this one row is written for all eight lines.
    uint8_t row[16 * 3];
    for (int x = 0; x < 16; ++x)
    {
        row[x * 3] = x < 8 ? 255 : 0;
        row[x * 3 + 1] = 0;
        row[x * 3 + 2] = x < 8 ? 0 : 255;
    }
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW pointer = row;
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer may have been replaced by a larger one while compressing; its address and size
    // are final only after jpeg_finish_compress.
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // jpeg_destroy_compress does not release the memory destination's buffer, which came from
    // malloc.
    std::free(buffer);
    return bytes;
}

// The bounds leave room for the small colour changes of JPEG compression, so the pixels tested
// should lie well away from the border between red and blue.
bool IsReddish(uint32_t argb)
{
    return ((argb >> 16) & 0xFF) > 200 && (argb & 0xFF) < 60;
}
bool IsBluish(uint32_t argb)
{
    return ((argb >> 16) & 0xFF) < 60 && (argb & 0xFF) > 200;
}

// An uncompressed little-endian TIFF of 3 x 2 stored pixels (red from the column, green from
// the row) with the orientation tag given, in RGB (the library's reader) or RGBA with straight
// alpha (the rows read directly), of 8 or 16 bits a sample. TiffHeader places the pixels at
// pixelsAt, or right after the header (0); TiffPixels are the pixels.
constexpr int32_t kTiffWidth = 3, kTiffHeight = 2;
// Each stored position has a colour of its own, so a pixel that lands in the wrong place shows.
// Column 2 of row 1 gives red 100, green 90 and blue 100, or 0x645A64; there is no alpha, so
// callers mask it off before comparing.
uint32_t StoredTiffPixel(int32_t column, int32_t row)
{
    return uint32_t(40 * column + 20) << 16 | uint32_t(60 * row + 30) << 8 | 100u;
}

std::vector<uint8_t> TiffHeader(uint16_t orientation, int samples, int bits = 8,
                                uint32_t pixelsAt = 0)
{
    struct Entry
    {
        uint16_t tag, type;
        uint32_t count, value;
    };
    constexpr uint16_t kShort = 3, kLong = 4;
    // TIFF wants the entries in ascending order of tag. The positions matter here too: entries[2]
    // (bits per sample) and entries[5] (strip offset) get their values below, once the size of the
    // directory is known.
    std::vector<Entry> entries = {
        {256, kShort, 1, uint32_t(kTiffWidth)},
        {257, kShort, 1, uint32_t(kTiffHeight)},
        {258, kShort, uint32_t(samples), 0},
        {259, kShort, 1, 1},
        {262, kShort, 1, 2},
        {273, kLong, 1, 0},
        {274, kShort, 1, orientation},
        {277, kShort, 1, uint32_t(samples)},
        {278, kShort, 1, uint32_t(kTiffHeight)},
        {279, kLong, 1, uint32_t(kTiffWidth * kTiffHeight * samples * bits / 8)}};
    // Tag 338 with value 2 declares the fourth sample as straight alpha. Being the highest tag, it
    // goes last, which keeps the order and leaves entries 2 and 5 where they are.
    if (samples == 4)
        entries.push_back({338, kShort, 1, 2});
    // The header takes 8 bytes, the entry count 2, each entry 12 and the offset of the next
    // directory 4. For RGB that is 8 + 2 + 10 * 12 + 4 = 134, and the pixels follow the three
    // 16-bit depths at 140; for RGBA it is 146 and 154.
    const uint32_t bitsAt = 8 + 2 + uint32_t(entries.size()) * 12 + 4;
    // Three or four 16-bit depths do not fit in the four bytes of the value field, so the entry
    // holds the offset of the array written at the end of the header.
    entries[2].value = bitsAt;
    entries[5].value = pixelsAt != 0 ? pixelsAt : bitsAt + 2 * uint32_t(samples);
    std::vector<uint8_t> bytes = {'I', 'I', 42, 0};
    // The offset of the first directory, which starts right after these eight bytes.
    Put32(bytes, 8);
    bytes.push_back(uint8_t(entries.size()));
    bytes.push_back(0);
    for (const Entry& entry : entries)
    {
        bytes.insert(bytes.end(), {uint8_t(entry.tag), uint8_t(entry.tag >> 8),
                                   uint8_t(entry.type), uint8_t(entry.type >> 8)});
        Put32(bytes, entry.count);
        // A 16-bit value belongs in the first two bytes of the field; writing it as 32 bits
        // little-endian puts it there and pads the rest with zeros.
        Put32(bytes, entry.value);
    }
    Put32(bytes, 0);
    // This array has to start exactly at bitsAt, so nothing may be written between it and the zero
    // above that ends the directories.
    for (int i = 0; i < samples; ++i)
        bytes.insert(bytes.end(), {uint8_t(bits), 0});
    return bytes;
}

// The rows are stored top to bottom with the samples of a pixel side by side, in a single strip
// without padding. The size must match tag 279 of TiffHeader: 18 bytes for RGB of 8 bits, 36 for
// 16 bits.
std::vector<uint8_t> TiffPixels(int samples, int bits = 8)
{
    std::vector<uint8_t> bytes;
    // A 16-bit sample of the same level as an 8-bit one, little-endian.
    auto put = [&](uint8_t level)
    {
        // The same byte twice makes level * 257, so 0x64 becomes 0x6464, and reducing the sample
        // to 8 bits gives the level back.
        if (bits == 16)
            bytes.push_back(level);
        bytes.push_back(level);
    };
    for (int32_t row = 0; row < kTiffHeight; ++row)
        for (int32_t column = 0; column < kTiffWidth; ++column)
        {
            const uint32_t rgb = StoredTiffPixel(column, row);
            for (uint8_t level : {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)})
                put(level);
            // With full alpha, straight and premultiplied colours are the same, so RGB and RGBA
            // files can be held to the same expected pixels.
            if (samples == 4)
                put(0xFF);
        }
    return bytes;
}

// No pixelsAt is passed, so the header points to the byte right after itself, and the pixels must
// be appended with nothing in between.
std::vector<uint8_t> TiffWithOrientation(uint16_t orientation, int samples)
{
    std::vector<uint8_t> bytes = TiffHeader(orientation, samples);
    const std::vector<uint8_t> pixels = TiffPixels(samples);
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

class ImagePoolTest : public ::testing::Test
{
protected:
    // Runs after a test that stopped at a failed ASSERT as well, so the reset does not depend on
    // how the test ended.
    void TearDown() override { platform::ResetProcessState(); }
};

} // namespace

TEST_F(ImagePoolTest, EqualPicturesArePooledOnceWithTwoReferences)
{
    CImagePool pool;
    std::unique_ptr<Bitmap> first = Picture(1), second = Picture(1);
    // AddBitmap takes the caller's pointer by reference: it empties it if the picture becomes a
    // new item, and leaves it alone if an equal one is already pooled.
    CImagePoolItem* a = pool.AddBitmap(first);
    CImagePoolItem* b = pool.AddBitmap(second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->m_refCount, 2);
    EXPECT_EQ(pool.GetCount(), 1);
    EXPECT_FALSE(first); // taken by the pool
    EXPECT_TRUE(second); // left with the caller
    // Add compares the pictures too, not the item objects: it answers the item already pooled and
    // counts another reference on it.
    EXPECT_EQ(pool.Add(std::make_unique<CImagePoolItem>(Picture(1))), a);
    EXPECT_EQ(a->m_refCount, 3);
}

TEST_F(ImagePoolTest, PicturesDifferingInOneByteAreTwoItems)
{
    CImagePool pool;
    std::unique_ptr<Bitmap> first = Picture(1), second = Picture(1);
    // Flips the lowest bit of blue in the last pixel, 0x0E to 0x0F, so a comparison that ends
    // early or allows a tolerance would wrongly merge the two.
    second->SetPixel(3, 2, second->GetPixel(3, 2) ^ 1);
    EXPECT_NE(pool.AddBitmap(first), pool.AddBitmap(second));
    EXPECT_EQ(pool.GetCount(), 2);
    EXPECT_FALSE(BitmapsEqual(pool.GetBitmapAt(0), pool.GetBitmapAt(1)));
}

TEST_F(ImagePoolTest, LookupsAnswerOutOfRangeAndUnpooledQuestions)
{
    CImagePool pool;
    std::unique_ptr<Bitmap> picture = Picture(1), probe = Picture(1), other = Picture(2);
    CImagePoolItem* item = pool.AddBitmap(picture);
    EXPECT_EQ(pool.GetAt(-1), nullptr);
    EXPECT_EQ(pool.GetAt(1), nullptr);
    EXPECT_EQ(pool.GetBitmapAt(1), nullptr);
    EXPECT_EQ(pool.GetAt(0), item);
    // One reference from AddBitmap and one from GetAt(0); the lookups out of range counted
    // nothing.
    EXPECT_EQ(item->m_refCount, 2);
    EXPECT_EQ(pool.IndexOfBitmap(probe.get()), 0);
    EXPECT_EQ(pool.IndexOfBitmap(other.get()), -1);
    CImagePoolItem stranger(Picture(3));
    // An item that is not pooled gets index 0, the same answer as the first item, so IndexOf
    // cannot tell whether an item is in the pool. IndexOfBitmap answers -1 for a picture it does
    // not find.
    EXPECT_EQ(pool.IndexOf(&stranger), 0);
    EXPECT_FALSE(pool.Release(&stranger));
    // AddBitmap needs a variable to refer to, so the null case is an empty pointer rather than
    // nullptr.
    std::unique_ptr<Bitmap> none;
    EXPECT_EQ(pool.AddBitmap(none), nullptr);
    EXPECT_EQ(pool.Add(nullptr), nullptr);
    EXPECT_EQ(pool.AddFile("/no/such/picture.png"), nullptr);
}

TEST_F(ImagePoolTest, CompactedPoolSavesItsPicturesAtNewPositions)
{
    CImagePool pool;
    std::unique_ptr<Bitmap> p0 = Picture(1), p1 = Picture(2), p2 = Picture(3);
    pool.AddBitmap(p0);
    CImagePoolItem* unused = pool.AddBitmap(p1);
    pool.AddBitmap(p2);
    // Setting the count directly leaves the item in the pool without references, which is what
    // makes Compact drop it. Picture(3) then moves from position 2 to 1.
    unused->m_refCount = 0;
    pool.Compact();
    std::vector<uint8_t> bytes = SavePool(pool);

    CImagePool loaded;
    LoadPool(loaded, bytes);
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_TRUE(BitmapsEqual(loaded.GetBitmapAt(0), Picture(1).get()));
    EXPECT_TRUE(BitmapsEqual(loaded.GetBitmapAt(1), Picture(3).get()));
    // The one reference counted here is the one this GetAt has just added.
    EXPECT_EQ(loaded.GetAt(0)->m_refCount, 1); // loaded items start without references
}

TEST_F(ImagePoolTest, SavedPoolRoundTripsByteForByte)
{
    CImagePool pool;
    std::unique_ptr<Bitmap> opaque = Picture(5, 7, 5);
    auto translucent = std::make_unique<Bitmap>(2, 2);
    translucent->SetPixel(0, 0, 0x80FF0000);
    translucent->SetPixel(1, 1, 0x00000000);
    translucent->SetPixel(0, 1, 0x40123456);
    pool.AddBitmap(opaque);
    pool.AddBitmap(translucent);
    std::vector<uint8_t> bytes = SavePool(pool);

    CImagePool loaded;
    LoadPool(loaded, bytes);
    ASSERT_EQ(loaded.GetCount(), 2);
    // These calls are made for the references they add. Loaded items have none, and without them
    // the second save would write both entries empty.
    loaded.GetAt(0);
    loaded.GetAt(1);
    EXPECT_EQ(SavePool(loaded), bytes);
    // The display pictures are the premultiplied pictures that were pooled.
    EXPECT_TRUE(BitmapsEqual(loaded.GetBitmapAt(0), Picture(5, 7, 5).get()));
    EXPECT_EQ(loaded.GetBitmapAt(1)->GetPixels(),
              pool.GetBitmapAt(1)->Clone(platform::kPixelFormat32bppPArgb)->GetPixels());
}

TEST_F(ImagePoolTest, ItemsWithoutPictureOrReferenceAreSavedEmpty)
{
    CImagePool pool;
    std::unique_ptr<Bitmap> picture = Picture(1);
    // This item has a picture but no reference, the next one a reference but no picture; either
    // lack is enough for an empty entry.
    pool.AddBitmap(picture)->m_refCount = 0;
    pool.Add(std::make_unique<CImagePoolItem>(std::unique_ptr<Bitmap>()));
    // The count still includes both items, so the stream is twelve bytes: 2, then a length of 0
    // for each. Positions of other items would not shift.
    std::vector<uint8_t> expected;
    Put32(expected, 2);
    Put32(expected, 0);
    Put32(expected, 0);
    EXPECT_EQ(SavePool(pool), expected);
}

TEST_F(ImagePoolTest, CountOfZeroLoadsNothingAndReadsNoFurther)
{
    // As the unsigned value written to the stream, -3 is 0xFFFFFFFD; Load has to take it as
    // negative and not as a huge count.
    for (int32_t count : {0, -3})
    {
        std::vector<uint8_t> bytes;
        Put32(bytes, uint32_t(count));
        Put32(bytes, 0xDEADBEEF);
        MemFile file(bytes);
        Archive ar(file, Archive::kLoad);
        CImagePool pool;
        pool.Load(ar);
        EXPECT_EQ(pool.GetCount(), 0);
        // Only the count was read. The word after it stays in the stream for whatever is loaded
        // next, which is why this test keeps the file at hand instead of using LoadPool.
        EXPECT_EQ(file.GetPosition(), 4u);
    }
}

// An entry that is empty or cannot be decoded still takes its place, without an exception, so the
// last picture is found at 3. The stream stays in step because the length, not the decoder, says
// where the next entry begins.
TEST_F(ImagePoolTest, EmptyAndUndecodableEntriesKeepTheirPositions)
{
    std::vector<uint8_t> bytes;
    Put32(bytes, 4);
    PutEntry(bytes, platform::EncodePng(*Picture(1)));
    PutEntry(bytes, {});
    PutEntry(bytes, Bytes("not a picture"));
    PutEntry(bytes, platform::EncodePng(*Picture(2)));
    CImagePool pool;
    LoadPool(pool, bytes);
    ASSERT_EQ(pool.GetCount(), 4);
    EXPECT_TRUE(BitmapsEqual(pool.GetBitmapAt(0), Picture(1).get()));
    EXPECT_EQ(pool.GetBitmapAt(1), nullptr);
    EXPECT_EQ(pool.GetBitmapAt(2), nullptr);
    EXPECT_TRUE(BitmapsEqual(pool.GetBitmapAt(3), Picture(2).get()));
}

TEST_F(ImagePoolTest, CountsAndLengthsBeyondTheStreamAreCorrupted)
{
    std::vector<uint8_t> hugeCount;
    // Promises 0x7FFFFFFF entries with four bytes left, so the count cannot be used to reserve
    // memory before it is checked against the stream.
    Put32(hugeCount, 0x7FFFFFFF);
    Put32(hugeCount, 0);
    std::vector<uint8_t> hugeLength;
    Put32(hugeLength, 1);
    // Read as a signed number this length would be -16; it must count as longer than the 16 bytes
    // that follow.
    Put32(hugeLength, 0xFFFFFFF0);
    hugeLength.resize(hugeLength.size() + 16);
    std::vector<uint8_t> cut;
    Put32(cut, 1);
    PutEntry(cut, platform::EncodePng(*Picture(1)));
    // Drops the last byte of the picture, so the length in front of it is one more than the stream
    // still holds.
    cut.resize(cut.size() - 1);
    for (const auto* bytes : {&hugeCount, &hugeLength, &cut})
    {
        CImagePool pool;
        try
        {
            LoadPool(pool, *bytes);
            // Reached if Load returns normally. ADD_FAILURE does not leave the function, so the
            // remaining streams are tried as well.
            ADD_FAILURE() << "no exception";
        }
        catch (const ArchiveException& error)
        {
            EXPECT_EQ(error.GetKind(), ArchiveException::kCorrupted);
        }
    }
}

TEST_F(ImagePoolTest, WrongDirectionRaisesTheArchiveException)
{
    CImagePool pool;
    MemFile file;
    Archive storing(file, Archive::kStore);
    Archive loading(file, Archive::kLoad);
    // The two lambdas have different types, so both are wrapped in std::function to share one
    // list.
    for (auto action : {std::function<void()>([&] { pool.Save(loading); }),
                        std::function<void()>([&] { pool.Load(storing); })})
    {
        try
        {
            action();
            ADD_FAILURE() << "no exception";
        }
        catch (const ArchiveException& error)
        {
            EXPECT_EQ(error.GetKind(), ArchiveException::kWrongDirection);
        }
    }
}

TEST_F(ImagePoolTest, ReleasingTheLastReferenceDeletesOnlyInThePluginRunMode)
{
    SetRunMode(2);
    CImagePool plugin;
    std::unique_ptr<Bitmap> picture = Picture(1);
    CImagePoolItem* item = plugin.AddBitmap(picture);
    plugin.GetAt(0);
    EXPECT_FALSE(plugin.Release(item));
    // AddBitmap and GetAt made two references, so the second Release is the last. It removes the
    // item at once in this mode, and the item pointer must not be used afterwards.
    EXPECT_TRUE(plugin.Release(item));
    EXPECT_EQ(plugin.GetCount(), 0);

    SetRunMode(0);
    CImagePool editor;
    // The first AddBitmap took the picture and left the pointer empty, so a new one is made for
    // the second pool.
    picture = Picture(1);
    item = editor.AddBitmap(picture);
    // Release answers true for the last reference in this mode too, but the item stays in the pool
    // until Compact; true alone does not mean that it is gone.
    EXPECT_TRUE(editor.Release(item));
    EXPECT_EQ(editor.GetCount(), 1);
    editor.Compact();
    EXPECT_EQ(editor.GetCount(), 0);
    EXPECT_EQ(item->m_refCount, 0); // kept alive for holders until the pool is cleared
}

TEST_F(ImagePoolTest, JpegIsTurnedUprightByItsOrientation)
{
    TempFolder temp;
    // Orientation 6 asks for a quarter turn clockwise to show the picture upright; orientation 1
    // asks for none.
    WriteBytes(temp / "turned.jpg", JpegWithOrientation(6));
    WriteBytes(temp / "upright.jpg", JpegWithOrientation(1));
    CImagePool pool;
    CImagePoolItem* turned = pool.AddFile(temp / "turned.jpg");
    ASSERT_NE(turned, nullptr);
    ASSERT_TRUE(turned->m_display);
    EXPECT_EQ(turned->m_width, 8);
    EXPECT_EQ(turned->m_height, 16);
    // Turned a quarter clockwise: the red left half is now on top.
    EXPECT_TRUE(IsReddish(turned->m_stored->GetPixel(4, 2)));
    // Upright (4, 13) comes from stored column 13, row 8 - 1 - 4 = 3, in the blue half; (4, 2)
    // above comes from column 2 of the same row, in the red half.
    EXPECT_TRUE(IsBluish(turned->m_stored->GetPixel(4, 13)));

    CImagePoolItem* upright = pool.AddFile(temp / "upright.jpg");
    ASSERT_NE(upright, turned);
    EXPECT_EQ(upright->m_width, 16);
    EXPECT_TRUE(IsReddish(upright->m_stored->GetPixel(2, 4)));
    EXPECT_EQ(upright->m_fileName, temp / "upright.jpg");
}

// A TIFF's orientation tag turns it upright as a JPEG's EXIF orientation does: flipped for 2
// to 4, turned a quarter (and flipped for 5 and 7) for 5 to 8.
TEST_F(ImagePoolTest, TiffIsTurnedUprightByItsOrientation)
{
    // The stored pixel that shows at upright position (x, y), by orientation.
    const int32_t w = kTiffWidth, h = kTiffHeight;
    // Indexed by the orientation itself, so entry 0 is a filler. For orientation 6, upright (0, 0)
    // shows stored column 0, row 1, which is 0x145A64. From 5 on, x and y trade places, and the
    // upright picture is 2 x 3.
    const std::function<uint32_t(int32_t, int32_t)> upright[9] = {
        nullptr,
        [&](int32_t x, int32_t y) { return StoredTiffPixel(x, y); },
        [&](int32_t x, int32_t y) { return StoredTiffPixel(w - 1 - x, y); },
        [&](int32_t x, int32_t y) { return StoredTiffPixel(w - 1 - x, h - 1 - y); },
        [&](int32_t x, int32_t y) { return StoredTiffPixel(x, h - 1 - y); },
        [&](int32_t x, int32_t y) { return StoredTiffPixel(y, x); },
        [&](int32_t x, int32_t y) { return StoredTiffPixel(y, h - 1 - x); },
        [&](int32_t x, int32_t y) { return StoredTiffPixel(w - 1 - y, h - 1 - x); },
        [&](int32_t x, int32_t y) { return StoredTiffPixel(w - 1 - y, x); },
    };
    TempFolder temp;
    for (int samples : {3, 4})
        for (uint16_t orientation = 1; orientation <= 8; ++orientation)
        {
            SCOPED_TRACE(testing::Message() << samples << " samples, orientation " << orientation);
            const std::string path = temp / ("turned" + std::to_string(samples) + "-" +
                                             std::to_string(orientation) + ".tif");
            WriteBytes(path, TiffWithOrientation(orientation, samples));
            // A new pool for each file, so an item pooled for an earlier orientation cannot be
            // answered in place of this one.
            CImagePool pool;
            CImagePoolItem* item = pool.AddFile(path);
            ASSERT_NE(item, nullptr);
            ASSERT_TRUE(item->m_stored);
            const bool quarter = orientation >= 5;
            ASSERT_EQ(item->m_width, quarter ? h : w);
            ASSERT_EQ(item->m_height, quarter ? w : h);
            // The loops run over the upright size, which keeps the stored positions computed from
            // x and y inside the 3 x 2 pixels. The mask removes the alpha that StoredTiffPixel
            // does not have.
            for (int32_t y = 0; y < item->m_height; ++y)
                for (int32_t x = 0; x < item->m_width; ++x)
                    EXPECT_EQ(item->m_stored->GetPixel(x, y) & 0xFFFFFFu, upright[orientation](x, y))
                        << x << "," << y;
        }
}

TEST_F(ImagePoolTest, ProcessPoolIsOneForTheProcess)
{
    EXPECT_EQ(&GetProcessImagePool(), &GetProcessImagePool());
}

// A picture file larger than 4 bytes a pixel of the largest picture, but no larger than such a
// picture of 16-bit samples, is read and decodes: a 16-bit RGB TIFF whose pixels lie past a
// gap of unused bytes (sparse, so no disk space is taken).
TEST_F(ImagePoolTest, PictureFilesOfWidePixelsAreReadUpToTheirOwnBound)
{
    TempFolder folder;
    const std::string path = folder / "wide.tif";
    // Two MiB past four bytes for each pixel of the largest picture. TIFF offsets have 32 bits, so
    // the sum must stay below 4 GiB or the cast below would cut it off.
    const uint64_t pixelsAt = uint64_t(platform::Bitmap::kMaxPixels) * 4 + (uint64_t(2) << 20);
    {
        const std::vector<uint8_t> header = TiffHeader(1, 3, 16, uint32_t(pixelsAt));
        const std::vector<uint8_t> pixels = TiffPixels(3, 16);
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        // Seeking past the end and writing there leaves a hole that reads as zeros. The block
        // around the stream closes it, so the file is complete before its size is checked.
        file.seekp(std::streamoff(pixelsAt));
        file.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    }
    ASSERT_GT(std::filesystem::file_size(path), pixelsAt);
    CImagePoolItem item(path);
    ASSERT_EQ(item.m_width, kTiffWidth);
    ASSERT_EQ(item.m_height, kTiffHeight);
    // The expected colours are the 8-bit levels: each 16-bit sample repeats its level in both
    // bytes, so reducing it loses nothing.
    for (int32_t y = 0; y < kTiffHeight; ++y)
        for (int32_t x = 0; x < kTiffWidth; ++x)
            EXPECT_EQ(item.m_stored->GetPixel(x, y) & 0xFFFFFFu, StoredTiffPixel(x, y));
}

// A picture file larger than any picture that decodes is not read at all: the item has no
// picture and nothing near the file's size is allocated.
TEST_F(ImagePoolTest, PictureFilesLargerThanAnyPictureAreNotRead)
{
    TempFolder folder;
    const std::string path = folder / "huge.bmp";
    {
        // Sparse: no disk space is taken. A BMP signature, so that only the size refuses it.
        std::ofstream file(path, std::ios::binary);
        file << "BM";
    }
    // One byte over the bound, the smallest size that must be refused. The file is extended after
    // the stream has closed.
    std::filesystem::resize_file(path, platform::kMostImageFileBytes + 1);
    EXPECT_TRUE(platform::ReadImageFile(path).empty());
    // The statement runs in a child process, so the limit of 128 MiB on further address space does
    // not touch the other tests. The child exits with 0 if the item is empty; a picture, or a
    // crash from a failed allocation, gives another status. The empty pattern accepts any error
    // output.
    EXPECT_EXIT(
        {
            LimitAddressSpaceGrowth(size_t(128) << 20);
            CImagePoolItem item(path);
            std::_Exit(item.m_width == 0 && item.m_height == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
