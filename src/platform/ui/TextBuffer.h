#pragma once
// The text buffer of the text-editor kit: lines of Windows-1252 text, each with a word of
// flags (markers, the error line) that stays with its line through edits, and undo and redo
// of every insertion and deletion. Each line keeps the line break it ends with (CR LF, LF or
// CR), so the text reads back as it was given; breaks typed into it are CR LF.

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

struct TextPosition
{
    int32_t line = 0;
    int32_t column = 0;
    auto operator<=>(const TextPosition&) const = default;
};

class TextBuffer
{
public:
    TextBuffer();

    // One empty line, no flags, nothing to undo.
    void InitNew() { SetText({}); }
    // Lines end at CR LF, LF or CR; flags and the undo history are cleared.
    void SetText(const std::string& text);
    std::string GetText() const;
    std::string GetText(TextPosition from, TextPosition to) const;

    int32_t GetLineCount() const { return int32_t(m_lines.size()); }
    const std::string& GetLine(int32_t line) const { return m_lines[size_t(line)].text; }
    int32_t GetLineLength(int32_t line) const { return int32_t(GetLine(line).size()); }
    uint32_t GetLineFlags(int32_t line) const;
    void SetLineFlags(int32_t line, uint32_t flags);
    // Sets or clears the bits of the mask on one line; with exclusive, clears them on every
    // other line (one error line at a time).
    void SetLineFlag(int32_t line, uint32_t mask, bool on, bool exclusive = false);
    // The first line at or after start with any bit of the mask; -1 when none.
    int32_t FindLineWithFlag(uint32_t mask, int32_t start = 0) const;

    // The position limited to the text.
    TextPosition Clamp(TextPosition position) const;
    // Character offsets in the text, and back (a line break belongs to the line it ends;
    // offsets past the end give the end).
    int32_t OffsetOf(TextPosition position) const;
    TextPosition PositionOf(int32_t offset) const;
    int32_t GetLineOfOffset(int32_t offset) const { return PositionOf(offset).line; }

    // Editing; both record an undo step and clear the redo steps. Insert answers where the
    // inserted text ends.
    TextPosition Insert(TextPosition at, const std::string& text);
    void Delete(TextPosition from, TextPosition to);
    // Edits between Begin and End undo and redo as one step.
    void BeginUndoGroup();
    void EndUndoGroup();
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // Each answers where the caret goes; false when there was nothing to do.
    bool Undo(TextPosition& caret);
    bool Redo(TextPosition& caret);
    // Counts every change of the text.
    uint32_t GetChangeCount() const { return m_changes; }

private:
    struct Line
    {
        std::string text;
        // The break that ends the line; empty for the last line.
        std::string end;
        uint32_t flags = 0;
    };
    // A piece of text with the break that ends it: the form in which undo steps keep their
    // text, since a joined text can read back with other breaks (a lone CR before an empty
    // line that ends in LF joins into one CR LF).
    struct Piece
    {
        std::string text;
        std::string end;
    };
    struct Step
    {
        bool insert = false;
        TextPosition from;
        TextPosition to;
        std::vector<Piece> pieces;
        // Flags of the lines after the first that the step's text spans.
        std::vector<uint32_t> flags;
        uint32_t group = 0;
    };

    static std::vector<Piece> SplitTextPieces(const std::string& text);
    std::vector<Piece> GetPieces(TextPosition from, TextPosition to) const;
    TextPosition InsertLines(TextPosition at, std::vector<Piece> pieces,
                             const std::vector<uint32_t>* flags);
    void DeleteLines(TextPosition from, TextPosition to, std::vector<Piece>& pieces,
                     std::vector<uint32_t>& flags);
    void Record(Step step);
    bool Replay(std::vector<Step>& from, std::vector<Step>& to, bool undo, TextPosition& caret);

    std::vector<Line> m_lines;
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    uint32_t m_groupDepth = 0;
    uint32_t m_group = 0;
    uint32_t m_nextGroup = 1;
    uint32_t m_changes = 0;
};

} // namespace platform
