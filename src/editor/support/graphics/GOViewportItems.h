#pragma once
// The strips of module thumbnails beside the schematic view: the navigator (the chain of
// modules from the top-level module down to the shown one) and the bookmarks (the modules
// tagged with a function key). Each strip is a list of entries; an entry draws a cached
// thumbnail of its module, its caption, a frame in the colours of its state, the part of the
// module the view shows and a small bookmark button. Lists and entries work in the panel's
// pixels: their rectangles are pixels and the drawing offset is not used.

#include "editor/schematic/InstHandle.h"
#include "editor/support/graphics/GOButton.h"
#include "editor/support/graphics/GraphicsObj.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInst;
class CInstCustom;
class CSchematicCanvas;
class CGOViewportItem;

namespace platform
{
class Bitmap;
class Font;
} // namespace platform

// Kind codes of the hit results.
constexpr int kKindViewportItem = 902;
constexpr int kKindViewportItemList = 903;
constexpr int kKindViewportBookmarkButton = 904;

// The bookmark button of an entry: the bookmark's key name, or a plus sign that offers to add
// one (on the current entry only).
class CGOViewportItemBookmarkBtn : public CGOButton
{
public:
    explicit CGOViewportItemBookmarkBtn(CGOViewportItem* item);
    ~CGOViewportItemBookmarkBtn() override;

    int GetKind() const override { return kKindViewportBookmarkButton; }
    bool IsVisible() const override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    virtual platform::SizeF GetSize() const { return {24, 12}; }
    virtual const platform::Font* GetFont();
    // 0 background, 1 border, 2 text of a bookmark; 3, 4, 5 the same of the add sign.
    virtual uint32_t GetColor(int kind) const = 0;
    CGOViewportItem* GetItem() const { return m_item; }

protected:
    // The state offset: 2 pressed, 1 hovered, else 0.
    int GetStateOffset() const;

private:
    CGOViewportItem* m_item;
    std::unique_ptr<platform::Font> m_font;
};

class CGONavigatorItemBookmarkBtn : public CGOViewportItemBookmarkBtn
{
public:
    using CGOViewportItemBookmarkBtn::CGOViewportItemBookmarkBtn;
    uint32_t GetColor(int kind) const override;
};

class CGOBookmarkItemBookmarkBtn : public CGOViewportItemBookmarkBtn
{
public:
    using CGOViewportItemBookmarkBtn::CGOViewportItemBookmarkBtn;
    uint32_t GetColor(int kind) const override;
};

class CGOViewportItem : public CGraphicsObj
{
public:
    CGOViewportItem(CSchematicCanvas* canvas, CInstCustom* module);
    ~CGOViewportItem() override;

    int GetKind() const override { return kKindViewportItem; }
    bool SetRect(const platform::RectF& rect) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    CGraphicsObj* HitTest(platform::PointF point) override;
    virtual CGOViewportItemBookmarkBtn* GetBookmarkButton() = 0;
    // True when the flag changed.
    virtual bool SetHover(bool hover);
    virtual bool IsHover() const { return m_hover; }
    // 0 background, 1 border, 2 caption, 3 view-area background, 4 view-area border.
    virtual uint32_t GetColor(int kind) const = 0;
    // The flags the thumbnail draws the content with.
    virtual uint32_t GetDrawFlags() const;

    CInstCustom* GetModule() const { return m_module; }
    CSchematicCanvas* GetCanvas() const { return m_canvas; }
    // The module is the one its engine shows.
    bool IsCurrent() const;
    std::string GetCaption() const;
    std::string GetBookmarkText() const;
    platform::RectF GetThumbRect() const;
    // The module content's extent at zoom 1, at least 55 x 39 with a margin of 5.
    platform::SizeF GetContentExtent() const;
    // Module units to thumbnail pixels.
    float GetThumbScale() const;
    // The part of the module the view shows, in thumbnail pixels.
    platform::RectF GetViewRect() const;
    // Where a component of this entry's module lies in the thumbnail, grown by the inflation
    // (module units); all zero for another module's component or a degenerate rectangle.
    platform::RectF GetMarkerRect(CInst* component, float inflation) const;
    void ReleaseThumbnail();
    const platform::Bitmap* GetThumbnail() const { return m_thumbnail.get(); }

protected:
    // The state for the colour tables: 1 hovered + 2 current.
    int GetState() const { return (m_hover ? 1 : 0) + (IsCurrent() ? 2 : 0); }
    std::unique_ptr<CGOViewportItemBookmarkBtn> m_button;

private:
    void RenderThumbnail(platform::Bitmap& bitmap) const;

    CSchematicCanvas* m_canvas;
    CInstCustom* m_module;
    std::unique_ptr<platform::Bitmap> m_thumbnail;
    bool m_hover = false;
};

class CGONavigatorItem : public CGOViewportItem
{
public:
    using CGOViewportItem::CGOViewportItem;
    CGOViewportItemBookmarkBtn* GetBookmarkButton() override;
    uint32_t GetColor(int kind) const override;
};

class CGOBookmarkItem : public CGOViewportItem
{
public:
    using CGOViewportItem::CGOViewportItem;
    CGOViewportItemBookmarkBtn* GetBookmarkButton() override;
    uint32_t GetColor(int kind) const override;
    // Shown as "F" + (number + 1); -1 until given.
    int32_t m_number = -1;
};

class CGOViewportItemList : public CGraphicsObj
{
public:
    explicit CGOViewportItemList(CSchematicCanvas* canvas);
    ~CGOViewportItemList() override;
    CGOViewportItemList(const CGOViewportItemList&) = delete;
    CGOViewportItemList& operator=(const CGOViewportItemList&) = delete;

    int GetKind() const override { return kKindViewportItemList; }
    // False when unchanged; else stores it and lays the entries out.
    bool SetRect(const platform::RectF& rect) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    // The first entry (in list order) hit with its result, else the list; null outside.
    CGraphicsObj* HitTest(platform::PointF point) override;
    // 0 the strip's background; the navigator's markers use kinds 20 to 27.
    virtual uint32_t GetColor(int kind) const = 0;

    bool SetScroll(float position);
    float GetScroll() const { return m_scroll; }
    // 0 when everything fits, else the negative excess of the entries plus 3 pixels a side.
    float GetMinScroll() const;
    void Clear();
    void ReleaseThumbnails(bool currentOnly);
    // The index of the first current entry; -1 when none.
    int GetSelectedIndex() const;
    int GetFirstVisible() const { return m_firstVisible; }
    int GetLastVisible() const { return m_lastVisible; }

    // The entries, owned by the list.
    const std::vector<CGOViewportItem*>& GetItems() const { return m_items; }
    size_t GetCount() const { return m_items.size(); }
    CGOViewportItem* GetItem(size_t index) const { return m_items[index]; }
    void Append(CGOViewportItem* item);
    void InsertFront(CGOViewportItem* item);
    // Takes the entry out without deleting it.
    void Detach(CGOViewportItem* item);
    // Takes the other list's entries over, deleting its own first.
    void TakeOver(CGOViewportItemList& other);
    CSchematicCanvas* GetCanvas() const { return m_canvas; }
    // Lays the entries out at the stored rectangle and scroll position.
    void Layout();

protected:
    // The visible entry range clamped to -1 .. count - 1.
    void GetVisibleRange(int& first, int& last) const;

private:
    CSchematicCanvas* m_canvas;
    std::vector<CGOViewportItem*> m_items;
    float m_scroll = 0;
    int m_firstVisible = -1;
    int m_lastVisible = -1;
};

class CGONavigatorItemList : public CGOViewportItemList
{
public:
    using CGOViewportItemList::CGOViewportItemList;
    // The entries, then the parent markers, then the wireless trail.
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    uint32_t GetColor(int kind) const override;

private:
    void DrawParentMarkers(platform::Graphics& graphics) const;
    void DrawWirelessMarkers(platform::Graphics& graphics) const;
};

class CGOBookmarkItemList : public CGOViewportItemList
{
public:
    using CGOViewportItemList::CGOViewportItemList;
    uint32_t GetColor(int kind) const override;
    // The entry of the handle's module; null when it is not a module or has no entry.
    CGOBookmarkItem* FindItemForInst(const CInstHandle& handle) const;
    CGOBookmarkItem* FindItemByNumber(int32_t number) const;
    // The module shown before the last jump to a bookmark.
    CInstHandle m_return;
};
