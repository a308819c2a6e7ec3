#pragma once
// The view of the text-editor kit: shows a TextBuffer in a fixed-pitch font with a tab width,
// an optional selection margin (painted by a margin callback), a first visible line and
// scrolling, and paints each line through DrawLine, which a subclass overrides to colour
// spans of a line with DrawLinePiece. It paints into its own window or, windowless, into any
// Graphics (PaintLines). As a window it edits: keys, typing, mouse selection, the clipboard,
// undo and redo, and a context menu whose own commands are 3000 to 3399.

#include "platform/draw/Geometry.h"
#include "platform/ui/TextBuffer.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform
{

class Font;
class PopupMenu;

// The kit's colour indexes (the owners of code editors keep a style entry for each).
enum TextColorIndex : int
{
    kTextColorBackground = 0,
    kTextColorText = 1,
    kTextColorSelectionMargin = 2,
    kTextColorMarginText = 3,
    kTextColorMarginSeparator = 4,
    kTextColorSelectedBackground = 5,
    kTextColorSelectedText = 6,
    kTextColorCount = 7,
};

// The kit's own commands.
constexpr uint32_t kTextCommandFirst = 3000;
constexpr uint32_t kTextCommandLast = 3399;
constexpr uint32_t kTextCommandUndo = 3001;
constexpr uint32_t kTextCommandRedo = 3002;
constexpr uint32_t kTextCommandCut = 3003;
constexpr uint32_t kTextCommandCopy = 3004;
constexpr uint32_t kTextCommandPaste = 3005;
constexpr uint32_t kTextCommandDelete = 3006;
constexpr uint32_t kTextCommandSelectAll = 3007;

// What changed the text, for OnTextEdited.
enum class TextEdit
{
    Typing,
    Key,
    Undo,
    Redo,
    Cut,
    Paste,
    Delete,
};

class TextView : public Window
{
public:
    // Paints the selection margin of one line (the margin's rectangle in pixels) and its flags.
    using MarginPainter =
        std::function<void(Graphics& graphics, const RectF& margin, int32_t line, uint32_t flags)>;

    // The margin's width in pixels when shown, unless a subclass sizes it (GetMarginWidth).
    static constexpr float kMarginWidth = 20;

    TextView();
    ~TextView() override;

    // The buffer shown; not owned. Without one the view shows nothing.
    void AttachBuffer(TextBuffer* buffer);
    TextBuffer* GetBuffer() const { return m_buffer; }

    // Appearance.
    void SetFont(const std::string& family, float height);
    float GetLineHeight() const;
    float GetCharWidth() const;
    const Font* GetFont() const { return m_font.get(); }
    void SetTabWidth(int32_t width);
    int32_t GetTabWidth() const { return m_tabWidth; }
    void SetSelectionMargin(bool show);
    bool GetSelectionMargin() const { return m_selectionMargin; }
    void SetMarginPainter(MarginPainter painter) { m_marginPainter = std::move(painter); }
    // The margin's width in pixels while it is shown.
    virtual float GetMarginWidth() const { return kMarginWidth; }
    // Where the text begins while the margin is hidden.
    virtual float GetHiddenMarginWidth() const { return 0; }

    // Lines.
    int32_t GetLineCount() const;
    int32_t GetFirstVisibleLine() const { return m_firstLine; }
    // Whole lines the client area (or the last windowless paint) shows; at least 1.
    int32_t GetScreenLines() const;
    // Makes the line (limited to the text) the first visible one.
    void ScrollToLine(int32_t line);
    // Repaints the lines from first to last (-1: to the end).
    void InvalidateLines(int32_t first, int32_t last = -1);

    // Paints the lines from the first visible one into the rectangle (pixels of the graphics);
    // with a shown part, only the rows and pixels of the rectangle inside it.
    void PaintLines(Graphics& graphics, const RectF& rect, const RectF* shown = nullptr);

    // Caret and selection.
    TextPosition GetCaret() const { return m_caret; }
    void SetSelection(TextPosition anchor, TextPosition caret);
    bool HasSelection() const { return m_anchor != m_caret; }
    TextPosition GetSelectionStart() const { return std::min(m_anchor, m_caret); }
    TextPosition GetSelectionEnd() const { return std::max(m_anchor, m_caret); }

    // Puts the text in place of the selection (at the caret when none), as a paste does;
    // nothing for an empty text.
    void InsertText(const std::string& text);

    // The commands; each answers whether it could run.
    bool ExecuteCommand(uint32_t command);
    bool CanExecute(uint32_t command) const;

protected:
    // The colour of an index (ARGB); the kit's defaults.
    virtual uint32_t GetColor(int index);
    // Draws one line at the origin (its top left); by default the whole line in the text
    // colour.
    virtual void DrawLine(Graphics& graphics, PointF origin, const RectF& clip, int32_t line);
    // Draws count characters of the line from first with the current colours; the origin's
    // x moves past them. Tabs advance to the next tab stop.
    void DrawLinePiece(Graphics& graphics, PointF& origin, int32_t line, int32_t first,
                       int32_t count);
    // The colours DrawLinePiece uses (ARGB; a background of alpha 0 draws none).
    uint32_t m_pieceText = 0xFF000000;
    uint32_t m_pieceBackground = 0;

    // After every change of the text.
    virtual void OnTextEdited(TextEdit edit) { (void)edit; }
    // Fills the context menu; by default the kit's commands. False shows none.
    virtual bool LoadContextMenu(PopupMenu& menu);
    // A chosen menu command outside 3000 to 3399.
    virtual void OnMenuCommand(uint32_t command) { (void)command; }
    // True while the view's own context menu runs: the focus it takes stays the view's.
    bool IsShowingOwnMenu() const { return m_showingOwnMenu; }

    void OnPaint(Graphics& graphics, const WindowRect& area) override;
    bool OnEraseBackground(Graphics& graphics) override;
    void OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) override;
    void OnChar(uint32_t character, uint32_t repeatCount, uint32_t flags) override;
    void OnLButtonDown(uint32_t flags, WindowPoint point) override;
    void OnMouseMove(uint32_t flags, WindowPoint point) override;
    void OnLButtonUp(uint32_t flags, WindowPoint point) override;
    void OnRButtonDown(uint32_t flags, WindowPoint point) override;
    bool OnMouseWheel(uint32_t flags, int32_t delta, WindowPoint screenPoint) override;
    bool OnCommand(uint32_t id, uint32_t code) override;
    bool OnSetCursor(WindowHandle over) override;
    void OnSetFocus(WindowHandle previous) override;
    void OnKillFocus(WindowHandle next) override;

private:
    // The visual column of a character column (tabs expanded).
    int32_t VisualColumn(int32_t line, int32_t column) const;
    TextPosition PositionAt(WindowPoint point) const;
    float TextLeft() const;
    void MoveCaret(TextPosition position, bool extend);
    void EnsureCaretVisible();
    void ReplaceSelection(const std::string& text, TextEdit edit);
    void Edited(TextEdit edit);

    TextBuffer* m_buffer = nullptr;
    std::unique_ptr<Font> m_font;
    std::string m_fontFamily = "Courier New";
    float m_fontHeight = 13;
    int32_t m_tabWidth = 4;
    bool m_selectionMargin = true;
    MarginPainter m_marginPainter;
    int32_t m_firstLine = 0;
    float m_scrollX = 0;
    // Lines shown by the last windowless paint; 0 before one.
    int32_t m_paintedLines = 0;
    TextPosition m_anchor;
    TextPosition m_caret;
    bool m_selecting = false;
    bool m_showingOwnMenu = false;
};

} // namespace platform
