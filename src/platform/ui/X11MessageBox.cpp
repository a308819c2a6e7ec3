/*
 * Lays out and paints a message box in memory, then shows it in an X window and waits for an
 * answer. ShowDisplayBox builds a Box, which measures the request once and fixes every position;
 * Draw paints that layout into a bitmap, and the event loop copies the bitmap to the window. Keys,
 * clicks and the window's close message go to Box, which returns a button's answer, or 0 to keep
 * waiting. The loop ends at the first answer that is not 0, so a button meant to close the box
 * needs such an answer. The shown-hook is process-wide state behind a mutex.
 */
#include "platform/ui/X11MessageBox.h"

#include "platform/Text.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/draw/StringFormat.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowTypes.h"
#include "platform/ui/X11Backend.h"
#include "platform/ui/X11Surface.h"
#include "platform/ui/detail/X11Display.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

// Xlib's headers define macros (Status, None, Bool) that clash with names of ours: they come
// last, and this file is built on its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace platform
{

using detail::Intern;

namespace
{

// Sizes in pixels. Layout, painting and hit testing share them, so a change here moves what is
// seen and what can be clicked together.
constexpr int32_t kMargin = 12;
constexpr int32_t kButtonWidth = 75;
constexpr int32_t kButtonHeight = 23;
constexpr int32_t kButtonGap = 8;
constexpr int32_t kCheckSize = 13;
constexpr float kFontSize = 12.0f;
// Colours are ARGB with the alpha byte first; 0xFF there keeps what they paint opaque.
constexpr uint32_t kFaceColour = 0xFFF0F0F0;
constexpr uint32_t kTextColour = 0xFF000000;
constexpr uint32_t kFocusColour = 0xFF0078D7;
constexpr int32_t kIconSize = 32;
constexpr uint32_t kErrorColour = 0xFFD0281E;
constexpr uint32_t kWarningColour = 0xFFF5BE28;
constexpr uint32_t kNoticeColour = 0xFF1E64C8;
constexpr uint32_t kIconMarkColour = 0xFFFFFFFF;

std::mutex& HookMutex()
{
    // Allocated once and never deleted, so a box or a hook change that runs while static objects
    // are destroyed still finds a live mutex.
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

DisplayBoxShownHook& Hook()
{
    // Read or replaced only while HookMutex() is held. Like the mutex it is never destroyed.
    static DisplayBoxShownHook& hook = *new DisplayBoxShownHook;
    return hook;
}

// Cuts the text at each line feed and drops one carriage return before it. "a\r\nb\n" gives "a",
// "b" and an empty third line; an empty text gives one empty line, so the result always has at
// least one entry and the layout at least one line of height.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;)
    {
        size_t feed = text.find('\n', start);
        std::string line =
            text.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        // The piece after the last line feed has been added by now, so the search can stop.
        if (feed == std::string::npos)
            return lines;
        start = feed + 1;
    }
}

// The icon in the square: a red disc with a white cross (error), a yellow triangle with a
// black exclamation mark (warning), a blue disc with a white question mark or "i".
void DrawIcon(Graphics& graphics, DisplayBoxIcon icon, const RectF& square)
{
    if (icon == DisplayBoxIcon::kNone)
        return;
    // Kept so that the caller's mode can be put back; the rest of the box is painted with the same
    // graphics.
    const SmoothingMode smoothing = graphics.GetSmoothingMode();
    graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
    const float s = square.Width;
    if (icon == DisplayBoxIcon::kWarning)
    {
        SolidBrush fill{Color(kWarningColour)};
        // For the 32-pixel square the corners lie at (16, 1), (31, 30) and (1, 30), counted from
        // its top left.
        const PointF corners[] = {{square.X + s / 2, square.Y + 1},
                                  {square.X + s - 1, square.Y + s - 2},
                                  {square.X + 1, square.Y + s - 2}};
        graphics.FillPolygon(&fill, corners, 3);
        SolidBrush mark{Color(kTextColour)};
        // The mark is a 4-pixel bar centred on the square with a 4-pixel dot below it: at size 32
        // the bar runs from 9.6 to 20.8 and the dot starts at about 23.
        graphics.FillRectangle(&mark, square.X + s / 2 - 2, square.Y + s * 0.3f, 4, s * 0.35f);
        graphics.FillRectangle(&mark, square.X + s / 2 - 2, square.Y + s * 0.72f, 4, 4);
    }
    else
    {
        SolidBrush fill{Color(icon == DisplayBoxIcon::kError ? kErrorColour : kNoticeColour)};
        graphics.FillEllipse(&fill, square);
        if (icon == DisplayBoxIcon::kError)
        {
            Pen cross{Color(kIconMarkColour), 4.0f};
            // The cross keeps 30 percent clear on each side, so at size 32 its arms run from 9.6
            // to 22.4.
            const float in = s * 0.3f;
            graphics.DrawLine(&cross, square.X + in, square.Y + in, square.X + s - in,
                              square.Y + s - in);
            graphics.DrawLine(&cross, square.X + s - in, square.Y + in, square.X + in,
                              square.Y + s - in);
        }
        else
        {
            Font font("Arial", s * 0.7f, FontStyleBold, Unit::Pixel);
            StringFormat centred(StringFormatFlagsNoWrap);
            centred.SetAlignment(StringAlignment::Center);
            centred.SetLineAlignment(StringAlignment::Center);
            SolidBrush mark{Color(kIconMarkColour)};
            graphics.DrawString(icon == DisplayBoxIcon::kQuestion ? "?" : "i", &font, square,
                                &centred, &mark);
        }
    }
    graphics.SetSmoothingMode(smoothing);
}

// The box's layout and state, drawn into a picture that is copied to the window.
class Box
{
public:
    // Computes the whole layout from the request, which must hold at least one button: with none,
    // size() - 1 would wrap around and the focus would point past the list. A default button
    // beyond the end becomes the last one.
    explicit Box(const DisplayBoxRequest& request)
        : m_request(request), m_lines(SplitLines(request.text)), m_checked(request.checked),
          m_focus(std::min(request.defaultButton, request.buttons.size() - 1)),
          m_font("Arial", kFontSize, FontStyleRegular, Unit::Pixel),
          m_format(StringFormatFlagsNoWrap | StringFormatFlagsNoClip)
    {
        // Measuring needs a graphics before the size of the real picture is known, so a 1x1 bitmap
        // stands in. The same font and format are used for drawing later, which keeps the measured
        // widths valid.
        Bitmap scratch(1, 1);
        Graphics measure(&scratch);
        float textWidth = 0;
        for (const std::string& line : m_lines)
        {
            RectF box;
            measure.MeasureString(line, &m_font, PointF{0, 0}, &m_format, &box);
            textWidth = std::max(textWidth, box.Width);
        }
        if (!request.checkBoxText.empty())
        {
            RectF box;
            measure.MeasureString(request.checkBoxText, &m_font, PointF{0, 0}, &m_format, &box);
            // The check box's label shares the text column, so its square and the 6-pixel gap
            // count towards the width too.
            textWidth = std::max(textWidth, box.Width + kCheckSize + 6);
        }
        m_lineHeight = std::max(14.0f, m_font.GetHeight());
        // The icon stands at the top left; the text and the check box beside it.
        if (request.icon != DisplayBoxIcon::kNone)
            m_textLeft += kIconSize + kMargin;
        int32_t buttons = int32_t(request.buttons.size());
        int32_t buttonsWidth = buttons * kButtonWidth + (buttons - 1) * kButtonGap;
        // m_textLeft - kMargin is the indent caused by the icon, 44 or 0. With an icon, 100 pixels
        // of text and two buttons, the wider of 44 + 100 and 158 is 158, which with both margins
        // gives 182.
        m_width = std::max(m_textLeft - kMargin + int32_t(std::ceil(textWidth)), buttonsWidth) +
                  2 * kMargin;
        // One button and a short text would give 75 + 24 = 99 pixels, which is raised to 180.
        m_width = std::clamp(m_width, 180, 900);
        int32_t textHeight = int32_t(std::ceil(m_lineHeight * float(m_lines.size())));
        if (request.icon != DisplayBoxIcon::kNone)
            textHeight = std::max(textHeight, kIconSize);
        // With one 14-pixel line and no icon this is 12 + 14 + 12 = 38. Without a check box the
        // buttons start right here and the height is 38 + 23 + 12 = 73; with one they start at 63
        // and the height is 98.
        m_checkTop = kMargin + textHeight + kMargin;
        int32_t buttonTop = m_checkTop + (request.checkBoxText.empty() ? 0 : kCheckSize + kMargin);
        m_height = buttonTop + kButtonHeight + kMargin;
        // The row is aligned to the right margin: in a 180-pixel box a single button starts at 180
        // - 12 - 75 = 93.
        int32_t x = m_width - kMargin - buttonsWidth;
        for (int32_t i = 0; i < buttons; ++i)
            m_buttons.push_back(WindowRect{x + i * (kButtonWidth + kButtonGap), buttonTop,
                                           x + i * (kButtonWidth + kButtonGap) + kButtonWidth,
                                           buttonTop + kButtonHeight});
    }

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    bool IsChecked() const { return m_checked; }

    // Repaints everything from the current focus and check state. The face colour covers the full
    // picture first, which wipes the old tick and focus frame. The picture must have the box's
    // Width() and Height().
    void Draw(Bitmap& picture)
    {
        Graphics graphics(&picture);
        SolidBrush face{Color(kFaceColour)};
        SolidBrush text{Color(kTextColour)};
        SolidBrush white{Color(0xFFFFFFFF)};
        Pen frame{Color(0xFFADADAD)};
        Pen focus{Color(kFocusColour), 2.0f};
        graphics.FillRectangle(&face, 0.0f, 0.0f, float(m_width), float(m_height));
        DrawIcon(graphics, m_request.icon,
                 {float(kMargin), float(kMargin), float(kIconSize), float(kIconSize)});
        for (size_t i = 0; i < m_lines.size(); ++i)
            graphics.DrawString(m_lines[i], &m_font,
                                PointF{float(m_textLeft), float(kMargin) + m_lineHeight * float(i)},
                                &m_format, &text);
        if (!m_request.checkBoxText.empty())
        {
            RectF box{float(m_textLeft), float(m_checkTop), float(kCheckSize), float(kCheckSize)};
            graphics.FillRectangle(&white, box);
            graphics.DrawRectangle(&frame, box);
            if (m_checked)
            {
                Pen tick{Color(kTextColour), 2.0f};
                // Two strokes that meet at (5, 9) form the tick inside the 13-pixel square.
                graphics.DrawLine(&tick, box.X + 3, box.Y + 6, box.X + 5, box.Y + 9);
                graphics.DrawLine(&tick, box.X + 5, box.Y + 9, box.X + 10, box.Y + 3);
            }
            graphics.DrawString(m_request.checkBoxText, &m_font,
                                PointF{box.X + kCheckSize + 6, box.Y - 1}, &m_format, &text);
        }
        StringFormat centred(StringFormatFlagsNoWrap);
        centred.SetAlignment(StringAlignment::Center);
        centred.SetLineAlignment(StringAlignment::Center);
        // m_buttons and m_request.buttons run in parallel: the same index gives a button's
        // rectangle, label and answer.
        for (size_t i = 0; i < m_buttons.size(); ++i)
        {
            const WindowRect& r = m_buttons[i];
            RectF rect{float(r.left), float(r.top), float(r.Width()), float(r.Height())};
            graphics.FillRectangle(&white, rect);
            graphics.DrawRectangle(i == m_focus ? &focus : &frame, rect);
            graphics.DrawString(m_request.buttons[i].label, &m_font, rect, &centred, &text);
        }
    }

    // The answer of the key, or 0 when the box stays.
    int Key(KeySym key, bool& redraw)
    {
        // Set to true only when the focus or the tick changed, so other keys cost no repaint.
        redraw = false;
        const size_t count = m_buttons.size();
        switch (key)
        {
        case XK_Return:
        case XK_KP_Enter:
            return m_request.buttons[m_focus].answer;
        case XK_Escape:
            return EscapeAnswer();
        case XK_Tab:
        case XK_Right:
            m_focus = (m_focus + 1) % count;
            redraw = true;
            return 0;
        case XK_ISO_Left_Tab:
        case XK_Left:
            // Adding count before subtracting keeps the unsigned index from going below zero: with
            // three buttons, focus 0 moves to (0 + 3 - 1) % 3 = 2.
            m_focus = (m_focus + count - 1) % count;
            redraw = true;
            return 0;
        // Space belongs to the check box when there is one; otherwise it presses the focused
        // button, as Enter does.
        case XK_space:
            if (!m_request.checkBoxText.empty())
            {
                m_checked = !m_checked;
                redraw = true;
                return 0;
            }
            return m_request.buttons[m_focus].answer;
        default:
            return 0;
        }
    }

    // Returns the answer of the button under the point, or 0. A click on the check box row toggles
    // it and asks for a repaint; the focus stays where it was.
    int Click(int32_t x, int32_t y, bool& redraw)
    {
        redraw = false;
        for (size_t i = 0; i < m_buttons.size(); ++i)
            if (m_buttons[i].Contains(x, y))
                return m_request.buttons[i].answer;
        // The row reaches from the square to the right margin, so a click on the label toggles the
        // box as well.
        if (!m_request.checkBoxText.empty() && y >= m_checkTop && y < m_checkTop + kCheckSize &&
            x >= m_textLeft && x < m_width - kMargin)
        {
            m_checked = !m_checked;
            redraw = true;
        }
        return 0;
    }

    // Cancel when there is one, the only button of a one-button box; 0 otherwise.
    int EscapeAnswer() const
    {
        if (HasAnswer(kIdCancelAnswer))
            return kIdCancelAnswer;
        return m_request.buttons.size() == 1 ? m_request.buttons[0].answer : 0;
    }

    // Tries the request's own close answer, then the Escape rule, then No, and last the focused
    // button. A Yes/No box without a close answer ignores Escape but answers No (7) when its
    // window is closed.
    int CloseAnswer() const
    {
        if (m_request.closeAnswer != 0)
            return m_request.closeAnswer;
        if (int answer = EscapeAnswer())
            return answer;
        return HasAnswer(kIdNoAnswer) ? kIdNoAnswer : m_request.buttons[m_focus].answer;
    }

private:
    static constexpr int kIdCancelAnswer = 2;
    static constexpr int kIdNoAnswer = 7;

    bool HasAnswer(int answer) const
    {
        for (const DisplayBoxButton& button : m_request.buttons)
            if (button.answer == answer)
                return true;
        return false;
    }

    // A reference, not a copy: the request must outlive the box.
    const DisplayBoxRequest& m_request;
    std::vector<std::string> m_lines;
    bool m_checked;
    size_t m_focus;
    Font m_font;
    StringFormat m_format;
    float m_lineHeight = 14;
    // Starts at the margin; the constructor moves it right by 44 pixels, to 56, when there is an
    // icon.
    int32_t m_textLeft = kMargin;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_checkTop = 0;
    std::vector<WindowRect> m_buttons;
};

} // namespace

// Swaps the hook under the lock and hands back the old one, so a caller can restore it afterwards.
// A box already past its MapNotify is not affected unless it is mapped again.
DisplayBoxShownHook SetDisplayBoxShownHook(DisplayBoxShownHook hook)
{
    std::lock_guard lock(HookMutex());
    return std::exchange(Hook(), std::move(hook));
}

// Blocks the calling thread until the box is answered. The connection opened here carries only
// this box, so the loop can take each event without checking which window it is for.
DisplayBoxResult ShowDisplayBox(const std::string& displayName, const DisplayBoxRequest& request)
{
    DisplayBoxResult result;
    // Box needs a button for its focus index, so an empty list returns with shown still false,
    // just as a display that does not open does.
    if (request.buttons.empty())
        return result;
    auto* display = static_cast<::Display*>(OpenOwnXDisplay(displayName));
    if (display == nullptr)
        return result;
    result.shown = true;
    Box box(request);
    // Premultiplied ARGB is the layout CopyPictureToXWindow expects. The box never changes size,
    // so this one picture serves until the end.
    Bitmap picture(box.Width(), box.Height(), kPixelFormat32bppPArgb);
    box.Draw(picture);

    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.event_mask =
        ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    // With no background the server does not clear exposed parts before the picture is copied,
    // which avoids a flash.
    attributes.background_pixmap = 0;
    // Centred on the screen; a box larger than the screen starts at 0 so that its top left stays
    // visible.
    const int x = std::max(0, (DisplayWidth(display, screen) - box.Width()) / 2);
    const int y = std::max(0, (DisplayHeight(display, screen) - box.Height()) / 2);
    ::Window window = XCreateWindow(
        display, RootWindow(display, screen), x, y, unsigned(box.Width()), unsigned(box.Height()),
        0, CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixmap, &attributes);
    const std::string caption = Cp1252ToUtf8(request.caption);
    Atom utf8 = Intern(display, "UTF8_STRING");
    XChangeProperty(display, window, Intern(display, "_NET_WM_NAME"), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption.data()), int(caption.size()));
    // Sets the older WM_NAME too, for window managers that do not read _NET_WM_NAME.
    XStoreName(display, window, caption.c_str());
    Atom dialogType = Intern(display, "_NET_WM_WINDOW_TYPE_DIALOG");
    // For format 32 Xlib reads an array of longs, even where long has 64 bits. An Atom is an
    // unsigned long, so its address can be passed directly.
    XChangeProperty(display, window, Intern(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&dialogType), 1);
    Atom deleteWindow = Intern(display, "WM_DELETE_WINDOW");
    // With this protocol registered, closing the window arrives as a ClientMessage; without it,
    // the window manager may simply cut the connection.
    XSetWMProtocols(display, window, &deleteWindow, 1);
    // The window manager keeps the box above its owner's top-level window (a host's, for a
    // plug-in's window) and never behind it.
    if (request.owner != 0)
        if (const ::Window top = detail::TopLevelOf(display, request.owner))
            XSetTransientForHint(display, window, top);
    // A box that keeps its size.
    XSizeHints* hints = XAllocSizeHints();
    // Equal minimum and maximum sizes tell the window manager that the window cannot be resized.
    hints->flags = PMinSize | PMaxSize | PPosition;
    hints->min_width = hints->max_width = box.Width();
    hints->min_height = hints->max_height = box.Height();
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
    // Mapped only after the title, type, owner and size hints are set, since a window manager
    // reads them when the window appears.
    XMapRaised(display, window);

    int answer = 0;
    while (answer == 0)
    {
        XEvent event;
        // Also sends the requests still buffered, the mapping among them, before it waits.
        XNextEvent(display, &event);
        bool redraw = false;
        switch (event.type)
        {
        case MapNotify:
        {
            // X refuses the focus to a window that is not viewable, so it is requested here and
            // not right after XMapRaised. The sync makes the server handle the request before the
            // hook runs.
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XSync(display, False);
            DisplayBoxShownHook hook;
            {
                std::lock_guard lock(HookMutex());
                // Copied under the lock and called after it is released, so the hook may itself
                // call SetDisplayBoxShownHook without a deadlock.
                hook = Hook();
            }
            if (hook)
                hook(window);
            break;
        }
        case Expose:
            // The count tells how many Expose events of the series still follow; one copy of the
            // whole picture at the last of them is enough.
            if (event.xexpose.count == 0)
                CopyPictureToXWindow(display, window, picture,
                                     {0, 0, picture.GetWidth(), picture.GetHeight()});
            break;
        case KeyPress:
        {
            // Index 0 gives the key without its modifiers, so Shift+Tab arrives as plain Tab and
            // is turned into the backward key here.
            KeySym key = XLookupKeysym(&event.xkey, 0);
            if (key == XK_Tab && (event.xkey.state & ShiftMask))
                key = XK_ISO_Left_Tab;
            answer = box.Key(key, redraw);
            break;
        }
        case ButtonRelease:
            // Acts on release of the left button, and only the release position counts. Released
            // outside the box, it hits nothing.
            if (event.xbutton.button == Button1)
                answer = box.Click(event.xbutton.x, event.xbutton.y, redraw);
            break;
        case ClientMessage:
            if (Atom(event.xclient.data.l[0]) == deleteWindow)
                answer = box.CloseAnswer();
            break;
        default:
            break;
        }
        if (redraw)
        {
            box.Draw(picture);
            CopyPictureToXWindow(display, window, picture,
                                 {0, 0, picture.GetWidth(), picture.GetHeight()});
        }
    }
    result.answer = answer;
    // The check state is reported whichever way the box was answered, closing included.
    result.checked = box.IsChecked();
    XDestroyWindow(display, window);
    CloseOwnXDisplay(display);
    return result;
}

} // namespace platform
