#pragma once
// The delayed tooltip of the schematic window and its popups: a borderless popup that shows
// one or more lines beside the mouse once it has rested over an anchor rectangle for the
// show delay, and hides when the mouse moves on, a button or the wheel is used, or after the
// hide time. With two or more lines the first is a bold title and the others wrap at 200
// pixels (or the widest line); a single line does not wrap before 1000 pixels.
//
// The owner relays the mouse messages it receives (RelayEvent) and says what to show where
// (Show, ShowForRect, Hide). Just before the tip shows, the owner gets notification 99003.
// GUI thread only; the timers run on the window layer's clock.

#include "platform/ui/Window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
struct InputMessage;
}

// The header of the notification that a tip is about to show.
class CToolTipNotify : public platform::NotifyPayload
{
public:
    CToolTipNotify(platform::WindowHandle from, uint32_t id, uint32_t code)
        : m_from(from), m_id(id), m_code(code)
    {
    }
    platform::WindowHandle m_from;
    uint32_t m_id;
    uint32_t m_code;
};

class CToolTip : public platform::Window
{
public:
    static constexpr uint32_t kNotifyShowing = 99003;
    static constexpr uint32_t kShowTimer = 1;
    static constexpr uint32_t kHideTimer = 2;
    static constexpr uint32_t kShowDelay = 1000;
    static constexpr uint32_t kHideTime = 60000;

    // The owner is the window the tip belongs to; it may be null.
    explicit CToolTip(platform::Window* owner);
    ~CToolTip() override;

    // The owner's window now exists: the tip's is made (hidden).
    void OnOwnerCreated();
    // A popup of the desktop, hidden; false without an owner. The owner destroys it
    // (Destroy) from its own destruction handler.
    bool Create();
    using platform::Window::Create;
    // A message on its way to the owner.
    void RelayEvent(const platform::InputMessage& message);
    // A message the owner's window procedure received: the mouse's moves, buttons and wheel
    // are relayed.
    void RelayWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam);
    // The text at an anchor rectangle (left, top, right, bottom in the owner's client pixels).
    void Show(const std::string& text, const platform::WindowRect& anchor);
    // Showing and hiding the window itself.
    using platform::Window::Show;
    // The anchor as floats (x, y, width, height), each rounded to the nearest whole number.
    void ShowForRect(const std::string& text, float x, float y, float width, float height);
    void Hide();
    void SetText(const std::string& text);
    void Activate();
    // The window's size for the lines; (0, 0) without a window.
    platform::WindowPoint MeasureSize();

    bool IsActive() const { return m_active; }
    uint32_t GetRunningTimer() const { return m_runningTimer; }
    const platform::WindowRect& GetAnchor() const { return m_anchor; }
    const std::vector<std::string>& GetLines() const { return m_lines; }

protected:
    bool OnEraseBackground(platform::Graphics& graphics) override;
    void OnPaint(platform::Graphics& graphics, const platform::WindowRect& area) override;
    void OnTimer(uint32_t id) override;
    void OnDestroy() override;

private:
    void HoverCheck();
    void Dismiss();

    bool m_active = false;
    uint32_t m_runningTimer = 0;
    uint32_t m_showDelay = kShowDelay;
    uint32_t m_hideTime = kHideTime;
    platform::WindowRect m_anchor;
    platform::WindowPoint m_cursorPosition;
    platform::Window* m_owner;
    std::vector<std::string> m_lines;
};
