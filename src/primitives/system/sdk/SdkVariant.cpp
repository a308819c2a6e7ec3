/*
 * Holds typed values behind one base class, stores them in an archive and converts them between
 * the system's types and the plain records of the SDK interface. The Make functions copy a system
 * value into an object that owns the data its record points to; the VariantFrom functions go the
 * other way and copy the module's data, so neither side depends on the other's memory afterwards.
 * For a stored value, NewInstance makes an empty object from its type number and Load then fills
 * it in the order Save wrote. Records with pointers are rebuilt after each load, because an
 * address has no meaning in an archive.
 */
#include "primitives/system/sdk/SdkVariant.h"

#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/draw/Bitmap.h"
#include "primitives/flow/ArrayValue.h"
#include "primitives/gui/draw/DrawArchive.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace
{

// One value of each held type in its stored form.
void Write(platform::Archive& archive, const std::string& value)
{
    archive << value;
}
void Read(platform::Archive& archive, std::string& value)
{
    archive >> value;
}
void Write(platform::Archive& archive, float value)
{
    archive << value;
}
void Read(platform::Archive& archive, float& value)
{
    archive >> value;
}
void Write(platform::Archive& archive, int32_t value)
{
    archive << value;
}
void Read(platform::Archive& archive, int32_t& value)
{
    archive >> value;
}
void Write(platform::Archive& archive, uint32_t value)
{
    archive << value;
}
void Read(platform::Archive& archive, uint32_t& value)
{
    archive >> value;
}
void Write(platform::Archive& archive, bool value)
{
    // A fixed single byte keeps the stored form independent of the compiler's size for bool; Read
    // takes every non-zero byte as true.
    archive << uint8_t(value ? 1 : 0);
}
void Read(platform::Archive& archive, bool& value)
{
    uint8_t byte = 0;
    archive >> byte;
    value = byte != 0;
}
void Write(platform::Archive& archive, const platform::PointF& value)
{
    ArchiveWritePointF(archive, value);
}
void Read(platform::Archive& archive, platform::PointF& value)
{
    value = ArchiveReadPointF(archive);
}
void Write(platform::Archive& archive, const platform::RectF& value)
{
    ArchiveWriteRectF(archive, value);
}
void Read(platform::Archive& archive, platform::RectF& value)
{
    value = ArchiveReadRectF(archive);
}
void Write(platform::Archive& archive, const platform::Color& value)
{
    // Stored as the 32-bit ARGB value, so a colour of type 7 and a raw colour of type 102 have the
    // same stored form.
    archive << value.GetValue();
}
void Read(platform::Archive& archive, platform::Color& value)
{
    uint32_t argb = 0;
    archive >> argb;
    value = platform::Color(argb);
}
void Write(platform::Archive& archive, const VqSdkPoint& value)
{
    archive << value.x << value.y;
}
void Read(platform::Archive& archive, VqSdkPoint& value)
{
    archive >> value.x >> value.y;
}
void Write(platform::Archive& archive, const VqSdkArea& value)
{
    archive << value.x << value.y << value.width << value.height;
}
void Read(platform::Archive& archive, VqSdkArea& value)
{
    archive >> value.x >> value.y >> value.width >> value.height;
}

// The smallest stored size of an element, for checking a count against the stream.
template <typename T> constexpr uint64_t StoredSize()
{
    // Even an empty string takes at least one byte for its length; sizeof(std::string) would
    // reject good files, since short strings occupy less in the stream than in memory.
    if constexpr (std::is_same_v<T, std::string>)
        return 1;
    else
        return sizeof(T);
}

// A 32-bit count, then the elements one after another. The element overloads must stand above this
// template: argument-dependent lookup does not reach the unnamed namespace, so an overload
// declared further down would not be found here.
template <typename T> void Write(platform::Archive& archive, const std::vector<T>& values)
{
    archive << uint32_t(values.size());
    for (const T& value : values)
        Write(archive, value);
}
// Reads into a local vector and moves it over at the end, so a read that throws leaves the
// caller's values as they were.
template <typename T> void Read(platform::Archive& archive, std::vector<T>& values)
{
    uint32_t count = 0;
    archive >> count;
    // Must come before the allocation: a damaged count could otherwise ask for gigabytes. A count
    // of 1000 floats, for example, is checked as 4000 bytes.
    archive.CheckCount(count, StoredSize<T>());
    std::vector<T> read(count);
    for (T& value : read)
        Read(archive, value);
    values = std::move(read);
}

// The module's elements, at most kMaxArrayElements of them.
template <typename T> std::vector<T> CopyOut(const T* data, int32_t count)
{
    // The count is signed and comes from the module, so zero, negative and null data all give an
    // empty vector.
    if (data == nullptr || count < 1)
        return {};
    // The minimum is taken in 64 bits, so that the 32-bit count and the limit compare as one type.
    // A longer array is cut at the limit without an error.
    return std::vector<T>(data, data + std::min<int64_t>(count, kMaxArrayElements));
}

} // namespace

template <typename T, int32_t N> void CVariantT<T, N>::Save(platform::Archive& archive) const
{
    Write(archive, m_value);
}

template <typename T, int32_t N> void CVariantT<T, N>::Load(platform::Archive& archive)
{
    Read(archive, m_value);
}

// The member templates are defined in this source file, so each held type needs its instantiation
// here. A new type also needs a Write and Read pair above and, to be loadable, a case with the
// same number in NewInstance.
template class CVariantT<std::string, 1>;
template class CVariantT<float, 2>;
template class CVariantT<int32_t, 3>;
template class CVariantT<bool, 4>;
template class CVariantT<platform::PointF, 5>;
template class CVariantT<platform::RectF, 6>;
template class CVariantT<platform::Color, 7>;
template class CVariantT<std::vector<std::string>, 8>;
template class CVariantT<std::vector<float>, 9>;
template class CVariantT<std::vector<int32_t>, 10>;
template class CVariantT<std::vector<platform::PointF>, 11>;
template class CVariantT<VqSdkPoint, 100>;
template class CVariantT<VqSdkArea, 101>;
template class CVariantT<uint32_t, 102>;

// Bitmaps ----------------------------------------------------------------------------------------

CVariantBitmap::CVariantBitmap(std::unique_ptr<platform::Bitmap> bitmap)
    : m_bitmap(std::move(bitmap)), m_pointer(m_bitmap.get())
{
}

// One byte tells whether a bitmap follows; an empty value is that single 0. PNG is lossless, so
// the image survives repeated saving.
void CVariantBitmap::Save(platform::Archive& archive) const
{
    archive << uint8_t(m_bitmap ? 1 : 0);
    if (m_bitmap)
        ArchiveWriteImage(archive, m_bitmap.get(), "image/png");
}

void CVariantBitmap::Load(platform::Archive& archive)
{
    // Both are cleared before anything is read: if reading throws, the value is empty and
    // m_pointer does not refer to the freed bitmap.
    m_bitmap.reset();
    m_pointer = nullptr;
    uint8_t held = 0;
    archive >> held;
    if (held != 0)
        m_bitmap = ArchiveReadImage(archive);
    // m_pointer mirrors the address owned by m_bitmap and has to be set again whenever the bitmap
    // is replaced.
    m_pointer = m_bitmap.get();
}

// Copies the pixels into a buffer of its own, so the record stays valid after the source bitmap is
// gone.
CVariantSdkBitmap::CVariantSdkBitmap(const platform::Bitmap* bitmap)
{
    if (bitmap == nullptr || bitmap->GetWidth() < 1 || bitmap->GetHeight() < 1)
        return;
    // Premultiplied pixels are handed over as straight ARGB.
    std::unique_ptr<platform::Bitmap> straight;
    // The converted copy belongs to the variable outside this block, because the code below still
    // reads from it through the redirected pointer.
    if (bitmap->GetPixelFormat() != platform::kPixelFormat32bppArgb)
    {
        straight = bitmap->Clone(platform::kPixelFormat32bppArgb);
        bitmap = straight.get();
    }
    m_record.width = bitmap->GetWidth();
    m_record.height = bitmap->GetHeight();
    // Rows are packed without padding: a bitmap 3 wide and 2 high has a stride of 12 and takes 24
    // bytes. The single memcpy below relies on the source being packed the same way.
    m_record.stride = 4 * m_record.width;
    m_pixels.resize(size_t(m_record.stride) * size_t(m_record.height));
    std::memcpy(m_pixels.data(), bitmap->GetPixels().data(), m_pixels.size());
    // Taken after the resize, which may move the buffer; any later change of size would need the
    // pointer set again.
    m_record.pixels = m_pixels.data();
}

void CVariantSdkBitmap::Save(platform::Archive& archive) const
{
    // The empty form keeps the three header fields, so Load reads the same header in both cases
    // and finds no pixel bytes after a zero size.
    if (m_record.pixels == nullptr || m_record.width == 0)
    {
        archive << uint32_t(0) << uint32_t(0) << uint32_t(0);
        return;
    }
    archive << uint32_t(m_record.width) << uint32_t(m_record.height) << uint32_t(m_record.stride);
    archive.Write(m_pixels.data(), m_pixels.size());
}

void CVariantSdkBitmap::Load(platform::Archive& archive)
{
    // The old value is dropped first, so a header that is refused leaves an empty record and not
    // one pointing at released pixels.
    m_pixels.clear();
    m_record = {};
    uint32_t width = 0, height = 0, stride = 0;
    archive >> width >> height >> stride;
    if (width == 0 || height == 0)
        return;
    // Rows of whole 32-bit pixels, no more pixels than a bitmap holds.
    if (width > INT32_MAX || height > INT32_MAX || stride > INT32_MAX ||
        uint64_t(stride) < 4 * uint64_t(width) || stride % 4 != 0 ||
        uint64_t(width) * height > uint64_t(platform::Bitmap::kMaxPixels))
        platform::ThrowFileCorrupted();
    // Neither factor exceeds INT32_MAX, so the 64-bit product cannot overflow. Padded rows are
    // accepted: width 3, height 2 and stride 16 give 32 bytes, although the pixels fill 24.
    archive.CheckCount(uint64_t(height) * stride);
    m_pixels.resize(size_t(height) * stride);
    archive.Read(m_pixels.data(), m_pixels.size());
    // Filled last, once the pixels are complete: if the read above throws, the record still says
    // empty, and Save goes by the record.
    m_record = {int32_t(width), int32_t(height), int32_t(stride), m_pixels.data()};
}

// Arrays for the module
// ----------------------------------------------------------------------------

template <typename Record, typename Element, int32_t N>
CVariantSdkArray<Record, Element, N>::CVariantSdkArray(std::vector<Element> elements)
    : m_elements(std::move(elements))
{
    Publish();
}

// Points the record at the current elements. It has to run after every change of m_elements, since
// a new vector has a new address; an empty array is published as count 0 with a null pointer.
template <typename Record, typename Element, int32_t N>
void CVariantSdkArray<Record, Element, N>::Publish()
{
    m_record.count = int32_t(m_elements.size());
    m_record.data = m_elements.empty() ? nullptr : m_elements.data();
}

template <typename Record, typename Element, int32_t N>
void CVariantSdkArray<Record, Element, N>::Save(platform::Archive& archive) const
{
    // The elements alone are stored; count and address in the record follow from them.
    Write(archive, m_elements);
}

template <typename Record, typename Element, int32_t N>
void CVariantSdkArray<Record, Element, N>::Load(platform::Archive& archive)
{
    Read(archive, m_elements);
    // Reached only when the read succeeded. If it throws, elements and record both keep their old,
    // matching state.
    Publish();
}

template class CVariantSdkArray<VqSdkFloatArray, float, 104>;
template class CVariantSdkArray<VqSdkIntArray, int32_t, 105>;
template class CVariantSdkArray<VqSdkPointArray, VqSdkPoint, 106>;

CVariantSdkStringArray::CVariantSdkStringArray(std::vector<std::string> texts)
    : m_texts(std::move(texts))
{
    Publish();
}

// Builds the list of C string pointers that the record hands out. The pointers lead into the
// strings of m_texts, and a short string may keep its characters inside the object itself, so
// moving or reallocating the strings makes the list stale.
void CVariantSdkStringArray::Publish()
{
    m_pointers.clear();
    for (std::string& text : m_texts)
        m_pointers.push_back(text.data());
    m_record.count = int32_t(m_texts.size());
    // Taken after the last push_back, because a growing list can move.
    m_record.data = m_pointers.empty() ? nullptr : m_pointers.data();
}

void CVariantSdkStringArray::Save(platform::Archive& archive) const
{
    Write(archive, m_texts);
}

void CVariantSdkStringArray::Load(platform::Archive& archive)
{
    Read(archive, m_texts);
    Publish();
}

// The factory
// ----------------------------------------------------------------------------------------

std::unique_ptr<CVariant> CVariant::NewInstance(int32_t type)
{
    // The numbers are part of the stored format and must keep their meaning. 0 to 12 are the
    // system's values, 100 to 107 those in the module's form; the object returned is empty until
    // Load fills it.
    switch (type)
    {
    case 0:
        return std::make_unique<CVariantNothing>();
    case 1:
        return std::make_unique<CVariantString>();
    case 2:
        return std::make_unique<CVariantFloat>();
    case 3:
        return std::make_unique<CVariantInt>();
    case 4:
        return std::make_unique<CVariantBool>();
    case 5:
        return std::make_unique<CVariantPoint>();
    case 6:
        return std::make_unique<CVariantArea>();
    case 7:
        return std::make_unique<CVariantColor>();
    case 8:
        return std::make_unique<CVariantStringVector>();
    case 9:
        return std::make_unique<CVariantFloatVector>();
    case 10:
        return std::make_unique<CVariantIntVector>();
    case 11:
        return std::make_unique<CVariantPointVector>();
    case 12:
        return std::make_unique<CVariantBitmap>();
    case 100:
        return std::make_unique<CVariantSdkPoint>();
    case 101:
        return std::make_unique<CVariantSdkArea>();
    case 102:
        return std::make_unique<CVariantSdkColor>();
    case 103:
        return std::make_unique<CVariantSdkStringArray>();
    case 104:
        return std::make_unique<CVariantSdkFloatArray>();
    case 105:
        return std::make_unique<CVariantSdkIntArray>();
    case 106:
        return std::make_unique<CVariantSdkPointArray>();
    case 107:
        return std::make_unique<CVariantSdkBitmap>();
    default:
        // An unknown number, such as 13, throws and does not return null, so callers need no null
        // check but must expect the exception.
        throw std::runtime_error("NewInstance: Not implemented");
    }
}

// From the system's values ------------------------------------------------------------------------

std::unique_ptr<CVariant> MakeSdkPoint(const platform::PointF& point)
{
    return std::make_unique<CVariantSdkPoint>(VqSdkPoint{point.X, point.Y});
}

std::unique_ptr<CVariant> MakeSdkArea(const platform::RectF* area)
{
    if (area == nullptr)
        return std::make_unique<CVariantSdkArea>();
    return std::make_unique<CVariantSdkArea>(
        VqSdkArea{area->X, area->Y, area->Width, area->Height});
}

std::unique_ptr<CVariant> MakeSdkColor(const platform::Color* colour)
{
    // Both branches have the same pointer type, as the conditional operator requires; the
    // conversion to the base class happens on return.
    return colour == nullptr ? std::make_unique<CVariantSdkColor>()
                             : std::make_unique<CVariantSdkColor>(colour->GetValue());
}

std::unique_ptr<CVariant> MakeSdkFloatArray(const std::vector<float>* values)
{
    // Null is treated as an empty array, so the module receives a record with count 0 and null
    // data.
    return std::make_unique<CVariantSdkFloatArray>(values ? *values : std::vector<float>());
}

std::unique_ptr<CVariant> MakeSdkIntArray(const std::vector<int32_t>* values)
{
    return std::make_unique<CVariantSdkIntArray>(values ? *values : std::vector<int32_t>());
}

std::unique_ptr<CVariant> MakeSdkPointArray(const std::vector<platform::PointF>* values)
{
    // The points are converted one by one, which avoids assuming that the two point types share a
    // memory layout.
    std::vector<VqSdkPoint> points;
    if (values != nullptr)
        for (const platform::PointF& point : *values)
            points.push_back({point.X, point.Y});
    return std::make_unique<CVariantSdkPointArray>(std::move(points));
}

std::unique_ptr<CVariant> MakeSdkStringArray(const std::vector<std::string>* values)
{
    // The strings are copied, and the pointers given to the module lead into these copies.
    return std::make_unique<CVariantSdkStringArray>(values ? *values : std::vector<std::string>());
}

// From the module's records
// ------------------------------------------------------------------------

std::unique_ptr<CVariant> VariantFromSdkText(const char* text)
{
    return std::make_unique<CVariantString>(text ? std::string(text) : std::string());
}

std::unique_ptr<CVariant> VariantFromSdkFloat(const float* value)
{
    return std::make_unique<CVariantFloat>(value ? *value : 0.0f);
}

std::unique_ptr<CVariant> VariantFromSdkInt(const int32_t* value)
{
    return std::make_unique<CVariantInt>(value ? *value : 0);
}

std::unique_ptr<CVariant> VariantFromSdkBool(const uint8_t* value)
{
    // The module's flag is a byte, and every non-zero value counts as true, 2 as well as 1.
    return std::make_unique<CVariantBool>(value != nullptr && *value != 0);
}

std::unique_ptr<CVariant> VariantFromSdkColor(const uint32_t* argb)
{
    // Without a value the colour is opaque black: alpha 0xFF and the three colour channels 0.
    return std::make_unique<CVariantColor>(platform::Color(argb ? *argb : 0xFF000000u));
}

std::unique_ptr<CVariant> VariantFromSdkPoint(const VqSdkPoint* point)
{
    return std::make_unique<CVariantPoint>(point ? platform::PointF{point->x, point->y}
                                                 : platform::PointF{});
}

std::unique_ptr<CVariant> VariantFromSdkArea(const VqSdkArea* area)
{
    return std::make_unique<CVariantArea>(
        area ? platform::RectF{area->x, area->y, area->width, area->height} : platform::RectF{});
}

std::unique_ptr<CVariant> VariantFromSdkFloatArray(const VqSdkFloatArray* array)
{
    // Two levels can be missing: a null record is caught here, while null data or a count below 1
    // inside the record is handled by CopyOut.
    return std::make_unique<CVariantFloatVector>(array ? CopyOut(array->data, array->count)
                                                       : std::vector<float>());
}

std::unique_ptr<CVariant> VariantFromSdkIntArray(const VqSdkIntArray* array)
{
    return std::make_unique<CVariantIntVector>(array ? CopyOut(array->data, array->count)
                                                     : std::vector<int32_t>());
}

std::unique_ptr<CVariant> VariantFromSdkPointArray(const VqSdkPointArray* array)
{
    std::vector<platform::PointF> points;
    // The loop keeps CopyOut's temporary vector alive until it ends, and the limit on elements
    // applies here too.
    if (array != nullptr)
        for (const VqSdkPoint& point : CopyOut(array->data, array->count))
            points.push_back({point.x, point.y});
    return std::make_unique<CVariantPointVector>(std::move(points));
}

std::unique_ptr<CVariant> VariantFromSdkStringArray(const VqSdkStringArray* array)
{
    std::vector<std::string> texts;
    // A false result is not a failure: the strings gathered up to the byte limit are kept and
    // returned, and the shortfall is logged. The data pointer is tested first because the lambda
    // indexes it.
    if (array != nullptr && array->data != nullptr &&
        !CopyTextsWithinBytes(
            array->count, [&](int64_t i) { return array->data[i]; }, texts))
        platform::LogF("A module's string array of %d elements passes the %lld bytes an array "
                       "holds; the %zu strings within it are taken",
                       int(array->count), static_cast<long long>(kMaxArrayBytes), texts.size());
    return std::make_unique<CVariantStringVector>(std::move(texts));
}

std::unique_ptr<CVariant> VariantFromSdkBitmap(const VqSdkBitmap* record)
{
    // Dividing the stride avoids the overflow that 4 * width could cause, and it turns away
    // negative strides. For width 3, a stride of 16 passes as 4 and a stride of 10 fails as 2. A
    // record refused here gives an empty bitmap value.
    if (record == nullptr || record->width < 1 || record->height < 1 || record->pixels == nullptr ||
        record->stride / 4 < record->width ||
        int64_t(record->width) * record->height > platform::Bitmap::kMaxPixels)
        return std::make_unique<CVariantBitmap>();
    auto bitmap = std::make_unique<platform::Bitmap>(record->width, record->height);
    // Copied row by row because the module's rows may be padded. The target offset counts pixels
    // and the source offset counts bytes: with width 3 and stride 16, row 1 goes from byte 16 to
    // pixel 3, and 12 bytes are copied.
    for (int32_t y = 0; y < record->height; ++y)
        std::memcpy(bitmap->GetPixels().data() + size_t(y) * size_t(record->width),
                    record->pixels + size_t(y) * size_t(record->stride), 4 * size_t(record->width));
    return std::make_unique<CVariantBitmap>(std::move(bitmap));
}
