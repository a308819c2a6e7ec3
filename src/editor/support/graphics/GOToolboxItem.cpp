#include "editor/support/graphics/GOToolboxItem.h"

#include <stdexcept>

#include "editor/support/toolbox/Module.h"
#include "graph/Inst.h"
#include "platform/draw/Font.h"

CGOIconFavorite::CGOIconFavorite(const platform::RectF& rect)
{
    m_rect = rect;
}

void CGOIconFavorite::Draw(platform::Graphics*, float, platform::PointF) {}

CGOIconTag::CGOIconTag(const platform::RectF& rect)
{
    m_rect = rect;
}

void CGOIconTag::Draw(platform::Graphics*, float, platform::PointF) {}

void CGOToolboxItemImage::Draw(platform::Graphics*, float, platform::PointF) {}

CGOToolboxItemFavoriteBtn::CGOToolboxItemFavoriteBtn(CGOToolboxItem* item)
    : CGOButton({}, true), m_item(item), m_icon({})
{
}

bool CGOToolboxItemFavoriteBtn::SetRect(const platform::RectF& rect)
{
    m_rect = rect;
    m_icon.SetRect(rect);
    return true;
}

void CGOToolboxItemFavoriteBtn::Draw(platform::Graphics*, float, platform::PointF) {}

bool CGOToolboxItemFavoriteBtn::SetChecked(bool)
{
    throw std::runtime_error("Not allowed");
}

bool CGOToolboxItemFavoriteBtn::IsChecked() const
{
    return m_item->IsFavorite();
}

CGOToolboxItemAddTagBtn::CGOToolboxItemAddTagBtn(CGOToolboxItem* item)
    : CGOButton({}, true), m_item(item), m_icon({})
{
}

bool CGOToolboxItemAddTagBtn::SetRect(const platform::RectF& rect)
{
    m_rect = rect;
    m_icon.SetRect(rect);
    return true;
}

void CGOToolboxItemAddTagBtn::Draw(platform::Graphics*, float, platform::PointF) {}

CGOToolboxItemTags::CGOToolboxItemTags(CGOToolboxItem* item) : m_item(item), m_addTag(item) {}

bool CGOToolboxItemTags::SetRect(const platform::RectF& rect)
{
    m_rect = rect;
    return true;
}

void CGOToolboxItemTags::Draw(platform::Graphics*, float, platform::PointF) {}

CGraphicsObj* CGOToolboxItemTags::HitTest(platform::PointF point)
{
    if (CGraphicsObj* hit = m_addTag.HitTest(point))
        return hit;
    return CGraphicsObj::HitTest(point);
}

CGOToolboxItemLabel::CGOToolboxItemLabel(CGOToolboxItem* item) : m_item(item) {}
CGOToolboxItemLabel::~CGOToolboxItemLabel() = default;

platform::SizeF CGOToolboxItemLabel::MeasureSize(platform::Graphics* graphics, float maxWidth,
                                                 float maxHeight)
{
    return MeasureSize(graphics, platform::SizeF{}, platform::SizeF{maxWidth, maxHeight});
}

platform::SizeF CGOToolboxItemLabel::MeasureSize(platform::Graphics*, platform::SizeF,
                                                 platform::SizeF)
{
    return {m_width, m_height};
}

void CGOToolboxItemLabel::Draw(platform::Graphics*, float, platform::PointF) {}

std::string CGOToolboxItemLabel::GetShownText(int length) const
{
    const std::string name = m_item->GetName();
    if (length < 0 || static_cast<size_t>(length) >= name.size())
        return name;
    return name.substr(0, static_cast<size_t>(length)) + "...";
}

CGOToolboxItemShortcut::CGOToolboxItemShortcut(CGOToolboxItem* item) : m_item(item) {}
CGOToolboxItemShortcut::~CGOToolboxItemShortcut() = default;

bool CGOToolboxItemShortcut::IsVisible() const
{
    return m_visible && !GetText().empty();
}

platform::SizeF CGOToolboxItemShortcut::MeasureSize(platform::Graphics*, float, float)
{
    return {m_width, m_height};
}

void CGOToolboxItemShortcut::Draw(platform::Graphics*, float, platform::PointF) {}

std::string CGOToolboxItemShortcut::GetText() const
{
    return {};
}

void CGOToolboxItemInsertCounter::Draw(platform::Graphics*, float, platform::PointF) {}

std::string CGOToolboxItemInsertCounter::GetText() const
{
    const int count = m_item->GetSelectionCount();
    return count >= 2 ? "+" + std::to_string(count) : std::string();
}

void CGOToolboxItemFlag::Draw(platform::Graphics*, float, platform::PointF) {}

CGOToolboxItem::CGOToolboxItem(IToolboxItemOwner* owner, CModule* module)
    : CGOButton({}, true), m_owner(owner), m_module(module), m_image(this), m_favoriteBtn(this),
      m_tags(this), m_label(this), m_shortcut(this), m_insertCounter(this)
{
}

CGOToolboxItem::~CGOToolboxItem()
{
    delete m_module;
    delete m_prototype;
}

void CGOToolboxItem::SetPrototype(CInst* prototype)
{
    m_prototype = prototype;
}

bool CGOToolboxItem::SetRect(const platform::RectF& rect)
{
    m_rect = rect;
    return true;
}

void CGOToolboxItem::Draw(platform::Graphics*, float, platform::PointF) {}

CGraphicsObj* CGOToolboxItem::HitTest(platform::PointF point)
{
    if (CGraphicsObj* hit = m_favoriteBtn.HitTest(point))
        return hit;
    if (CGraphicsObj* hit = m_tags.HitTest(point))
        return hit;
    return CGraphicsObj::HitTest(point);
}

bool CGOToolboxItem::SetChecked(bool)
{
    throw std::runtime_error("Not allowed");
}

bool CGOToolboxItem::IsChecked() const
{
    return GetSelectionCount() > 0;
}

bool CGOToolboxItem::Layout(platform::Graphics*, platform::PointF position, float width, float)
{
    return SetRect({position.X, position.Y, width, 21});
}

std::string CGOToolboxItem::GetName() const
{
    if (m_module)
        return m_module->GetName();
    return m_prototype ? m_prototype->GetName() : std::string();
}

std::string CGOToolboxItem::GetSearchName() const
{
    return GetName();
}

std::string CGOToolboxItem::GetDescription() const
{
    return m_module ? m_module->GetDescription() : std::string();
}

std::string CGOToolboxItem::GetHelpText() const
{
    return m_prototype ? m_prototype->GetHelpText() : std::string();
}

int CGOToolboxItem::GetTypeId() const
{
    return 0;
}

bool CGOToolboxItem::HasSymbolFlags(uint32_t) const
{
    return false;
}

bool CGOToolboxItem::HasPanel() const
{
    return m_module && m_module->HasPanel();
}

bool CGOToolboxItem::IsSystemModule() const
{
    return m_module && m_module->IsSystemModule();
}

std::vector<std::string> CGOToolboxItem::GetTags() const
{
    return {};
}

bool CGOToolboxItem::HasTag(const std::string&) const
{
    return false;
}

void CGOToolboxItem::SetTags(const std::vector<std::string>&) {}

int CGOToolboxItem::GetSelectionCount() const
{
    return 0;
}

bool CGOToolboxItem::IsListSelection() const
{
    return false;
}

platform::SizeF CGOToolboxItem::GetPreviewSize()
{
    return {m_previewWidth, m_previewHeight};
}

void CGOToolboxItem::RenderPreview() {}

void CGOToolboxItem::DiscardPreview()
{
    if (m_module)
        m_module->DiscardPreview();
}
