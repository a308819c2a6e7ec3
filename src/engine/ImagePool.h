#pragma once
// Pictures shared by reference count: one pool per engine, saved with the schematic so that
// components store a pool index for each picture, and one process-wide pool for components
// without an engine.

#include "graph/PublishedValue.h"
#include "platform/draw/Bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
class Archive;
}

class CImagePoolItem
{
public:
    // Takes the bitmap as the display bitmap; no stored bitmap, no references.
    explicit CImagePoolItem(std::unique_ptr<platform::Bitmap> bitmap);
    // Reads the picture from the file (LoadFromFile).
    explicit CImagePoolItem(const std::string& path);

    // Decodes the file named by m_fileName, turns it upright by its EXIF orientation, and
    // makes the result the stored bitmap with a premultiplied display copy. Does nothing
    // when the file does not exist; an undecodable file leaves both bitmaps empty.
    void LoadFromFile();
    // False when either display bitmap is missing; else whether their pixels are equal.
    bool IsSameImage(const CImagePoolItem& other) const;

    std::string m_fileName;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_refCount = 0;
    std::unique_ptr<platform::Bitmap> m_stored; // encoded when the pool is saved
    // Drawn by holders and compared for equality. Shared, so that a reader on another thread
    // (a paint) keeps the picture it was answered alive when the item goes meanwhile.
    std::shared_ptr<platform::Bitmap> m_display;
};

// The pictures of a pool by position.
using PooledPictures = std::vector<std::shared_ptr<platform::Bitmap>>;

// The position of the first picture equal to the bitmap; -1 when none. Pictures of another
// size cost nothing; each of the same size a comparison of every pixel, which for a large
// picture is too slow for a pass: a picture read outside the pass is compared there with the
// pool's pictures as they were (Pictures), and put in place with AddCompared.
int32_t IndexOfPicture(const PooledPictures& pictures, const platform::Bitmap* bitmap);

// The holder of the audio mutex changes a pool (a Bitmap component's load, paste and clear, the
// schematic's load) and reads it as it stands; any other thread reads the pictures the pool
// last published.
class CImagePool
{
public:
    CImagePool() = default;
    ~CImagePool();
    CImagePool(const CImagePool&) = delete;
    CImagePool& operator=(const CImagePool&) = delete;

    // Pools the item, or returns the pooled item with an equal picture and deletes the given
    // one; the returned item gains one reference. Null gives null.
    CImagePoolItem* Add(std::unique_ptr<CImagePoolItem> item);
    // The pooled item with an equal picture (the caller keeps its bitmap), or a new item that
    // takes the bitmap (the pointer is left empty); with one more reference. Null gives null.
    CImagePoolItem* AddBitmap(std::unique_ptr<platform::Bitmap>& bitmap);
    // Add of an item read from the file; null when the file does not exist.
    CImagePoolItem* AddFile(const std::string& path);
    // The display pictures by position, each shared with its item.
    PooledPictures Pictures() const;
    // Whether an item pooled now, with a picture of that size, is none of the pictures: a
    // comparison made against them does not answer for it.
    bool HasOtherOfSize(const PooledPictures& pictures, int32_t width, int32_t height) const;
    // Add of an item compared outside: the pooled item whose display picture is `equal`, the
    // caller keeping the given item, or else the given item (taken); one reference more. No
    // pixel is compared: `equal` is null, or a picture of Pictures() that IndexOfPicture found
    // equal, and every item of the item's size pooled now was among those pictures.
    CImagePoolItem* AddCompared(std::unique_ptr<CImagePoolItem>& item,
                                const platform::Bitmap* equal);

    // The item at the position with one more reference; null when out of range.
    CImagePoolItem* GetAt(int32_t index);
    // The display bitmap at the position, no reference taken; null when out of range.
    platform::Bitmap* GetBitmapAt(int32_t index) const;
    // The item's position; 0 when it is not pooled.
    int32_t IndexOf(const CImagePoolItem* item) const;
    // The position of the first item whose display bitmap equals the bitmap; -1 when none.
    int32_t IndexOfBitmap(const platform::Bitmap* bitmap) const;
    int32_t GetCount() const { return int32_t(m_items.size()); }
    // The number of items that Compact took aside and that live until ClearSecondaryList.
    int32_t GetSecondaryCount() const { return int32_t(m_removed.size()); }

    // Takes one reference away; true when it was the last. In run mode 0 the item then stays
    // pooled until Compact; in the exported run modes it is removed and deleted, or, when
    // `removed` is given, handed to the caller there (to be freed outside the pass).
    bool Release(CImagePoolItem* item, std::unique_ptr<CImagePoolItem>* removed = nullptr);
    // Takes every item without references out of the pool, deleting them when deleteItems is
    // set; otherwise the pool keeps them aside, alive for their holders, until
    // ClearSecondaryList or Clear.
    void RemoveUnused(bool deleteItems);
    void Compact() { RemoveUnused(false); }
    // Deletes the items that Compact took aside.
    void ClearSecondaryList() { m_removed.clear(); }
    // Deletes every item.
    void Clear();

    // For a thread that does not hold the audio mutex (a script's own thread between its
    // calls): the pictures by position as the pool published them at its last change, each
    // kept alive for the thread until it reads them again.
    const PooledPictures& ReadPictures();

    // The saved form: a signed count, then per item a length and that many PNG bytes (0 for
    // an item without picture or references). Direction errors raise the archive exception.
    void Save(platform::Archive& ar) const;
    // Appends the saved items. Counts and lengths that the stream cannot hold raise
    // "File corrupted!"; an empty or undecodable entry becomes an item without picture, so
    // later positions stay where they were saved.
    void Load(platform::Archive& ar);

private:
    // Publishes the items' pictures after a change of the list.
    void Publish();

    std::vector<std::unique_ptr<CImagePoolItem>> m_items;
    std::vector<std::unique_ptr<CImagePoolItem>> m_removed; // taken out by Compact
    CPublishedValue<PooledPictures> m_pictures;
};

// Whether two bitmaps have the same size and the same premultiplied pixels; false when
// either is null.
bool BitmapsEqual(const platform::Bitmap* first, const platform::Bitmap* second);
// A premultiplied copy of the whole bitmap, as pictures are shown.
std::unique_ptr<platform::Bitmap> PremultipliedCopy(const platform::Bitmap& bitmap);

// The pool of components that have no engine.
CImagePool& GetProcessImagePool();
