#pragma once
// Modal dialogs built in code: a dialog holds its controls by id (static texts, buttons,
// check boxes, edits, drop lists, tab pages, progress bars), moves data between them and its
// members through DoDataExchange, enables and disables them and hears their notifications.
// Every dialog has OK (kIdOk) and Cancel (kIdCancel) whether or not it lists them.
//
// DoModal hands the dialog to the window layer's back end: on a display it is drawn plainly
// and runs a modal loop; offscreen a scripted answer (OffscreenResponder) acts on it as the
// user would, and a dialog without one is dismissed. Never on the audio thread: there it is
// dismissed at once.
//
// What the user does goes through Click, TypeText and Choose: disabled controls and those
// of another tab page refuse it. What the program does (SetCheck, SetText, ...) notifies
// nobody, as with the system's controls.

#include "platform/Log.h"
#include "platform/ui/WindowTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform
{

enum class DialogControlKind
{
    Static,
    Button,
    CheckBox,
    Edit,
    DropList,
    TabPages,
    ProgressBar,
};

// Notification codes (the code of the command the dialog hears).
constexpr uint32_t kBnClicked = 0;
constexpr uint32_t kCbnSelChange = 1;
constexpr uint32_t kTcnSelChange = uint32_t(-551);
// Static styles: the alignment in the low byte (above 2 is a picture or a frame), and the
// flag that lets a static report clicks.
constexpr uint32_t kSsLeft = 0x00;
constexpr uint32_t kSsCenter = 0x01;
constexpr uint32_t kSsRight = 0x02;
constexpr uint32_t kSsIcon = 0x03;
constexpr uint32_t kSsNotify = 0x100;

class Bitmap;
class IDialogControlHandler;

// A font of a control's own; a height of 0 leaves the dialog's font.
struct DialogFont
{
    std::string face;
    // The em height in pixels.
    int32_t height = 0;
    // 400 regular, 700 bold.
    int32_t weight = 400;
    bool operator==(const DialogFont&) const = default;
};

// A control's rectangle (dialog client pixels) from its position and its size.
constexpr WindowRect ControlRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return {x, y, x + width, y + height};
}

struct DialogControl
{
    DialogControl() = default;
    DialogControl(uint32_t id, DialogControlKind kind, std::string text, WindowRect rect)
        : id(id), kind(kind), text(std::move(text)), rect(rect)
    {
    }

    uint32_t id = 0;
    DialogControlKind kind = DialogControlKind::Static;
    std::string text;
    // Dialog client pixels.
    WindowRect rect;
    uint32_t style = 0;
    // The tab page the control sits on; -1 for every page.
    int32_t page = -1;
    bool enabled = true;
    // The check state, the chosen entry (-1 for none), the current page or the position.
    int32_t value = 0;
    // Entries of a drop list, page names of tab pages.
    std::vector<std::string> items;
    // The end of a progress bar's range.
    int32_t range = 100;
    // The object that subclassed the control; not owned.
    IDialogControlHandler* handler = nullptr;
    DialogFont font;
    // The picture a picture static (kSsIcon) shows inside its frame; not owned.
    const Bitmap* image = nullptr;
};

// How a static text is drawn, in the control's font.
struct DialogControlPaint
{
    uint32_t textColour = 0xFF000000;
    bool underline = false;
    // Otherwise the text's box is filled with the background colour first.
    bool transparent = true;
    uint32_t backgroundColour = 0xFFFFFFFF;
    // From the control's top-left corner, whatever its alignment; otherwise aligned as its
    // style says and centred on its height.
    bool atTopLeft = false;
};

// An object of the dialog's code that subclasses one control: it hears the control's own
// notifications first and chooses how it is drawn and which cursor it shows.
class IDialogControlHandler
{
public:
    virtual ~IDialogControlHandler() = default;
    // Before a static text is drawn; false leaves the default colours.
    virtual bool OnCtlColor(DialogControl& control, DialogControlPaint& paint) = 0;
    // True when handled; the dialog does not hear it then.
    virtual bool OnReflectedNotify(DialogControl& control, uint32_t code) = 0;
    // The cursor over the control; 0 leaves the arrow.
    virtual uint32_t OnSetCursor(DialogControl& control) = 0;
};

class Dialog;

// Moves values between the controls and the dialog's members, one direction per pass.
class DataExchange
{
public:
    DataExchange(Dialog& dialog, bool saving) : m_dialog(dialog), m_saving(saving) {}
    bool IsSaving() const { return m_saving; }
    void Check(uint32_t id, int32_t& value);
    void Text(uint32_t id, std::string& value);
    void Selection(uint32_t id, int32_t& value);
    // Stops the saving pass: the dialog stays open.
    void Fail() { m_failed = true; }
    bool HasFailed() const { return m_failed; }

private:
    Dialog& m_dialog;
    bool m_saving;
    bool m_failed = false;
};

class Dialog
{
public:
    Dialog(int templateId, std::string title, int32_t width, int32_t height);
    // A dialog still shown modelessly is closed first.
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Initialises, shows and waits for the dialog; answers what EndDialog was given (kIdOk or
    // kIdCancel for the two standard buttons).
    int DoModal();
    void EndDialog(int result);
    // A modeless dialog: initialised and shown without waiting; the caller's message pumps
    // let the user act on it until DestroyWindow (also called by the destructor of a dialog
    // that derives from this and shows modelessly).
    void Create();
    void DestroyWindow();
    bool IsCreated() const { return m_created; }
    bool IsEnded() const { return m_ended; }
    int GetResult() const { return m_result; }
    // Controls to members (saving) or members to controls; false when a check failed.
    bool UpdateData(bool saveAndValidate);

    int GetTemplateId() const { return m_templateId; }
    const std::string& GetTitle() const { return m_title; }
    WindowPoint GetSize() const { return m_size; }

    // The template ------------------------------------------------------------------------
    DialogControl& AddControl(DialogControl control);
    DialogControl* GetDlgItem(uint32_t id);
    const DialogControl* GetDlgItem(uint32_t id) const;
    std::vector<DialogControl>& GetControls() { return m_controls; }
    const std::vector<DialogControl>& GetControls() const { return m_controls; }
    // On the current page of every tab control that holds it.
    bool IsControlShown(const DialogControl& control) const;

    // The program's side ------------------------------------------------------------------
    void SetCheck(uint32_t id, int32_t state);
    int32_t GetCheck(uint32_t id) const;
    void SetText(uint32_t id, const std::string& text);
    std::string GetText(uint32_t id) const;
    void SetSelection(uint32_t id, int32_t index);
    int32_t GetSelection(uint32_t id) const;
    void SetProgress(uint32_t id, int32_t position);
    // The picture a picture static shows (not owned; kept alive by the caller while shown).
    void SetImage(uint32_t id, const Bitmap* image);
    // The control is drawn in the font from now on.
    void SetControlFont(uint32_t id, const DialogFont& font);
    void EnableControl(uint32_t id, bool enabled);
    bool IsControlEnabled(uint32_t id) const;

    // The user's side: each answers whether the control took it ------------------------------
    // A button, a check box (which toggles) or a static that reports clicks; kIdOk and
    // kIdCancel need no control.
    bool Click(uint32_t id);
    bool TypeText(uint32_t id, const std::string& text);
    // An entry of a drop list or a page of tab pages.
    bool Choose(uint32_t id, int32_t index);

    // Shown and runs: every change the user made since the last call (for the drawing).
    uint32_t GetChangeCount() const { return m_changes; }
    // For the back end that shows the dialog: called after each change the program makes to
    // a control (text, check, selection, progress, enabling); empty for none.
    void SetProgramChangeListener(std::function<void()> listener)
    {
        m_programChanged = std::move(listener);
    }

protected:
    // Before the dialog shows: by default the members go into the controls.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange& exchange) { (void)exchange; }
    // By default: the controls go into the members and the dialog ends with kIdOk.
    virtual void OnOK();
    virtual void OnCancel() { EndDialog(kIdCancel); }
    // A notification of a control (after its handler left it).
    virtual void OnCommand(uint32_t id, uint32_t code)
    {
        (void)id;
        (void)code;
    }

private:
    friend class DialogRunner;

    bool AcceptsInput(const DialogControl* control) const;
    void Notify(DialogControl& control, uint32_t code);
    void ProgramChanged();

    int m_templateId;
    std::string m_title;
    WindowPoint m_size;
    std::vector<DialogControl> m_controls;
    bool m_ended = false;
    bool m_created = false;
    int m_result = 0;
    uint32_t m_changes = 0;
    std::function<void()> m_programChanged;
};

// What DoModal does between initialising and returning; the back ends call it.
class DialogRunner
{
public:
    // The dialog was closed without an end of its own (Escape, the window's close box, no
    // answer): Cancel, which ends it whatever it does.
    static void Dismiss(Dialog& dialog);
};

} // namespace platform
