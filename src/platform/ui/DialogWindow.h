#pragma once
// Small dialogs of our own for back ends that show real windows: the file open, save and
// folder dialog and the colour chooser. Each is a top-level window with OK and Cancel; the
// back end runs a modal loop until it is done. Enter confirms, Escape cancels.
//
// The file dialog lists the folder's sub-folders and the files the current filter lets
// through (a click on the filter line takes the next filter); a click on an entry puts it
// in the name field, a double click opens a folder or confirms a file. What the name field
// holds on confirming is completed and checked as every file dialog does
// (ApplyFileDialogChoice); a refusal leaves the dialog open.

#include "platform/ui/CommonDialogs.h"
#include "platform/ui/EditControl.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform
{

class Font;

// An edit that hands Enter and Escape to its dialog.
class DialogEdit : public EditControl
{
public:
    std::function<void()> onCommit;
    std::function<void()> onCancel;

protected:
    void OnCommit(bool) override
    {
        if (onCommit)
            onCommit();
    }
    void OnCancel() override
    {
        if (onCancel)
            onCancel();
    }
};

class DialogWindow : public Window
{
public:
    DialogWindow(int32_t width, int32_t height);
    ~DialogWindow() override;

    // Creates the dialog centred on the screen and gives it the focus.
    bool Open(const std::string& title);
    bool IsDone() const { return m_done; }
    bool IsConfirmed() const { return m_confirmed; }
    // Closing the dialog from its title bar cancels it.
    void OnCloseRequest() override { Finish(false); }
    // The frame's buttons' rectangles (client pixels), for tests that click them.
    WindowRect GetOkRect() const;
    WindowRect GetCancelRect() const;
    // Where the frame puts its OK or Cancel button in a dialog of the size: at the bottom
    // right, Cancel rightmost.
    static WindowRect GetFrameButtonRect(WindowPoint size, bool cancel);

protected:
    // OK pressed: true ends the dialog.
    virtual bool Confirm() = 0;
    virtual void PaintContent(Graphics& graphics) = 0;
    // A press in the dialog outside the buttons.
    virtual void Pressed(WindowPoint point, bool doubleClick) = 0;

    // Whether the frame draws and takes its own OK and Cancel buttons.
    virtual bool HasFrameButtons() const { return true; }
    virtual void Finish(bool confirmed);
    void Ok();
    const Font& GetFont() const { return *m_font; }
    int32_t GetWidth() const { return m_size.x; }
    int32_t GetHeight() const { return m_size.y; }
    // Text in a rectangle, vertically centred.
    void DrawText(Graphics& graphics, const std::string& text, const WindowRect& rect,
                  uint32_t argb) const;

    bool OnEraseBackground(Graphics& graphics) override;
    void OnPaint(Graphics& graphics, const WindowRect& area) override;
    void OnLButtonDown(uint32_t flags, WindowPoint point) override;
    void OnLButtonDblClk(uint32_t flags, WindowPoint point) override;
    void OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) override;

private:
    bool IsOnFrameButton(WindowPoint point) const;

    WindowPoint m_size;
    std::unique_ptr<Font> m_font;
    bool m_done = false;
    bool m_confirmed = false;
};

class FileDialogWindow : public DialogWindow
{
public:
    explicit FileDialogWindow(const FileDialogRequest& request);

    bool OpenDialog();
    FileDialogResult GetResult() const { return m_result; }
    const std::string& GetFolder() const { return m_folder; }
    const std::vector<std::string>& GetEntries() const { return m_entries; }
    // The entry's row (client pixels); empty when it is not shown.
    WindowRect GetEntryRect(size_t index) const;
    DialogEdit& GetNameEdit() { return m_name; }

protected:
    bool Confirm() override;
    void PaintContent(Graphics& graphics) override;
    void Pressed(WindowPoint point, bool doubleClick) override;
    bool OnCreate() override;

private:
    void ReadFolder(const std::string& folder);
    bool IsFolderEntry(size_t index) const { return index < m_folderCount; }

    FileDialogRequest m_request;
    std::vector<FileFilter> m_filters;
    std::string m_folder;
    // "..", the sub-folders, then the files.
    std::vector<std::string> m_entries;
    size_t m_folderCount = 0;
    int32_t m_selected = -1;
    size_t m_firstRow = 0;
    DialogEdit m_name;
    FileDialogResult m_result;
};

class ColourDialogWindow : public DialogWindow
{
public:
    explicit ColourDialogWindow(uint32_t argb);

    // The chosen colour with the alpha it came with; nothing when cancelled.
    std::optional<uint32_t> GetResult() const;
    // A swatch of the palette (client pixels); empty past its end.
    WindowRect GetSwatchRect(size_t index) const;
    static uint32_t GetPaletteColour(size_t index);

protected:
    bool Confirm() override;
    void PaintContent(Graphics& graphics) override;
    void Pressed(WindowPoint point, bool doubleClick) override;
    bool OnCreate() override;

private:
    uint32_t m_argb;
    uint32_t m_chosen;
    DialogEdit m_hex;
};

// Called with a dialog once it shows (tests answer it from there); empty for none.
using DialogShownHook = std::function<void(DialogWindow& dialog)>;
DialogShownHook SetDialogShownHook(DialogShownHook hook);
void NotifyDialogShown(DialogWindow& dialog);

} // namespace platform
