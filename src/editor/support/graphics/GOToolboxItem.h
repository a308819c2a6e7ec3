#pragma once
// One entry of the toolbox: a library module or a component type, drawn, laid out and
// hit-tested as a row of the toolbox list. The item is made of parts: a preview image, a
// favourite star, the tag row with its add-tag button, the name, the quick-key badge, the
// insert counter and, for experimental component types, a hatched flag strip. Items draw in
// pixels: a part's pixel rectangle is its rectangle moved by the offset, not scaled.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/support/graphics/GOButton.h"
#include "platform/draw/Color.h"

class CGOToolboxItem;
class CInst;
class CModule;
class CToolboxListWnd;
struct CSdkModule;

namespace platform
{
class Font;
class GraphicsPath;
} // namespace platform

// What an item asks of the window that owns it: whether the schematic can take it and which
// list shows it (for the selection). The toolbox window implements it.
class IToolboxItemOwner
{
public:
    virtual ~IToolboxItemOwner() = default;
    virtual bool CanInsertItem(const CGOToolboxItem* item) const = 0;
    // The list that shows the items; null when none.
    virtual const CToolboxListWnd* GetItemList() const = 0;
};

// Kind codes of the item and its parts.
enum : int
{
    kKindToolboxItem = 504,
    kKindToolboxItemImage = 505,
    kKindToolboxItemFavoriteBtn = 506,
    kKindToolboxItemTags = 507,
    kKindToolboxItemAddTagBtn = 508,
    kKindToolboxItemLabel = 510,
    kKindToolboxItemShortcut = 511,
    kKindToolboxItemInsertCounter = 512,
    kKindToolboxItemFlag = 513,
    kKindIconFavorite = 12,
    kKindIconTag = 25,
};

// The descriptor flag of experimental component types.
constexpr uint32_t kSymbolFlagExperimental = 0x10;

// An icon that is one path, filled and outlined in its own colours (a clear colour leaves
// that step out); the outline is a twelfth of the icon's height wide, at least a pixel.
class CGOToolboxIcon : public CGraphicsObj
{
public:
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;

    platform::Color outlineColor{0xff000000};
    platform::Color fillColor{0x00ffffff};

protected:
    explicit CGOToolboxIcon(const platform::RectF& rect) { m_rect = rect; }
    // Adds the icon's shape, sized to its pixel rectangle, to the path.
    virtual void AddShape(platform::GraphicsPath& path, const platform::RectF& pixels) const = 0;
};

// A star.
class CGOIconFavorite : public CGOToolboxIcon
{
public:
    explicit CGOIconFavorite(const platform::RectF& rect) : CGOToolboxIcon(rect) {}
    int GetKind() const override { return kKindIconFavorite; }

protected:
    void AddShape(platform::GraphicsPath& path, const platform::RectF& pixels) const override;
};

// A price tag with a round hole.
class CGOIconTag : public CGOToolboxIcon
{
public:
    explicit CGOIconTag(const platform::RectF& rect) : CGOToolboxIcon(rect) {}
    int GetKind() const override { return kKindIconTag; }

protected:
    void AddShape(platform::GraphicsPath& path, const platform::RectF& pixels) const override;
};

class CGOToolboxItemImage : public CGraphicsObj
{
public:
    explicit CGOToolboxItemImage(CGOToolboxItem* item) : m_item(item) {}
    int GetKind() const override { return kKindToolboxItemImage; }
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;

private:
    CGOToolboxItem* m_item;
};

// A button of an item that shows an icon over its whole rectangle.
template <typename TIcon> class CGOToolboxItemIconBtn : public CGOButton
{
public:
    // Lays the icon out on the same rectangle; always true.
    bool SetRect(const platform::RectF& rect) override
    {
        m_rect = rect;
        m_icon.SetRect(rect);
        return true;
    }
    TIcon& GetIcon() { return m_icon; }

protected:
    explicit CGOToolboxItemIconBtn(CGOToolboxItem* item)
        : CGOButton({}, true), m_item(item), m_icon({})
    {
    }
    // 0 idle, 1 hovered, 2 pressed: the first index of the button's style runs.
    int GetPressState() const { return IsPressed() ? 2 : IsHover() ? 1 : 0; }
    // Gives the icon the colours and draws it when visible.
    void DrawIcon(platform::Graphics* graphics, float scale, platform::PointF offset,
                  platform::Color outline, platform::Color fill)
    {
        m_icon.outlineColor = outline;
        m_icon.fillColor = fill;
        if (m_icon.IsVisible())
            m_icon.Draw(graphics, scale, offset);
    }

    CGOToolboxItem* m_item;
    TIcon m_icon;
};

class CGOToolboxItemFavoriteBtn : public CGOToolboxItemIconBtn<CGOIconFavorite>
{
public:
    explicit CGOToolboxItemFavoriteBtn(CGOToolboxItem* item) : CGOToolboxItemIconBtn(item) {}
    int GetKind() const override { return kKindToolboxItemFavoriteBtn; }
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    // Refused: the state is the item's favourite flag.
    bool SetChecked(bool checked) override;
    bool IsChecked() const override;
};

class CGOToolboxItemAddTagBtn : public CGOToolboxItemIconBtn<CGOIconTag>
{
public:
    explicit CGOToolboxItemAddTagBtn(CGOToolboxItem* item) : CGOToolboxItemIconBtn(item) {}
    int GetKind() const override { return kKindToolboxItemAddTagBtn; }
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
};

class CGOToolboxItemTags : public CGraphicsObj
{
public:
    explicit CGOToolboxItemTags(CGOToolboxItem* item);
    int GetKind() const override { return kKindToolboxItemTags; }
    bool SetRect(const platform::RectF& rect) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    CGraphicsObj* HitTest(platform::PointF point) override;
    CGOToolboxItemAddTagBtn& GetAddTagBtn() { return m_addTag; }
    // The pixel rectangles of the tags the last drawing placed, first tag first.
    const std::vector<platform::RectF>& GetDrawnTagRects() const { return m_drawnTags; }

private:
    CGOToolboxItem* m_item;
    CGOToolboxItemAddTagBtn m_addTag;
    std::vector<platform::RectF> m_drawnTags;
};

class CGOToolboxItemLabel : public CGraphicsObj
{
public:
    explicit CGOToolboxItemLabel(CGOToolboxItem* item);
    ~CGOToolboxItemLabel() override;
    int GetKind() const override { return kKindToolboxItemLabel; }
    // The longest shown text that lies within the limits (a limit of 0 or less is none); the
    // stored shown length and size stay as they were when not even "..." fits.
    platform::SizeF MeasureSize(platform::Graphics* graphics, float maxWidth = 0,
                                float maxHeight = 0) override;
    // Measures against a minimum as well; a limit of 0 or less is none.
    platform::SizeF MeasureSize(platform::Graphics* graphics, platform::SizeF minimum,
                                platform::SizeF maximum);
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    // The item's name, or its first length characters and "..." when length is shorter.
    std::string GetShownText(int length) const;
    int GetShownLength() const { return m_shownLength; }
    platform::SizeF GetMeasuredSize() const { return {m_width, m_height}; }

private:
    CGOToolboxItem* m_item;
    std::unique_ptr<platform::Font> m_font;
    int32_t m_shownLength = -1;
    float m_width = 0;
    float m_height = 0;
};

class CGOToolboxItemShortcut : public CGraphicsObj
{
public:
    explicit CGOToolboxItemShortcut(CGOToolboxItem* item);
    ~CGOToolboxItemShortcut() override;
    int GetKind() const override { return kKindToolboxItemShortcut; }
    // Visible and the item's type has a quick key.
    bool IsVisible() const override;
    platform::SizeF MeasureSize(platform::Graphics* graphics, float = 0, float = 0) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    // The quick key of the item's type as text; empty when none.
    std::string GetText() const;
    platform::SizeF GetMeasuredSize() const { return {m_width, m_height}; }

private:
    CGOToolboxItem* m_item;
    std::unique_ptr<platform::Font> m_font;
    float m_width = 0;
    float m_height = 0;
};

class CGOToolboxItemInsertCounter : public CGraphicsObj
{
public:
    explicit CGOToolboxItemInsertCounter(CGOToolboxItem* item) : m_item(item) {}
    int GetKind() const override { return kKindToolboxItemInsertCounter; }
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    // "+n" for a selection count n of 2 or more; else empty.
    std::string GetText() const;

private:
    CGOToolboxItem* m_item;
};

class CGOToolboxItemFlag : public CGraphicsObj
{
public:
    explicit CGOToolboxItemFlag(CGOToolboxItem* item) : m_item(item) {}
    int GetKind() const override { return kKindToolboxItemFlag; }
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;

private:
    CGOToolboxItem* m_item;
};

class CGOToolboxItem : public CGOButton
{
public:
    // An item for a library entry (owned), or for a component type when module is null (the
    // owner then sets the prototype).
    CGOToolboxItem(IToolboxItemOwner* owner, CModule* module);
    ~CGOToolboxItem() override;
    CGOToolboxItem(const CGOToolboxItem&) = delete;
    CGOToolboxItem& operator=(const CGOToolboxItem&) = delete;

    int GetKind() const override { return kKindToolboxItem; }
    bool SetRect(const platform::RectF& rect) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    CGraphicsObj* HitTest(platform::PointF point) override;
    // Refused with std::runtime_error("Not allowed"): the state follows the list's selection.
    bool SetChecked(bool checked) override;
    bool IsChecked() const override;

    // Lays the item out at position with the list's width and preview scale (0 or less: no
    // previews); always true.
    bool Layout(platform::Graphics* graphics, platform::PointF position, float width,
                float previewScale);

    IToolboxItemOwner* GetOwner() const { return m_owner; }
    // The library entry; null for a component item.
    CModule* GetModule() const { return m_module; }
    // The prototype component; null for a library item. The item owns it.
    CInst* GetPrototype() const { return m_prototype; }
    void SetPrototype(CInst* prototype);
    // The SDK module an item of the SDK module type stands for (not owned); null when none.
    CSdkModule* GetSdkModule() const { return m_sdkModule; }
    void SetSdkModule(CSdkModule* module) { m_sdkModule = module; }
    // Gives a new SDK module component the item's module and starts its instance; nothing
    // without one or for another component.
    void InitialiseSdkComponent(CInst* component) const;

    std::string GetName() const;
    std::string GetSearchName() const;
    std::string GetDescription() const;
    std::string GetHelpText() const;
    int GetTypeId() const;
    bool HasSymbolFlags(uint32_t mask) const;
    bool HasPanel() const;
    bool IsSystemModule() const;
    std::vector<std::string> GetTags() const;
    bool HasTag(const std::string& text) const;
    void SetTags(const std::vector<std::string>& tags);
    int GetSelectionCount() const;
    // Whether the list shows this item as its selected one (whatever the count).
    bool IsListSelection() const;
    platform::SizeF GetPreviewSize();
    void RenderPreview();
    void DiscardPreview();

    bool IsCompact() const { return m_compact; }
    bool IsFavorite() const { return m_favorite; }
    void SetFavorite(bool favorite) { m_favorite = favorite; }
    int64_t GetLastUsed() const { return m_lastUsed; }
    void SetLastUsed(int64_t seconds) { m_lastUsed = seconds; }
    uint64_t GetUseCount() const { return m_useCount; }
    void SetUseCount(uint64_t count) { m_useCount = count; }
    int32_t GetFilterScore() const { return m_filterScore; }
    void SetFilterScore(int32_t score) { m_filterScore = score; }

    CGOToolboxItemImage& GetImage() { return m_image; }
    CGOToolboxItemFavoriteBtn& GetFavoriteBtn() { return m_favoriteBtn; }
    CGOToolboxItemTags& GetTagsPart() { return m_tags; }
    CGOToolboxItemLabel& GetLabel() { return m_label; }
    CGOToolboxItemShortcut& GetShortcut() { return m_shortcut; }
    CGOToolboxItemInsertCounter& GetInsertCounter() { return m_insertCounter; }
    // The experimental flag strip; null until a layout found an experimental type.
    CGOToolboxItemFlag* GetFlag() const { return m_flag.get(); }

private:
    IToolboxItemOwner* m_owner;
    CModule* m_module;
    CInst* m_prototype = nullptr;
    CSdkModule* m_sdkModule = nullptr;
    CGOToolboxItemImage m_image;
    CGOToolboxItemFavoriteBtn m_favoriteBtn;
    CGOToolboxItemTags m_tags;
    CGOToolboxItemLabel m_label;
    CGOToolboxItemShortcut m_shortcut;
    CGOToolboxItemInsertCounter m_insertCounter;
    std::unique_ptr<CGOToolboxItemFlag> m_flag;
    bool m_compact = false;
    bool m_favorite = false;
    int64_t m_lastUsed = -1;
    uint64_t m_useCount = 0;
    int32_t m_filterScore = 0;
    float m_previewWidth = -999.0f;
    float m_previewHeight = -999.0f;
};
