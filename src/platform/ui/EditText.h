#pragma once
// The text model of the edit control: the text (Windows-1252), the caret and the selection,
// one level of undo, the clipboard commands and the keys an edit handles. Single-line and
// multi-line views share it; multi-line text ends its lines with CR LF.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform
{

// What a key did to the edit.
enum class EditKeyResult
{
    // Not an edit key: the caller handles it.
    NotHandled,
    // Moved the caret, changed the selection or the text.
    Handled,
    // Enter (single-line): the edit should end with its text.
    Commit,
    // Tab (single-line): the same, moving on to the next field.
    CommitNext,
    // Escape: the text went back to what it was when editing started.
    Cancel,
};

class EditTextModel
{
public:
    const std::string& GetText() const { return m_text; }
    // Replaces the whole text: the caret goes to its start and the undo is forgotten.
    void SetText(const std::string& text);
    // The text at which editing started (Escape goes back to it): the current one.
    void MarkStart() { m_startText = m_text; }
    const std::string& GetStartText() const { return m_startText; }

    // Selection: the anchor stays, the caret moves. Positions are clamped to the text.
    void SetSelection(size_t anchor, size_t caret);
    size_t GetSelectionStart() const { return std::min(m_anchor, m_caret); }
    size_t GetSelectionEnd() const { return std::max(m_anchor, m_caret); }
    size_t GetCaret() const { return m_caret; }
    bool HasSelection() const { return m_anchor != m_caret; }
    std::string GetSelectedText() const;

    // Options.
    void SetMultiLine(bool on) { m_multiLine = on; }
    bool IsMultiLine() const { return m_multiLine; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool IsReadOnly() const { return m_readOnly; }
    // A password edit shows this character for every one of its own and copies nothing.
    void SetPasswordCharacter(char character) { m_passwordCharacter = character; }
    char GetPasswordCharacter() const { return m_passwordCharacter; }
    // The text as shown.
    std::string GetDisplayText() const;

    // Editing; each answers whether the text changed. Read-only refuses them.
    bool ReplaceSelection(const std::string& text);
    // Typed character: printable ones only (control characters are keys).
    bool TypeCharacter(char character);
    bool Undo();
    bool Cut();
    bool Copy() const;
    bool Paste();
    bool Clear();
    void SelectAll();
    // Ctrl+Backspace: a selection is cleared; otherwise the white space before the caret,
    // the word before it and the white space before that word go.
    bool DeleteWordBeforeCaret();

    // Whether the commands can run (the rules of the edit's context menu).
    bool CanUndo() const { return m_hasUndo && !m_readOnly; }
    bool CanCut() const { return HasSelection() && !m_readOnly && m_passwordCharacter == 0; }
    bool CanCopy() const { return HasSelection() && m_passwordCharacter == 0; }
    bool CanPaste() const;
    bool CanClear() const { return HasSelection() && !m_readOnly; }
    bool CanSelectAll() const;

    // A key press (virtual key, with Shift and Ctrl as held). changed tells whether the text
    // changed.
    EditKeyResult KeyDown(uint32_t virtualKey, bool shift, bool control, bool& changed);

    // Lines of a multi-line text: the line of a position and where a line starts and ends
    // (before its line break).
    size_t LineOf(size_t position) const;
    size_t LineStart(size_t line) const;
    size_t LineEnd(size_t line) const;
    size_t GetLineCount() const;

private:
    void MoveCaret(size_t position, bool extend);
    void Remember();
    size_t WordLeft(size_t position) const;
    size_t WordRight(size_t position) const;

    std::string m_text;
    std::string m_startText;
    size_t m_anchor = 0;
    size_t m_caret = 0;
    bool m_multiLine = false;
    bool m_readOnly = false;
    char m_passwordCharacter = 0;
    // One level of undo: the text and selection before the last change; undo swaps them.
    bool m_hasUndo = false;
    std::string m_undoText;
    size_t m_undoAnchor = 0;
    size_t m_undoCaret = 0;
};

} // namespace platform
