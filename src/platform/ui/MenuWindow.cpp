/*
 * Tracks a popup menu as a stack of windows, one for each open level, from the first display to a
 * choice or a cancel. A level lays its items out when it is constructed, and Open then fits that
 * layout to the screen. Mouse handlers turn client points into screen points and ask the session
 * which level lies there; keys go to the deepest level. Levels call back into the session to open
 * submenus, close deeper levels or report a choice. Choose and Cancel both end in Finish, which
 * destroys the levels, so a level's code must not touch its members after calling either.
 */
#include "platform/ui/MenuWindow.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/draw/StringFormat.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace platform
{

namespace
{

constexpr int32_t kItemHeight = 20;
constexpr int32_t kSeparatorHeight = 7;
// Room to the left of the text, where OnPaint draws the check mark.
constexpr int32_t kGutter = 22;
// Kept at the right of each row for the submenu arrow, also in columns that have no submenu.
constexpr int32_t kArrowSpace = 20;
constexpr int32_t kAcceleratorGap = 24;
constexpr int32_t kBorder = 2;
constexpr float kMenuFontSize = 12.0f;
constexpr uint32_t kFace = 0xFFF2F2F2;
constexpr uint32_t kFrame = 0xFF808080;
constexpr uint32_t kText = 0xFF000000;
constexpr uint32_t kGreyText = 0xFF9A9A9A;
constexpr uint32_t kHighlight = 0xFF91C9F7;
// A level taller than the screen: the bands of its scroll arrows, the rows a wheel notch
// scrolls, and how often a row scrolls while the pointer rests on an arrow.
constexpr int32_t kArrowBand = 16;
constexpr int32_t kWheelRows = 3;
constexpr uint32_t kArrowRepeatMilliseconds = 50;

// The label without its mnemonic marks ("&&" stands for "&"), split at its tab into the
// text and the accelerator.
std::pair<std::string, std::string> SplitLabel(const std::string& label)
{
    // A mark is dropped and the character after it is copied as it stands, so a lone "&" at the
    // very end stays. The tab is searched for after this: "&Cut && Paste\tCtrl+X" gives "Cut &
    // Paste" and "Ctrl+X".
    std::string plain;
    for (size_t i = 0; i < label.size(); ++i)
    {
        if (label[i] == '&' && i + 1 < label.size())
            ++i;
        plain += label[i];
    }
    size_t tab = plain.find('\t');
    if (tab == std::string::npos)
        return {plain, {}};
    return {plain.substr(0, tab), plain.substr(tab + 1)};
}

const StringFormat& MenuTextFormat()
{
    // Allocated once and never deleted, so it stays usable while other static objects are being
    // destroyed.
    static const StringFormat& format = *new StringFormat(StringFormatFlagsNoWrap);
    return format;
}

std::mutex& MenuHookMutex()
{
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

MenuShownHook& MenuHook()
{
    static MenuShownHook& hook = *new MenuShownHook;
    return hook;
}

} // namespace

int32_t GetMenuItemHeight()
{
    return kItemHeight;
}

MenuShownHook SetMenuShownHook(MenuShownHook hook)
{
    std::lock_guard lock(MenuHookMutex());
    return std::exchange(MenuHook(), std::move(hook));
}

void NotifyMenuShown(const MenuSession& session)
{
    // The hook is copied under the lock and called without it, so a hook may call SetMenuShownHook
    // itself; with the mutex still held that would deadlock.
    MenuShownHook hook;
    {
        std::lock_guard lock(MenuHookMutex());
        hook = MenuHook();
    }
    if (hook)
        hook(session);
}

// The level window --------------------------------------------------------------------------

MenuWindow::MenuWindow(MenuSession& session, const PopupMenu& menu, size_t level)
    : m_session(session), m_menu(menu), m_level(level),
      m_font(std::make_unique<Font>("Arial", kMenuFontSize, FontStyleRegular, Unit::Pixel))
{
    m_backgroundColour = kFace;
    // Needs m_font, which the initialiser list has already made. No window exists yet, but Open
    // relies on the size found here.
    Layout();
}

MenuWindow::~MenuWindow()
{
    // Done here, while this class's members and overrides still exist; in the base destructor they
    // would be gone.
    Destroy();
}

void MenuWindow::Layout()
{
    // No window exists yet to measure on, so a one-pixel bitmap supplies the Graphics.
    Bitmap scratch(1, 1);
    Graphics measure(&scratch);
    auto width = [&](const std::string& text)
    {
        RectF box;
        if (!text.empty())
            measure.MeasureString(text, m_font.get(), PointF{0, 0}, &MenuTextFormat(), &box);
        // Rounded up so that the last fraction of a pixel is not cut off: 41.2 gives 42.
        return int32_t(std::ceil(box.Width));
    };
    // Columns: the items of each, then every item of a column gets the column's width.
    std::vector<size_t> columnStarts{0};
    // Starts at 1, so a break on the first item makes no empty column. With the item count added
    // as an end mark, neighbouring entries bound a column: five items with a break on item 3 give
    // 0, 3, 5, that is items 0 to 2 and 3 to 4.
    for (size_t i = 1; i < m_menu.GetItemCount(); ++i)
        if (m_menu.GetItems()[i].BreaksColumn())
            columnStarts.push_back(i);
    columnStarts.push_back(m_menu.GetItemCount());
    m_itemRects.assign(m_menu.GetItemCount(), WindowRect{});
    int32_t x = kBorder;
    // At least one row high, even for a menu that holds just a separator.
    int32_t bottom = kBorder + kItemHeight;
    for (size_t column = 0; column + 1 < columnStarts.size(); ++column)
    {
        int32_t textWidth = 60;
        int32_t acceleratorWidth = 0;
        for (size_t i = columnStarts[column]; i < columnStarts[column + 1]; ++i)
        {
            auto [text, accelerator] = SplitLabel(m_menu.GetItems()[i].text);
            textWidth = std::max(textWidth, width(text));
            acceleratorWidth = std::max(acceleratorWidth, width(accelerator));
        }
        // With a text width of 80 and an accelerator width of 40 this is 22 + 80 + 20 + 24 + 40 =
        // 186. A column without accelerators saves the gap too and takes 122.
        int32_t columnWidth = kGutter + textWidth + kArrowSpace +
                              (acceleratorWidth > 0 ? kAcceleratorGap + acceleratorWidth : 0);
        int32_t y = kBorder;
        for (size_t i = columnStarts[column]; i < columnStarts[column + 1]; ++i)
        {
            int32_t height = m_menu.GetItems()[i].IsSeparator() ? kSeparatorHeight : kItemHeight;
            m_itemRects[i] = WindowRect{x, y, x + columnWidth, y + height};
            y += height;
        }
        bottom = std::max(bottom, y);
        // The extra pixel between two columns is where OnPaint draws the dividing line.
        x += columnWidth + 1;
    }
    // Takes back the pixel added after the last column: one column of 122 leaves x at 125, and the
    // level is 125 - 1 + 2 = 126 wide.
    m_size = WindowPoint{x - 1 + kBorder, bottom + kBorder};
}

bool MenuWindow::Open(WindowPoint screenPoint)
{
    WindowRect screen = WindowSystem::Get().GetScreenRect();
    int32_t left = screenPoint.x;
    int32_t top = screenPoint.y;
    // A level taller than the screen takes the screen's height and scrolls between arrows.
    m_height = m_size.y;
    if (m_height > screen.Height())
    {
        m_height = screen.Height();
        // The bands hide part of the items, so their height is added to the scroll range. 1200
        // pixels of layout on a screen of 1080 give 1200 - 1080 + 32 = 152, which brings the last
        // row's bottom to 1062, exactly where the lower band begins.
        m_maxScroll = m_size.y - m_height + 2 * kArrowBand;
    }
    // Kept on the screen: a menu that would run past an edge opens to the other side.
    if (left + m_size.x > screen.right)
        left = std::max(screen.left, left - m_size.x);
    // Vertically the level slides up just far enough instead of flipping. In both directions the
    // screen's left or top edge wins when there is not enough room.
    if (top + m_height > screen.bottom)
        top = std::max(screen.top, screen.bottom - m_height);
    return Create("menu", kWsPopup | kWsVisible, {left, top, left + m_size.x, top + m_height},
                  WindowSystem::kDesktopWindow);
}

// The stored rectangles never change; the scroll is applied here, on the way out. Unscrolled, the
// first row moves from 2 to 18, just below the upper band. Painting and hit testing both go
// through this method, which keeps them in step.
WindowRect MenuWindow::ClientItemRect(size_t index) const
{
    WindowRect rect = m_itemRects[index];
    if (m_maxScroll > 0)
    {
        rect.top += kArrowBand - m_scroll;
        rect.bottom += kArrowBand - m_scroll;
    }
    return rect;
}

WindowRect MenuWindow::ItemArea() const
{
    if (m_maxScroll == 0)
        return WindowRect{0, 0, m_size.x, m_height};
    return WindowRect{0, kBorder + kArrowBand, m_size.x, m_height - kBorder - kArrowBand};
}

// The border counts as part of the band, so on a scrolling level y from 0 to 17 is the upper
// arrow, across the full width.
int32_t MenuWindow::ArrowAt(WindowPoint point) const
{
    if (m_maxScroll == 0 || point.x < 0 || point.x >= m_size.x || point.y < 0 ||
        point.y >= m_height)
        return 0;
    const WindowRect area = ItemArea();
    return point.y < area.top ? -1 : point.y >= area.bottom ? 1 : 0;
}

void MenuWindow::ScrollBy(int32_t pixels)
{
    // A level that fits has a maximum of 0 and so never moves. Returning early when nothing
    // changes also keeps an open submenu open at the end of the range.
    const int32_t scroll = std::clamp(m_scroll + pixels, 0, m_maxScroll);
    if (scroll == m_scroll)
        return;
    m_scroll = scroll;
    // A submenu opened from a row that moved no longer sits beside it.
    m_session.CloseLevelsAfter(m_level);
    Invalidate();
}

void MenuWindow::ScrollRows(int32_t rows)
{
    ScrollBy(rows * kItemHeight);
}

// The rectangle already includes the current scroll, so the overshoot is the distance to move: a
// row ending at 1082 in an area ending at 1062 scrolls by 20. A row in full view moves nothing.
void MenuWindow::ScrollIntoView(size_t index)
{
    const WindowRect rect = ClientItemRect(index);
    const WindowRect area = ItemArea();
    if (rect.top < area.top)
        ScrollBy(rect.top - area.top);
    else if (rect.bottom > area.bottom)
        ScrollBy(rect.bottom - area.bottom);
}

void MenuWindow::ScrollOnArrow(WindowPoint screenPoint)
{
    const int32_t arrow = ArrowAt(ScreenToClient(screenPoint));
    const uint32_t now = GuiThread::Get().GetMilliseconds();
    // Entering an arrow scrolls a row at once and restarts the clock. Leaving one comes through
    // here too, with 0 rows, so that the next visit counts as new.
    if (arrow != m_arrow)
    {
        m_arrow = arrow;
        m_arrowTime = now;
        ScrollRows(arrow);
        return;
    }
    if (arrow == 0)
        return;
    // Whole periods are counted and the rest is carried over: after 120 ms two rows scroll and
    // m_arrowTime advances by 100, leaving 20 ms for the next call. The speed therefore does not
    // depend on how often mouse moves and ticks arrive. The unsigned subtraction also survives a
    // wrap of the clock.
    const uint32_t rows = (now - m_arrowTime) / kArrowRepeatMilliseconds;
    m_arrowTime += rows * kArrowRepeatMilliseconds;
    ScrollRows(arrow * int32_t(rows));
}

WindowRect MenuWindow::GetItemScreenRect(size_t index) const
{
    if (index >= m_itemRects.size())
        return {};
    WindowRect rect = ClientItemRect(index);
    const WindowRect area = ItemArea();
    rect.top = std::max(rect.top, area.top);
    rect.bottom = std::min(rect.bottom, area.bottom);
    // A row wholly behind a band or beyond it ends up with its edges crossed after the clipping.
    if (rect.top >= rect.bottom)
        return {};
    WindowPoint origin = ClientToScreen({0, 0});
    return WindowRect{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x,
                      rect.bottom + origin.y};
}

// Finds separators and greyed items as well; the callers decide what may be done with them. The
// pixel between two columns belongs to no item.
int32_t MenuWindow::ItemAt(WindowPoint point) const
{
    // Rows scrolled out of the area still have rectangles, which can lie under the arrow bands;
    // without this test a point on an arrow would hit them.
    if (!ItemArea().Contains(point.x, point.y))
        return -1;
    for (size_t i = 0; i < m_itemRects.size(); ++i)
        if (ClientItemRect(i).Contains(point.x, point.y))
            return int32_t(i);
    return -1;
}

// OnPaint fills the whole level itself, so a separate erase would just add flicker.
bool MenuWindow::OnEraseBackground(Graphics&)
{
    return true;
}

void MenuWindow::OnPaint(Graphics& graphics, const WindowRect&)
{
    SolidBrush face{Color(kFace)};
    SolidBrush highlight{Color(kHighlight)};
    SolidBrush text{Color(kText)};
    SolidBrush grey{Color(kGreyText)};
    Pen frame{Color(kFrame)};
    graphics.FillRectangle(&face, 0.0f, 0.0f, float(m_size.x), float(m_height));
    // Half-pixel coordinates put the centre of a one-pixel line in the middle of a pixel, so that
    // it covers one row or column instead of straddling two.
    graphics.DrawRectangle(&frame, 0.5f, 0.5f, float(m_size.x) - 1, float(m_height) - 1);
    if (m_maxScroll > 0)
    {
        PaintArrow(graphics, -1);
        PaintArrow(graphics, 1);
    }
    const WindowRect area = ItemArea();
    // Rows partly scrolled out must not paint over the arrows or the frame; the clip stays until
    // the Restore at the end.
    const GraphicsState unclipped = graphics.Save();
    graphics.IntersectClip(
        RectF{float(area.left), float(area.top), float(area.Width()), float(area.Height())});
    StringFormat right(StringFormatFlagsNoWrap);
    right.SetAlignment(StringAlignment::Far);
    right.SetLineAlignment(StringAlignment::Center);
    StringFormat left(StringFormatFlagsNoWrap);
    left.SetLineAlignment(StringAlignment::Center);
    for (size_t i = 0; i < m_itemRects.size(); ++i)
    {
        const PopupMenu::Item& item = m_menu.GetItems()[i];
        const WindowRect r = ClientItemRect(i);
        if (r.bottom <= area.top || r.top >= area.bottom)
            continue;
        if (item.BreaksColumn() && r.left > kBorder)
            graphics.DrawLine(&frame, float(r.left) - 0.5f, float(area.top), float(r.left) - 0.5f,
                              float(area.bottom - kBorder));
        if (item.IsSeparator())
        {
            // 7 / 2 is 3 in integers, so the line runs at 3.5, the middle of the separator.
            float y = float(r.top + kSeparatorHeight / 2) + 0.5f;
            graphics.DrawLine(&frame, float(r.left + kGutter), y, float(r.right - 4), y);
            continue;
        }
        // The mouse can set the highlight on a greyed item, but it is not shown there.
        if (int32_t(i) == m_highlight && !item.IsGrayed())
            graphics.FillRectangle(&highlight, float(r.left), float(r.top), float(r.Width()),
                                   float(r.Height()));
        const SolidBrush* brush = item.IsGrayed() ? &grey : &text;
        auto [label, accelerator] = SplitLabel(item.text);
        // Label and accelerator share this rectangle, one aligned left and the other right. A row
        // of 186 leaves 186 - 22 - 20 = 144, which is the 80 + 24 + 40 that Layout added up.
        RectF textRect{float(r.left + kGutter), float(r.top),
                       float(r.Width() - kGutter - kArrowSpace), float(r.Height())};
        graphics.DrawString(label, m_font.get(), textRect, &left, brush);
        if (!accelerator.empty())
            graphics.DrawString(accelerator, m_font.get(), textRect, &right, brush);
        if (item.IsChecked())
        {
            Pen tick{Color(item.IsGrayed() ? kGreyText : kText), 2.0f};
            float x = float(r.left + 6);
            float y = float(r.top + r.Height() / 2);
            graphics.DrawLine(&tick, x, y, x + 3, y + 4);
            graphics.DrawLine(&tick, x + 3, y + 4, x + 10, y - 4);
        }
        if (item.subMenu)
        {
            float x = float(r.right - 12);
            float y = float(r.top + r.Height() / 2);
            PointF arrow[] = {{x, y - 4}, {x + 4, y}, {x, y + 4}};
            Pen pen{Color(kText)};
            graphics.DrawLines(&pen, arrow, 3);
        }
    }
    graphics.Restore(unclipped);
}

void MenuWindow::PaintArrow(Graphics& graphics, int32_t direction)
{
    // A triangle in the middle of its band, grey when the items go no further that way.
    const bool more = direction < 0 ? m_scroll > 0 : m_scroll < m_maxScroll;
    SolidBrush brush{Color(more ? kText : kGreyText)};
    const float middle = float(m_size.x) / 2;
    const float centre = direction < 0 ? float(kBorder + kArrowBand / 2)
                                       : float(m_height - kBorder - kArrowBand / 2);
    // The direction's sign turns the triangle over: the upper band's centre is 10, so its tip is
    // at 7 and its base at 13.
    const float tip = centre + float(direction) * 3;
    const float base = centre - float(direction) * 3;
    const PointF triangle[] = {{middle - 5, base}, {middle + 5, base}, {middle, tip}};
    graphics.FillPolygon(&brush, triangle, 3);
}

void MenuWindow::SetHighlight(int32_t index)
{
    if (index == m_highlight)
        return;
    m_highlight = index;
    Invalidate();
}

// Goes round past either end and skips separators and greyed items. When none qualifies, the loop
// stops after one full round and the highlight stays as it was.
void MenuWindow::Step(int32_t direction)
{
    const int32_t count = int32_t(m_itemRects.size());
    if (count == 0)
        return;
    int32_t index = m_highlight;
    for (int32_t tries = 0; tries < count; ++tries)
    {
        // Without a highlight, down starts at the first item and up at the last. Adding count
        // keeps the remainder from going negative: from 0 upwards among five items, (0 - 1 + 5) %
        // 5 is 4.
        index = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
        const PopupMenu::Item& item = m_menu.GetItems()[size_t(index)];
        if (!item.IsSeparator() && !item.IsGrayed())
        {
            SetHighlight(index);
            ScrollIntoView(size_t(index));
            return;
        }
    }
}

bool MenuWindow::OpenHighlighted()
{
    if (m_highlight < 0)
        return false;
    const PopupMenu::Item& item = m_menu.GetItems()[size_t(m_highlight)];
    if (!item.subMenu || item.IsGrayed())
        return false;
    // Raised by the border, so that the submenu's first row lines up with the row it opens from.
    WindowRect rect = GetItemScreenRect(size_t(m_highlight));
    m_session.OpenSubMenu(m_level, *item.subMenu, {rect.right, rect.top - kBorder});
    return true;
}

void MenuWindow::ActivateHighlighted()
{
    // A popup item opens here and is done; what remains is an item that may carry a command.
    if (m_highlight < 0 || OpenHighlighted())
        return;
    const PopupMenu::Item& item = m_menu.GetItems()[size_t(m_highlight)];
    if (item.IsChoosable())
        m_session.Choose(item.commandId);
}

void MenuWindow::MouseMoved(WindowPoint screenPoint)
{
    int32_t index = ItemAt(ScreenToClient(screenPoint));
    // Moving within a row changes nothing, which keeps its submenu from closing and opening again
    // with each move.
    if (index == m_highlight)
        return;
    // The highlight comes first because OpenHighlighted reads it. The old row's submenu goes even
    // when the new row has none or the pointer is on no item.
    SetHighlight(index);
    m_session.CloseLevelsAfter(m_level);
    OpenHighlighted();
}

// Goes by the item under the pointer, not by the highlight. A release on an item that is not
// choosable leaves the menu open.
void MenuWindow::Released(WindowPoint screenPoint)
{
    int32_t index = ItemAt(ScreenToClient(screenPoint));
    if (index < 0)
        return;
    const PopupMenu::Item& item = m_menu.GetItems()[size_t(index)];
    if (item.IsChoosable())
        m_session.Choose(item.commandId);
}

// The first level holds the capture: its handlers stand for every level.

void MenuWindow::OnMouseMove(uint32_t, WindowPoint point)
{
    WindowPoint screen = ClientToScreen(point);
    // Scrolling comes before the hit test, since it moves rows under the pointer and may close
    // levels that LevelAt would otherwise return.
    m_session.ScrollOnArrows(screen);
    // Off all levels just the deepest loses its highlight; the ones before it go on showing the
    // path to the open submenu.
    if (MenuWindow* level = m_session.LevelAt(screen))
        level->MouseMoved(screen);
    else
        m_session.Deepest().SetHighlight(-1);
}

bool MenuWindow::OnMouseWheel(uint32_t, int32_t delta, WindowPoint screenPoint)
{
    // The first level has the focus: the level under the pointer scrolls, else the deepest.
    MenuWindow* level = m_session.LevelAt(screenPoint);
    if (level == nullptr)
        level = &m_session.Deepest();
    // A positive delta scrolls up. Multiplying before dividing keeps part notches: half of
    // kWheelDelta still gives one row.
    level->ScrollRows(-delta * kWheelRows / kWheelDelta);
    // The pointer has not moved but another row may lie under it now, so the highlight is brought
    // up to date. The level itself is still there, as scrolling closes just those after it.
    if (level->GetScreenRect().Contains(screenPoint.x, screenPoint.y))
        level->MouseMoved(screenPoint);
    return true;
}

void MenuWindow::OnLButtonDown(uint32_t, WindowPoint point)
{
    // A press inside a level does nothing; choosing waits for the release.
    m_session.Pressed(ClientToScreen(point));
}

void MenuWindow::OnRButtonDown(uint32_t, WindowPoint point)
{
    m_session.Pressed(ClientToScreen(point));
}

void MenuWindow::OnMButtonDown(uint32_t, WindowPoint point)
{
    m_session.Pressed(ClientToScreen(point));
}

void MenuWindow::OnLButtonUp(uint32_t, WindowPoint point)
{
    WindowPoint screen = ClientToScreen(point);
    if (MenuWindow* level = m_session.LevelAt(screen))
        level->Released(screen);
}

void MenuWindow::OnRButtonUp(uint32_t flags, WindowPoint point)
{
    OnLButtonUp(flags, point);
}

void MenuWindow::OnKeyDown(uint32_t virtualKey, uint32_t, uint32_t)
{
    MenuWindow& deepest = m_session.Deepest();
    switch (virtualKey)
    {
    case kVkUp:
        deepest.Step(-1);
        break;
    case kVkDown:
        deepest.Step(1);
        break;
    case kVkRight:
        // The deepest level is asked for again after opening, because the new submenu has taken
        // that place and its first usable item is to be highlighted.
        if (deepest.OpenHighlighted())
            m_session.Deepest().Step(1);
        break;
    case kVkLeft:
        // The parent's index is the count less 2: with three levels open, levels 0 and 1 stay. The
        // test for more than one keeps the unsigned subtraction from wrapping.
        if (m_session.GetLevelCount() > 1)
            m_session.CloseLevelsAfter(m_session.GetLevelCount() - 2);
        break;
    case kVkReturn:
    case kVkSpace:
        deepest.ActivateHighlighted();
        break;
    case kVkEscape:
        if (m_session.GetLevelCount() > 1)
            m_session.CloseLevelsAfter(m_session.GetLevelCount() - 2);
        else
            m_session.Cancel();
        break;
    default:
        break;
    }
}

void MenuWindow::OnCaptureChanged(WindowHandle newCapture)
{
    // Another window took the mouse: the menu goes.
    if (m_level == 0 && newCapture != GetHandle())
        m_session.Cancel();
}

// The session ----------------------------------------------------------------------------

MenuSession::MenuSession(const PopupMenu& menu) : m_menu(menu) {}

// Covers a session dropped while its menu is still open; after a normal end Finish returns at
// once.
MenuSession::~MenuSession()
{
    Finish();
}

bool MenuSession::Start(WindowPoint screenPoint)
{
    WindowSystem& system = WindowSystem::Get();
    // Read before the first level takes the focus, so that Finish can give it back.
    m_previousFocus = system.GetFocus();
    auto first = std::make_unique<MenuWindow>(*this, m_menu, 0);
    if (m_menu.GetItemCount() == 0 || !first->Open(screenPoint))
    {
        // With no level stored, a later Finish returns early and leaves the focus alone.
        m_done = true;
        return false;
    }
    MenuWindow& level = *first;
    // Stored before the capture and focus are taken, because the input handlers reach the levels
    // through the session and Deepest needs at least one. The reference is fetched beforehand, as
    // the move empties the pointer.
    m_levels.push_back(std::move(first));
    level.SetCapture();
    level.SetFocus();
    return true;
}

// The first outcome stands: once the session is done, later choices and cancels are ignored.
void MenuSession::Choose(uint32_t commandId)
{
    if (m_done)
        return;
    m_choice = commandId;
    Finish();
}

void MenuSession::Cancel()
{
    if (m_done)
        return;
    m_choice = 0;
    Finish();
}

void MenuSession::Finish()
{
    if (m_done && m_levels.empty())
        return;
    // Set before any window goes, so that a Cancel from OnCaptureChanged during the teardown
    // returns early and m_choice survives.
    m_done = true;
    WindowSystem& system = WindowSystem::Get();
    if (!m_levels.empty() && system.GetCapture() == m_levels.front()->GetHandle())
    {
        // The capture is given up first, so that its loss does not cancel a choice.
        std::unique_ptr<MenuWindow> first = std::move(m_levels.front());
        // The first window is held outside the list, so it still exists when the release reports
        // the lost capture to it, while the deeper levels are already closed.
        m_levels.clear();
        system.ReleaseCapture();
        first.reset();
    }
    // Without the capture the levels go here, deepest first; after the branch above the list is
    // already empty.
    while (!m_levels.empty())
        m_levels.pop_back();
    // The earlier window may have been destroyed while the menu was open.
    if (system.IsWindow(m_previousFocus))
        system.SetFocus(m_previousFocus);
}

void MenuSession::OpenSubMenu(size_t parentLevel, const PopupMenu& menu, WindowPoint screenPoint)
{
    // A level's place in the list must equal its m_level, so whatever was open beyond the parent
    // goes before the new one is added.
    CloseLevelsAfter(parentLevel);
    auto level = std::make_unique<MenuWindow>(*this, menu, parentLevel + 1);
    // An empty submenu, or one whose window cannot be made, is never stored and is destroyed on
    // return.
    if (menu.GetItemCount() > 0 && level->Open(screenPoint))
        m_levels.push_back(std::move(level));
}

void MenuSession::CloseLevelsAfter(size_t level)
{
    // The given level itself stays: passing 0 leaves the first one open.
    while (m_levels.size() > level + 1)
        m_levels.pop_back();
}

MenuWindow* MenuSession::LevelAt(WindowPoint screenPoint) const
{
    // Searched from the deepest level back, because a submenu can overlap the levels it was opened
    // from.
    for (auto it = m_levels.rbegin(); it != m_levels.rend(); ++it)
        if ((*it)->GetScreenRect().Contains(screenPoint.x, screenPoint.y))
            return it->get();
    return nullptr;
}

void MenuSession::Tick()
{
    ScrollOnArrows(WindowSystem::Get().GetCursorPos());
}

// The size is read again on each round because the list can shrink during the loop; iterators
// would not survive that. Levels away from the pointer are called too, which resets their arrow
// state.
void MenuSession::ScrollOnArrows(WindowPoint screenPoint)
{
    // A level that scrolls closes the levels after it.
    for (size_t level = 0; level < m_levels.size(); ++level)
        m_levels[level]->ScrollOnArrow(screenPoint);
}

void MenuSession::Pressed(WindowPoint screenPoint)
{
    // A press outside every level ends the menu.
    if (LevelAt(screenPoint) == nullptr)
        Cancel();
}

} // namespace platform
