#pragma once
// A dialog of the dialog model drawn plainly on a display: its controls in their rectangles
// over the dialog face and, for a dialog that lists neither an OK nor a Cancel button of its
// own, the frame's OK and Cancel at the bottom right. Clicks and keys become what the
// user does to the model (Dialog::Click, TypeText, Choose); a drop list opens its entries as
// a popup menu, tab pages change on a click on their names. Edits are edit controls of
// their own; the rest is drawn from the model after every change.

#include "platform/ui/DialogWindow.h"

#include <map>
#include <memory>
#include <vector>

namespace platform
{

class Dialog;
struct DialogControl;

class DialogModelWindow : public DialogWindow
{
public:
    // A modeless window stays open when it is done; its Cancel, Escape or close box cancels
    // the dialog at once (the program destroys the window).
    explicit DialogModelWindow(Dialog& dialog, bool modeless = false);
    ~DialogModelWindow() override;

    // The program changed the model: the edits follow and the window repaints.
    void ShowModelChange() { Refresh(); }

    // Ended by the model (an end of its own) or by the frame (Cancel, Escape, closing).
    bool IsFinished() const;
    // The rectangle of a tab control's page name (client pixels); empty past its end.
    static WindowRect GetTabRect(const DialogControl& control, size_t page);
    // The edit window of an edit control; null for other ids.
    EditControl* GetEdit(uint32_t id);
    // The OK and Cancel buttons that the frame adds to the dialog: none when the dialog lists
    // either as a button of its own, which then stands where its layout puts it (a second
    // pair, or a frame button over one of the dialog's, would take its clicks).
    static std::vector<DialogControl> GetFrameButtons(const Dialog& dialog);

protected:
    bool HasFrameButtons() const override;
    bool Confirm() override;
    void Finish(bool confirmed) override;
    void PaintContent(Graphics& graphics) override;
    void Pressed(WindowPoint point, bool doubleClick) override;
    bool OnCreate() override;
    bool OnCommand(uint32_t id, uint32_t code) override;
    bool OnSetCursor(WindowHandle over) override;

private:
    void PaintControl(Graphics& graphics, DialogControl& control);
    // Brings the edit windows in line with the model and repaints.
    void Refresh();
    DialogControl* ControlAt(WindowPoint point);

    Dialog& m_dialog;
    const bool m_modeless;
    std::map<uint32_t, std::unique_ptr<DialogEdit>> m_edits;
};

} // namespace platform
