#pragma once
// The multi-line text editor of code components. So far it works without a window: it holds
// the text with its lines, the first visible line and the number of lines a drawn body shows,
// the error line, the per-line markers and the line records that the owner's checker fills. It
// draws its text into a component's body from a cached picture that is painted anew only after
// a new state, a new size or FreeBackBuffer. The editing window grows from it.

#include "editor/code/CodeSpan.h"
#include "editor/code/MultiLineStateData.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IMultiLineEditorOwner;

namespace platform
{
class Graphics;
}

class CMultiLineEditor
{
public:
    explicit CMultiLineEditor(IMultiLineEditorOwner* owner);
    virtual ~CMultiLineEditor();
    CMultiLineEditor(const CMultiLineEditor&) = delete;
    CMultiLineEditor& operator=(const CMultiLineEditor&) = delete;

    // Draws the text into a rectangle of pixels at a zoom (pixels per grid unit); nothing while
    // the editor has a window. The picture is painted only when there is none yet.
    virtual void Draw(platform::Graphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, float zoom);
    // Replaces the whole text.
    virtual void SetText(const std::string& text);
    virtual std::string GetText() const { return m_text; }
    // Text, markers and first visible line; the result becomes the saved state, and the
    // picture is painted anew.
    virtual void SetState(const CMultiLineStateData& state);
    virtual void GetState(CMultiLineStateData& state) const;
    // Empties the line records and lets the owner's checker fill them again.
    virtual void Reparse();

    // Reports the saved state and the current one to the owner as a finished edit.
    void CommitEdit();
    // The next draw paints anew.
    void FreeBackBuffer() { m_hasPicture = false; }
    bool HasPicture() const { return m_hasPicture; }
    // The editing window is not there yet: the editor never has one.
    bool HasWindow() const { return false; }

    int32_t GetLineCount() const { return int32_t(m_lines.size()); }
    // The number of whole lines the last drawn rectangle shows.
    int32_t GetScreenLines() const { return m_screenLines; }
    int32_t GetFirstVisibleLine() const { return m_firstLine; }
    // Makes the line, limited to the text's lines, the first visible one.
    void ScrollToLine(int32_t line);
    // After a draw: lines remain below the visible ones.
    bool HasMoreText() const { return m_moreText; }
    // The line that holds the text offset (a line break belongs to the line it ends); offsets
    // past the end give the last line.
    int32_t GetLineOfOffset(int32_t offset) const;
    // The line marked as holding an error; -1 for none.
    int32_t GetErrorLine() const { return m_errorLine; }
    void SetErrorLine(int32_t line) { m_errorLine = line; }
    const std::map<int32_t, int32_t>& GetLineMarkers() const { return m_markers; }
    void SetLineMarkers(const std::map<int32_t, int32_t>& markers) { m_markers = markers; }
    const std::vector<LineRecord>& GetLineSpans() const { return m_lineSpans; }
    const CMultiLineStateData& GetSavedState() const { return m_savedState; }
    // Whether the last drawn body was large enough for the selection margin.
    bool IsSelectionMarginShown() const { return m_selectionMargin; }
    IMultiLineEditorOwner* GetOwner() const { return m_owner; }

private:
    IMultiLineEditorOwner* m_owner;
    std::string m_text;
    std::vector<TextLine> m_lines;
    int32_t m_firstLine = 0;
    int32_t m_screenLines = 0;
    int32_t m_errorLine = -1;
    std::map<int32_t, int32_t> m_markers;
    std::vector<LineRecord> m_lineSpans;
    CMultiLineStateData m_savedState;
    bool m_moreText = false;
    bool m_hasPicture = false;
    int32_t m_pictureWidth = 0;
    int32_t m_pictureHeight = 0;
    bool m_selectionMargin = false;
};

// Scrolls the view so that the line is the first visible one; with the clamp flag the line is
// first limited to at most (line count - visible lines) and at least 0.
void ScrollViewToLine(CMultiLineEditor& view, int32_t line, bool clamp);
