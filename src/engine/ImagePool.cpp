/*
 * Shares pictures by reference count, so that equal pictures can occupy one item and one position.
 * Add and AddBitmap search by pixels, AddCompared by a match found beforehand; each raises the
 * count of the item it finds or appends a new one. GetAt takes a further reference and Release
 * gives one back. A change of the item list is followed by Publish, which replaces the display
 * pictures that IndexOfBitmap and ReadPictures read. Save and Load keep the items' order, with
 * empty entries holding their places.
 */
#include "engine/ImagePool.h"

#include "engine/Paths.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/Text.h"
#include "platform/draw/ImageCodec.h"
#include "platform/draw/ImageFile.h"

#include <algorithm>

std::unique_ptr<platform::Bitmap> PremultipliedCopy(const platform::Bitmap& bitmap)
{
    return bitmap.Clone(platform::kPixelFormat32bppPArgb);
}

CImagePoolItem::CImagePoolItem(std::unique_ptr<platform::Bitmap> bitmap)
    : m_display(std::move(bitmap))
{
    if (m_display)
    {
        m_width = m_display->GetWidth();
        m_height = m_display->GetHeight();
    }
}

CImagePoolItem::CImagePoolItem(const std::string& path) : m_fileName(path)
{
    LoadFromFile();
}

void CImagePoolItem::LoadFromFile()
{
    if (!FileExists(m_fileName))
        return;
    // Cleared only once the file is known to exist, so a missing file leaves an already loaded
    // picture as it was.
    m_display.reset();
    m_stored.reset();
    std::string nativePath = m_fileName;
    std::replace(nativePath.begin(), nativePath.end(), '\\', '/');
    const std::vector<uint8_t> bytes = platform::ReadImageFile(platform::Cp1252ToUtf8(nativePath));
    std::unique_ptr<platform::Bitmap> picture = platform::DecodeImage(bytes.data(), bytes.size());
    if (!picture)
    {
        platform::Log("Cannot decode the picture " + m_fileName);
        m_width = m_height = 0;
        return;
    }
    // The turn comes before the size is read, because a quarter turn swaps the sides: a 400 by 300
    // picture becomes 300 by 400.
    picture->RotateFlip(
        platform::UprightTurn(platform::ReadExifOrientation(bytes.data(), bytes.size())));
    m_width = picture->GetWidth();
    m_height = picture->GetHeight();
    m_display = PremultipliedCopy(*picture);
    m_stored = std::move(picture);
}

bool CImagePoolItem::IsSameImage(const CImagePoolItem& other) const
{
    return m_display && other.m_display && BitmapsEqual(m_display.get(), other.m_display.get());
}

bool BitmapsEqual(const platform::Bitmap* first, const platform::Bitmap* second)
{
    // The sizes are compared first, so that bitmaps of different size never reach the costly
    // conversion and pixel comparison.
    if (first == nullptr || second == nullptr || first->GetWidth() != second->GetWidth() ||
        first->GetHeight() != second->GetHeight())
        return false;
    // Both sides are brought to one pixel format, so the same picture held in two formats still
    // matches; a bitmap already premultiplied skips the conversion.
    auto premultiplied = [](const platform::Bitmap& bitmap)
    {
        return bitmap.GetPixelFormat() == platform::kPixelFormat32bppPArgb
                   ? bitmap.GetPixels()
                   : bitmap.Clone(platform::kPixelFormat32bppPArgb)->GetPixels();
    };
    return premultiplied(*first) == premultiplied(*second);
}

CImagePool::~CImagePool()
{
    Clear();
}

CImagePoolItem* CImagePool::Add(std::unique_ptr<CImagePoolItem> item)
{
    if (!item)
        return nullptr;
    // On a match the given item dies with the parameter and the list stays as it is, so nothing
    // needs publishing.
    for (const auto& pooled : m_items)
        if (pooled->IsSameImage(*item))
        {
            ++pooled->m_refCount;
            return pooled.get();
        }
    m_items.push_back(std::move(item));
    ++m_items.back()->m_refCount;
    Publish();
    return m_items.back().get();
}

CImagePoolItem* CImagePool::AddBitmap(std::unique_ptr<platform::Bitmap>& bitmap)
{
    if (!bitmap)
        return nullptr;
    // The position comes from the published list but is used on m_items, which works only while
    // both have the same order and length.
    int32_t index = IndexOfBitmap(bitmap.get());
    if (index >= 0)
    {
        ++m_items[size_t(index)]->m_refCount;
        return m_items[size_t(index)].get();
    }
    auto item = std::make_unique<CImagePoolItem>(std::move(bitmap));
    // The display side has taken the caller's bitmap, so the stored side needs a copy of its own,
    // made from m_display because `bitmap` is empty after the move.
    item->m_stored = PremultipliedCopy(*item->m_display);
    item->m_refCount = 1;
    m_items.push_back(std::move(item));
    Publish();
    return m_items.back().get();
}

CImagePoolItem* CImagePool::AddFile(const std::string& path)
{
    if (!FileExists(path))
        return Add(nullptr);
    // A file that exists but cannot be decoded gives an item without picture; it equals no other
    // item, so it is appended at a position of its own.
    return Add(std::make_unique<CImagePoolItem>(path));
}

PooledPictures CImagePool::Pictures() const
{
    PooledPictures pictures;
    pictures.reserve(m_items.size());
    for (const auto& item : m_items)
        pictures.push_back(item->m_display);
    return pictures;
}

// Checks whether a comparison made outside is still valid before AddCompared relies on it. If the
// caller compared against pictures A and B and an equally large C was pooled since, the answer is
// true and C has yet to be compared; a new picture of another size does not matter.
bool CImagePool::HasOtherOfSize(const PooledPictures& pictures, int32_t width, int32_t height) const
{
    for (const auto& item : m_items)
    {
        const platform::Bitmap* display = item->m_display.get();
        if (display == nullptr || display->GetWidth() != width || display->GetHeight() != height)
            continue;
        if (std::none_of(pictures.begin(), pictures.end(),
                         [display](const auto& picture) { return picture.get() == display; }))
            return true;
    }
    return false;
}

CImagePoolItem* CImagePool::AddCompared(std::unique_ptr<CImagePoolItem>& item,
                                        const platform::Bitmap* equal)
{
    if (!item)
        return nullptr;
    // The match is by address. The caller must still hold the compared pictures, so that the
    // address cannot have passed to another bitmap; if the matching item has left the pool
    // meanwhile, the given item is appended instead.
    if (equal != nullptr)
        for (const auto& pooled : m_items)
            if (pooled->m_display.get() == equal)
            {
                ++pooled->m_refCount;
                return pooled.get();
            }
    m_items.push_back(std::move(item));
    ++m_items.back()->m_refCount;
    Publish();
    return m_items.back().get();
}

CImagePoolItem* CImagePool::GetAt(int32_t index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    CImagePoolItem* item = m_items[size_t(index)].get();
    // The caller owes a Release for this reference, unlike with GetBitmapAt.
    ++item->m_refCount;
    return item;
}

platform::Bitmap* CImagePool::GetBitmapAt(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[size_t(index)]->m_display.get();
}

int32_t CImagePool::IndexOf(const CImagePoolItem* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int32_t(i);
    return 0;
}

int32_t CImagePool::IndexOfBitmap(const platform::Bitmap* bitmap) const
{
    // The published pictures are the items' own, in order.
    const PooledPictures* pictures = m_pictures.Get();
    return pictures != nullptr ? IndexOfPicture(*pictures, bitmap) : -1;
}

int32_t IndexOfPicture(const PooledPictures& pictures, const platform::Bitmap* bitmap)
{
    for (size_t i = 0; i < pictures.size(); ++i)
        if (BitmapsEqual(pictures[i].get(), bitmap))
            return int32_t(i);
    return -1;
}

const PooledPictures& CImagePool::ReadPictures()
{
    // Static, so that the returned reference stays valid when nothing has been published yet.
    static const PooledPictures none;
    const PooledPictures* pictures = m_pictures.Read();
    return pictures != nullptr ? *pictures : none;
}

void CImagePool::Publish()
{
    // A new list is built each time instead of changing the old one, which a reader on another
    // thread may still be using.
    m_pictures.Set(std::make_shared<PooledPictures>(Pictures()));
}

bool CImagePool::Release(CImagePoolItem* item, std::unique_ptr<CImagePoolItem>* removed)
{
    // The item is looked up by address before its count is touched, so a pointer that is not in
    // the pool is never dereferenced.
    auto found = std::find_if(m_items.begin(), m_items.end(),
                              [item](const auto& pooled) { return pooled.get() == item; });
    if (item == nullptr || found == m_items.end())
        return false;
    if (--item->m_refCount > 0)
        return false;
    if (IsExportedRunMode())
    {
        // The item is moved out before its slot is erased, otherwise the erase would delete it.
        // Later items move down one position.
        if (removed != nullptr)
            *removed = std::move(*found);
        m_items.erase(found);
        Publish();
    }
    return true;
}

void CImagePool::RemoveUnused(bool deleteItems)
{
    // The stable partition keeps the remaining items in order, though their positions may change:
    // with counts 2, 0, 1 the third item moves from position 2 to 1. An index taken earlier must
    // be looked up again.
    auto unused = std::stable_partition(m_items.begin(), m_items.end(),
                                        [](const auto& item) { return item->m_refCount != 0; });
    if (!deleteItems)
        std::move(unused, m_items.end(), std::back_inserter(m_removed));
    m_items.erase(unused, m_items.end());
    Publish();
}

void CImagePool::Clear()
{
    // Deletes items whatever their counts, so item pointers still held elsewhere become invalid.
    m_items.clear();
    m_removed.clear();
    Publish();
}

void CImagePool::Save(platform::Archive& ar) const
{
    ar << int32_t(m_items.size());
    for (const auto& item : m_items)
    {
        const platform::Bitmap* picture =
            item->m_stored ? item->m_stored.get() : item->m_display.get();
        std::vector<uint8_t> png;
        // An unreferenced item writes length 0 instead of being left out, which keeps later
        // indices right: three items with the second unused are saved as count 3, a picture, a 0
        // and a picture.
        if (item->m_display && item->m_refCount > 0)
            png = platform::EncodePng(*picture);
        ar << uint32_t(png.size());
        ar.Write(png.data(), png.size());
    }
}

void CImagePool::Load(platform::Archive& ar)
{
    int32_t count = ar.Get<int32_t>();
    if (count <= 0)
        return;
    // Each entry takes at least the 4 bytes of its length, which bounds the count before the loop
    // starts.
    ar.CheckCount(uint64_t(count), 4);
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t length = ar.Get<uint32_t>();
        // Checked before the buffer is allocated, so a damaged length cannot request up to 4 GiB.
        ar.CheckCount(length);
        std::vector<uint8_t> bytes(length);
        ar.Read(bytes.data(), bytes.size());
        std::unique_ptr<platform::Bitmap> picture =
            platform::DecodeImage(bytes.data(), bytes.size());
        // Length 0 is the normal form of an empty entry, so only bytes that fail to decode are
        // logged.
        if (!picture && length != 0)
            platform::LogF("Picture %d of the image pool cannot be decoded", int(i));
        auto item = std::make_unique<CImagePoolItem>(std::unique_ptr<platform::Bitmap>());
        if (picture)
        {
            item->m_width = picture->GetWidth();
            item->m_height = picture->GetHeight();
            item->m_display = PremultipliedCopy(*picture);
            item->m_stored = std::move(picture);
        }
        // Loaded items start with a count of 0; a Compact before their users call GetAt would take
        // them out.
        m_items.push_back(std::move(item));
    }
    Publish();
}

CImagePool& GetProcessImagePool()
{
    static CImagePool pool;
    return pool;
}
