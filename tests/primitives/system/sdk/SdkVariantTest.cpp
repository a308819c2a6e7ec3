// Values between the schematic and SDK modules: the factory, the conversions both ways and the
// archive form of every kind.

#include "primitives/system/sdk/SdkVariant.h"

#include "platform/Archive.h"
#include "primitives/flow/ArrayValue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// The bytes hold the value alone, without its kind, so a reader has to know the kind beforehand.
std::vector<uint8_t> Saved(const CVariant& value)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    value.Save(archive);
    return file.Detach();
}

// Makes an empty value of the given kind and fills it. Bytes left over count as a failure, which
// catches a Load that reads less than Save wrote. An archive exception passes through to the
// caller.
std::unique_ptr<CVariant> Loaded(int32_t type, const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<CVariant> value = CVariant::NewInstance(type);
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    value->Load(archive);
    EXPECT_EQ(archive.Remaining(), 0u) << type;
    return value;
}

} // namespace

TEST(SdkVariant, TheFactoryKnowsEveryKindAndNoOther)
{
    for (int32_t type :
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 101, 102, 103, 104, 105, 106, 107})
    {
        std::unique_ptr<CVariant> value = CVariant::NewInstance(type);
        ASSERT_NE(value, nullptr) << type;
        EXPECT_EQ(value->GetType(), type);
    }
    // 13 and 99 lie just inside the gap between the two ranges of kinds, and -1 lies below both.
    // An unknown kind throws; it does not return null.
    for (int32_t type : {13, 99, -1})
    {
        try
        {
            CVariant::NewInstance(type);
            ADD_FAILURE() << type;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "NewInstance: Not implemented");
        }
    }
    std::unique_ptr<CVariant> nothing = CVariant::NewInstance(0);
    EXPECT_EQ(nothing->GetData(), nullptr);
    EXPECT_TRUE(Saved(*nothing).empty());
    // Colours default to opaque black on both sides.
    EXPECT_EQ(*static_cast<uint32_t*>(CVariant::NewInstance(102)->GetData()), 0xFF000000u);
    // Kind 102 holds a bare 32-bit value and kind 7 a platform::Color. The temporary variant lives
    // until the end of the full expression, so reading through its data pointer is valid here.
    EXPECT_EQ(static_cast<platform::Color*>(CVariant::NewInstance(7)->GetData())->GetValue(),
              0xFF000000u);
}

TEST(SdkVariant, EveryKindRoundTripsThroughTheArchive)
{
    platform::Bitmap picture(2, 2);
    picture.SetPixel(0, 0, 0xFF102030u);
    picture.SetPixel(1, 1, 0x80FFFFFFu);
    // One value for every kind except 0, which stores nothing. The order matters: values[11] is
    // picked out below as the bitmap of kind 12.
    std::vector<std::unique_ptr<CVariant>> values;
    values.push_back(std::make_unique<CVariantString>("text"));
    values.push_back(std::make_unique<CVariantFloat>(-1.25f));
    values.push_back(std::make_unique<CVariantInt>(-7));
    values.push_back(std::make_unique<CVariantBool>(true));
    values.push_back(std::make_unique<CVariantPoint>(platform::PointF{1, 2}));
    values.push_back(std::make_unique<CVariantArea>(platform::RectF{1, 2, 3, 4}));
    values.push_back(std::make_unique<CVariantColor>(platform::Color(0x11223344u)));
    values.push_back(
        std::make_unique<CVariantStringVector>(std::vector<std::string>{"a", "", "bc"}));
    values.push_back(std::make_unique<CVariantFloatVector>(std::vector<float>{0.5f, 2}));
    values.push_back(std::make_unique<CVariantIntVector>(std::vector<int32_t>{1, -2, 3}));
    values.push_back(
        std::make_unique<CVariantPointVector>(std::vector<platform::PointF>{{1, 2}, {3, 4}}));
    values.push_back(std::make_unique<CVariantBitmap>(
        std::make_unique<platform::Bitmap>(*picture.Clone(platform::kPixelFormat32bppArgb))));
    values.push_back(MakeSdkPoint({5, 6}));
    platform::RectF area{1, 2, 3, 4};
    values.push_back(MakeSdkArea(&area));
    platform::Color colour(0x80402010u);
    values.push_back(MakeSdkColor(&colour));
    std::vector<std::string> texts{"x", "", "yz"};
    values.push_back(MakeSdkStringArray(&texts));
    std::vector<float> floats{1.5f, -2.5f};
    values.push_back(MakeSdkFloatArray(&floats));
    std::vector<int32_t> ints{9, 8};
    values.push_back(MakeSdkIntArray(&ints));
    std::vector<platform::PointF> points{{1, 1}, {2, 3}};
    values.push_back(MakeSdkPointArray(&points));
    values.push_back(std::make_unique<CVariantSdkBitmap>(&picture));
    for (const std::unique_ptr<CVariant>& value : values)
    {
        const std::vector<uint8_t> bytes = Saved(*value);
        std::unique_ptr<CVariant> back = Loaded(value->GetType(), bytes);
        // Comparing the bytes of a second save works for all kinds alike, without an equality test
        // for each.
        EXPECT_EQ(Saved(*back), bytes) << value->GetType();
    }
    // Equal bytes would not show a pixel lost before the first save, so the loaded bitmap is also
    // held against the source picture. After release() the variant belongs to this test, hence the
    // delete.
    auto* bitmap = VariantCast<CVariantBitmap>(Loaded(12, Saved(*values[11])).release());
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bitmap->Get(), nullptr);
    EXPECT_EQ(bitmap->Get()->GetPixels(), picture.GetPixels());
    delete bitmap;
    // The stored forms of a few kinds, byte for byte.
    EXPECT_EQ(Saved(CVariantBool(true)), (std::vector<uint8_t>{1}));
    // A 32-bit count, low byte first, followed by the elements.
    EXPECT_EQ(Saved(CVariantIntVector({1})), (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Saved(CVariantSdkStringArray(std::vector<std::string>())),
              (std::vector<uint8_t>{0, 0, 0, 0}));
    // A missing bitmap is stored as width, height and stride, all zero, with no rows after them.
    EXPECT_EQ(Saved(CVariantSdkBitmap(nullptr)), std::vector<uint8_t>(12, 0));
}

TEST(SdkVariant, StoredCountsAreCheckedAgainstTheStream)
{
    // A count of a million floats with four bytes behind it.
    std::vector<uint8_t> bytes{0x40, 0x42, 0x0F, 0x00, 1, 2, 3, 4};
    // 0x000F4240 is 1,000,000, which would need 4,000,000 bytes of floats. The list covers the
    // four array kinds on each side, and each must throw when the stream cannot back its count.
    for (int32_t type : {8, 9, 10, 11, 103, 104, 105, 106})
        EXPECT_THROW(Loaded(type, bytes), platform::ArchiveException) << type;
    // A bitmap record whose rows run past the stream.
    std::vector<uint8_t> bitmap{2, 0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3};
    // Two rows with a stride of 8 need 16 bytes, but 3 follow the header.
    EXPECT_THROW(Loaded(107, bitmap), platform::ArchiveException);
}

TEST(SdkVariant, StoredBitmapRowsMustHoldWholePixels)
{
    // Each case breaks one rule. Two pixels need 8 bytes where the stride gives 4; a stride of 6
    // is wide enough for one pixel but not a multiple of 4; and 2^14 by 2^13 is 2^27 pixels with a
    // stride that fits its width exactly, leaving the pixel count as the fault.
    struct Case
    {
        uint32_t width, height, stride;
    } cases[] = {
        {2, 1, 4},                      // rows narrower than their pixels
        {1, 1, 6},                      // rows not of whole 32-bit words
        {1u << 14, 1u << 13, 1u << 16}, // more pixels than a bitmap holds
    };
    for (const Case& c : cases)
    {
        platform::MemFile file;
        {
            platform::Archive archive(file, platform::Archive::kStore);
            archive << c.width << c.height << c.stride;
        }
        std::vector<uint8_t> bytes = file.Detach();
        // The first two cases need 4 and 6 bytes of rows, so with 64 more bytes present they
        // cannot fail merely because the stream is short.
        bytes.resize(bytes.size() + 64);
        CVariantSdkBitmap bitmap(nullptr);
        platform::MemFile stored(bytes);
        platform::Archive archive(stored, platform::Archive::kLoad);
        try
        {
            bitmap.Load(archive);
            ADD_FAILURE() << c.width << " x " << c.height << " / " << c.stride;
        }
        catch (const platform::ArchiveException& error)
        {
            EXPECT_STREQ(error.what(), platform::kFileCorrupted) << c.stride;
        }
    }
}

TEST(SdkVariant, ModuleArraysAreCutAtTheLargestArray)
{
    // Five elements over the limit: the conversion keeps the first kMaxArrayElements and drops the
    // rest without an error.
    const size_t count = size_t(kMaxArrayElements) + 5;
    std::vector<int32_t> ints(count, 7);
    VqSdkIntArray array{int32_t(count), ints.data()};
    std::unique_ptr<CVariant> made = VariantFromSdkIntArray(&array);
    EXPECT_EQ(VariantCast<CVariantIntVector>(made.get())->m_value.size(),
              size_t(kMaxArrayElements));
}

TEST(SdkVariant, ModuleSideRecordsPointAtTheirOwnCopies)
{
    std::vector<float> floats{1, 2, 3};
    std::unique_ptr<CVariant> array = MakeSdkFloatArray(&floats);
    auto* record = static_cast<VqSdkFloatArray*>(array->GetData());
    ASSERT_EQ(record->count, 3);
    // A different address shows that the record points into the variant's own copy, so the
    // caller's vector may change or go away afterwards.
    EXPECT_NE(record->data, floats.data());
    EXPECT_EQ(record->data[2], 3.0f);
    // A null source still yields a record, with a null data pointer, so the module gets a valid
    // struct to read.
    EXPECT_EQ(static_cast<VqSdkFloatArray*>(MakeSdkFloatArray(nullptr)->GetData())->data, nullptr);
    std::unique_ptr<CVariant> none = MakeSdkStringArray(nullptr);
    EXPECT_EQ(static_cast<VqSdkStringArray*>(none->GetData())->count, 0);
    EXPECT_EQ(static_cast<VqSdkStringArray*>(none->GetData())->data, nullptr);
    std::unique_ptr<CVariant> area = MakeSdkArea(nullptr);
    const auto* zero = static_cast<VqSdkArea*>(area->GetData());
    EXPECT_EQ(zero->width, 0.0f);

    // Premultiplied pixels reach the module as straight ARGB, rows packed.
    platform::Bitmap premultiplied(1, 1, platform::kPixelFormat32bppPArgb);
    premultiplied.SetPixel(0, 0, 0x80400000u);
    CVariantSdkBitmap sdk(&premultiplied);
    const VqSdkBitmap& pixels = sdk.GetRecord();
    // One pixel of 4 bytes with no padding makes a stride of 4.
    EXPECT_EQ(pixels.stride, 4);
    uint32_t argb = 0;
    std::memcpy(&argb, pixels.pixels, 4);
    // Red 0x40 under alpha 0x80 is about twice as large once the alpha is divided out. Passing the
    // stored value on unchanged would therefore fail here.
    EXPECT_EQ(argb, platform::UnpremultiplyArgb(0x80400000u));
}

TEST(SdkVariant, OutputsAreCopiedFromTheModulesRecords)
{
    // A null pointer from the module is taken as the kind's default: empty text, 0, or opaque
    // black for a colour.
    EXPECT_EQ(static_cast<CVariantString*>(VariantFromSdkText(nullptr).get())->m_value, "");
    EXPECT_EQ(VariantCast<CVariantFloat>(VariantFromSdkFloat(nullptr).get())->m_value, 0.0f);
    // Any byte but zero should count as true, so the test uses 2 and not 1.
    const uint8_t yes = 2;
    EXPECT_TRUE(VariantCast<CVariantBool>(VariantFromSdkBool(&yes).get())->m_value);
    EXPECT_EQ(VariantCast<CVariantColor>(VariantFromSdkColor(nullptr).get())->m_value.GetValue(),
              0xFF000000u);
    // A count without data gives an empty vector.
    VqSdkFloatArray noData{3, nullptr};
    EXPECT_TRUE(
        VariantCast<CVariantFloatVector>(VariantFromSdkFloatArray(&noData).get())->m_value.empty());
    char a[] = "a";
    // A null entry becomes an empty string and keeps its place, so the count of 2 still holds.
    char* texts[] = {a, nullptr};
    VqSdkStringArray strings{2, texts};
    EXPECT_EQ(VariantCast<CVariantStringVector>(VariantFromSdkStringArray(&strings).get())->m_value,
              (std::vector<std::string>{"a", ""}));
    // A module's strings are taken while they fit an array's bytes.
    std::string half(size_t(kMaxArrayBytes / 2), 'h');
    // The first string fits. The second would bring the characters alone up to about the whole
    // limit and is refused, and the short third one is not taken either, although it would fit:
    // reading ends at the first string that does not.
    char* large[] = {half.data(), half.data(), a};
    VqSdkStringArray many{3, large};
    EXPECT_EQ(
        VariantCast<CVariantStringVector>(VariantFromSdkStringArray(&many).get())->m_value.size(),
        1u);
    // Rows are taken with the record's stride; a stride too small for a row gives none.
    uint32_t rows[2][3] = {{0xFF000001u, 0xFF000002u, 0xDEADBEEFu},
                           {0xFF000003u, 0xFF000004u, 0xDEADBEEFu}};
    // A stride of 12 bytes is three words for two pixels. The third word of each row is padding
    // and must not appear among the four pixels taken.
    VqSdkBitmap padded{2, 2, 12, reinterpret_cast<uint8_t*>(rows)};
    // The variant is kept in a variable because its bitmap is read in the statements that follow.
    std::unique_ptr<CVariant> bitmap = VariantFromSdkBitmap(&padded);
    platform::Bitmap* made = VariantCast<CVariantBitmap>(bitmap.get())->Get();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetPixels(),
              (platform::PixelVector{0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u}));
    // Two pixels need 8 bytes, so with a stride of 4 the rows would overlap. The variant is still
    // made, but holds no bitmap.
    VqSdkBitmap narrow{2, 2, 4, reinterpret_cast<uint8_t*>(rows)};
    EXPECT_EQ(VariantCast<CVariantBitmap>(VariantFromSdkBitmap(&narrow).get())->Get(), nullptr);
    // The down-cast checks the kind.
    CVariantInt number(3);
    // A wrong kind and a null pointer both give null, so callers need a single check.
    EXPECT_EQ(VariantCast<CVariantFloat>(&number), nullptr);
    EXPECT_EQ(VariantCast<CVariantInt>(nullptr), nullptr);
}
