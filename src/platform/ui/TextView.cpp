/*
 * Draws a TextBuffer as a scrolling column of equally high rows and turns keys, mouse and menu
 * commands into caret moves and edits. Caret moves from keys and mouse end in SetSelection. Edits
 * other than undo and redo go through ReplaceSelection, and all of them finish in Edited, which
 * scrolls to the caret, repaints and reports the edit. Columns become pixels as VisualColumn times
 * the character width; painting, scrolling and hit testing must share that rule, or the caret
 * would part from the text. Without a buffer just background and margin are painted and nothing
 * can be edited.
 */
#include "platform/ui/TextView.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/draw/StringFormat.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/detail/TextMeasuring.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform
{

namespace
{

// ARGB values in the order of the kTextColor indexes, since GetColor looks them up by position.
constexpr uint32_t kDefaultColors[kTextColorCount] = {
    0xFFFFFFFF, // background
    0xFF000000, // text
    0xFFF0F0F0, // selection margin
    0xFF808080, // margin text
    0xFFC0C0C0, // margin separator
    0xFF3399FF, // selected background
    0xFFFFFFFF, // selected text
};

struct MenuRow
{
    uint32_t command;
    const char* text;
};

// A row with a null text becomes a separator in LoadContextMenu.
constexpr MenuRow kMenuRows[] = {
    {kTextCommandUndo, "&Undo"},
    {kTextCommandRedo, "&Redo"},
    {0, nullptr},
    {kTextCommandCut, "Cu&t"},
    {kTextCommandCopy, "&Copy"},
    {kTextCommandPaste, "&Paste"},
    {kTextCommandDelete, "&Delete"},
    {0, nullptr},
    {kTextCommandSelectAll, "Select &All"},
};

// The cast matters: a char above 0x7F can be negative, and std::isalnum is undefined for negative
// values other than EOF.
bool IsWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

TextView::TextView()
{
    SetFont(m_fontFamily, m_fontHeight);
}

TextView::~TextView()
{
    // Destroyed here, while this class's members and overrides still exist; in the base destructor
    // they would already be gone.
    Destroy();
}

// The view keeps a plain pointer and does not own the buffer, which must outlive its use here. The
// old scroll line and selection are dropped because they may lie outside the new text.
void TextView::AttachBuffer(TextBuffer* buffer)
{
    m_buffer = buffer;
    m_firstLine = 0;
    m_anchor = m_caret = {};
    Invalidate();
}

void TextView::SetFont(const std::string& family, float height)
{
    m_fontFamily = family;
    m_fontHeight = std::max(height, 1.0f);
    m_font = std::make_unique<Font>(m_fontFamily, m_fontHeight, FontStyleRegular, Unit::Pixel);
    Invalidate();
}

float TextView::GetLineHeight() const
{
    // Lines are one cell of the font apart, a whole number of pixels.
    return std::max(std::round(m_fontHeight), 1.0f);
}

// Averages the width of ten characters, and all columns are then placed at multiples of it. The
// result is never 0, so callers get a usable width even without a font or a measurable string.
float TextView::GetCharWidth() const
{
    if (!m_font)
        return 1;
    RectF box;
    detail::MeasuringGraphics().MeasureString("XXXXXXXXXX", m_font.get(), PointF{0, 0},
                                              &detail::SingleLineFormat(), &box);
    return box.Width > 0 ? box.Width / 10 : 1;
}

void TextView::SetTabWidth(int32_t width)
{
    // VisualColumn divides by the tab width, so it must not reach 0.
    m_tabWidth = std::clamp(width, 1, 64);
    Invalidate();
}

void TextView::SetSelectionMargin(bool show)
{
    m_selectionMargin = show;
    Invalidate();
}

int32_t TextView::GetLineCount() const
{
    return m_buffer != nullptr ? m_buffer->GetLineCount() : 0;
}

// Without a window the row count of the last PaintLines call stands in for the client height. The
// result is at least 1, which the scrolling and paging arithmetic relies on.
int32_t TextView::GetScreenLines() const
{
    const float height =
        Exists() ? float(GetClientRect().Height()) : float(m_paintedLines) * GetLineHeight();
    return std::max(1, int32_t(height / GetLineHeight()));
}

void TextView::ScrollToLine(int32_t line)
{
    // The inner max keeps the upper bound from falling to -1 when there are no lines. The last
    // line may be scrolled up to the top row.
    m_firstLine = std::clamp(line, 0, std::max(GetLineCount() - 1, 0));
    Invalidate();
}

void TextView::InvalidateLines(int32_t first, int32_t last)
{
    if (!Exists())
        return;
    const WindowRect client = GetClientRect();
    const float height = GetLineHeight();
    const int32_t top = int32_t(std::floor(float(std::max(first - m_firstLine, 0)) * height));
    const int32_t bottom =
        last < 0 ? client.bottom
                 : int32_t(std::ceil(float(std::max(last - m_firstLine + 1, 0)) * height));
    InvalidateRect({client.left, top, client.right, std::min(bottom, client.bottom)}, false);
}

uint32_t TextView::GetColor(int index)
{
    return index >= 0 && index < kTextColorCount ? kDefaultColors[index] : 0xFF000000;
}

float TextView::TextLeft() const
{
    return m_selectionMargin ? GetMarginWidth() : GetHiddenMarginWidth();
}

// Counts the cells before a column, with each tab reaching to the next stop. With a tab width of
// 4, columns 1, 2 and 3 of "a", tab, "b" lie at cells 1, 4 and 5. It needs a buffer and a valid
// line; a column past the end counts as the end.
int32_t TextView::VisualColumn(int32_t line, int32_t column) const
{
    const std::string& text = m_buffer->GetLine(line);
    int32_t visual = 0;
    for (int32_t i = 0; i < column && i < int32_t(text.size()); ++i)
        visual = text[size_t(i)] == '\t' ? (visual / m_tabWidth + 1) * m_tabWidth : visual + 1;
    return visual;
}

// Draws part of a line with its tabs expanded to spaces and moves the origin behind it, so the
// next piece can follow directly. For "ab", tab, "c" with a tab width of 4, the piece from column
// 2 starts at cell 2: the tab becomes two spaces, "c" ends at cell 5, and the piece is three cells
// wide.
void TextView::DrawLinePiece(Graphics& graphics, PointF& origin, int32_t line, int32_t first,
                             int32_t count)
{
    if (m_buffer == nullptr || count <= 0)
        return;
    const std::string& text = m_buffer->GetLine(line);
    const float charWidth = GetCharWidth();
    // Tab stops are counted from the line's start, which lies left of the origin by the
    // columns before the piece.
    const float lineStart = origin.X - float(VisualColumn(line, first)) * charWidth;
    std::string shown;
    int32_t visual = VisualColumn(line, first);
    const int32_t startVisual = visual;
    for (int32_t i = first; i < first + count && i < int32_t(text.size()); ++i)
    {
        if (text[size_t(i)] == '\t')
        {
            const int32_t next = (visual / m_tabWidth + 1) * m_tabWidth;
            shown.append(size_t(next - visual), ' ');
            visual = next;
        }
        else
        {
            shown += text[size_t(i)];
            ++visual;
        }
    }
    const float width = float(visual - startVisual) * charWidth;
    // A background with zero alpha means none: the piece is drawn over what is already there.
    if ((m_pieceBackground >> 24) != 0)
    {
        SolidBrush background{Color(m_pieceBackground)};
        graphics.FillRectangle(&background, origin.X, origin.Y, width, GetLineHeight());
    }
    SolidBrush brush{Color(m_pieceText)};
    graphics.DrawString(shown, m_font.get(), origin, &detail::SingleLineFormat(), &brush);
    origin.X = lineStart + float(visual) * charWidth;
}

void TextView::DrawLine(Graphics& graphics, PointF origin, const RectF&, int32_t line)
{
    // Both colours are set for each line, because painting a selected part of the line above
    // leaves the selection's colours in them.
    m_pieceText = GetColor(kTextColorText) | 0xFF000000;
    m_pieceBackground = 0;
    DrawLinePiece(graphics, origin, line, 0, m_buffer->GetLineLength(line));
}

void TextView::PaintLines(Graphics& graphics, const RectF& rect, const RectF* shown)
{
    const float lineHeight = GetLineHeight();
    // Taken from the whole rectangle and before the early return, so that GetScreenLines does not
    // shrink with the part shown.
    m_paintedLines = std::max(1, int32_t(rect.Height / lineHeight));
    // The part painted: the rectangle, or what of it is shown; rows wholly outside it are
    // skipped, so that the work follows the shown part and not the rectangle's size.
    const RectF part = shown != nullptr ? IntersectRects(rect, *shown) : rect;
    if (part.Width <= 0 || part.Height <= 0)
        return;
    SolidBrush background{Color(GetColor(kTextColorBackground) | 0xFF000000)};
    graphics.FillRectangle(&background, part);
    const float marginWidth = GetMarginWidth();
    if (m_selectionMargin)
    {
        SolidBrush margin{Color(GetColor(kTextColorSelectionMargin) | 0xFF000000)};
        graphics.FillRectangle(&margin, rect.X, part.Y, marginWidth, part.Height);
        Pen separator{Color(GetColor(kTextColorMarginSeparator) | 0xFF000000)};
        graphics.DrawLine(&separator, rect.X + marginWidth - 0.5f, part.Y,
                          rect.X + marginWidth - 0.5f, part.Y + part.Height);
    }
    if (m_buffer == nullptr)
        return;
    const float left = rect.X + TextLeft() - m_scrollX;
    const TextPosition selectionStart = GetSelectionStart();
    const TextPosition selectionEnd = GetSelectionEnd();
    const float charWidth = GetCharWidth();
    // Limited before the conversion, as a float beyond the range of int32_t has no defined result;
    // half the range leaves room to add the first line.
    const int32_t rowsAbove =
        lineHeight > 0 ? int32_t(std::min(std::floor((part.Y - rect.Y) / lineHeight),
                                          float(std::numeric_limits<int32_t>::max() / 2)))
                       : 0;
    // A margin painter paints every row, shown margin or not, and below the text with line -1.
    for (int32_t row = m_firstLine + rowsAbove;; ++row)
    {
        // Without a margin painter the loop ends with the text. With one it runs on to the bottom
        // of the part, so the margin below the text is painted too; that needs a positive row
        // height, or y would never reach the bottom.
        const float y = rect.Y + float(row - m_firstLine) * lineHeight;
        if (y >= part.Y + part.Height ||
            (row >= GetLineCount() && (!m_marginPainter || lineHeight <= 0)))
            break;
        const bool inText = row < GetLineCount();
        const int32_t line = inText ? row : -1;
        if (m_marginPainter)
            m_marginPainter(graphics, RectF{rect.X, y, TextLeft(), lineHeight}, line,
                            inText ? m_buffer->GetLineFlags(line) : 0);
        if (!inText)
            continue;
        const RectF clip{rect.X + TextLeft(), y, rect.Width - TextLeft(), lineHeight};
        DrawLine(graphics, PointF{left, y}, clip, line);
        // The selected part of the line, drawn over in the selection's colours.
        if (HasSelection() && line >= selectionStart.line && line <= selectionEnd.line)
        {
            // Only the first and last lines are cut at the selection's columns. Line breaks get no
            // mark, so an empty line inside the selection shows nothing.
            const int32_t from = line == selectionStart.line ? selectionStart.column : 0;
            const int32_t to =
                line == selectionEnd.line ? selectionEnd.column : m_buffer->GetLineLength(line);
            PointF origin{left + float(VisualColumn(line, from)) * charWidth, y};
            m_pieceText = GetColor(kTextColorSelectedText) | 0xFF000000;
            m_pieceBackground = GetColor(kTextColorSelectedBackground) | 0xFF000000;
            DrawLinePiece(graphics, origin, line, from, to - from);
        }
    }
    // The half pixel below puts the one-pixel caret line on a pixel's centre, so it is not smeared
    // over two columns.
    if (Exists() && HasFocus() && m_caret.line >= m_firstLine)
    {
        const float x =
            std::floor(left + float(VisualColumn(m_caret.line, m_caret.column)) * charWidth) + 0.5f;
        const float y = rect.Y + float(m_caret.line - m_firstLine) * lineHeight;
        Pen caret{Color(GetColor(kTextColorText) | 0xFF000000)};
        graphics.DrawLine(&caret, x, y, x, y + lineHeight);
    }
}

bool TextView::OnEraseBackground(Graphics&)
{
    // Reports the background as erased: PaintLines fills it, and erasing it first would flicker.
    return true;
}

void TextView::OnPaint(Graphics& graphics, const WindowRect&)
{
    // The rows are laid out from the whole client area, whatever part of it needs painting.
    const WindowRect client = GetClientRect();
    PaintLines(graphics, RectF{0, 0, float(client.Width()), float(client.Height())});
}

// Editing --------------------------------------------------------------------------------------

void TextView::SetSelection(TextPosition anchor, TextPosition caret)
{
    if (m_buffer == nullptr)
        return;
    // The anchor stays where the selection began and may lie behind the caret. Both are clamped
    // here, so callers may pass columns past a line's end.
    m_anchor = m_buffer->Clamp(anchor);
    m_caret = m_buffer->Clamp(caret);
    EnsureCaretVisible();
    Invalidate();
}

void TextView::MoveCaret(TextPosition position, bool extend)
{
    const TextPosition anchor = extend ? m_anchor : position;
    SetSelection(anchor, position);
}

void TextView::EnsureCaretVisible()
{
    if (!Exists())
        return;
    const int32_t rows = GetScreenLines();
    if (m_caret.line < m_firstLine)
        m_firstLine = m_caret.line;
    else if (m_caret.line >= m_firstLine + rows)
        m_firstLine = m_caret.line - rows + 1;
    // Two pixels are kept free for the caret at the right edge. With 100 pixels of text width and
    // the caret at 150, the scroll becomes 52 and the caret shows at 98.
    const float width = float(GetClientRect().Width()) - TextLeft();
    const float x = float(VisualColumn(m_caret.line, m_caret.column)) * GetCharWidth();
    if (x - m_scrollX > width - 2)
        m_scrollX = x - width + 2;
    if (x < m_scrollX)
        m_scrollX = x;
}

// The handler is called last, so it finds the caret and the scroll position already settled.
void TextView::Edited(TextEdit edit)
{
    EnsureCaretVisible();
    Invalidate();
    OnTextEdited(edit);
}

// The common path of typing, pasting, cutting and deleting. The group makes the deletion and the
// insertion undo together. Either may do nothing: an empty selection deletes nothing and an empty
// text inserts nothing, and then no step is recorded for it.
void TextView::ReplaceSelection(const std::string& text, TextEdit edit)
{
    if (m_buffer == nullptr)
        return;
    m_buffer->BeginUndoGroup();
    const TextPosition start = GetSelectionStart();
    m_buffer->Delete(start, GetSelectionEnd());
    const TextPosition end = m_buffer->Insert(start, text);
    m_buffer->EndUndoGroup();
    m_anchor = m_caret = end;
    Edited(edit);
}

void TextView::InsertText(const std::string& text)
{
    // Empty text is stopped here because ReplaceSelection would take it as a plain deletion of the
    // selection.
    if (!text.empty())
        ReplaceSelection(text, TextEdit::Paste);
}

bool TextView::CanExecute(uint32_t command) const
{
    if (m_buffer == nullptr)
        return false;
    switch (command)
    {
    case kTextCommandUndo:
        return m_buffer->CanUndo();
    case kTextCommandRedo:
        return m_buffer->CanRedo();
    case kTextCommandCut:
    case kTextCommandCopy:
    case kTextCommandDelete:
        return HasSelection();
    case kTextCommandPaste:
        return GetClipboardText().has_value();
    case kTextCommandSelectAll:
        return true;
    default:
        return false;
    }
}

// CanExecute comes first and guarantees the buffer, a step to undo or redo, and a selection to cut
// or copy, so the cases do not check again.
bool TextView::ExecuteCommand(uint32_t command)
{
    if (!CanExecute(command))
        return false;
    TextPosition caret;
    switch (command)
    {
    case kTextCommandUndo:
        m_buffer->Undo(caret);
        m_anchor = m_caret = m_buffer->Clamp(caret);
        Edited(TextEdit::Undo);
        return true;
    case kTextCommandRedo:
        m_buffer->Redo(caret);
        m_anchor = m_caret = m_buffer->Clamp(caret);
        Edited(TextEdit::Redo);
        return true;
    case kTextCommandCut:
        // The text must be copied before the next call removes it from the buffer.
        SetClipboardText(m_buffer->GetText(m_anchor, m_caret));
        ReplaceSelection({}, TextEdit::Cut);
        return true;
    case kTextCommandCopy:
        SetClipboardText(m_buffer->GetText(m_anchor, m_caret));
        return true;
    case kTextCommandPaste:
        ReplaceSelection(GetClipboardText().value_or(std::string()), TextEdit::Paste);
        return true;
    case kTextCommandDelete:
        ReplaceSelection({}, TextEdit::Delete);
        return true;
    case kTextCommandSelectAll:
    {
        const int32_t last = GetLineCount() - 1;
        SetSelection({0, 0}, {last, m_buffer->GetLineLength(last)});
        return true;
    }
    default:
        return false;
    }
}

void TextView::OnKeyDown(uint32_t virtualKey, uint32_t, uint32_t)
{
    if (m_buffer == nullptr)
        return;
    const bool shift = IsKeyDown(kVkShift);
    const bool control = IsKeyDown(kVkControl);
    TextPosition caret = m_caret;
    const int32_t length = m_buffer->GetLineLength(caret.line);
    switch (virtualKey)
    {
    case kVkLeft:
        // Skips back over separators and then over the word before them, within the line: from the
        // end of "foo bar" the caret goes to column 4. At column 0 it stays.
        if (control)
        {
            const std::string& text = m_buffer->GetLine(caret.line);
            while (caret.column > 0 && !IsWordCharacter(text[size_t(caret.column - 1)]))
                --caret.column;
            while (caret.column > 0 && IsWordCharacter(text[size_t(caret.column - 1)]))
                --caret.column;
        }
        else if (caret.column > 0)
            --caret.column;
        else if (caret.line > 0)
            caret = {caret.line - 1, m_buffer->GetLineLength(caret.line - 1)};
        MoveCaret(caret, shift);
        return;
    case kVkRight:
        // Leaves the current word and then the separators behind it, so from column 0 of "foo bar"
        // the caret lands on column 4, the start of the next word.
        if (control)
        {
            const std::string& text = m_buffer->GetLine(caret.line);
            while (caret.column < length && IsWordCharacter(text[size_t(caret.column)]))
                ++caret.column;
            while (caret.column < length && !IsWordCharacter(text[size_t(caret.column)]))
                ++caret.column;
        }
        else if (caret.column < length)
            ++caret.column;
        else if (caret.line + 1 < GetLineCount())
            caret = {caret.line + 1, 0};
        MoveCaret(caret, shift);
        return;
    case kVkUp:
    case kVkDown:
    case kVkPrior:
    case kVkNext:
    {
        // A page is one row less than the view shows, so one line stays visible as context: 20
        // rows move by 19. The column is passed on unchanged and SetSelection limits it to the new
        // line.
        const int32_t page = std::max(GetScreenLines() - 1, 1);
        const int32_t delta = virtualKey == kVkUp      ? -1
                              : virtualKey == kVkDown  ? 1
                              : virtualKey == kVkPrior ? -page
                                                       : page;
        caret.line = std::clamp(caret.line + delta, 0, GetLineCount() - 1);
        MoveCaret(caret, shift);
        return;
    }
    case kVkHome:
        MoveCaret(control ? TextPosition{} : TextPosition{caret.line, 0}, shift);
        return;
    case kVkEnd:
        MoveCaret(
            control ? TextPosition{GetLineCount() - 1, m_buffer->GetLineLength(GetLineCount() - 1)}
                    : TextPosition{caret.line, length},
            shift);
        return;
    case kVkBack:
    case kVkDelete:
        if (!HasSelection())
        {
            // Without a selection, one is made over the neighbouring character and then deleted
            // like any other. At a line's edge the neighbour is the line break, so the two lines
            // join. At either end of the text there is no neighbour and nothing happens.
            TextPosition other = caret;
            if (virtualKey == kVkBack)
            {
                if (caret.column > 0)
                    --other.column;
                else if (caret.line > 0)
                    other = {caret.line - 1, m_buffer->GetLineLength(caret.line - 1)};
            }
            else if (caret.column < length)
                ++other.column;
            else if (caret.line + 1 < GetLineCount())
                other = {caret.line + 1, 0};
            if (other == caret)
                return;
            m_anchor = other;
        }
        ReplaceSelection({}, TextEdit::Key);
        return;
    case kVkReturn:
        ReplaceSelection("\r\n", TextEdit::Key);
        return;
    default:
        break;
    }
    // From here on only Ctrl shortcuts remain; plain letters are inserted by OnChar.
    // ExecuteCommand does its own check, so a shortcut with nothing to act on is ignored.
    if (!control)
        return;
    switch (virtualKey)
    {
    case 'A':
        ExecuteCommand(kTextCommandSelectAll);
        break;
    case 'C':
    case kVkInsert:
        ExecuteCommand(kTextCommandCopy);
        break;
    case 'X':
        ExecuteCommand(kTextCommandCut);
        break;
    case 'V':
        ExecuteCommand(kTextCommandPaste);
        break;
    case 'Z':
        ExecuteCommand(shift ? kTextCommandRedo : kTextCommandUndo);
        break;
    case 'Y':
        ExecuteCommand(kTextCommandRedo);
        break;
    default:
        break;
    }
}

void TextView::OnChar(uint32_t character, uint32_t, uint32_t)
{
    // Control keys and Ctrl combinations arrive as key presses.
    if (m_buffer == nullptr || character > 0xFF || IsKeyDown(kVkControl) ||
        (character < 0x20 && character != '\t'))
        return;
    // The buffer holds one byte per character, which is why codes above 0xFF were turned away
    // before this conversion.
    ReplaceSelection(std::string(1, char(character)), TextEdit::Typing);
}

TextPosition TextView::PositionAt(WindowPoint point) const
{
    if (m_buffer == nullptr)
        return {};
    // Points above or below the text fall on its first or last line. Within a line the middle of
    // each character decides: with cells 8 pixels wide, an x of 3 gives column 0 and an x of 4
    // column 1. A tab is split at the middle of its full expanded width.
    const int32_t line = std::clamp(
        m_firstLine + int32_t(std::floor(float(point.y) / GetLineHeight())), 0, GetLineCount() - 1);
    const float x = float(point.x) - TextLeft() + m_scrollX;
    const float charWidth = GetCharWidth();
    // The nearest boundary between two characters.
    for (int32_t column = 0; column < m_buffer->GetLineLength(line); ++column)
    {
        const float left = float(VisualColumn(line, column)) * charWidth;
        const float right = float(VisualColumn(line, column + 1)) * charWidth;
        if (x < (left + right) / 2)
            return {line, column};
    }
    return {line, m_buffer->GetLineLength(line)};
}

void TextView::OnLButtonDown(uint32_t flags, WindowPoint point)
{
    // Taking the focus can run other handlers, so the window and the buffer are checked after it
    // and not before.
    if (!HasFocus())
        SetFocus();
    if (!Exists() || m_buffer == nullptr)
        return;
    MoveCaret(PositionAt(point), (flags & kMkShift) != 0);
    m_selecting = true;
    // Captured so that a drag which leaves the view still reports its moves here.
    SetCapture();
}

void TextView::OnMouseMove(uint32_t flags, WindowPoint point)
{
    // The button is tested as well, so a drag whose release never arrived does not go on
    // selecting.
    if (m_selecting && (flags & kMkLButton))
        MoveCaret(PositionAt(point), true);
}

void TextView::OnLButtonUp(uint32_t, WindowPoint)
{
    if (!m_selecting)
        return;
    m_selecting = false;
    ReleaseCapture();
}

// The rows are greyed by what CanExecute says at this moment, so the menu has to be loaded afresh
// each time it opens. Returning false would keep it from opening.
bool TextView::LoadContextMenu(PopupMenu& menu)
{
    for (const MenuRow& row : kMenuRows)
    {
        if (row.text == nullptr)
            menu.AppendSeparator();
        else
            menu.AppendItem(CanExecute(row.command) ? kMfString : kMfGrayed, row.command, row.text);
    }
    return true;
}

void TextView::OnRButtonDown(uint32_t, WindowPoint point)
{
    if (!HasFocus())
        SetFocus();
    PopupMenu menu;
    if (!Exists() || !LoadContextMenu(menu))
        return;
    // Set only while the menu is tracked; the handler below clears it when tracking throws, or it
    // would stay set for good.
    m_showingOwnMenu = true;
    uint32_t command = 0;
    try
    {
        command = TrackPopupMenu(menu, kTpmReturnCmd | kTpmRightButton, ClientToScreen(point),
                                 GetHandle());
    }
    catch (...)
    {
        m_showingOwnMenu = false;
        throw;
    }
    m_showingOwnMenu = false;
    if (command != 0)
        OnCommand(command, 0);
}

// Ids outside the text command range go to OnMenuCommand, which lets a menu carry further items.
// The command counts as handled even if ExecuteCommand declined it.
bool TextView::OnCommand(uint32_t id, uint32_t)
{
    if (id >= kTextCommandFirst && id <= kTextCommandLast)
        ExecuteCommand(id);
    else
        OnMenuCommand(id);
    return true;
}

bool TextView::OnMouseWheel(uint32_t, int32_t delta, WindowPoint)
{
    // A usual wheel notch of 120 moves three lines, and a positive delta scrolls towards the
    // start. Deltas below 40 divide to 0 and move nothing.
    ScrollToLine(m_firstLine - delta / 40);
    return true;
}

bool TextView::OnSetCursor(WindowHandle)
{
    WindowSystem::Get().SetCursor(kIdcIBeam);
    return true;
}

void TextView::OnSetFocus(WindowHandle)
{
    Invalidate();
}

void TextView::OnKillFocus(WindowHandle)
{
    // Ends a running drag, so later mouse moves leave the selection alone; the repaint removes the
    // caret, which is drawn only with the focus.
    m_selecting = false;
    Invalidate();
}

} // namespace platform
