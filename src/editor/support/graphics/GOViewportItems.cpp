// The navigator and bookmark strips: layout, hit tests, entry drawing with cached thumbnails,
// the bookmark buttons and the navigator's parent and wireless markers.

#include "editor/support/graphics/GOViewportItems.h"

#include "editor/schematic/SchematicCanvas.h"
#include "editor/schematic/UiFont.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/StringTable.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/CustomLineCap.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "platform/draw/Region.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "style/UiStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// Layout of an entry.
constexpr float kEntryWidthFactor = 1.33f;
// Left gap before the first entry; GetMinScroll counts it twice so the last entry also ends 3
// short of the strip's right edge when scrolled fully left.
constexpr float kListMargin = 3;
constexpr float kThumbInset = 5;
constexpr float kCaptionHeight = 15;
constexpr float kThumbBottom = 8;
constexpr float kMarkerInflation = 5;
// Degenerate rectangles (2^-23) draw no marker.
constexpr float kTinyExtent = 1.0f / 8388608.0f;
constexpr int32_t kCaptionFontRole = 30;
constexpr float kCaptionFontSize = 9;
constexpr float kEmptyHintFontSize = 11;
constexpr uint32_t kEmptyHintColour = 0xff808080;
constexpr int32_t kButtonFontRole = 31;
// String-table texts: the top-level module's caption and the hint of an empty module.
constexpr unsigned kTopModuleCaption = 19232;
constexpr unsigned kEmptyHintFirst = 19233;
constexpr unsigned kEmptyHintSecond = 19234;
// Content draw flags of a thumbnail, and the bit "Links on top" adds.
constexpr uint32_t kThumbDrawFlags = 18;
// 82 is 18 with bit 64 added, so the base flags stay set in both cases.
constexpr uint32_t kThumbLinksOnTopFlags = 82;

// Colour kinds of the navigator's markers.
enum MarkerColour
{
    // These values stay clear of 0, the kind the base list's Draw asks for as its background,
    // because both go through the same GetColor.
    kParentBackground = 20,
    kParentBorder = 21,
    kParentArrow = 22,
    kWirelessCurrent = 23,
    kWirelessLink = 24,
    kWirelessOther = 25,
};

// UI style entries of the strips.
constexpr int32_t kNavigatorBackground = 488;
constexpr int32_t kNavigatorViewAreaBackground = 496;
constexpr int32_t kNavigatorViewAreaBorder = 497;
constexpr int32_t kNavigatorParentBackground = 528;
constexpr int32_t kNavigatorParentBorder = 529;
constexpr int32_t kNavigatorParentArrow = 530;
constexpr int32_t kNavigatorWirelessLink = 531;
constexpr int32_t kNavigatorWirelessCurrent = 532;
constexpr int32_t kNavigatorWirelessOther = 533;
constexpr int32_t kBookmarkBackground = 535;
constexpr int32_t kBookmarkViewAreaBackground = 543;
constexpr int32_t kBookmarkViewAreaBorder = 544;

// The result of the lookup is dereferenced unchecked, so callers must pass ids that exist,
// including after a state offset has been added.
uint32_t Ui(int32_t id)
{
    return GetUiSetting(id)->colour;
}

// Gives the square around a circle whose diameter is the marker's longer side, and hands the
// rounded centre back through the reference. A marker {10, 10, 20, 30} gives centre (20, 25),
// radius 15 and the square {5, 10, 30, 30}.
platform::RectF MarkerCircle(const platform::RectF& marker, platform::PointF& centre)
{
    centre = {std::round(marker.X + marker.Width / 2), std::round(marker.Y + marker.Height / 2)};
    const float radius = std::max(marker.Width, marker.Height) / 2;
    return {centre.X - radius, centre.Y - radius, 2 * radius, 2 * radius};
}

// Also rejects the empty rectangle GetMarkerRect returns for a component that is not directly in
// the entry's module.
bool IsMarked(const platform::RectF& rect)
{
    return rect.Width > kTinyExtent && rect.Height > kTinyExtent;
}

// A filled arrow head 3 pixels wide and high at the line's end.
platform::CustomLineCap ArrowCap()
{
    // The tip lies at the origin, which is the line's end point, so an arrow stops exactly where
    // its line does. The inset of 3 ends the shaft at the base of the head, so that it does not
    // show beside the narrow tip.
    platform::GraphicsPath head(platform::FillMode::Winding);
    const platform::PointF points[] = {{-1.5f, -3}, {1.5f, -3}, {0, 0}};
    head.AddPolygon(points, 3);
    return platform::CustomLineCap(&head, nullptr, platform::LineCap::Flat, 3);
}

} // namespace

// Bookmark button
// ----------------------------------------------------------------------------------

CGOViewportItemBookmarkBtn::CGOViewportItemBookmarkBtn(CGOViewportItem* item)
    : CGOButton({}, true), m_item(item)
{
}

CGOViewportItemBookmarkBtn::~CGOViewportItemBookmarkBtn() = default;

// An entry with a bookmark always offers the button while m_visible is set; one without offers it,
// as a plus sign, only while its module is the current one.
bool CGOViewportItemBookmarkBtn::IsVisible() const
{
    return m_visible && (!m_item->GetBookmarkText().empty() || m_item->IsCurrent());
}

// The font is built once, from the button's height at the first call (height 20 gives size 16),
// and kept after that. The button must therefore have its size before anything asks for the font.
const platform::Font* CGOViewportItemBookmarkBtn::GetFont()
{
    if (m_font == nullptr)
        m_font = CreateUiFont(kButtonFontRole, GetSize().Height / 1.25f);
    return m_font.get();
}

// Added to a base style id, so the normal, hover and pressed colours must occupy three consecutive
// entries in that order. Pressed wins when the button is also hovered.
int CGOViewportItemBookmarkBtn::GetStateOffset() const
{
    return IsPressed() ? 2 : IsHover() ? 1 : 0;
}

// Colour kinds 0 to 2 are background, border and text of an existing bookmark; 3 to 5 are the same
// parts of the add button. The bookmark text is read afresh on each draw, so a change of text
// switches the look without any notification.
void CGOViewportItemBookmarkBtn::Draw(platform::Graphics* graphics, float, platform::PointF)
{
    if (graphics == nullptr)
        return;
    const platform::RectF rect = m_rect;
    const std::string text = m_item->GetBookmarkText();
    const bool bookmark = !text.empty();
    {
        // The block ends the smoothing scope before the text or the plus sign is drawn.
        const CSmoothingScope smoothing(*graphics, false);
        const platform::SolidBrush fill{platform::Color(GetColor(bookmark ? 0 : 3))};
        const platform::Pen border(platform::Color(GetColor(bookmark ? 1 : 4)), 1);
        FillRoundRect(*graphics, &fill, rect, 5, -1, -1, -1);
        DrawRoundRect(*graphics, &border, rect, 5, -1, -1, -1);
    }
    if (bookmark)
    {
        DrawStringInRect(*graphics, rect, text, GetFont(), GetColor(2), 1, 1, false);
        return;
    }
    // The plus is two crossed bars around a rounded centre. For a height of 16, a is 2 and b is 5,
    // giving bars of 10 by 4 and 4 by 10. Below a height of 8, a truncates to 0 and the bars have
    // no area.
    const float cx = std::round(rect.X + rect.Width / 2);
    const float cy = std::round(rect.Y + rect.Height / 2);
    const float a = std::trunc(rect.Height * 0.125f);
    const float b = std::trunc(rect.Height / 3);
    // Winding mode keeps the square where the bars cross filled; alternate mode would leave a hole
    // there.
    platform::GraphicsPath plus(platform::FillMode::Winding);
    plus.AddRectangle({cx - b, cy - a, 2 * b, 2 * a});
    plus.AddRectangle({cx - a, cy - b, 2 * a, 2 * b});
    const platform::SolidBrush sign{platform::Color(GetColor(5))};
    graphics->FillPath(&sign, &plus);
}

uint32_t CGONavigatorItemBookmarkBtn::GetColor(int kind) const
{
    // The order must match the kinds used by CGOViewportItemBookmarkBtn::Draw. Kinds outside 0 to
    // 5 fall back to the first entry.
    static constexpr int32_t kFirst[] = {
        kUiStyleNavigatorBookmarkBackground, kUiStyleNavigatorBookmarkBorder,
        kUiStyleNavigatorBookmarkText,       kUiStyleNavigatorAddBookmarkBackground,
        kUiStyleNavigatorAddBookmarkBorder,  kUiStyleNavigatorAddBookmarkText};
    return Ui(kFirst[kind >= 0 && kind <= 5 ? kind : 0] + GetStateOffset());
}

uint32_t CGOBookmarkItemBookmarkBtn::GetColor(int kind) const
{
    static constexpr int32_t kFirst[] = {
        kUiStyleBookmarkBookmarkBackground, kUiStyleBookmarkBookmarkBorder,
        kUiStyleBookmarkBookmarkText,       kUiStyleBookmarkAddBookmarkBackground,
        kUiStyleBookmarkAddBookmarkBorder,  kUiStyleBookmarkAddBookmarkText};
    return Ui(kFirst[kind >= 0 && kind <= 5 ? kind : 0] + GetStateOffset());
}

// Entry ------------------------------------------------------------------------------------------

CGOViewportItem::CGOViewportItem(CSchematicCanvas* canvas, CInstCustom* module)
    : m_canvas(canvas), m_module(module)
{
}

CGOViewportItem::~CGOViewportItem() = default;

// Returns whether anything changed. The new rectangle has to be stored before the button is
// placed, because GetThumbRect works from m_rect. The button keeps its size and is moved 5 left
// and 5 up from its aligned place in the thumbnail.
bool CGOViewportItem::SetRect(const platform::RectF& rect)
{
    if (rect == m_rect)
        return false;
    m_rect = rect;
    CGOViewportItemBookmarkBtn* button = GetBookmarkButton();
    const platform::SizeF size = button->GetSize();
    platform::RectF place = AlignRectInRect({0, 0, size.Width, size.Height}, GetThumbRect(), 2, 2);
    place.X -= 5;
    place.Y -= 5;
    button->SetRect(place);
    return true;
}

// The button lies on top of the entry and is asked first; the entry itself is the answer for the
// rest of its area. A point outside the entry never reaches the button.
CGraphicsObj* CGOViewportItem::HitTest(platform::PointF point)
{
    if (!IsVisible() || !m_rect.Contains(point))
        return nullptr;
    CGraphicsObj* button = GetBookmarkButton()->HitTest(point);
    return button != nullptr ? button : this;
}

// Returns true only when the state flips, so a caller can tell whether a redraw is needed.
bool CGOViewportItem::SetHover(bool hover)
{
    const bool changed = m_hover != hover;
    m_hover = hover;
    return changed;
}

// The flags are baked into the cached bitmap when it is rendered, so a changed preference shows
// only after ReleaseThumbnail or a change of size.
uint32_t CGOViewportItem::GetDrawFlags() const
{
    return GetPreferences().m_linksOnTop ? kThumbLinksOnTopFlags : kThumbDrawFlags;
}

// Asks the engine on each call instead of storing a flag, so a switch of module needs no update of
// the entries. A null module, or one without an engine, is never current.
bool CGOViewportItem::IsCurrent() const
{
    if (m_module == nullptr)
        return false;
    CSynth* engine = m_module->GetSynth();
    return engine != nullptr && engine->m_currentModule == m_module;
}

// A module without a parent is the top level and takes its caption from the string table instead
// of its own label.
std::string CGOViewportItem::GetCaption() const
{
    if (m_module == nullptr)
        return {};
    if (m_module->m_parent != nullptr)
        return m_module->GetLabel();
    return platform::LoadResourceString(kTopModuleCaption);
}

std::string CGOViewportItem::GetBookmarkText() const
{
    return m_canvas != nullptr ? m_canvas->GetBookmarkText(CInstHandle(m_module)) : std::string();
}

// What remains after 5 on the left and right, the caption above and 8 below: an entry of 119 by 90
// at the origin gives {5, 15, 109, 67}. Very small entries give zero or negative sizes, which Draw
// checks before it creates a bitmap.
platform::RectF CGOViewportItem::GetThumbRect() const
{
    return {m_rect.X + kThumbInset, m_rect.Y + kCaptionHeight, m_rect.Width - 2 * kThumbInset,
            m_rect.Height - kCaptionHeight - kThumbBottom};
}

// The minimum of 55 by 39 applies to null and nearly empty modules. It stops small content from
// being blown up and keeps the divisors in GetThumbScale above zero.
platform::SizeF CGOViewportItem::GetContentExtent() const
{
    const platform::PointF extent =
        m_module != nullptr ? m_module->m_content->GetExtent() : platform::PointF{};
    return {std::max(extent.X + 5, 55.0f), std::max(extent.Y + 5, 39.0f)};
}

// The tighter direction decides, so the whole content fits without distortion: a thumbnail of 109
// by 67 and an extent of 218 by 100 give min(0.5, 0.67) = 0.5. The lower bound keeps the scale
// positive even if the thumbnail has no area.
float CGOViewportItem::GetThumbScale() const
{
    const platform::RectF thumb = GetThumbRect();
    const platform::SizeF extent = GetContentExtent();
    return std::max(std::min(thumb.Width / extent.Width, thumb.Height / extent.Height), 0.00001f);
}

// Maps the canvas's visible area into the thumbnail. That area belongs to whatever the canvas is
// showing, so Draw uses the result only for the current entry. It may reach beyond the thumbnail.
platform::RectF CGOViewportItem::GetViewRect() const
{
    const platform::RectF area =
        m_canvas != nullptr ? m_canvas->GetVisibleRect() : platform::RectF{};
    const platform::RectF thumb = GetThumbRect();
    const float k = GetThumbScale();
    return {area.X * k + thumb.X, area.Y * k + thumb.Y, area.Width * k, area.Height * k};
}

// Only a direct child of this entry's module has a place in its thumbnail; anything else yields an
// empty rectangle, which callers can test with IsMarked. With scale 0.5, inflation 5 and the
// thumbnail at (5, 15), a component at {100, 40, 20, 20} maps to {52.5, 32.5, 15, 15}.
platform::RectF CGOViewportItem::GetMarkerRect(CInst* component, float inflation) const
{
    if (component == nullptr || m_module == nullptr || component->m_parent != m_module)
        return {};
    const platform::RectF rect = component->GetRect(1);
    if (!IsMarked(rect))
        return {};
    const platform::RectF thumb = GetThumbRect();
    const float k = GetThumbScale();
    return {(rect.X - inflation) * k + thumb.X, (rect.Y - inflation) * k + thumb.Y,
            (rect.Width + 2 * inflation) * k, (rect.Height + 2 * inflation) * k};
}

// The next Draw renders the bitmap again. Draw itself notices only a change of size, so this has
// to be called when the module's content changes.
void CGOViewportItem::ReleaseThumbnail()
{
    m_thumbnail.reset();
}

void CGOViewportItem::RenderThumbnail(platform::Bitmap& bitmap) const
{
    platform::Graphics graphics(&bitmap);
    const CSmoothingScope smoothing(graphics, false);
    const float width = float(bitmap.GetWidth());
    const float height = float(bitmap.GetHeight());
    if (m_module == nullptr || m_module->m_content->m_components.empty())
    {
        // Below 55 by 12 the hint is left out; from a width of 110 its second part is appended.
        if (height < 12 || width < 55)
            return;
        std::string hint = platform::LoadResourceString(kEmptyHintFirst);
        if (width >= 110)
            hint += platform::LoadResourceString(kEmptyHintSecond);
        const std::unique_ptr<platform::Font> font =
            CreateUiFont(kCaptionFontRole, kEmptyHintFontSize);
        DrawStringInRect(graphics, {0, 0, width, height}, hint, font.get(), kEmptyHintColour, 1, 1,
                         true);
        return;
    }
    const platform::SizeF extent = GetContentExtent();
    // The same formula as GetThumbScale, but based on the bitmap's whole-pixel size, so it can
    // differ slightly from the scale used for markers and the view frame when the thumbnail has
    // fractional sides.
    const float k = std::max(std::min(width / extent.Width, height / extent.Height), 0.00001f);
    m_module->DrawContent(&graphics, {0, 0}, k, nullptr, GetDrawFlags());
}

// Paints from back to front: background, cached content, caption, bookmark button, view area shade
// and frame, then the outline. The background goes to the target and not into the bitmap, so hover
// and selection colours change without rendering the content again.
void CGOViewportItem::Draw(platform::Graphics* graphics, float scale, platform::PointF)
{
    if (graphics == nullptr)
        return;
    const platform::RectF thumb = GetThumbRect();
    const platform::SolidBrush background{platform::Color(GetColor(0))};
    graphics->FillRectangle(&background, thumb);
    const int32_t width = int32_t(thumb.Width);
    const int32_t height = int32_t(thumb.Height);
    // Compares truncated sizes, so moving or scrolling an entry keeps its bitmap and only a change
    // of a whole pixel discards it.
    if (m_thumbnail != nullptr &&
        (int32_t(m_thumbnail->GetWidth()) != width || int32_t(m_thumbnail->GetHeight()) != height))
        m_thumbnail.reset();
    if (m_thumbnail == nullptr && width > 0 && height > 0)
    {
        m_thumbnail =
            std::make_unique<platform::Bitmap>(width, height, platform::kPixelFormat32bppPArgb);
        RenderThumbnail(*m_thumbnail);
    }
    if (m_thumbnail != nullptr)
        graphics->DrawImage(m_thumbnail.get(), thumb.X, thumb.Y);
    const std::string caption = GetCaption();
    if (!caption.empty())
    {
        const CSmoothingScope smoothing(*graphics, true);
        const std::unique_ptr<platform::Font> font =
            CreateUiFont(kCaptionFontRole, kCaptionFontSize);
        DrawStringInRect(
            *graphics,
            {m_rect.X + kThumbInset, m_rect.Y, m_rect.Width - 2 * kThumbInset, kCaptionHeight},
            caption, font.get(), GetColor(2), 1, 2, true);
    }
    // Drawn before the shade, so on the current entry the shade also covers the part of the button
    // outside the view frame.
    CGOViewportItemBookmarkBtn* button = GetBookmarkButton();
    if (button->IsVisible())
        button->Draw(graphics, scale, {0, 0});
    if (IsCurrent())
    {
        const platform::RectF view = GetViewRect();
        // One pixel is added on each side and the frame's pen is inset, so the frame lies around
        // the visible area instead of covering its edge.
        const platform::RectF grown{view.X - 1, view.Y - 1, view.Width + 2, view.Height + 2};
        platform::Region saved;
        graphics->GetClip(&saved);
        // The view rectangle can extend past the thumbnail, so shade and frame are clipped to it.
        // The earlier clip must be put back afterwards, or the outline and the following entries
        // would be cut off.
        graphics->SetClip(thumb);
        // Excluding the view from the thumbnail's region leaves just the surroundings, so only
        // what the canvas does not show is shaded.
        platform::Region outside(thumb);
        outside.Exclude(grown);
        const platform::SolidBrush shade{platform::Color(GetColor(3))};
        graphics->FillRegion(&shade, &outside);
        platform::Pen frame(platform::Color(GetColor(4)), 1);
        frame.SetAlignment(platform::PenAlignment::Inset);
        graphics->DrawRectangle(&frame, grown);
        graphics->SetClip(&saved);
    }
    const platform::Pen outline(platform::Color(GetColor(1)), 1);
    graphics->DrawRectangle(&outline, thumb);
}

// Kinds are 0 background, 1 border, 2 caption, 3 view area shade and 4 view area frame, as used by
// CGOViewportItem::Draw. The first three are shifted by the entry's state; the view area looks the
// same in every state.
uint32_t CGONavigatorItem::GetColor(int kind) const
{
    const int state = GetState();
    switch (kind)
    {
    case 1:
        return Ui(kUiStyleNavigatorItemBorder + state);
    case 2:
        return Ui(kUiStyleNavigatorItemCaption + state);
    case 3:
        return Ui(kNavigatorViewAreaBackground);
    case 4:
        return Ui(kNavigatorViewAreaBorder);
    default:
        return Ui(kUiStyleNavigatorItemBackground + state);
    }
}

// Created on first use and owned by the entry. SetRect, HitTest and Draw dereference the result
// unchecked, so an override must not return null.
CGOViewportItemBookmarkBtn* CGONavigatorItem::GetBookmarkButton()
{
    if (m_button == nullptr)
        m_button = std::make_unique<CGONavigatorItemBookmarkBtn>(this);
    return m_button.get();
}

// Must answer the same kinds as the navigator's version, because both entry types share one Draw.
uint32_t CGOBookmarkItem::GetColor(int kind) const
{
    const int state = GetState();
    switch (kind)
    {
    case 1:
        return Ui(kUiStyleBookmarkItemBorder + state);
    case 2:
        return Ui(kUiStyleBookmarkItemCaption + state);
    case 3:
        return Ui(kBookmarkViewAreaBackground);
    case 4:
        return Ui(kBookmarkViewAreaBorder);
    default:
        return Ui(kUiStyleBookmarkItemBackground + state);
    }
}

CGOViewportItemBookmarkBtn* CGOBookmarkItem::GetBookmarkButton()
{
    if (m_button == nullptr)
        m_button = std::make_unique<CGOBookmarkItemBookmarkBtn>(this);
    return m_button.get();
}

// List -------------------------------------------------------------------------------------------

CGOViewportItemList::CGOViewportItemList(CSchematicCanvas* canvas) : m_canvas(canvas)
{
    m_items.reserve(32);
}

// The list owns its entries through raw pointers, so they are deleted here unless Detach or
// TakeOver has removed them.
CGOViewportItemList::~CGOViewportItemList()
{
    Clear();
}

bool CGOViewportItemList::SetRect(const platform::RectF& rect)
{
    if (rect == m_rect)
        return false;
    m_rect = rect;
    Layout();
    return true;
}

// The position is stored as given, without clamping; GetMinScroll supplies the lower limit.
// Negative values move the entries to the left.
bool CGOViewportItemList::SetScroll(float position)
{
    if (position == m_scroll)
        return false;
    m_scroll = position;
    Layout();
    return true;
}

// The most negative useful scroll position, or 0 when everything fits. Five entries of 119 in a
// strip of 500 give 500 - (595 + 6) = -101. It reads the entries' rectangles, so it is valid only
// after Layout has run for the present entries.
float CGOViewportItemList::GetMinScroll() const
{
    if (m_items.empty())
        return 0;
    const platform::RectF first = m_items.front()->GetRect();
    const platform::RectF last = m_items.back()->GetRect();
    const float content = last.X + last.Width - first.X;
    return std::min(0.0f, m_rect.Width - (content + 2 * kListMargin));
}

// Entries are packed side by side, with their width following from the strip's height: 90 gives
// trunc(119.7) = 119. Truncating width and scroll keeps x on whole pixels, so cached bitmaps are
// not drawn at fractional horizontal positions.
void CGOViewportItemList::Layout()
{
    const float width = std::trunc(m_rect.Height * kEntryWidthFactor);
    float x = std::trunc(m_scroll) + kListMargin;
    m_firstVisible = -1;
    m_lastVisible = -1;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        m_items[i]->SetRect({x, 0, width, m_rect.Height});
        // Partly visible entries count. With scroll -130, width 119 and a strip from 0 to 300, the
        // entries start at -127, -8, 111, 230 and 349, so the range is 1 to 3.
        if (m_firstVisible < 0 && x + width > m_rect.X)
            m_firstVisible = int(i);
        if (m_rect.X + m_rect.Width > x)
            m_lastVisible = int(i);
        x += width;
    }
}

// Append, InsertFront, Detach and Clear change the list without a new layout, so the stored
// indices can be stale. Clamping keeps them inside the list; for an empty list both become -1.
void CGOViewportItemList::GetVisibleRange(int& first, int& last) const
{
    const int top = int(m_items.size()) - 1;
    first = std::clamp(m_firstVisible, -1, top);
    last = std::clamp(m_lastVisible, -1, top);
}

void CGOViewportItemList::Draw(platform::Graphics* graphics, float scale, platform::PointF)
{
    if (graphics == nullptr)
        return;
    const platform::SolidBrush background{platform::Color(GetColor(0))};
    graphics->FillRectangle(&background, m_rect);
    int first = -1;
    int last = -1;
    GetVisibleRange(first, last);
    if (first < 0 || last < first)
        return;
    for (int i = first; i <= last; ++i)
        if (m_items[size_t(i)]->IsVisible())
            m_items[size_t(i)]->Draw(graphics, scale, {0, 0});
}

// A point between or beside the entries returns the list itself, so the strip's background also
// counts as hit.
CGraphicsObj* CGOViewportItemList::HitTest(platform::PointF point)
{
    if (!IsVisible() || !m_rect.Contains(point))
        return nullptr;
    for (CGOViewportItem* item : m_items)
        if (CGraphicsObj* hit = item->HitTest(point))
            return hit;
    return this;
}

// Pointers to entries held elsewhere become invalid here. The stored visible range is left as it
// was, and GetVisibleRange corrects it for the empty list.
void CGOViewportItemList::Clear()
{
    for (CGOViewportItem* item : m_items)
        delete item;
    m_items.clear();
}

// With currentOnly set, just the entries of the current module are rendered again at their next
// draw; the others keep their bitmaps.
void CGOViewportItemList::ReleaseThumbnails(bool currentOnly)
{
    for (CGOViewportItem* item : m_items)
        if (!currentOnly || item->IsCurrent())
            item->ReleaseThumbnail();
}

int CGOViewportItemList::GetSelectedIndex() const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->IsCurrent())
            return int(i);
    return -1;
}

// The list takes ownership and will delete the entry. Nothing is laid out here, so a Layout has to
// follow before the entry has its place in the strip.
void CGOViewportItemList::Append(CGOViewportItem* item)
{
    m_items.push_back(item);
}

// Takes ownership as Append does. Every existing entry moves up by one index, so the visible range
// is out of step until the next Layout.
void CGOViewportItemList::InsertFront(CGOViewportItem* item)
{
    m_items.insert(m_items.begin(), item);
}

// Removes the pointer without deleting the entry, which passes ownership to the caller. An entry
// that is not in the list changes nothing.
void CGOViewportItemList::Detach(CGOViewportItem* item)
{
    m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
}

// Clearing first means the swap leaves the other list empty, so each entry has exactly one owner.
// The other list must not be this one, since its entries would be deleted. Only this list is laid
// out again.
void CGOViewportItemList::TakeOver(CGOViewportItemList& other)
{
    Clear();
    m_items.swap(other.m_items);
    Layout();
}

// Navigator --------------------------------------------------------------------------------------

uint32_t CGONavigatorItemList::GetColor(int kind) const
{
    switch (kind)
    {
    case kParentBackground:
        return Ui(kNavigatorParentBackground);
    case kParentBorder:
        return Ui(kNavigatorParentBorder);
    case kParentArrow:
        return Ui(kNavigatorParentArrow);
    case kWirelessCurrent:
        return Ui(kNavigatorWirelessCurrent);
    case kWirelessLink:
    case 26:
    case 27:
        return Ui(kNavigatorWirelessLink);
    case kWirelessOther:
        return Ui(kNavigatorWirelessOther);
    default:
        return Ui(kNavigatorBackground);
    }
}

// The markers go on top of the finished entries, since the circles lie on thumbnails and the lines
// run across entry borders.
void CGONavigatorItemList::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    CGOViewportItemList::Draw(graphics, scale, offset);
    if (graphics == nullptr)
        return;
    DrawParentMarkers(*graphics);
    DrawWirelessMarkers(*graphics);
}

// Works on neighbouring pairs: if an entry's module directly contains the module of the next
// entry, that child is circled and an arrow leads to the next thumbnail. Pairs without this
// relation get an empty marker and are skipped.
void CGONavigatorItemList::DrawParentMarkers(platform::Graphics& graphics) const
{
    int first = -1;
    int last = -1;
    GetVisibleRange(first, last);
    if (first < 0)
        return;
    const std::vector<CGOViewportItem*>& items = GetItems();
    const int count = int(items.size());
    // Starts one entry before the visible range, because the arrow from there can end inside the
    // visible part. In the same way, next begins with the entry after the last visible one, so the
    // last visible entry still gets its marker.
    const int low = std::max(first - 1, 0);
    CGOViewportItem* next = last < count - 1 ? items[size_t(last + 1)] : nullptr;
    for (int i = last; i >= low; --i)
    {
        CGOViewportItem* item = items[size_t(i)];
        if (next != nullptr)
        {
            const platform::RectF marker = item->GetMarkerRect(next->GetModule(), kMarkerInflation);
            if (IsMarked(marker))
            {
                platform::PointF centre;
                const platform::RectF circle = MarkerCircle(marker, centre);
                {
                    const CSmoothingScope smoothing(graphics, false);
                    platform::Region saved;
                    graphics.GetClip(&saved);
                    graphics.SetClip(item->GetThumbRect());
                    const platform::SolidBrush fill{platform::Color(GetColor(kParentBackground))};
                    const platform::Pen border(platform::Color(GetColor(kParentBorder)), 1);
                    graphics.FillEllipse(&fill, circle);
                    graphics.DrawEllipse(&border, circle);
                    // The circle must stay within its thumbnail, but the arrow leaves it, so the
                    // clip is restored between the two.
                    graphics.SetClip(&saved);
                    platform::Pen arrow(platform::Color(GetColor(kParentArrow)), 1);
                    const platform::CustomLineCap cap = ArrowCap();
                    arrow.SetCustomEndCap(&cap);
                    // Runs level from the circle's right edge to the left edge of the next
                    // thumbnail, at the height of the circle's centre.
                    graphics.DrawLine(&arrow, circle.X + circle.Width, centre.Y,
                                      next->GetThumbRect().X, centre.Y);
                }
            }
        }
        next = item;
    }
}

// Connects the two components the canvas keeps for following wireless links. Nothing is drawn
// unless both exist and both can be placed in some entry; they may share one entry.
void CGONavigatorItemList::DrawWirelessMarkers(platform::Graphics& graphics) const
{
    const CSchematicCanvas* canvas = GetCanvas();
    const std::vector<CGOViewportItem*>& items = GetItems();
    if (canvas == nullptr || items.empty())
        return;
    CInst* ends[2] = {canvas->m_followWirelessCurrent.Get(), canvas->m_followWirelessStart.Get()};
    if (ends[0] == nullptr || ends[1] == nullptr)
        return;
    platform::RectF markers[2];
    CGOViewportItem* holders[2] = {nullptr, nullptr};
    // Searching from the back prefers later entries. If module B contains C, C follows B in the
    // list and the component is inside C, then C's entry is found first and shows the component
    // itself. B's entry is used only if C has none, and then C is marked in its place.
    for (auto item = items.rbegin(); item != items.rend(); ++item)
    {
        for (int end = 0; end < 2; ++end)
        {
            // An end that has been placed keeps its first match while the search goes on for the
            // other one.
            if (holders[end] != nullptr)
                continue;
            CInst* component = ends[end];
            CInstCustom* module = (*item)->GetModule();
            if (component->m_parent == module)
                markers[end] = (*item)->GetMarkerRect(component, kMarkerInflation);
            else if (component->m_parent != nullptr && component->m_parent->m_parent == module)
                markers[end] = (*item)->GetMarkerRect(component->m_parent, kMarkerInflation);
            else
                continue;
            holders[end] = *item;
        }
        if (holders[0] != nullptr && holders[1] != nullptr)
            break;
    }
    if (holders[0] == nullptr || holders[1] == nullptr)
        return;
    platform::PointF centres[2];
    const platform::RectF circles[2] = {MarkerCircle(markers[0], centres[0]),
                                        MarkerCircle(markers[1], centres[1])};
    const CSmoothingScope smoothing(graphics, false);
    platform::Region saved;
    graphics.GetClip(&saved);
    const platform::Pen link(platform::Color(GetColor(kWirelessLink)), 1);
    graphics.SetClip(holders[0]->GetThumbRect());
    const platform::SolidBrush current{platform::Color(GetColor(kWirelessCurrent))};
    graphics.FillEllipse(&current, circles[0]);
    graphics.DrawEllipse(&link, circles[0]);
    graphics.SetClip(&saved);
    // When both ends are the same component, one circle in the current colour is enough and there
    // is no line to draw.
    if (ends[0] == ends[1])
        return;
    graphics.SetClip(holders[1]->GetThumbRect());
    const platform::SolidBrush other{platform::Color(GetColor(kWirelessOther))};
    graphics.FillEllipse(&other, circles[1]);
    graphics.DrawEllipse(&link, circles[1]);
    graphics.SetClip(&saved);
    // The line runs from centre to centre, so both circles are cut out of the clip to make it stop
    // at their rims and leave their fills untouched.
    platform::GraphicsPath both;
    both.AddEllipse(circles[0]);
    both.AddEllipse(circles[1]);
    platform::Region outside;
    // Starts from the restored clip and not from an unlimited region, so the line stays within the
    // limits set by the caller.
    graphics.GetClip(&outside);
    const platform::Region holes(&both);
    outside.Exclude(&holes);
    graphics.SetClip(&outside);
    graphics.DrawLine(&link, centres[0].X, centres[0].Y, centres[1].X, centres[1].Y);
    graphics.SetClip(&saved);
}

// Bookmarks --------------------------------------------------------------------------------------

uint32_t CGOBookmarkItemList::GetColor(int) const
{
    // One colour serves every kind, as this list adds no markers of its own and the base Draw asks
    // only for the background.
    return Ui(kBookmarkBackground);
}

// Matches by module identity and returns the first hit. Handles to anything but a module, and
// modules without an entry, give null. The cast relies on this list holding nothing but
// CGOBookmarkItem objects.
CGOBookmarkItem* CGOBookmarkItemList::FindItemForInst(const CInstHandle& handle) const
{
    if (!handle.IsModule())
        return nullptr;
    for (CGOViewportItem* item : GetItems())
        if (item->GetModule() == handle.Get())
            return static_cast<CGOBookmarkItem*>(item);
    return nullptr;
}

// Returns the first entry with this number, or null. The number is the entry's own m_number, not
// its position in the strip, and the cast needs the same entry type as in FindItemForInst.
CGOBookmarkItem* CGOBookmarkItemList::FindItemByNumber(int32_t number) const
{
    for (CGOViewportItem* item : GetItems())
        if (static_cast<CGOBookmarkItem*>(item)->m_number == number)
            return static_cast<CGOBookmarkItem*>(item);
    return nullptr;
}
