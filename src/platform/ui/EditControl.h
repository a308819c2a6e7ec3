#pragma once
// The edit control: a child window over the edit text model, single-line (scrolling
// sideways to keep the caret in view) or multi-line (CR LF lines, scrolling down), with its
// own font, text and background colours. Keys, typed characters and the mouse edit the
// text; every change notifies (by default the parent gets a command with kEnChange);
// Enter, Tab and Escape of a single-line edit, and Escape of a multi-line one, go to
// OnCommit and OnCancel for the owner to act on. With the outside-click rule, a press on any
// other window of ours while no window holds the capture takes the focus away.

#include "platform/ui/EditText.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform
{

class Font;

// Edit styles (the low word of the window style).
constexpr uint32_t kEsMultiline = 0x0004;
constexpr uint32_t kEsPassword = 0x0020;
constexpr uint32_t kEsAutoVScroll = 0x0040;
constexpr uint32_t kEsAutoHScroll = 0x0080;
constexpr uint32_t kEsReadOnly = 0x0800;
constexpr uint32_t kEsWantReturn = 0x1000;

// Notification codes (the high word of the command's id).
constexpr uint32_t kEnSetFocus = 0x0100;
constexpr uint32_t kEnKillFocus = 0x0200;
constexpr uint32_t kEnChange = 0x0300;

// What a password edit shows for each character (a bullet in Windows-1252).
constexpr char kPasswordBullet = char(0x95);

class EditControl : public Window
{
public:
    EditControl();
    ~EditControl() override;

    // Creates the control as a child of the parent with the edit styles in the style's low
    // word.
    bool CreateEdit(uint32_t style, const WindowRect& rect, WindowHandle parent,
                    uint32_t controlId);
    uint32_t GetControlId() const { return m_controlId; }

    // Text and selection.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_model.GetText(); }
    void SetSelection(size_t start, size_t end);
    const EditTextModel& GetModel() const { return m_model; }
    void SetReadOnly(bool readOnly);

    // The commands of the edit's context menu.
    void Undo();
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    void SelectAll();

    // Appearance: the font (height in pixels, 0 for the client height; style 1 bold, 2
    // italic) and the colours (ARGB; the alpha is not used).
    void SetFontSpec(const std::string& family, float height, int32_t style);
    const std::string& GetFontFamily() const { return m_fontFamily; }
    float GetFontHeight() const { return m_fontHeight; }
    int32_t GetFontStyle() const { return m_fontStyle; }
    void SetTextColour(uint32_t argb);
    void SetBackgroundColour(uint32_t argb);
    uint32_t GetTextColour() const { return m_textColour; }
    uint32_t GetBackgroundColour() const { return m_backgroundColour; }

    void SetLoseFocusOnOutsideClick(bool on) { m_outsideClickEnds = on; }

protected:
    // Every change of the text; the parent gets kEnChange by default.
    virtual void OnTextChanged();
    // Enter (moveNext false) or Tab (true) in a single-line edit.
    virtual void OnCommit(bool moveNext) { (void)moveNext; }
    // Escape: the text is back to what it was when the edit got the focus.
    virtual void OnCancel() {}

    bool OnCreate() override;
    void OnDestroy() override;
    bool OnEraseBackground(Graphics& graphics) override;
    void OnPaint(Graphics& graphics, const WindowRect& area) override;
    void OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) override;
    void OnChar(uint32_t character, uint32_t repeatCount, uint32_t flags) override;
    void OnLButtonDown(uint32_t flags, WindowPoint point) override;
    void OnLButtonDblClk(uint32_t flags, WindowPoint point) override;
    void OnMouseMove(uint32_t flags, WindowPoint point) override;
    void OnLButtonUp(uint32_t flags, WindowPoint point) override;
    void OnSetFocus(WindowHandle previous) override;
    void OnKillFocus(WindowHandle next) override;
    bool OnSetCursor(WindowHandle over) override;

private:
    void NotifyParent(uint32_t code);
    void Changed();
    float TextWidth(const std::string& text) const;
    float LineHeight() const;
    // The text position nearest to a client point.
    size_t PositionAt(WindowPoint point) const;
    // The client point of a text position (the top of its line).
    float PositionX(size_t position) const;
    void ScrollToCaret();
    void RemoveOutsideClickFilter();

    EditTextModel m_model;
    uint32_t m_controlId = 0;
    std::unique_ptr<Font> m_font;
    std::string m_fontFamily = "Arial";
    float m_fontHeight = 0;
    int32_t m_fontStyle = 0;
    uint32_t m_textColour = 0xFF000000;
    float m_scrollX = 0;
    size_t m_firstLine = 0;
    bool m_selecting = false;
    bool m_outsideClickEnds = false;
    uint32_t m_outsideClickFilter = 0;
};

} // namespace platform
