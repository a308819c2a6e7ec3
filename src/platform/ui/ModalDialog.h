#pragma once
// Modal dialogs made from a dialog template id. The handler shows them: the library's own
// (SystemMessageBox.h) asks on the display the window layer uses; without one the dialog
// is logged and counts as not created. Every dialog is recorded for tests.

#include <functional>
#include <string>
#include <vector>

namespace platform
{

// A further check box of a dialog, and a group of radio buttons with consecutive ids.
struct ModalDialogCheckBox
{
    int id = 0;
    std::string text;
    bool checked = false;
    bool enabled = true;
};

struct ModalDialogRadioGroup
{
    int firstId = 0;
    std::vector<std::string> choices;
    int selected = 0;
};

struct ModalDialogRequest
{
    int templateId = 0;
    std::string text;
    // A check box and a link control, by control id; 0 for none.
    int checkBoxId = 0;
    std::string checkBoxText;
    int linkId = 0;
    std::string linkText;
    std::vector<ModalDialogCheckBox> checkBoxes;
    ModalDialogRadioGroup radioGroup;
};

struct ModalDialogResult
{
    ModalDialogResult(bool created = false, int answer = 0, bool checkBoxTicked = false)
        : created(created), answer(answer), checkBoxTicked(checkBoxTicked)
    {
    }

    bool created = false;
    // kIdOk or kIdCancel (Log.h) once the dialog has ended.
    int answer = 0;
    bool checkBoxTicked = false;
    // The state of each of the request's further check boxes, and the radio choice.
    std::vector<bool> checkBoxesTicked;
    int radioChoice = 0;
};

ModalDialogResult ShowModalDialog(const ModalDialogRequest& request);

using ModalDialogHandler = std::function<ModalDialogResult(const ModalDialogRequest&)>;
// Returns the previous handler; an empty handler puts the library's own back.
ModalDialogHandler SetModalDialogHandler(ModalDialogHandler handler);

// The dialogs shown since the last call, oldest first; clears the record.
std::vector<ModalDialogRequest> TakeRecordedModalDialogs();

} // namespace platform
