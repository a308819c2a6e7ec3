/*
 * Turns window messages into edits of the text model and paints the outcome. Keys, characters and
 * mouse positions go to m_model; when it reports a changed text, Changed scrolls, repaints and
 * notifies, while a mere caret move scrolls and repaints without notifying. Painting and hit
 * testing share m_scrollX, m_firstLine and the model's display text, so PositionX and PositionAt
 * must apply the same padding and scroll. An optional input filter, added on gaining focus, holds
 * a pointer to the control and has to be gone before the control is.
 */
#include "platform/ui/EditControl.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/draw/StringFormat.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/detail/TextMeasuring.h"

#include <algorithm>
#include <cmath>

namespace platform
{

namespace
{

constexpr float kPadding = 1.0f;
constexpr uint32_t kSelectionBackground = 0xFF3399FF;
constexpr uint32_t kSelectionText = 0xFFFFFFFF;

} // namespace

EditControl::EditControl() = default;

EditControl::~EditControl()
{
    // The filter's callback captures this, so it must go before the object does. Destroy is called
    // here, while the object is still an EditControl, because a virtual call made from the base
    // destructor would no longer reach this class's OnDestroy.
    RemoveOutsideClickFilter();
    Destroy();
}

bool EditControl::CreateEdit(uint32_t style, const WindowRect& rect, WindowHandle parent,
                             uint32_t controlId)
{
    m_controlId = controlId;
    // A fresh model drops the text, selection, undo and options of an earlier window when the
    // control is created again. The options are set after this reset, which would otherwise wipe
    // them.
    m_model = EditTextModel();
    m_model.SetMultiLine((style & kEsMultiline) != 0);
    m_model.SetReadOnly((style & kEsReadOnly) != 0);
    m_model.SetPasswordCharacter((style & kEsPassword) ? kPasswordBullet : 0);
    m_scrollX = 0;
    m_firstLine = 0;
    return Create({}, style | kWsChild, rect, parent);
}

bool EditControl::OnCreate()
{
    // With a requested height of 0 the font is sized from the client area, so it is built once the
    // window exists. This also applies a font spec that was set before creation.
    SetFontSpec(m_fontFamily, m_fontHeight, m_fontStyle);
    return true;
}

void EditControl::OnDestroy()
{
    RemoveOutsideClickFilter();
    m_selecting = false;
}

void EditControl::SetText(const std::string& text)
{
    // The scroll offsets belong to the old text and are cleared before Changed scrolls to the
    // caret, which the model has put at 0. Text set by the program notifies the parent just as
    // typing does.
    m_model.SetText(text);
    m_scrollX = 0;
    m_firstLine = 0;
    Changed();
}

void EditControl::SetSelection(size_t start, size_t end)
{
    m_model.SetSelection(start, end);
    ScrollToCaret();
    Invalidate();
}

void EditControl::SetReadOnly(bool readOnly)
{
    m_model.SetReadOnly(readOnly);
}

void EditControl::Undo()
{
    // The model answers false when there is nothing to undo or the edit is read-only; then there
    // is no repaint and no notification. Cut, Paste and Clear follow the same pattern.
    if (m_model.Undo())
        Changed();
}

void EditControl::Cut()
{
    if (m_model.Cut())
        Changed();
}

void EditControl::Copy()
{
    m_model.Copy();
}

void EditControl::Paste()
{
    if (m_model.Paste())
        Changed();
}

void EditControl::Clear()
{
    if (m_model.Clear())
        Changed();
}

void EditControl::SelectAll()
{
    // The model puts the caret at the end of the text, so the scroll below can move the view
    // there. The text itself is unchanged, so nothing is notified.
    m_model.SelectAll();
    ScrollToCaret();
    Invalidate();
}

void EditControl::SetFontSpec(const std::string& family, float height, int32_t style)
{
    // The conditional yields a new string, so passing m_fontFamily itself, as OnCreate does,
    // works.
    m_fontFamily = family.empty() ? "Arial" : family;
    // The requested height is kept, not the resolved one, so 0 still means the client height when
    // OnCreate builds the font again. The client height is read at the time of this call, and is
    // at least 1.
    m_fontHeight = height;
    m_fontStyle = style;
    float pixels = height > 0 ? height : float(std::max(1, GetClientRect().Height()));
    int32_t fontStyle = style == 1   ? FontStyleBold
                        : style == 2 ? FontStyleItalic
                                     : FontStyleRegular;
    // The cell height, as a whole number of pixels.
    m_font =
        std::make_unique<Font>(m_fontFamily, std::floor(pixels + 0.5f), fontStyle, Unit::Pixel);
    Invalidate();
}

void EditControl::SetTextColour(uint32_t argb)
{
    // The alpha is forced to opaque: 0x00FF0000 is stored as 0xFFFF0000, and the getter returns
    // that value.
    m_textColour = argb | 0xFF000000;
    Invalidate();
}

void EditControl::SetBackgroundColour(uint32_t argb)
{
    // An opaque background matters here because OnEraseBackground erases nothing and relies on
    // OnPaint to cover what was there.
    m_backgroundColour = argb | 0xFF000000;
    Invalidate();
}

void EditControl::NotifyParent(uint32_t code)
{
    // The code goes in the high 16 bits and the control id, cut to 16 bits, in the low ones:
    // kEnChange from control 5 is sent as 0x03000005. The last argument carries the control's
    // handle.
    if (GetParentWindow() != nullptr)
        WindowSystem::Get().SendMessage(GetParent(), kWmCommand,
                                        (uint64_t(code) << 16) | (m_controlId & 0xFFFF),
                                        int64_t(GetHandle()));
}

void EditControl::OnTextChanged()
{
    NotifyParent(kEnChange);
}

void EditControl::Changed()
{
    // The notification goes last, so an override of OnTextChanged or the parent's handler finds
    // the view already scrolled to the new caret.
    ScrollToCaret();
    Invalidate();
    OnTextChanged();
}

float EditControl::TextWidth(const std::string& text) const
{
    if (text.empty() || !m_font)
        return 0;
    RectF box;
    detail::MeasuringGraphics().MeasureString(text, m_font.get(), PointF{0, 0},
                                              &detail::SingleLineFormat(), &box);
    return box.Width;
}

float EditControl::LineHeight() const
{
    float height = m_font ? m_font->GetHeight() : 0;
    // The result is always positive, which PositionAt and ScrollToCaret need because they divide
    // by it.
    return height > 0 ? height : 16.0f;
}

float EditControl::PositionX(size_t position) const
{
    size_t line = m_model.LineOf(position);
    size_t start = m_model.LineStart(line);
    // Widths are measured on the displayed text, so a password edit measures its bullets.
    // Positions carry over because the display text has one character for each one of the real
    // text. The whole prefix from the line start is measured, not single characters added up.
    std::string shown = m_model.GetDisplayText();
    return kPadding - m_scrollX + TextWidth(shown.substr(start, position - start));
}

size_t EditControl::PositionAt(WindowPoint point) const
{
    size_t line = 0;
    if (m_model.IsMultiLine())
    {
        // While the mouse is captured the point can lie above the client area; a negative row
        // could not be converted to size_t. A point below the text is held to the last line.
        float row = std::max(0.0f, float(point.y) / LineHeight());
        line = std::min(m_firstLine + size_t(row), m_model.GetLineCount() - 1);
    }
    size_t start = m_model.LineStart(line);
    size_t end = m_model.LineEnd(line);
    std::string shown = m_model.GetDisplayText();
    // This undoes the padding and scroll that PositionX applies, giving a distance from the start
    // of the line.
    float x = float(point.x) - kPadding + m_scrollX;
    // The nearest boundary between two characters.
    float previous = 0;
    // Prefix widths are compared at their midpoints. With widths 10 and 18 after one and two
    // characters, x = 12 is past the first midpoint, 5, but before the second, 14, so the result
    // is start + 1. An x left of the text gives start, one beyond the last midpoint gives end.
    for (size_t position = start + 1; position <= end; ++position)
    {
        float width = TextWidth(shown.substr(start, position - start));
        if (x < (previous + width) / 2)
            return position - 1;
        previous = width;
    }
    return end;
}

void EditControl::ScrollToCaret()
{
    // The model can be changed before the window is created or after it is gone; there is then no
    // client area to scroll in.
    if (!Exists())
        return;
    const float clientWidth = float(GetClientRect().Width());
    if (m_model.IsMultiLine())
    {
        size_t line = m_model.LineOf(m_model.GetCaret());
        size_t rows = std::max<size_t>(1, size_t(float(GetClientRect().Height()) / LineHeight()));
        if (line < m_firstLine)
            m_firstLine = line;
        else if (line >= m_firstLine + rows)
            m_firstLine = line - rows + 1;
    }
    // Adding the scroll back gives the caret's place in unscrolled text, padding included. In a
    // client 100 wide, a caret at 151 with no scroll sets m_scrollX to 53 and shows at 98. If it
    // then moves to 21, it would show at -32, so m_scrollX drops to 20 and it shows at 1.
    float caretX = PositionX(m_model.GetCaret()) + m_scrollX;
    if (caretX - m_scrollX > clientWidth - 2 * kPadding)
        m_scrollX = caretX - clientWidth + 2 * kPadding;
    if (caretX - m_scrollX < kPadding)
        m_scrollX = std::max(0.0f, caretX - kPadding);
}

bool EditControl::OnEraseBackground(Graphics&)
{
    // Painting covers the whole client area.
    return true;
}

void EditControl::OnPaint(Graphics& graphics, const WindowRect&)
{
    const WindowRect client = GetClientRect();
    SolidBrush background{Color(m_backgroundColour)};
    graphics.FillRectangle(&background, 0.0f, 0.0f, float(client.Width()), float(client.Height()));
    if (!m_font)
        return;
    SolidBrush text{Color(m_textColour)};
    SolidBrush selectionBackground{Color(kSelectionBackground)};
    SolidBrush selectionText{Color(kSelectionText)};
    const std::string shown = m_model.GetDisplayText();
    const float lineHeight = LineHeight();
    const size_t selectionStart = m_model.GetSelectionStart();
    const size_t selectionEnd = m_model.GetSelectionEnd();
    const size_t lastLine = m_model.IsMultiLine() ? m_model.GetLineCount() : 1;
    for (size_t line = m_firstLine; line < lastLine; ++line)
    {
        // Lines above m_firstLine are skipped by the loop's start. In a single-line edit
        // m_firstLine stays 0 and the loop runs once, over the whole text.
        float y = float(line - m_firstLine) * lineHeight;
        if (y > float(client.Height()))
            break;
        size_t start = m_model.LineStart(line);
        size_t end = m_model.IsMultiLine() ? m_model.LineEnd(line) : shown.size();
        std::string lineText = shown.substr(start, end - start);
        graphics.DrawString(lineText, m_font.get(), PointF{kPadding - m_scrollX, y},
                            &detail::SingleLineFormat(), &text);
        // The selected part of the line, drawn over in the selection's colours.
        size_t from = std::max(start, selectionStart);
        size_t to = std::min(end, selectionEnd);
        if (from < to)
        {
            float left = PositionX(from);
            float right = PositionX(to);
            graphics.FillRectangle(&selectionBackground, left, y, right - left, lineHeight);
            graphics.DrawString(shown.substr(from, to - from), m_font.get(), PointF{left, y},
                                &detail::SingleLineFormat(), &selectionText);
        }
    }
    if (HasFocus() && !m_model.HasSelection())
    {
        size_t caretLine = m_model.LineOf(m_model.GetCaret());
        // The line numbers are unsigned, so a caret above the first shown line has to be ruled out
        // before the subtraction below.
        if (caretLine >= m_firstLine)
        {
            // Rounding down first gives the caret the same fraction of a pixel wherever the text
            // width ends: 12.7 becomes 12.5.
            float x = std::floor(PositionX(m_model.GetCaret())) + 0.5f;
            float y = float(caretLine - m_firstLine) * lineHeight;
            Pen caret{Color(m_textColour)};
            graphics.DrawLine(&caret, x, y, x, y + lineHeight);
        }
    }
}

void EditControl::OnKeyDown(uint32_t virtualKey, uint32_t, uint32_t)
{
    WindowSystem& system = WindowSystem::Get();
    bool changed = false;
    EditKeyResult result = m_model.KeyDown(virtualKey, system.IsKeyDown(kVkShift),
                                           system.IsKeyDown(kVkControl), changed);
    // Changed already scrolls and repaints, so the other branch serves keys that moved the caret
    // or selection only. Commit and cancel come afterwards: when Escape restores the text, the
    // change is notified before OnCancel runs.
    if (changed)
        Changed();
    else if (result != EditKeyResult::NotHandled)
    {
        ScrollToCaret();
        Invalidate();
    }
    if (result == EditKeyResult::Commit || result == EditKeyResult::CommitNext)
        OnCommit(result == EditKeyResult::CommitNext);
    else if (result == EditKeyResult::Cancel)
        OnCancel();
}

void EditControl::OnChar(uint32_t character, uint32_t, uint32_t)
{
    // Control keys arrive as key presses; Ctrl+Backspace types 127, which is no character.
    if (character > 0xFF || WindowSystem::Get().IsKeyDown(kVkControl))
        return;
    if (m_model.TypeCharacter(char(character)))
        Changed();
}

void EditControl::OnLButtonDown(uint32_t flags, WindowPoint point)
{
    if (!HasFocus())
        SetFocus();
    // Taking the focus runs OnSetFocus, which notifies the parent, and a handler there may destroy
    // this window; the press is then dropped.
    if (!Exists())
        return;
    size_t position = PositionAt(point);
    size_t anchor = (flags & kMkShift) ? m_model.GetSelectionStart() : position;
    m_model.SetSelection(anchor, position);
    m_selecting = true;
    // With the capture, moves and the release reach this control even when the mouse leaves it, so
    // a drag can go past its edges.
    SetCapture();
    ScrollToCaret();
    Invalidate();
}

void EditControl::OnLButtonDblClk(uint32_t, WindowPoint point)
{
    // The word under the mouse.
    const std::string& text = m_model.GetText();
    size_t position = PositionAt(point);
    size_t start = position;
    size_t end = position;
    // Anything but space, tab, CR and LF belongs to a word, punctuation included. In "one two",
    // position 5 selects 4 to 7. Between two blanks the selection is empty.
    auto isWord = [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; };
    while (start > 0 && isWord(text[start - 1]))
        --start;
    while (end < text.size() && isWord(text[end]))
        ++end;
    m_model.SetSelection(start, end);
    Invalidate();
}

void EditControl::OnMouseMove(uint32_t flags, WindowPoint point)
{
    if (!m_selecting || !(flags & kMkLButton))
        return;
    // The anchor is the end of the selection that is not the caret. With a selection from 3 to 8
    // and the caret at 3, the anchor is 8, so dragging back across the starting point keeps it in
    // place.
    m_model.SetSelection(m_model.GetSelectionStart() == m_model.GetCaret()
                             ? m_model.GetSelectionEnd()
                             : m_model.GetSelectionStart(),
                         PositionAt(point));
    ScrollToCaret();
    Invalidate();
}

void EditControl::OnLButtonUp(uint32_t, WindowPoint)
{
    // Only a drag begun in OnLButtonDown took the capture, so a release without one leaves the
    // capture alone.
    if (!m_selecting)
        return;
    m_selecting = false;
    ReleaseCapture();
}

void EditControl::OnSetFocus(WindowHandle)
{
    // Escape goes back to the text as it is now, so each time the focus arrives a new starting
    // text is set.
    m_model.MarkStart();
    // The rule is read when the focus arrives; switching it while the edit has the focus does not
    // add or remove a filter. An id of 0 means no filter is registered, which keeps a second one
    // from being added.
    if (m_outsideClickEnds && m_outsideClickFilter == 0)
    {
        const WindowHandle self = GetHandle();
        m_outsideClickFilter = WindowSystem::Get().AddInputFilter(
            [this, self](InputMessage& message)
            {
                WindowSystem& system = WindowSystem::Get();
                if (IsButtonDownMessage(message.message) && message.window != self &&
                    system.GetCapture() == 0 && system.GetFocus() == self)
                {
                    Window* parent = GetParentWindow();
                    // Moving the focus leads to OnKillFocus, which removes this very filter, so
                    // nothing captured is used after this call. Without a parent the focus goes to
                    // no window.
                    system.SetFocus(parent != nullptr ? parent->GetHandle() : 0);
                }
                // The press goes on to its window.
                return false;
            });
    }
    Invalidate();
    NotifyParent(kEnSetFocus);
}

void EditControl::OnKillFocus(WindowHandle)
{
    RemoveOutsideClickFilter();
    // OnPaint draws the caret only with the focus, so a repaint is needed to take it away.
    Invalidate();
    NotifyParent(kEnKillFocus);
}

bool EditControl::OnSetCursor(WindowHandle)
{
    WindowSystem::Get().SetCursor(kIdcIBeam);
    return true;
}

void EditControl::RemoveOutsideClickFilter()
{
    // The destructor, OnDestroy and OnKillFocus all call this, in whatever order they come; the
    // zero id makes the later calls do nothing.
    if (m_outsideClickFilter == 0)
        return;
    WindowSystem::Get().RemoveInputFilter(m_outsideClickFilter);
    m_outsideClickFilter = 0;
}

} // namespace platform
