/*
 * Draws one row of the toolbox list and places, measures and hit-tests its parts. Layout picks the
 * row's height and measures the name and quick key; its last step, SetRect, places the parts from
 * those stored sizes, so a measure must come before the placing. Draw then paints the background,
 * preview, hatches and parts in that order, later ones on top. The parts keep only a pointer back
 * to the item and ask it for name, tags and state while drawing. The selected state is not stored
 * either: it is read from the owner's list, and the colours follow from it by adding an offset to
 * a style id.
 */
#include "editor/support/graphics/GOToolboxItem.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "editor/schematic/UiFont.h"
#include "editor/support/graphics/ToolboxListWnd.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/QuickKeys.h"
#include "engine/Helpers.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/GradientBrush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "primitives/system/sdk/InstSdk.h"
#include "registry/PrimitiveSymbol.h"
#include "style/UiStyle.h"

namespace
{

// Style entries of the toolbox item (the UI style table's ids).
constexpr int32_t kItemBackgroundTop = 400;        // + 2 hover, + 4 selected, + 6 both
// The two colours of the hatch laid over an item that the owner cannot insert.
constexpr int32_t kItemDisabledLine1 = 408;
constexpr int32_t kItemDisabledLine2 = 409;
constexpr int32_t kItemBorder = 410;
// The run covers 411 to 422: press state 0 to 2, plus 3 for a favourite, plus 6 for a selected
// item. Pressing the star of a selected favourite gives 2 + 3 + 6 = 11, so 422, and 434 in the
// fill run that follows.
constexpr int32_t kItemFavIcon = 411;              // + state index 0 to 11
constexpr int32_t kItemFavFill = 423;
constexpr int32_t kItemText = 435;                 // + 1 hover, + 2 selected, + 3 both
// Each state has a group of four ids, of which the tag drawing reads the first three as
// background, border and text. A hovered, selected item uses 451, 452 and 453.
constexpr int32_t kItemTag = 439;                  // + 4 hover, + 8 selected, + 12 both
// Press state 0 to 2, plus 3 for a selected item, so the run ends at 460 and the fill run starts
// right after it.
constexpr int32_t kItemAddTagIcon = 455;           // + state index 0 to 5
constexpr int32_t kItemAddTagFill = 461;
// Three ids per state, for background, border and text: 467 to 469 normally, 470 to 472 when
// selected.
constexpr int32_t kItemShortcut = 467;             // + 3 selected
constexpr int32_t kItemCounterBackground = 473;
constexpr int32_t kItemCounterBorder = 474;
constexpr int32_t kItemCounterText = 475;
constexpr int32_t kItemExperimentalFill = 476;     // + 2 hover, + 4 selected, + 6 both

constexpr int kScriptTypeId = 1110;

// Font roles and sizes of the item's texts.
constexpr int32_t kTagFontRole = 23;
constexpr int32_t kLabelFontRole = 25;
constexpr int32_t kShortcutFontRole = 26;
constexpr int32_t kCounterFontRole = 27;

// Measuring width for single-line texts.
constexpr float kMeasureWidth = 1000;

// The rectangle moved by the offset, not scaled: toolbox items draw in pixels.
platform::RectF Moved(const platform::RectF& rect, platform::PointF offset)
{
    return {rect.X + offset.X, rect.Y + offset.Y, rect.Width, rect.Height};
}

// Index 0 normal, 1 hovered, 2 selected, 3 both, for the style runs by state.
int StateIndex(bool hover, bool selected)
{
    // Hover counts 1 and selection 2; callers multiply the result by the number of ids each state
    // takes in their run.
    return (selected ? 2 : 0) + (hover ? 1 : 0);
}

// Where the endless line through a1 and a2 meets the one through b1 and b2, by determinants; the
// point may lie outside both segments. For (0,0)-(2,2) and (0,2)-(2,0), d is -8, a is 0 and b is
// -4, which gives (1,1).
platform::PointF Intersection(platform::PointF a1, platform::PointF a2, platform::PointF b1,
                              platform::PointF b2)
{
    const float d = (a1.X - a2.X) * (b1.Y - b2.Y) - (a1.Y - a2.Y) * (b1.X - b2.X);
    // Parallel lines, or a pair of equal points, make d zero; a1 stands in so that nothing is
    // divided by zero.
    if (d == 0)
        return a1;
    const float a = a1.X * a2.Y - a1.Y * a2.X;
    const float b = b1.X * b2.Y - b1.Y * b2.X;
    return {(a * (b1.X - b2.X) - (a1.X - a2.X) * b) / d,
            (a * (b1.Y - b2.Y) - (a1.Y - a2.Y) * b) / d};
}

// The point of the line through a and b at the height y (or at x, by the flag).
platform::PointF OnLine(platform::PointF a, platform::PointF b, float value, bool atX)
{
    if (atX)
    {
        // t is the fraction of the way from a to b, and may fall outside 0 to 1. A vertical line
        // has no single y for an x, so t is 0 and a's own y is returned; the other branch does the
        // same for a horizontal line.
        const float t = b.X != a.X ? (value - a.X) / (b.X - a.X) : 0;
        return {value, a.Y + t * (b.Y - a.Y)};
    }
    const float t = b.Y != a.Y ? (value - a.Y) / (b.Y - a.Y) : 0;
    return {a.X + t * (b.X - a.X), value};
}

} // namespace

// Icons -----------------------------------------------------------------------------------

void CGOToolboxIcon::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const platform::RectF p = GetPixelRect(scale, offset);
    platform::GraphicsPath path;
    AddShape(path, p);
    // The fill goes first because the pen is centred on the path: half of the outline lies inside
    // the shape and a later fill would cover it.
    if (fillColor.GetA() != 0)
    {
        platform::SolidBrush brush(fillColor);
        graphics->FillPath(&brush, &path);
    }
    if (outlineColor.GetA() != 0)
    {
        platform::Pen pen(outlineColor, std::max(p.Height / 12, 1.0f));
        // Round joins keep the sharp tips of the star from growing long mitred spikes beyond the
        // icon's rectangle.
        pen.SetLineJoin(platform::LineJoin::Round);
        graphics->DrawPath(&pen, &path);
    }
}

// The five tips come from fixed fractions of the rectangle, and the inner corners from the lines
// that join the tips. In an 8 by 8 rectangle at the origin the top tip is (4,0) and the right one
// (8,3); the first inner corner lies on the line from the top to the lower right tip (6.6,8) at y
// = 3, so at x = 4.975.
void CGOIconFavorite::AddShape(platform::GraphicsPath& path, const platform::RectF& pixels) const
{
    const float x = pixels.X;
    const float y = pixels.Y;
    const float w = pixels.Width;
    const float h = pixels.Height;
    const platform::PointF top{x + w / 2, y};
    const platform::PointF right{x + w, y + 0.375f * h};
    const platform::PointF bottomRight{x + 0.825f * w, y + h};
    const platform::PointF bottomLeft{x + 0.175f * w, y + h};
    const platform::PointF left{x, y + 0.375f * h};
    const platform::PointF i1 = OnLine(top, bottomRight, right.Y, false);
    const platform::PointF i2 = Intersection(top, bottomRight, bottomLeft, right);
    const platform::PointF i3 = OnLine(bottomLeft, right, x + w / 2, true);
    const float centre = x + w / 2;
    // The star is symmetric about its vertical centre line, so the left inner corners are mirrored
    // from the right ones; 4.975 in the 8 wide example becomes 3.025.
    const platform::PointF i4{2 * centre - i2.X, i2.Y};
    const platform::PointF i5{2 * centre - i1.X, i1.Y};
    // Clockwise, with tips and inner corners in turn. The polygon joins the points in this order,
    // so changing it makes the outline cross itself.
    const platform::PointF points[] = {top, i1,         right, i2,   bottomRight,
                                       i3,  bottomLeft, i4,    left, i5};
    path.AddPolygon(points, 10);
}

// The tag points to the upper right, with a square corner at the lower left where the hole sits.
// In a 10 by 10 rectangle the outline runs (5.5,0), (10,4.5), (4.5,10), (0,10), (0,5.5), and the
// hole is 1.8 across with its upper left corner at (1.8,6.4).
void CGOIconTag::AddShape(platform::GraphicsPath& path, const platform::RectF& pixels) const
{
    const float x = pixels.X;
    const float y = pixels.Y;
    const float w = pixels.Width;
    const float h = pixels.Height;
    const platform::PointF points[] = {{x + 0.55f * w, y},
                                       {x + w, y + 0.45f * h},
                                       {x + 0.45f * w, y + h},
                                       {x, y + h},
                                       {x, y + 0.55f * h}};
    const platform::RectF hole{x + 0.18f * w, y + 0.64f * h, 0.18f * w, 0.18f * h};
    // The polygon with the hole cut out (alternate filling leaves the hole empty).
    path.AddPolygon(points, 5);
    path.AddEllipse(hole);
}

// Parts ------------------------------------------------------------------------------------

void CGOToolboxItemImage::Draw(platform::Graphics* graphics, float, platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    // The shadow flag belongs to the process, not to this graphics object, so it is held false by
    // a scope that covers just this preview.
    CProcessFlagScope noShadows(platform::GetProcessState().componentShadows, false);
    const platform::RectF p = Moved(m_rect, offset);
    // A module takes precedence over a prototype; an item with neither leaves the preview area
    // empty.
    if (CModule* module = m_item->GetModule())
        module->DrawPreview(graphics, p);
    else if (CInst* prototype = m_item->GetPrototype())
        prototype->DrawFitted(graphics, p, 3);
}

void CGOToolboxItemFavoriteBtn::Draw(platform::Graphics* graphics, float scale,
                                     platform::PointF offset)
{
    // Builds the index into the two favourite runs: press state, then favourite, then the item's
    // selection. Outline and fill share the index, so both runs must keep the same order.
    int state = GetPressState();
    if (IsChecked())
        state += 3;
    if (m_item->IsChecked())
        state += 6;
    DrawIcon(graphics, scale, offset, GetUiColour(kItemFavIcon + state),
             GetUiColour(kItemFavFill + state));
}

bool CGOToolboxItemFavoriteBtn::SetChecked(bool)
{
    // The star only mirrors the item's favourite flag, so a change has to go through the item's
    // SetFavorite.
    throw std::runtime_error("Not allowed");
}

bool CGOToolboxItemFavoriteBtn::IsChecked() const
{
    return m_item->IsFavorite();
}

void CGOToolboxItemAddTagBtn::Draw(platform::Graphics* graphics, float scale,
                                   platform::PointF offset)
{
    int state = GetPressState();
    if (m_item->IsChecked())
        state += 3;
    DrawIcon(graphics, scale, offset, GetUiColour(kItemAddTagIcon + state),
             GetUiColour(kItemAddTagFill + state));
}

CGOToolboxItemTags::CGOToolboxItemTags(CGOToolboxItem* item) : m_item(item), m_addTag(item) {}

bool CGOToolboxItemTags::SetRect(const platform::RectF& rect)
{
    m_rect = rect;
    // The button is a 10 by 10 square at the right end of the row, centred vertically. Draw
    // measures the room for tags from its left edge, so it has to be placed before drawing.
    m_addTag.SetRect({rect.X + rect.Width - 10, rect.Y + (rect.Height - 10) * 0.5f, 10, 10});
    return true;
}

void CGOToolboxItemTags::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    // Cleared even when there is nothing to draw on, so the list never holds rectangles of an
    // earlier drawing. They include the offset and therefore go out of date when the item is drawn
    // elsewhere.
    m_drawnTags.clear();
    if (graphics == nullptr)
        return;
    const platform::RectF p = Moved(m_rect, offset);
    // The tags end 3 pixels left of the add-tag button.
    float available = m_addTag.GetRect().X - m_rect.X - 3;
    const std::unique_ptr<platform::Font> font = CreateUiFont(kTagFontRole, 9);
    const int32_t colours = kItemTag + 4 * StateIndex(m_item->IsHover(), m_item->IsChecked());
    platform::SolidBrush background(GetUiColour(colours));
    platform::Pen border(GetUiColour(colours + 1), scale);
    const uint32_t text = GetUiColour(colours + 2).GetValue();
    for (const std::string& tag : m_item->GetTags())
    {
        const platform::RectF measured = MeasureTextRect(*graphics, tag, font.get(), kMeasureWidth);
        const float width = measured.Width + 2;
        const float height = measured.Height - 2;
        if (available < width)
            break; // the first tag that does not fit ends the row
        // Tags fill the row from right to left, the first one rightmost. With 87 available, a tag
        // 30 wide starts at 57 and leaves 55 for the next, after a gap of 2.
        const platform::RectF rect{p.X + available - width,
                                   std::round((p.Height - height) * 0.5f + p.Y), width, height};
        FillRoundRect(*graphics, &background, rect, 5, -1, -1, -1);
        DrawRoundRect(*graphics, &border, rect, 5, -1, -1, -1);
        DrawStringInRect(*graphics, rect, tag, font.get(), text, 1, 1, false);
        m_drawnTags.push_back(rect);
        available -= width + 2;
    }
    if (m_addTag.IsVisible())
        m_addTag.Draw(graphics, scale, offset);
}

CGraphicsObj* CGOToolboxItemTags::HitTest(platform::PointF point)
{
    // The button lies inside the row's rectangle, so it is asked first; otherwise the row would
    // take its clicks.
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

platform::SizeF CGOToolboxItemLabel::MeasureSize(platform::Graphics* graphics,
                                                 platform::SizeF minimum, platform::SizeF maximum)
{
    // Without graphics nothing can be measured, so the result of the last measuring is returned.
    if (graphics == nullptr)
        return {m_width, m_height};
    if (!m_font)
        m_font = CreateUiFont(kLabelFontRole, 10);
    const bool hasMinimum = minimum.Width > 0 || minimum.Height > 0;
    const bool hasMaximum = maximum.Width > 0 || maximum.Height > 0;
    const int length = static_cast<int>(m_item->GetName().size());
    // Tries the whole name first, then ever shorter beginnings with "..." added, down to "..."
    // alone. The first text that passes both tests wins, so it is the one that keeps the most
    // characters.
    for (int n = length; n >= 0; --n)
    {
        const platform::RectF m = MeasureTextRect(*graphics, GetShownText(n), m_font.get(),
                                                  kMeasureWidth);
        const bool aboveMinimum =
            !hasMinimum || (m.Width >= minimum.Width && m.Height >= minimum.Height);
        const bool belowMaximum =
            !hasMaximum || (m.Width <= maximum.Width && m.Height <= maximum.Height);
        if (aboveMinimum && belowMaximum)
        {
            // Draw cuts the name to this length and SetRect uses the stored size, so the three
            // values have to change together.
            m_shownLength = n;
            m_width = m.Width;
            m_height = m.Height;
            break;
        }
    }
    return {m_width, m_height};
}

void CGOToolboxItemLabel::Draw(platform::Graphics* graphics, float, platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    if (!m_font)
        m_font = CreateUiFont(kLabelFontRole, 10);
    const int32_t colour = kItemText + StateIndex(m_item->IsHover(), m_item->IsChecked());
    DrawStringInRect(*graphics, Moved(m_rect, offset), GetShownText(m_shownLength), m_font.get(),
                     GetUiColour(colour).GetValue(), 0, 1, false);
}

std::string CGOToolboxItemLabel::GetShownText(int length) const
{
    const std::string name = m_item->GetName();
    // A negative length, as before the first successful measuring, means the whole name. At the
    // full length no "..." is added.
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

platform::SizeF CGOToolboxItemShortcut::MeasureSize(platform::Graphics* graphics, float, float)
{
    // The key is looked up anew on each call, so a changed quick key is drawn at once, but the
    // badge keeps its old size until the next layout measures it.
    const std::string text = GetText();
    if (graphics != nullptr && !text.empty())
    {
        if (!m_font)
            m_font = CreateUiFont(kShortcutFontRole, 9);
        const platform::RectF m = MeasureTextRect(*graphics, text, m_font.get(), kMeasureWidth);
        m_height = m.Height - 3;
        // The badge is never narrower than it is high, so a single narrow letter still gets a
        // round badge. Text 5 wide and 14 high gives a height of 11 and a width of max(9, 11) =
        // 11.
        m_width = std::max(m.Width + 4, m_height);
    }
    return {m_width, m_height};
}

void CGOToolboxItemShortcut::Draw(platform::Graphics* graphics, float scale,
                                  platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    if (!m_font)
        m_font = CreateUiFont(kShortcutFontRole, 9);
    const int32_t colours = kItemShortcut + (m_item->IsChecked() ? 3 : 0);
    const platform::RectF p = Moved(m_rect, offset);
    platform::SolidBrush background(GetUiColour(colours));
    platform::Pen border(GetUiColour(colours + 1), scale);
    FillRoundRect(*graphics, &background, p, p.Height, -1, -1, -1);
    DrawRoundRect(*graphics, &border, p, p.Height, -1, -1, -1);
    DrawStringInRect(*graphics, p, GetText(), m_font.get(), GetUiColour(colours + 2).GetValue(), 1,
                     1, false);
}

std::string CGOToolboxItemShortcut::GetText() const
{
    return GetQuickKeyForType(m_item->GetTypeId()).Format();
}

void CGOToolboxItemInsertCounter::Draw(platform::Graphics* graphics, float,
                                       platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const platform::RectF p = Moved(m_rect, offset);
    // The discs reach beyond the item's upper left corner, so drawing is limited to the item, less
    // the bottom pixel row that holds its border line. Replace sets this clip in place of the
    // current one instead of intersecting them.
    CClipRectScope clip(*graphics, {p.X, p.Y, p.Width, p.Height - 1},
                        platform::CombineMode::Replace);
    platform::SolidBrush shadow(GetUiColour(kItemCounterBorder));
    // The upper disc is centred on the item's corner, so just its lower right quarter shows, 25
    // wide and 18 high. This lower one is shifted by 1 and 2 pixels and remains visible as a thin
    // rim along the curve.
    graphics->FillEllipse(&shadow, p.X - 24, p.Y - 16, 50, 36);
    platform::SolidBrush disc(GetUiColour(kItemCounterBackground));
    graphics->FillEllipse(&disc, p.X - 25, p.Y - 18, 50, 36);
    const std::unique_ptr<platform::Font> font = CreateUiFont(kCounterFontRole, 10);
    DrawStringAtPoint(*graphics, {p.X + 2, p.Y}, GetText(), font.get(),
                      GetUiColour(kItemCounterText).GetValue(), 0, 0);
}

std::string CGOToolboxItemInsertCounter::GetText() const
{
    const int count = m_item->GetSelectionCount();
    return count >= 2 ? FormatString("+%d", count) : std::string();
}

void CGOToolboxItemFlag::Draw(platform::Graphics* graphics, float, platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    CNoSmoothingScope noSmoothing(*graphics, false);
    // The pairs of a selected item are the plain ones, those of other items the "Sel" ones.
    const bool selected = m_item->IsChecked();
    // Selection goes in inverted. Without hover, a selected item takes the colours 476 and 477, an
    // unselected one 480 and 481.
    const int32_t first =
        kItemExperimentalFill + 2 * StateIndex(m_item->IsHover(), !selected);
    platform::HatchBrush hatch(platform::HatchStyle::WideUpwardDiagonal, GetUiColour(first),
                               GetUiColour(first + 1));
    graphics->FillRectangle(&hatch, Moved(m_rect, offset));
}

// The item -----------------------------------------------------------------------------------

CGOToolboxItem::CGOToolboxItem(IToolboxItemOwner* owner, CModule* module)
    : CGOButton({}, true), m_owner(owner), m_module(module), m_image(this), m_favoriteBtn(this),
      m_tags(this), m_label(this), m_shortcut(this), m_insertCounter(this)
{
}

// The item owns both the module and the prototype; the SDK module is not owned and stays
// untouched.
CGOToolboxItem::~CGOToolboxItem()
{
    delete m_module;
    // A script component is handed to its script object rather than deleted.
    DeleteComponent(m_prototype);
}

void CGOToolboxItem::SetPrototype(CInst* prototype)
{
    // Setting the same component again must do nothing: going on would delete the very object that
    // is then stored.
    if (prototype == m_prototype)
        return;
    DeleteComponent(m_prototype);
    m_prototype = prototype;
    // A negative width marks the preview size as unknown, so GetPreviewSize measures the new
    // component on its next call.
    m_previewWidth = -999.0f;
    m_previewHeight = -999.0f;
}

void CGOToolboxItem::InitialiseSdkComponent(CInst* component) const
{
    // The cast also yields null for a null component, so one test covers that and components of
    // other types.
    auto* sdk = dynamic_cast<CInstSdk*>(component);
    if (sdk == nullptr || m_sdkModule == nullptr)
        return;
    sdk->SetModule(m_sdkModule);
    sdk->CreateInstance(nullptr, 0);
}

bool CGOToolboxItem::Layout(platform::Graphics* graphics, platform::PointF position, float width,
                            float previewScale)
{
    // Height of a row without preview; it stays so when previews are off, the preview has no size,
    // or it would come out less than a pixel high.
    float height = 21;
    m_compact = true;
    if (previewScale > 0)
    {
        const platform::SizeF preview = GetPreviewSize();
        if (preview.Width > 0 && preview.Height > 0)
        {
            const float available = width - 12 - 12;
            // The preview is scaled down further when it would not fit between the 12 pixel
            // margins. A preview of 200 by 100 at scale 1 in a width of 174 has 150 available, so
            // the factor is 0.75, its height 75 and the item's height 75 + 30 = 105.
            const float factor =
                preview.Width * previewScale > available ? available / preview.Width : previewScale;
            const float previewHeight = preview.Height * factor;
            if (previewHeight >= 1)
            {
                // Must be set before SetRect, which decides by it whether to split the rectangle
                // into preview and text row.
                m_compact = false;
                height = std::round(previewHeight) + 7 + 23;
            }
        }
    }
    // Reserves the same widths that SetRect later takes for the star and the badge; a change to
    // either spacing has to be made in both places.
    float reserved = m_favoriteBtn.IsVisible() ? 13 : 0;
    if (m_shortcut.IsVisible())
        reserved += m_shortcut.MeasureSize(graphics).Width + 5;
    // The name may use what the other parts leave: 7 and 12 are the side margins, 15 is the 5
    // pixel gap after the name plus the 10 pixel add-tag button. At width 300 with a star and no
    // badge the limit is 253, and SetRect then has 300 - 19 - 13 - 258 = 10 left for the button.
    m_label.MeasureSize(graphics, platform::SizeF{},
                        platform::SizeF{width - 15 - 7 - 12 - reserved, height});
    return SetRect({position.X, position.Y, width, height});
}

bool CGOToolboxItem::SetRect(const platform::RectF& rect)
{
    m_rect = rect;
    platform::RectF row = rect;
    if (!m_compact)
    {
        // Undoes the 30 that Layout added: 7 above the preview, 3 below it and 20 for the text
        // row. The width follows from the rounded height so that the proportions hold.
        const float previewHeight = rect.Height - 30;
        const platform::SizeF preview = GetPreviewSize();
        const float previewWidth = preview.Height > 0 ? preview.Width * previewHeight / preview.Height : 0;
        m_image.SetRect({rect.X + 12, rect.Y + 7, previewWidth, previewHeight});
        row.Y += previewHeight + 10;
        row.Height -= previewHeight + 10;
    }
    m_image.SetVisible(!m_compact);
    if (HasSymbolFlags(kSymbolFlagExperimental))
    {
        // The strip is created on first need and then kept; it runs down the left edge of the text
        // row and stops above the border line.
        if (!m_flag)
            m_flag = std::make_unique<CGOToolboxItemFlag>(this);
        m_flag->SetRect({row.X, row.Y, 4, rect.Y + rect.Height - row.Y - 1});
    }
    row.X += 7;
    row.Width -= 19;
    if (m_favoriteBtn.IsVisible())
    {
        m_favoriteBtn.SetRect({row.X, std::round((row.Height - 12) * 0.5f) + row.Y - 1, 12, 12});
        row.X += 13;
        row.Width -= 13;
    }
    // Uses the size stored by the last measuring instead of measuring here, since no graphics is
    // at hand.
    const platform::SizeF label = m_label.GetMeasuredSize();
    m_label.SetRect(
        {row.X, std::round((row.Height - label.Height) * 0.5f) + row.Y, label.Width, label.Height});
    row.X += label.Width + 5;
    row.Width -= label.Width + 5;
    if (m_shortcut.IsVisible())
    {
        const platform::SizeF shortcut = m_shortcut.GetMeasuredSize();
        m_shortcut.SetRect({row.X - 4,
                            std::round((row.Height - shortcut.Height) * 0.5f) + row.Y + 1,
                            shortcut.Width, shortcut.Height});
        row.X += shortcut.Width + 5;
        row.Width -= shortcut.Width + 5;
    }
    // The tag row gets the rest of the width, so it comes after the parts that are taken off at
    // the left.
    m_tags.SetRect(row);
    m_insertCounter.SetRect(rect);
    return true;
}

void CGOToolboxItem::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const platform::RectF p = Moved(m_rect, offset);
    const int32_t top = kItemBackgroundTop + 2 * StateIndex(IsHover(), IsChecked());
    {
        // The half-pixel offset applies to the gradient fill alone; the old mode is put back
        // before the border line and the parts are drawn.
        const platform::PixelOffsetMode savedMode = graphics->GetPixelOffsetMode();
        graphics->SetPixelOffsetMode(platform::PixelOffsetMode::Half);
        platform::LinearGradientBrush gradient(p, GetUiColour(top), GetUiColour(top + 1), 90.0f);
        graphics->FillRectangle(&gradient, p);
        graphics->SetPixelOffsetMode(savedMode);
    }
    platform::Pen border(GetUiColour(kItemBorder), 1);
    graphics->DrawLine(&border, p.X, p.Y + p.Height - 1, p.X + p.Width, p.Y + p.Height - 1);

    if (!m_compact)
    {
        CSmoothingScope smoothing(*graphics, false);
        if (m_image.IsVisible())
            m_image.Draw(graphics, scale, offset);
    }
    // The hatch is painted after the preview and before the parts, so it dims the picture but
    // leaves name, star and tags readable. An item without an owner counts as one that cannot be
    // inserted.
    if (m_owner == nullptr || !m_owner->CanInsertItem(this))
    {
        platform::HatchBrush hatch(platform::HatchStyle::WideDownwardDiagonal,
                                   GetUiColour(kItemDisabledLine1),
                                   GetUiColour(kItemDisabledLine2));
        graphics->FillRectangle(&hatch, p);
    }
    CSmoothingScope smoothing(*graphics, true);
    if (m_flag && m_flag->IsVisible())
        m_flag->Draw(graphics, scale, offset);
    CGraphicsObj* const parts[] = {&m_favoriteBtn, &m_label, &m_shortcut, &m_tags};
    for (CGraphicsObj* part : parts)
        if (part->IsVisible())
            part->Draw(graphics, scale, offset);
    // Drawn last because its disc overlaps the upper left corner of the item, over the preview or
    // the star.
    if (IsListSelection() && GetSelectionCount() > 1 && m_insertCounter.IsVisible())
        m_insertCounter.Draw(graphics, scale, offset);
}

CGraphicsObj* CGOToolboxItem::HitTest(platform::PointF point)
{
    // The star and the tag row lie inside the item, so they are asked before the item's own test.
    // Name, badge and preview are not asked; a point on them goes to the item itself.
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
    // Becomes true just for the item that the list reports as selected, even when the count is
    // above 1.
    return GetSelectionCount() > 0;
}

std::string CGOToolboxItem::GetName() const
{
    if (m_module)
        return m_module->GetName();
    return m_prototype ? m_prototype->GetName() : std::string();
}

std::string CGOToolboxItem::GetSearchName() const
{
    if (m_module)
        return m_module->GetName();
    if (m_prototype == nullptr)
        return {};
    // The symbol's name is preferred to the component's own; without a symbol the search falls
    // back to the name that GetName returns.
    if (const CPrimitiveSymbol* symbol = m_prototype->GetSymbol())
        return symbol->GetName();
    return m_prototype->GetName();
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
    const CPrimitiveSymbol* symbol = m_prototype ? m_prototype->GetSymbol() : nullptr;
    // 0 stands for no type: an item without a prototype, or a prototype without a symbol.
    return symbol ? symbol->GetId() : 0;
}

bool CGOToolboxItem::HasSymbolFlags(uint32_t mask) const
{
    const CPrimitiveSymbol* symbol = m_prototype ? m_prototype->GetSymbol() : nullptr;
    return symbol != nullptr && (symbol->GetFlags() & mask) != 0;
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
    if (m_module)
        return m_module->GetKeywords();
    const CPrimitiveSymbol* symbol = m_prototype ? m_prototype->GetSymbol() : nullptr;
    return symbol ? symbol->GetKeywords() : std::vector<std::string>();
}

bool CGOToolboxItem::HasTag(const std::string& text) const
{
    if (m_module)
    {
        // Module keywords must match the text exactly and in full; for a component type the symbol
        // decides what matches.
        const std::vector<std::string>& keywords = m_module->GetKeywords();
        return std::find(keywords.begin(), keywords.end(), text) != keywords.end();
    }
    const CPrimitiveSymbol* symbol = m_prototype ? m_prototype->GetSymbol() : nullptr;
    return symbol != nullptr && symbol->HasKeyword(text);
}

void CGOToolboxItem::SetTags(const std::vector<std::string>& tags)
{
    // Tags are kept in the module or the type's symbol, not in the item; with neither, the call
    // has no effect.
    if (m_module)
        m_module->SetKeywords(tags);
    else if (CPrimitiveSymbol* symbol = m_prototype ? m_prototype->GetSymbol() : nullptr)
        symbol->SetKeywords(tags);
}

int CGOToolboxItem::GetSelectionCount() const
{
    // IsListSelection is true only when both owner and list exist, so neither needs another null
    // test here.
    return IsListSelection() ? m_owner->GetItemList()->GetSelectionCount() : 0;
}

bool CGOToolboxItem::IsListSelection() const
{
    const CToolboxListWnd* list = m_owner ? m_owner->GetItemList() : nullptr;
    return list != nullptr && list->GetSelectedItem() == this;
}

platform::SizeF CGOToolboxItem::GetPreviewSize()
{
    // Measured once and kept until SetPrototype resets it. An item with nothing to show stores 0
    // by 0, which also counts as measured and makes Layout choose the compact row.
    if (m_previewWidth < 0)
    {
        if (m_module)
        {
            m_previewWidth = m_module->GetWidth(1);
            m_previewHeight = m_module->GetHeight(1);
        }
        else if (m_prototype)
        {
            const platform::RectF rect = m_prototype->GetRect(1);
            m_previewWidth = rect.Width;
            m_previewHeight = rect.Height;
        }
        else
        {
            m_previewWidth = 0;
            m_previewHeight = 0;
        }
    }
    return {m_previewWidth, m_previewHeight};
}

void CGOToolboxItem::RenderPreview()
{
    if (m_module)
    {
        // The size comes from the last SetRect that placed a preview, so the item has to be laid
        // out with previews first. Component items need no rendering here, as they are drawn
        // directly from the prototype.
        const platform::RectF image = m_image.GetRect();
        m_module->RenderPreview({image.Width, image.Height});
    }
}

void CGOToolboxItem::DiscardPreview()
{
    if (m_module)
        m_module->DiscardPreview();
}
