#pragma once
// A popup menu drawn by ourselves, for back ends that show real windows: one window per open
// level (the menu and the submenus opened from it), a highlight that follows the mouse and
// the arrow keys, columns where items break them. A level taller than the screen shows what
// fits and scrolls: with the wheel, while the pointer rests on the arrow at either end, and
// as the arrow keys move the highlight. The menu's first window holds the mouse
// capture and the focus while it tracks, so every press and key of the session comes to it:
// a release over a command chooses it, a press outside every level, Escape on the first
// level or the loss of the capture ends the session without a choice.

#include "platform/ui/PopupMenu.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform
{

class Font;

class MenuWindow : public Window
{
public:
    MenuWindow(class MenuSession& session, const PopupMenu& menu, size_t level);
    ~MenuWindow() override;

    // Creates and shows the level with its top left at the screen point, kept on the screen.
    bool Open(WindowPoint screenPoint);
    const PopupMenu& GetMenu() const { return m_menu; }
    // The shown part of the item's rectangle on the screen; empty for an index past the end
    // or an item scrolled out of sight.
    WindowRect GetItemScreenRect(size_t index) const;
    int32_t GetHighlight() const { return m_highlight; }
    // Pixels the items are scrolled up by; 0 for a level that fits the screen.
    int32_t GetScroll() const { return m_scroll; }

    // Scrolls the items by rows (negative upwards), as far as they go.
    void ScrollRows(int32_t rows);
    // While the pointer (a screen point) rests on an arrow at an end, the items scroll a row
    // at once and then one per repeat period of the GUI thread's clock.
    void ScrollOnArrow(WindowPoint screenPoint);

    // The session hands the level its input (screen points).
    void MouseMoved(WindowPoint screenPoint);
    void Released(WindowPoint screenPoint);
    void SetHighlight(int32_t index);
    // Moves the highlight to the next choosable or popup item in the direction.
    void Step(int32_t direction);
    // Opens the highlighted popup item's submenu; false when it is no popup.
    bool OpenHighlighted();
    // Chooses the highlighted item (or opens its submenu).
    void ActivateHighlighted();

protected:
    bool OnEraseBackground(Graphics& graphics) override;
    void OnPaint(Graphics& graphics, const WindowRect& area) override;
    void OnMouseMove(uint32_t flags, WindowPoint point) override;
    void OnLButtonDown(uint32_t flags, WindowPoint point) override;
    void OnLButtonUp(uint32_t flags, WindowPoint point) override;
    void OnRButtonDown(uint32_t flags, WindowPoint point) override;
    void OnRButtonUp(uint32_t flags, WindowPoint point) override;
    void OnMButtonDown(uint32_t flags, WindowPoint point) override;
    bool OnMouseWheel(uint32_t flags, int32_t delta, WindowPoint screenPoint) override;
    void OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) override;
    void OnCaptureChanged(WindowHandle newCapture) override;

private:
    void Layout();
    int32_t ItemAt(WindowPoint clientPoint) const;
    // The item's rectangle in the client area, where the scroll puts it.
    WindowRect ClientItemRect(size_t index) const;
    // The rows between the arrows, in the client area; the whole level when it fits.
    WindowRect ItemArea() const;
    // -1 on the upper arrow, 1 on the lower one, 0 elsewhere or without arrows.
    int32_t ArrowAt(WindowPoint clientPoint) const;
    void ScrollBy(int32_t pixels);
    void ScrollIntoView(size_t index);
    void PaintArrow(Graphics& graphics, int32_t direction);

    MenuSession& m_session;
    const PopupMenu& m_menu;
    size_t m_level;
    std::unique_ptr<Font> m_font;
    std::vector<WindowRect> m_itemRects;
    // The size of every item laid out; the level's height is less when it scrolls.
    WindowPoint m_size;
    int32_t m_height = 0;
    int32_t m_scroll = 0;
    // Above 0 when the level is taller than the screen.
    int32_t m_maxScroll = 0;
    // The arrow the pointer rests on (-1, 1, 0 for none) and when it last scrolled.
    int32_t m_arrow = 0;
    uint32_t m_arrowTime = 0;
    int32_t m_highlight = -1;
};

// One tracking of a menu: its open levels and the outcome.
class MenuSession
{
public:
    explicit MenuSession(const PopupMenu& menu);
    ~MenuSession();
    MenuSession(const MenuSession&) = delete;
    MenuSession& operator=(const MenuSession&) = delete;

    // Opens the first level at the point, taking the capture and the focus.
    bool Start(WindowPoint screenPoint);
    bool IsDone() const { return m_done; }
    // The chosen command; 0 for none.
    uint32_t GetChoice() const { return m_choice; }
    MenuWindow* GetLevel(size_t level) const
    {
        return level < m_levels.size() ? m_levels[level].get() : nullptr;
    }
    size_t GetLevelCount() const { return m_levels.size(); }

    // For the levels.
    void Choose(uint32_t commandId);
    void Cancel();
    void OpenSubMenu(size_t parentLevel, const PopupMenu& menu, WindowPoint screenPoint);
    void CloseLevelsAfter(size_t level);
    // The deepest open level under the screen point; null when none.
    MenuWindow* LevelAt(WindowPoint screenPoint) const;
    MenuWindow& Deepest() const { return *m_levels.back(); }
    void Pressed(WindowPoint screenPoint);
    // Called by the loop that tracks the menu between events: a level goes on scrolling while
    // the pointer rests on one of its arrows.
    void Tick();
    // Each level scrolls while the pointer rests on one of its arrows.
    void ScrollOnArrows(WindowPoint screenPoint);

private:
    void Finish();

    const PopupMenu& m_menu;
    std::vector<std::unique_ptr<MenuWindow>> m_levels;
    WindowHandle m_previousFocus = 0;
    bool m_done = false;
    uint32_t m_choice = 0;
};

// Called once a session's first level shows (tests click it from there); empty for none.
// Returns the previous hook.
using MenuShownHook = std::function<void(const MenuSession& session)>;
MenuShownHook SetMenuShownHook(MenuShownHook hook);
void NotifyMenuShown(const MenuSession& session);

} // namespace platform
