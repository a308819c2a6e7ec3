#pragma once
// The multi-line text editor of code components and the other components that show editable
// text on the schematic: a view of the text-editor kit with its own buffer. Windowless, it
// draws its text, coloured by the owner's checker, into a component's body from a cached
// picture that is painted anew only after a new state, a new size or FreeBackBuffer. As a
// child of the schematic window it edits: every change is reported to the owner, Escape
// restores the text it was given, and the edit ends (and is reported) when the focus leaves,
// also by a click on any other window of ours.
//
// Highlighting: the owner's checker (IMultiLineEditorOwner::GetParser) fills one line record
// per line on Reparse, and each line is painted span by span in the owner's format colours
// (DrawLine). The margin shows each line's number, or the marker of its flags (the error line
// counts as error mark 0); colours the owner leaves transparent take the fixed defaults of
// the code views.

#include "editor/code/CodeSpan.h"
#include "editor/code/MultiLineStateData.h"
#include "platform/ui/TextView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IMultiLineEditorOwner;

namespace platform
{
class Bitmap;
class Graphics;
} // namespace platform

class CMultiLineEditor : public platform::TextView
{
public:
    explicit CMultiLineEditor(IMultiLineEditorOwner* owner);
    ~CMultiLineEditor() override;
    CMultiLineEditor(const CMultiLineEditor&) = delete;
    CMultiLineEditor& operator=(const CMultiLineEditor&) = delete;

    // Draws the text into a rectangle of pixels at a zoom (pixels per grid unit); nothing while
    // the editor has a window. With a clip (pixels, as the rectangle), the picture holds only
    // the part inside it, so that a body taller or wider than any window costs what shows. The
    // picture is painted only when there is none yet for the size and the part shown.
    virtual void Draw(platform::Graphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, float zoom, const platform::RectF* clip = nullptr);
    // Replaces the whole text.
    virtual void SetText(const std::string& text);
    virtual std::string GetText() const { return m_buffer.GetText(); }
    // Text, markers and first visible line; the result becomes the saved state, and the
    // picture is painted anew.
    virtual void SetState(const CMultiLineStateData& state);
    virtual void GetState(CMultiLineStateData& state) const;
    // Empties the line records and lets the owner's checker fill them again.
    virtual void Reparse();

    // Creates the editing window as a child of the parent (the schematic window), shown and
    // with the focus.
    bool CreateEditor(const platform::WindowRect& rect, platform::WindowHandle parent);
    // Reports the saved state and the current one to the owner as a finished edit.
    void CommitEdit();
    // The next draw paints anew.
    void FreeBackBuffer() { m_hasPicture = false; }
    bool HasPicture() const { return m_hasPicture; }
    bool HasWindow() const { return Exists(); }
    // Gives the focus to the window that had it before this editor, else to the parent.
    void ReturnFocus();
    // The editor that has the focus; null for none.
    static CMultiLineEditor* GetFocusedEditor();

    // After a draw: lines remain below the visible ones.
    bool HasMoreText() const { return m_moreText; }
    // The line that holds the text offset (a line break belongs to the line it ends); offsets
    // past the end give the last line.
    int32_t GetLineOfOffset(int32_t offset) const { return m_buffer.GetLineOfOffset(offset); }
    // The line marked as holding an error; -1 for none.
    int32_t GetErrorLine() const { return m_errorLine; }
    void SetErrorLine(int32_t line) { m_errorLine = line; }
    // Line number to marker value; the markers are the buffer's line flags, so they move with
    // their lines while the text is edited (a marker of value 0 is none). Markers of lines
    // the text does not have are kept aside, so a state reads back whole.
    std::map<int32_t, int32_t> GetLineMarkers() const;
    void SetLineMarkers(const std::map<int32_t, int32_t>& markers);
    // Whether the last markers set held a bookmark.
    bool HasBookmarks() const { return m_bookmarksPresent; }
    float GetMarginWidth() const override;
    // Half a character: the text keeps off the edge while the margin is hidden.
    float GetHiddenMarginWidth() const override;
    const std::vector<LineRecord>& GetLineSpans() const { return m_lineSpans; }
    const CMultiLineStateData& GetSavedState() const { return m_savedState; }
    // Whether the last drawn body was large enough for the selection margin.
    bool IsSelectionMarginShown() const { return GetSelectionMargin(); }
    IMultiLineEditorOwner* GetOwner() const { return m_owner; }

protected:
    uint32_t GetColor(int index) override;
    void DrawLine(platform::Graphics& graphics, platform::PointF origin,
                  const platform::RectF& clip, int32_t line) override;
    void OnTextEdited(platform::TextEdit edit) override;
    bool LoadContextMenu(platform::PopupMenu& menu) override;
    void OnMenuCommand(uint32_t command) override;
    bool OnCreate() override;
    void OnDestroy() override;
    void OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) override;
    void OnSetFocus(platform::WindowHandle previous) override;
    void OnKillFocus(platform::WindowHandle next) override;

private:
    void DrawMargin(platform::Graphics& graphics, const platform::RectF& margin, int32_t line,
                    uint32_t flags);
    void TakeFocus(platform::WindowHandle previous);
    void RemoveMouseHook();

    IMultiLineEditorOwner* m_owner;
    platform::TextBuffer m_buffer;
    std::vector<LineRecord> m_lineSpans;
    CMultiLineStateData m_savedState;
    bool m_moreText = false;
    // The picture of the last windowless draw.
    std::unique_ptr<platform::Bitmap> m_picture;
    bool m_hasPicture = false;
    int32_t m_pictureWidth = 0;
    int32_t m_pictureHeight = 0;
    // The part of the body the picture holds, in pixels from the body's upper left corner.
    platform::WindowRect m_picturePart;
    platform::WindowHandle m_previousFocus = 0;
    int32_t m_errorLine = -1;
    // Markers of a state for lines its text does not have; kept so the state reads back whole.
    std::map<int32_t, int32_t> m_markersBeyondText;
    bool m_bookmarksPresent = false;
};

// Scrolls the view so that the line is the first visible one; with the clamp flag the line is
// first limited to at most (line count - visible lines) and at least 0.
void ScrollViewToLine(CMultiLineEditor& view, int32_t line, bool clamp);
