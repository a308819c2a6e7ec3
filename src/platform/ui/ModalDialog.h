#pragma once
// Modal dialogs made from a dialog template id. An installed handler shows them; with none
// installed (no display) a dialog is logged, recorded for tests and counts as not created.

#include <functional>
#include <string>
#include <vector>

namespace platform
{

struct ModalDialogRequest
{
    int templateId = 0;
    std::string text;
    // A check box and a link control, by control id; 0 for none.
    int checkBoxId = 0;
    std::string checkBoxText;
    int linkId = 0;
    std::string linkText;
};

struct ModalDialogResult
{
    bool created = false;
    // kIdOk or kIdCancel (Log.h) once the dialog has ended.
    int answer = 0;
    bool checkBoxTicked = false;
};

ModalDialogResult ShowModalDialog(const ModalDialogRequest& request);

using ModalDialogHandler = std::function<ModalDialogResult(const ModalDialogRequest&)>;
// Returns the previous handler; an empty handler leaves dialogs to the recorder.
ModalDialogHandler SetModalDialogHandler(ModalDialogHandler handler);

// The dialogs shown since the last call, oldest first; clears the record.
std::vector<ModalDialogRequest> TakeRecordedModalDialogs();

} // namespace platform
