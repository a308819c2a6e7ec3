/*
 * Drives the tip with two timers, of which at most one runs, so m_runningTimer tells waiting
 * (kShowTimer) from showing (kHideTimer). Show stores text and anchor and activates the tip;
 * HoverCheck then starts the show timer while the mouse is inside the anchor, and OnTimer
 * measures, places and shows the window and starts the hide timer. Dismiss ends either phase and
 * clears m_active, so a new Show or Activate is needed before the tip can appear again.
 * MeasureSize and OnPaint share fonts and line gap; a change to one layout needs the same change
 * in the other.
 */
#include "editor/schematic/widgets/ToolTip.h"

#include "editor/schematic/UiFont.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "style/UiStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int32_t kTitleFontRole = 34;
constexpr int32_t kBodyFontRole = 35;
constexpr float kFontSize = 11.0f;
constexpr float kLineGap = 6.0f;
constexpr float kSingleLineWidth = 1000.0f;
constexpr float kBodyWrapWidth = 200.0f;
// The tip's place beside the mouse.
constexpr int32_t kOffsetX = 8;
constexpr int32_t kOffsetY = 24;

uint32_t UiColour(int32_t id)
{
    return GetUiSetting(id)->colour;
}

// A lone line counts as body text; only with two or more lines does index 0 become the title.
bool IsTitle(size_t index, size_t count)
{
    return index == 0 && count >= 2;
}

} // namespace

CToolTip::CToolTip(platform::Window* owner) : m_owner(owner) {}

CToolTip::~CToolTip()
{
    // Destroyed here because a virtual call made from the base destructor would no longer reach
    // this class's OnDestroy.
    Destroy();
}

void CToolTip::OnOwnerCreated()
{
    if (m_owner != nullptr)
        Create();
}

bool CToolTip::Create()
{
    if (m_owner == nullptr)
        return false;
    if (Exists())
        return true;
    // A popup of the desktop, so that it floats over every window; the owner keeps it alive.
    return Create({}, platform::kWsPopup, {}, platform::WindowSystem::kDesktopWindow);
}

void CToolTip::OnDestroy()
{
    if (m_runningTimer != 0)
        KillTimer(m_runningTimer);
    m_runningTimer = 0;
}

void CToolTip::RelayEvent(const platform::InputMessage& message)
{
    if (!Exists() && m_owner != nullptr)
        Create();
    switch (message.message)
    {
    case platform::kWmMouseMove:
        HoverCheck();
        break;
    case platform::kWmLButtonDown:
    case platform::kWmRButtonDown:
    case platform::kWmMButtonDown:
    case platform::kWmMouseWheel:
        Dismiss();
        break;
    default:
        break;
    }
}

void CToolTip::RelayWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    // The range also lets button releases and double clicks through; RelayEvent ignores those in
    // its default case.
    if (m_owner == nullptr ||
        !((message >= platform::kWmMouseMove && message <= platform::kWmMButtonDblClk) ||
          message == platform::kWmMouseWheel))
        return;
    RelayEvent({m_owner->GetHandle(), message, wParam, lParam});
}

void CToolTip::Show(const std::string& text, const platform::WindowRect& anchor)
{
    if (m_owner == nullptr)
        return;
    if (!Exists())
        Create();
    // Text and anchor are set before Activate, whose HoverCheck reads the anchor at once. If the
    // tip is already active, Activate returns early and the new anchor takes effect with the next
    // relayed mouse move.
    SetText(text);
    m_anchor = anchor;
    Activate();
}

void CToolTip::ShowForRect(const std::string& text, float x, float y, float width, float height)
{
    const int32_t left = int32_t(std::lround(x));
    const int32_t top = int32_t(std::lround(y));
    // The width is rounded apart from x: x 10.4 and width 20.4 give left 10 and right 30, although
    // the exact edge is 30.8.
    Show(text, {left, top, left + int32_t(std::lround(width)), top + int32_t(std::lround(height))});
}

void CToolTip::Hide()
{
    Dismiss();
}

void CToolTip::Dismiss()
{
    if (!m_active)
        return;
    if (m_runningTimer != 0)
        KillTimer(m_runningTimer);
    m_runningTimer = 0;
    Show(false);
    m_active = false;
}

// Splits the text at line feeds and drops empty lines, so "A\n\nB" gives two lines, the first a
// title. Empty text leaves no lines, and OnPaint then draws nothing.
void CToolTip::SetText(const std::string& text)
{
    m_lines.clear();
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            m_lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (m_active)
        Invalidate();
}

void CToolTip::Activate()
{
    if (m_active)
        return;
    // Set before HoverCheck, which does nothing on an inactive tip. A mouse already inside the
    // anchor thus starts the delay without having to move first.
    m_active = true;
    HoverCheck();
}

void CToolTip::HoverCheck()
{
    const platform::WindowPoint position = platform::WindowSystem::Get().GetCursorPos();
    // While the hide timer runs the tip is on screen, so the delay must not restart; the check at
    // the end handles moves in that phase.
    if (m_active && !m_anchor.IsEmpty() && m_runningTimer != kHideTimer && m_owner != nullptr &&
        m_owner->Exists())
    {
        const platform::WindowPoint client = m_owner->ScreenToClient(position);
        if (m_anchor.Contains(client.x, client.y))
        {
            m_cursorPosition = position;
            // Every move inside restarts the delay: the tip shows once the mouse rests.
            SetTimer(kShowTimer, m_showDelay);
            m_runningTimer = kShowTimer;
        }
    }
    // Compares with the position saved at the last restart of the delay, so a move message that
    // leaves the mouse where it was does not hide the tip.
    if (position != m_cursorPosition && m_runningTimer == kHideTimer && m_active)
        Dismiss();
}

void CToolTip::OnTimer(uint32_t id)
{
    platform::WindowSystem& system = platform::WindowSystem::Get();
    if (id == kShowTimer)
    {
        KillTimer(kShowTimer);
        m_runningTimer = 0;
        // The owner itself must be the window under the mouse; if another window covers it there,
        // nothing shows. The tip stays active, and the next move inside the anchor starts a new
        // delay.
        if (!m_active || m_owner == nullptr ||
            system.WindowFromPoint(system.GetCursorPos()) != m_owner->GetHandle())
            return;
        const platform::WindowPoint size = MeasureSize();
        // Keeps the right edge on the screen: with the mouse at x 1800, a tip 200 wide and a
        // screen 1920 wide, the smaller of 1808 and 1720 is taken.
        const int32_t x =
            std::min(m_cursorPosition.x + kOffsetX, system.GetScreenRect().Width() - size.x);
        const int32_t y = m_cursorPosition.y + kOffsetY;
        if (m_owner->Exists())
            system.SendNotify(m_owner->GetHandle(), kNotifyShowing,
                              std::make_unique<CToolTipNotify>(GetHandle(), 0, 0));
        Move({x, y, x + size.x, y + size.y});
        BringToTop();
        Show(true);
        Invalidate();
        SetTimer(kHideTimer, m_hideTime);
        m_runningTimer = kHideTimer;
    }
    else if (id == kHideTimer)
    {
        Dismiss();
        // Dismiss keeps the anchor, but after the full hide time it is emptied too, so Activate
        // alone cannot start the delay again until Show supplies a new one.
        m_anchor = {};
    }
}

platform::WindowPoint CToolTip::MeasureSize()
{
    if (!Exists())
        return {};
    std::unique_ptr<platform::Graphics> graphics = GetGraphics();
    std::unique_ptr<platform::Font> title = CreateUiFont(kTitleFontRole, kFontSize);
    std::unique_ptr<platform::Font> body = CreateUiFont(kBodyFontRole, kFontSize);
    float widest = 0;
    float total = 0;
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        // Body lines wrap at the widest line so far if that exceeds 200, so a title 260 wide lets
        // the lines below it use 260.
        platform::RectF box =
            IsTitle(i, m_lines.size())
                ? MeasureTextRect(*graphics, m_lines[i], title.get(), kSingleLineWidth)
                : MeasureTextRect(
                      *graphics, m_lines[i], body.get(),
                      std::max(m_lines.size() == 1 ? kSingleLineWidth : kBodyWrapWidth, widest));
        widest = std::max(widest, box.Width);
        total += box.Height + (i > 0 ? kLineGap : 0.0f);
    }
    // The 14 is the text inset of 7 on both sides, as in OnPaint. Lines of 150 by 13 and 180 by 26
    // give 180 + 14 by 13 + 6 + 26 + 10, that is (194, 55).
    return {int32_t(std::ceil(widest)) + 14, int32_t(std::ceil(total)) + 10};
}

bool CToolTip::OnEraseBackground(platform::Graphics&)
{
    // Painting covers the whole client area.
    return true;
}

void CToolTip::OnPaint(platform::Graphics& graphics, const platform::WindowRect&)
{
    if (m_lines.empty())
        return;
    const platform::WindowRect client = GetClientRect();
    const float width = float(client.Width());
    const float height = float(client.Height());
    CSmoothingScope smoothing(graphics, true);
    platform::SolidBrush background{platform::Color(UiColour(kUiStyleColorTooltipBackground))};
    graphics.FillRectangle(&background, 0.0f, 0.0f, width, height);
    platform::Pen border{platform::Color(UiColour(kUiStyleColorTooltipBorder)), 1.0f};
    // One less than the client size, so that the right and bottom border lines fall inside the
    // window.
    graphics.DrawRectangle(&border, 0.0f, 0.0f, width - 1, height - 1);
    std::unique_ptr<platform::Font> title = CreateUiFont(kTitleFontRole, kFontSize);
    std::unique_ptr<platform::Font> body = CreateUiFont(kBodyFontRole, kFontSize);
    platform::RectF text{7.0f, 5.0f, width - 14, height - 2};
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        const bool isTitle = IsTitle(i, m_lines.size());
        const platform::Font* font = isTitle ? title.get() : body.get();
        const uint32_t colour =
            UiColour(isTitle ? kUiStyleColorTooltipTitle : kUiStyleColorTooltipText);
        DrawStringInRect(graphics, text, m_lines[i], font, colour, 0, 0, true);
        text.Y += MeasureTextRect(graphics, m_lines[i], font, width).Height + kLineGap;
    }
}
