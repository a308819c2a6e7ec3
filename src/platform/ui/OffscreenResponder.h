#pragma once
// What stands for the user where nothing is shown: tests queue the answers that menus,
// message boxes and dialogs get, and read back what was shown. A menu or dialog without a
// queued answer is dismissed; a message box without one gets its default button. Every
// one of them is logged. Any thread.

#include "platform/ui/CommonDialogs.h"
#include "platform/ui/PopupMenu.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform
{

class Dialog;

// Acts on a shown dialog as the user would (Dialog::Click, TypeText, Choose).
using DialogScript = std::function<void(Dialog& dialog)>;

class OffscreenResponder
{
public:
    static OffscreenResponder& Get();

    struct ShownMenu
    {
        PopupMenu menu;
        WindowPoint point;
        WindowHandle owner = 0;
        uint32_t answer = 0;
    };
    struct ShownColourDialog
    {
        uint32_t argb = 0;
        std::optional<uint32_t> answer;
    };

    // The next menu chooses this command (0 dismisses it); a grey, separator or popup item,
    // or a command the menu lacks, chooses nothing.
    void QueueMenuChoice(uint32_t commandId);
    void QueueMessageBoxAnswer(int answer);
    // One choice per step of a dialog: a refused overwrite takes the next.
    void QueueFileDialogChoice(const FileDialogChoice& choice);
    // RGB taken from the colour, nothing cancels.
    void QueueColourChoice(std::optional<uint32_t> argb);
    // The next dialog runs the script; one it leaves open is dismissed (Cancel).
    void QueueDialogScript(DialogScript script);

    std::vector<ShownMenu> TakeShownMenus();
    std::vector<FileDialogRequest> TakeShownFileDialogs();
    std::vector<ShownColourDialog> TakeShownColourDialogs();
    // The template ids of the dialogs shown.
    std::vector<int> TakeShownDialogs();
    // Forgets every queued answer and record.
    void Reset();

    // The answers, for the offscreen back end and the message-box handler.
    uint32_t AnswerMenu(const PopupMenu& menu, WindowPoint point, WindowHandle owner);
    std::optional<int> TakeMessageBoxAnswer();
    FileDialogResult AnswerFileDialog(const FileDialogRequest& request);
    std::optional<uint32_t> AnswerColourDialog(uint32_t argb);
    // Records the dialog and hands it its script; the script runs outside the responder's lock.
    void AnswerDialog(Dialog& dialog);

private:
    OffscreenResponder() = default;

    std::mutex m_mutex;
    std::deque<uint32_t> m_menuChoices;
    std::deque<int> m_messageBoxAnswers;
    std::deque<FileDialogChoice> m_fileChoices;
    std::deque<std::optional<uint32_t>> m_colourChoices;
    std::deque<DialogScript> m_dialogScripts;
    std::vector<ShownMenu> m_shownMenus;
    std::vector<FileDialogRequest> m_shownFileDialogs;
    std::vector<ShownColourDialog> m_shownColourDialogs;
    std::vector<int> m_shownDialogs;
};

} // namespace platform
