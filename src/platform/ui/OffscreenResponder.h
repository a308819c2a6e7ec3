#pragma once
// What stands for the user where nothing is shown: tests queue the answers that menus,
// message boxes and dialogs get, and read back what was shown. A menu or dialog without a
// queued answer is dismissed; a message box without one gets its default button. Every
// one of them is logged. Any thread.

#include "platform/ui/CommonDialogs.h"
#include "platform/ui/PopupMenu.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace platform
{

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

    std::vector<ShownMenu> TakeShownMenus();
    std::vector<FileDialogRequest> TakeShownFileDialogs();
    std::vector<ShownColourDialog> TakeShownColourDialogs();
    // Forgets every queued answer and record.
    void Reset();

    // The answers, for the offscreen back end and the message-box handler.
    uint32_t AnswerMenu(const PopupMenu& menu, WindowPoint point, WindowHandle owner);
    std::optional<int> TakeMessageBoxAnswer();
    FileDialogResult AnswerFileDialog(const FileDialogRequest& request);
    std::optional<uint32_t> AnswerColourDialog(uint32_t argb);

private:
    OffscreenResponder() = default;

    std::mutex m_mutex;
    std::deque<uint32_t> m_menuChoices;
    std::deque<int> m_messageBoxAnswers;
    std::deque<FileDialogChoice> m_fileChoices;
    std::deque<std::optional<uint32_t>> m_colourChoices;
    std::vector<ShownMenu> m_shownMenus;
    std::vector<FileDialogRequest> m_shownFileDialogs;
    std::vector<ShownColourDialog> m_shownColourDialogs;
};

} // namespace platform
