/*
 * Keeps an edit's text, caret and selection and turns keys and commands into changes of them.
 * Insertions and deletions meet in ReplaceSelection, which applies the read-only and single-line
 * rules, saves the undo state and leaves the caret after the new text; deleting keys first select
 * what should go. Undo, Escape and SetText write the text directly instead. Positions are byte
 * offsets from 0 to the text's size, and lines are not stored but found by scanning for line
 * feeds. Each editing call returns whether the text changed, which the caller needs for repainting
 * and notifying.
 */
#include "platform/ui/EditText.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/WindowMessages.h"

namespace platform
{

namespace
{

bool IsWhiteSpace(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\v' ||
           character == '\f' || character == '\r';
}

} // namespace

void EditTextModel::SetText(const std::string& text)
{
    // Neither the read-only flag nor the single-line cut applies here. The text marked by
    // MarkStart also stays, so Escape still returns to that one.
    m_text = text;
    m_anchor = m_caret = 0;
    m_hasUndo = false;
}

void EditTextModel::SetSelection(size_t anchor, size_t caret)
{
    // Later substr and replace calls rely on both ends lying within the text, so they are clamped
    // here.
    m_anchor = std::min(anchor, m_text.size());
    m_caret = std::min(caret, m_text.size());
}

std::string EditTextModel::GetSelectedText() const
{
    return m_text.substr(GetSelectionStart(), GetSelectionEnd() - GetSelectionStart());
}

std::string EditTextModel::GetDisplayText() const
{
    // The masked text has the same length as the real one, so positions and line bounds can be
    // used on either.
    return m_passwordCharacter != 0 ? std::string(m_text.size(), m_passwordCharacter) : m_text;
}

void EditTextModel::Remember()
{
    // This has to run before the text is altered, and it overwrites the previous undo state.
    m_hasUndo = true;
    m_undoText = m_text;
    m_undoAnchor = m_anchor;
    m_undoCaret = m_caret;
}

bool EditTextModel::ReplaceSelection(const std::string& text)
{
    if (m_readOnly)
        return false;
    std::string inserted = text;
    // A single-line edit takes a pasted text up to its first line break.
    if (!m_multiLine)
        inserted = inserted.substr(0, inserted.find_first_of("\r\n"));
    if (inserted.empty() && !HasSelection())
        return false;
    // Saved only after the refusals above, so an edit that does nothing does not cost the user the
    // last undo.
    Remember();
    size_t start = GetSelectionStart();
    m_text.replace(start, GetSelectionEnd() - start, inserted);
    // The selection collapses behind the new text: replacing 1 to 3 of "hello" with "XY" gives
    // "hXYlo" and the caret at 3.
    m_anchor = m_caret = start + inserted.size();
    return true;
}

bool EditTextModel::TypeCharacter(char character)
{
    // Enter, Tab and Backspace do their work in KeyDown, so their control characters are refused
    // here and cannot act twice. The cast matters where char is signed: 0xE9 would be -23 and
    // count as a control character.
    if (uint8_t(character) < 0x20 || character == 0x7F)
        return false;
    return ReplaceSelection(std::string(1, character));
}

bool EditTextModel::Undo()
{
    if (!CanUndo())
        return false;
    // Undoing again takes the change back: the two states swap.
    std::swap(m_text, m_undoText);
    // Anchor and caret are swapped along with the text, since they are only valid for the text
    // they were saved with.
    std::swap(m_anchor, m_undoAnchor);
    std::swap(m_caret, m_undoCaret);
    return true;
}

bool EditTextModel::Copy() const
{
    if (!CanCopy())
        return false;
    SetClipboardText(GetSelectedText());
    return true;
}

bool EditTextModel::Cut()
{
    // Checked before anything is removed: in a password edit Copy refuses, and the selection would
    // be deleted without reaching the clipboard.
    if (!CanCut())
        return false;
    Copy();
    return ReplaceSelection({});
}

bool EditTextModel::CanPaste() const
{
    return !m_readOnly && ClipboardHasText();
}

bool EditTextModel::Paste()
{
    if (m_readOnly)
        return false;
    std::optional<std::string> text = GetClipboardText();
    // No clipboard text counts as no change. The text is taken up to its first NUL character, or
    // whole if it has none.
    return text && ReplaceSelection(text->substr(0, text->find('\0')));
}

bool EditTextModel::Clear()
{
    return CanClear() && ReplaceSelection({});
}

bool EditTextModel::CanSelectAll() const
{
    // False for an empty text or when everything is already selected, whichever end the caret is
    // at.
    return !m_text.empty() && !(GetSelectionStart() == 0 && GetSelectionEnd() == m_text.size());
}

void EditTextModel::SelectAll()
{
    m_anchor = 0;
    m_caret = m_text.size();
}

bool EditTextModel::DeleteWordBeforeCaret()
{
    if (HasSelection())
        return ReplaceSelection({});
    // Read-only is tested before the selection is set below; otherwise a refused deletion would
    // leave the word selected.
    if (m_caret == 0 || m_text.empty() || m_readOnly)
        return false;
    size_t end = std::min(m_caret, m_text.size());
    size_t p = end;
    // The three loops take blanks, a word, then blanks again. In "one two  " with the caret at 9,
    // p goes to 7, 4 and 3, and "one" is left.
    while (p > 0 && IsWhiteSpace(m_text[p - 1]))
        --p;
    while (p > 0 && !IsWhiteSpace(m_text[p - 1]))
        --p;
    while (p > 0 && IsWhiteSpace(m_text[p - 1]))
        --p;
    // The range is made the selection so that ReplaceSelection removes it. The undo state then
    // holds this selection, so undoing brings the word back selected.
    m_anchor = p;
    m_caret = end;
    return ReplaceSelection({});
}

size_t EditTextModel::LineOf(size_t position) const
{
    size_t line = 0;
    for (size_t i = 0; i < std::min(position, m_text.size()); ++i)
        if (m_text[i] == '\n')
            ++line;
    return line;
}

size_t EditTextModel::LineStart(size_t line) const
{
    size_t position = 0;
    for (size_t i = 0; i < line; ++i)
    {
        size_t feed = m_text.find('\n', position);
        // A line past the last one starts at the end of the text.
        if (feed == std::string::npos)
            return m_text.size();
        position = feed + 1;
    }
    return position;
}

size_t EditTextModel::LineEnd(size_t line) const
{
    size_t start = LineStart(line);
    size_t feed = m_text.find('\n', start);
    size_t end = feed == std::string::npos ? m_text.size() : feed;
    if (end > start && m_text[end - 1] == '\r')
        --end;
    return end;
}

size_t EditTextModel::GetLineCount() const
{
    // An empty text has one line, and a text that ends in a line break has an empty last line.
    return LineOf(m_text.size()) + 1;
}

size_t EditTextModel::WordLeft(size_t position) const
{
    // Blanks are passed first, then the word, so the caret stops at a word's start: 4 from
    // position 5 in "one two". WordRight goes the other way round and also stops at a word's
    // start, 4 from position 1.
    while (position > 0 && IsWhiteSpace(m_text[position - 1]))
        --position;
    while (position > 0 && !IsWhiteSpace(m_text[position - 1]))
        --position;
    return position;
}

size_t EditTextModel::WordRight(size_t position) const
{
    while (position < m_text.size() && !IsWhiteSpace(m_text[position]))
        ++position;
    while (position < m_text.size() && IsWhiteSpace(m_text[position]))
        ++position;
    return position;
}

void EditTextModel::MoveCaret(size_t position, bool extend)
{
    m_caret = std::min(position, m_text.size());
    if (!extend)
        m_anchor = m_caret;
}

EditKeyResult EditTextModel::KeyDown(uint32_t virtualKey, bool shift, bool control, bool& changed)
{
    changed = false;
    const size_t line = LineOf(m_caret);
    // The column is counted in characters from the current line, not remembered between presses.
    // From column 10 onto a line of 3 characters the caret lands at 3, and the next step continues
    // from column 3. On the first or last line, a step beyond the text does nothing.
    auto lineMove = [&](int32_t step)
    {
        size_t column = m_caret - LineStart(line);
        if ((step < 0 && line == 0) || (step > 0 && line + 1 >= GetLineCount()))
            return;
        size_t target = step < 0 ? line - 1 : line + 1;
        MoveCaret(std::min(LineStart(target) + column, LineEnd(target)), shift);
    };
    switch (virtualKey)
    {
    case kVkLeft:
        // Without Shift, an arrow first collapses the selection to the end it points at, even with
        // Ctrl held, and moves no further.
        if (HasSelection() && !shift)
            MoveCaret(GetSelectionStart(), false);
        else if (control)
            MoveCaret(WordLeft(m_caret), shift);
        else if (m_caret > 0)
            // A line break is passed over whole.
            MoveCaret(m_caret >= 2 && m_text.compare(m_caret - 2, 2, "\r\n") == 0 ? m_caret - 2
                                                                                  : m_caret - 1,
                      shift);
        return EditKeyResult::Handled;
    case kVkRight:
        if (HasSelection() && !shift)
            MoveCaret(GetSelectionEnd(), false);
        else if (control)
            MoveCaret(WordRight(m_caret), shift);
        else if (m_caret < m_text.size())
            MoveCaret(m_text.compare(m_caret, 2, "\r\n") == 0 ? m_caret + 2 : m_caret + 1, shift);
        return EditKeyResult::Handled;
    case kVkHome:
        // Home and End go to the ends of the text in a single-line edit or with Ctrl, and
        // otherwise to the ends of the current line.
        MoveCaret(control || !m_multiLine ? 0 : LineStart(line), shift);
        return EditKeyResult::Handled;
    case kVkEnd:
        MoveCaret(control || !m_multiLine ? m_text.size() : LineEnd(line), shift);
        return EditKeyResult::Handled;
    case kVkUp:
    // Page Up and Page Down move by a single line, like the arrows; in a single-line edit these
    // keys count as handled but do nothing.
    case kVkPrior:
        if (m_multiLine)
            lineMove(-1);
        return EditKeyResult::Handled;
    case kVkDown:
    case kVkNext:
        if (m_multiLine)
            lineMove(1);
        return EditKeyResult::Handled;
    case kVkDelete:
        if (shift)
            changed = Cut();
        else if (HasSelection())
            changed = ReplaceSelection({});
        else if (m_caret < m_text.size() && !m_readOnly)
        {
            // As in DeleteWordBeforeCaret, the character is selected and then replaced by nothing.
            // CR LF goes as a pair, so no half of a line break stays behind; Backspace does the
            // same to the left.
            m_anchor = m_text.compare(m_caret, 2, "\r\n") == 0 ? m_caret + 2 : m_caret + 1;
            changed = ReplaceSelection({});
        }
        return EditKeyResult::Handled;
    case kVkBack:
        if (control)
            changed = DeleteWordBeforeCaret();
        else if (HasSelection())
            changed = ReplaceSelection({});
        else if (m_caret > 0 && !m_readOnly)
        {
            m_anchor = m_caret >= 2 && m_text.compare(m_caret - 2, 2, "\r\n") == 0 ? m_caret - 2
                                                                                   : m_caret - 1;
            changed = ReplaceSelection({});
        }
        return EditKeyResult::Handled;
    case kVkInsert:
        if (control)
            Copy();
        else if (shift)
            changed = Paste();
        return EditKeyResult::Handled;
    case kVkReturn:
        if (!m_multiLine)
            return EditKeyResult::Commit;
        changed = ReplaceSelection("\r\n");
        return EditKeyResult::Handled;
    case kVkTab:
        if (!m_multiLine)
            return EditKeyResult::CommitNext;
        changed = ReplaceSelection("\t");
        return EditKeyResult::Handled;
    case kVkEscape:
        // Cancel is returned whether or not the text differs, but changed is set only for a real
        // difference, so an untouched edit sends no change notice.
        if (m_text != m_startText)
        {
            m_text = m_startText;
            m_anchor = m_caret = m_text.size();
            changed = true;
        }
        return EditKeyResult::Cancel;
    default:
        break;
    }
    // Without Ctrl, letter keys are left to arrive as characters through TypeCharacter.
    if (!control)
        return EditKeyResult::NotHandled;
    switch (virtualKey)
    {
    case 'A':
        SelectAll();
        return EditKeyResult::Handled;
    case 'C':
        Copy();
        return EditKeyResult::Handled;
    case 'X':
        changed = Cut();
        return EditKeyResult::Handled;
    case 'V':
        changed = Paste();
        return EditKeyResult::Handled;
    case 'Z':
        changed = Undo();
        return EditKeyResult::Handled;
    default:
        return EditKeyResult::NotHandled;
    }
}

} // namespace platform
