/*
 * Holds a text as a list of lines that is never empty and edits it through two primitives,
 * InsertLines and DeleteLines. Insert and Delete run one of them and record it as a step; Undo and
 * Redo move steps between two stacks and replay them through the same primitives. Positions passed
 * to an edit are clamped to the text. A step's positions fit just the text it was recorded
 * against, so steps must be replayed strictly last in, first out.
 */
#include "platform/ui/TextBuffer.h"

#include <algorithm>

namespace platform
{

// The text split at CR LF, LF and CR, each piece with its break.
std::vector<TextBuffer::Piece> TextBuffer::SplitTextPieces(const std::string& text)
{
    // Each break opens another piece, so a text that ends in a break yields a final empty one, and
    // an empty text yields a single empty piece. The line list relies on getting at least one.
    std::vector<Piece> lines(1);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\r' || c == '\n')
        {
            // CR LF counts as one break and its LF is skipped below; otherwise it would open a
            // second, empty line.
            const bool pair = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
            lines.back().end = pair ? "\r\n" : std::string(1, c);
            i += pair ? 1 : 0;
            lines.emplace_back();
        }
        else
            lines.back().text += c;
    }
    return lines;
}

TextBuffer::TextBuffer()
{
    InitNew();
}

void TextBuffer::SetText(const std::string& text)
{
    m_lines.clear();
    for (Piece& piece : SplitTextPieces(text))
        m_lines.push_back({std::move(piece.text), std::move(piece.end), 0});
    m_undo.clear();
    m_redo.clear();
    ++m_changes;
}

std::string TextBuffer::GetText() const
{
    return GetText({0, 0}, {GetLineCount() - 1, GetLineLength(GetLineCount() - 1)});
}

std::string TextBuffer::GetText(TextPosition from, TextPosition to) const
{
    std::string text;
    for (const Piece& piece : GetPieces(from, to))
        text += piece.text + piece.end;
    return text;
}

// The first piece is cut at the start column and the last at the end column. The last has no
// break, since the break of its line lies outside the range.
std::vector<TextBuffer::Piece> TextBuffer::GetPieces(TextPosition from, TextPosition to) const
{
    from = Clamp(from);
    to = Clamp(to);
    if (to < from)
        std::swap(from, to);
    std::vector<Piece> pieces;
    for (int32_t line = from.line; line <= to.line; ++line)
    {
        const std::string& content = GetLine(line);
        const size_t first = line == from.line ? size_t(from.column) : 0;
        const size_t last = line == to.line ? size_t(to.column) : content.size();
        pieces.push_back({content.substr(first, last - first),
                          line != to.line ? m_lines[size_t(line)].end : std::string()});
    }
    return pieces;
}

uint32_t TextBuffer::GetLineFlags(int32_t line) const
{
    return line >= 0 && line < GetLineCount() ? m_lines[size_t(line)].flags : 0;
}

void TextBuffer::SetLineFlags(int32_t line, uint32_t flags)
{
    if (line >= 0 && line < GetLineCount())
        m_lines[size_t(line)].flags = flags;
}

// With exclusive the bits are cleared on all lines first, even if the line is out of range, so a
// line of -1 just clears them.
void TextBuffer::SetLineFlag(int32_t line, uint32_t mask, bool on, bool exclusive)
{
    if (exclusive)
        for (Line& each : m_lines)
            each.flags &= ~mask;
    if (line >= 0 && line < GetLineCount())
        m_lines[size_t(line)].flags =
            on ? m_lines[size_t(line)].flags | mask : m_lines[size_t(line)].flags & ~mask;
}

int32_t TextBuffer::FindLineWithFlag(uint32_t mask, int32_t start) const
{
    for (int32_t line = std::max(start, 0); line < GetLineCount(); ++line)
        if (m_lines[size_t(line)].flags & mask)
            return line;
    return -1;
}

TextPosition TextBuffer::Clamp(TextPosition position) const
{
    position.line = std::clamp(position.line, 0, GetLineCount() - 1);
    position.column = std::clamp(position.column, 0, GetLineLength(position.line));
    return position;
}

int32_t TextBuffer::OffsetOf(TextPosition position) const
{
    position = Clamp(position);
    int32_t offset = 0;
    for (int32_t line = 0; line < position.line; ++line)
        offset += GetLineLength(line) + int32_t(m_lines[size_t(line)].end.size());
    return offset + position.column;
}

TextPosition TextBuffer::PositionOf(int32_t offset) const
{
    offset = std::max(offset, 0);
    for (int32_t line = 0; line < GetLineCount(); ++line)
    {
        const int32_t length = GetLineLength(line);
        const int32_t breakLength = int32_t(m_lines[size_t(line)].end.size());
        if (offset < length + breakLength || line == GetLineCount() - 1)
            return {line, std::min(offset, length)};
        offset -= length + breakLength;
    }
    return {};
}

TextPosition TextBuffer::InsertLines(TextPosition at, std::vector<Piece> pieces,
                                     const std::vector<uint32_t>* flags)
{
    at = Clamp(at);
    if (pieces.empty())
        return at;
    // What lies right of the insertion point is set aside, with the line's break, and goes behind
    // the last piece. Inserting "x", CR LF, "y" at column 1 of "ab" leaves "ax" and "yb". The end
    // position is taken before the rest is appended, so it points behind the "y".
    Line& first = m_lines[size_t(at.line)];
    const std::string rest = first.text.substr(size_t(at.column));
    const std::string restEnd = first.end;
    first.text.erase(size_t(at.column));
    first.text += pieces.front().text;
    first.end = pieces.front().end;
    // The line that is split keeps its flags; the lines made after it start without any, or
    // take back the flags they had before an undone deletion.
    std::vector<Line> added;
    for (size_t i = 1; i < pieces.size(); ++i)
        added.push_back({std::move(pieces[i].text), std::move(pieces[i].end),
                         flags != nullptr && i - 1 < flags->size() ? (*flags)[i - 1] : 0});
    m_lines.insert(m_lines.begin() + at.line + 1, added.begin(), added.end());
    const int32_t lastLine = at.line + int32_t(added.size());
    TextPosition end{lastLine, GetLineLength(lastLine)};
    m_lines[size_t(lastLine)].text += rest;
    m_lines[size_t(lastLine)].end = restEnd;
    ++m_changes;
    return end;
}

void TextBuffer::DeleteLines(TextPosition from, TextPosition to, std::vector<Piece>& pieces,
                             std::vector<uint32_t>& flags)
{
    from = Clamp(from);
    to = Clamp(to);
    if (to < from)
        std::swap(from, to);
    // Pieces and flags are collected before the lines change, as they are what InsertLines needs
    // to put the range back. The first line survives with its own flags, so only those of the
    // later lines are saved.
    pieces = GetPieces(from, to);
    flags.clear();
    for (int32_t line = from.line + 1; line <= to.line; ++line)
        flags.push_back(m_lines[size_t(line)].flags);
    const std::string tail = GetLine(to.line).substr(size_t(to.column));
    const std::string tailEnd = m_lines[size_t(to.line)].end;
    m_lines[size_t(from.line)].text.erase(size_t(from.column));
    m_lines[size_t(from.line)].text += tail;
    m_lines[size_t(from.line)].end = tailEnd;
    m_lines.erase(m_lines.begin() + from.line + 1, m_lines.begin() + to.line + 1);
    ++m_changes;
}

TextPosition TextBuffer::Insert(TextPosition at, const std::string& text)
{
    at = Clamp(at);
    if (text.empty())
        return at;
    Step step;
    step.insert = true;
    step.from = at;
    step.pieces = SplitTextPieces(text);
    step.to = InsertLines(at, step.pieces, nullptr);
    Record(std::move(step));
    return m_undo.back().to;
}

void TextBuffer::Delete(TextPosition from, TextPosition to)
{
    from = Clamp(from);
    to = Clamp(to);
    if (to < from)
        std::swap(from, to);
    if (from == to)
        return;
    Step step;
    step.from = from;
    step.to = to;
    DeleteLines(from, to, step.pieces, step.flags);
    Record(std::move(step));
}

void TextBuffer::BeginUndoGroup()
{
    // Only the outermost Begin takes a new number. Group 0 means no group, and such steps undo one
    // at a time.
    if (m_groupDepth++ == 0)
        m_group = m_nextGroup++;
}

void TextBuffer::EndUndoGroup()
{
    if (m_groupDepth > 0 && --m_groupDepth == 0)
        m_group = 0;
}

void TextBuffer::Record(Step step)
{
    step.group = m_group;
    m_undo.push_back(std::move(step));
    m_redo.clear();
}

// Moves the newest step across, followed by those directly below it in the same group. Undo pops
// them newest first, which leaves the oldest on top of the redo stack, so redo runs them in their
// first order. The caret ends where the last replayed step puts it.
bool TextBuffer::Replay(std::vector<Step>& from, std::vector<Step>& to, bool undo,
                        TextPosition& caret)
{
    if (from.empty())
        return false;
    const uint32_t group = from.back().group;
    do
    {
        Step step = std::move(from.back());
        from.pop_back();
        // Undoing an insertion and redoing a deletion remove the text; the others put it back.
        if (step.insert == undo)
        {
            // The step's pieces and flags are written anew here, so flags set on those lines after
            // the insertion come back when it is redone.
            DeleteLines(step.from, step.to, step.pieces, step.flags);
            caret = step.from;
        }
        else
            caret = InsertLines(step.from, step.pieces, &step.flags);
        to.push_back(std::move(step));
    } while (group != 0 && !from.empty() && from.back().group == group);
    return true;
}

bool TextBuffer::Undo(TextPosition& caret)
{
    return Replay(m_undo, m_redo, true, caret);
}

bool TextBuffer::Redo(TextPosition& caret)
{
    return Replay(m_redo, m_undo, false, caret);
}

} // namespace platform
