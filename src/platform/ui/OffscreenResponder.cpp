/*
 * Answers menus, message boxes and dialogs from queues filled beforehand, where no user can
 * respond. Each question takes the front entry of its queue; menus, file, colour and template
 * dialogs are also noted in a record that the Take methods return and empty. Queues and records
 * share one mutex, which is released before code that may come back here is run. The
 * IWindowBackend defaults at the end lead into the same single responder.
 */
#include "platform/ui/OffscreenResponder.h"

#include "platform/Log.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowBackend.h"

#include <utility>

namespace platform
{

namespace
{

// Nobody reads the records in a host: the newest are kept.
constexpr size_t kMaxShown = 256;

// The callers hold m_mutex, since the record is changed without a lock of its own.
template <typename T> void Keep(std::vector<T>& record, T shown)
{
    if (record.size() >= kMaxShown)
        record.erase(record.begin());
    record.push_back(std::move(shown));
}

} // namespace

OffscreenResponder& OffscreenResponder::Get()
{
    // Never deleted, so back ends can still reach it while static objects are being destroyed.
    static OffscreenResponder& responder = *new OffscreenResponder;
    return responder;
}

void OffscreenResponder::QueueMenuChoice(uint32_t commandId)
{
    std::lock_guard lock(m_mutex);
    m_menuChoices.push_back(commandId);
}

void OffscreenResponder::QueueMessageBoxAnswer(int answer)
{
    std::lock_guard lock(m_mutex);
    m_messageBoxAnswers.push_back(answer);
}

void OffscreenResponder::QueueFileDialogChoice(const FileDialogChoice& choice)
{
    std::lock_guard lock(m_mutex);
    m_fileChoices.push_back(choice);
}

// An empty value is an answer too: it queues a cancelled chooser.
void OffscreenResponder::QueueColourChoice(std::optional<uint32_t> argb)
{
    std::lock_guard lock(m_mutex);
    m_colourChoices.push_back(argb);
}

void OffscreenResponder::QueueDialogScript(DialogScript script)
{
    std::lock_guard lock(m_mutex);
    m_dialogScripts.push_back(std::move(script));
}

std::vector<OffscreenResponder::ShownMenu> OffscreenResponder::TakeShownMenus()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_shownMenus, {});
}

std::vector<FileDialogRequest> OffscreenResponder::TakeShownFileDialogs()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_shownFileDialogs, {});
}

std::vector<OffscreenResponder::ShownColourDialog> OffscreenResponder::TakeShownColourDialogs()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_shownColourDialogs, {});
}

std::vector<int> OffscreenResponder::TakeShownDialogs()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_shownDialogs, {});
}

// Drops unused answers as well as records, so that neither leaks into the next use.
void OffscreenResponder::Reset()
{
    std::lock_guard lock(m_mutex);
    m_menuChoices.clear();
    m_messageBoxAnswers.clear();
    m_fileChoices.clear();
    m_colourChoices.clear();
    m_dialogScripts.clear();
    m_shownMenus.clear();
    m_shownFileDialogs.clear();
    m_shownColourDialogs.clear();
    m_shownDialogs.clear();
}

uint32_t OffscreenResponder::AnswerMenu(const PopupMenu& menu, WindowPoint point,
                                        WindowHandle owner)
{
    std::lock_guard lock(m_mutex);
    uint32_t answer = 0;
    if (!m_menuChoices.empty())
    {
        answer = m_menuChoices.front();
        m_menuChoices.pop_front();
    }
    // A queued choice is used up even when the menu lacks the command or the item cannot be
    // chosen; the answer is then 0, the same as for an empty queue.
    const PopupMenu::Item* item = answer != 0 ? menu.FindCommand(answer) : nullptr;
    if (item == nullptr || !item->IsChoosable())
        answer = 0;
    LogF("menu of %zu items at %d, %d: %u", menu.GetItemCount(), point.x, point.y, answer);
    // Kept after the check, so the record shows the answer really given.
    Keep(m_shownMenus, ShownMenu{menu, point, owner, answer});
    return answer;
}

// No value means that nothing was queued, which leaves the caller to decide; an answer of 0
// remains distinct from that.
std::optional<int> OffscreenResponder::TakeMessageBoxAnswer()
{
    std::lock_guard lock(m_mutex);
    if (m_messageBoxAnswers.empty())
        return std::nullopt;
    int answer = m_messageBoxAnswers.front();
    m_messageBoxAnswers.pop_front();
    return answer;
}

FileDialogResult OffscreenResponder::AnswerFileDialog(const FileDialogRequest& request)
{
    {
        std::lock_guard lock(m_mutex);
        Keep(m_shownFileDialogs, request);
    }
    // Each step takes the next choice; the dialog stays open until one ends it. The lock is
    // not held: an overwrite prompt is a message box, which may ask this responder too.
    for (;;)
    {
        FileDialogChoice choice;
        {
            std::lock_guard lock(m_mutex);
            if (m_fileChoices.empty())
                break;
            // Copied out before the lock ends, as the entry is gone after the pop.
            choice = m_fileChoices.front();
            m_fileChoices.pop_front();
        }
        // An empty result means that the choice did not end the dialog, so the next one is tried
        // against the same request.
        if (std::optional<FileDialogResult> result = ApplyFileDialogChoice(request, choice))
        {
            LogF("file dialog \"%s\": %s", request.title.c_str(),
                 result->confirmed ? result->path.c_str() : "cancelled");
            return *result;
        }
    }
    LogF("file dialog \"%s\": cancelled (no answer)", request.title.c_str());
    return FileDialogResult{};
}

// An empty queue and a queued cancel both return no value. A choice keeps the alpha it was asked
// with: 80FF0000 answered by FF00FF00 returns 8000FF00.
std::optional<uint32_t> OffscreenResponder::AnswerColourDialog(uint32_t argb)
{
    std::lock_guard lock(m_mutex);
    std::optional<uint32_t> answer;
    if (!m_colourChoices.empty())
    {
        answer = m_colourChoices.front();
        m_colourChoices.pop_front();
    }
    // The chooser picks red, green and blue; the alpha stays.
    if (answer)
        answer = (argb & 0xFF000000) | (*answer & 0x00FFFFFF);
    Keep(m_shownColourDialogs, ShownColourDialog{argb, answer});
    LogF("colour dialog for %08X: %s", argb, answer ? "chosen" : "cancelled");
    return answer;
}

void OffscreenResponder::AnswerDialog(Dialog& dialog)
{
    DialogScript script;
    {
        std::lock_guard lock(m_mutex);
        Keep(m_shownDialogs, dialog.GetTemplateId());
        if (!m_dialogScripts.empty())
        {
            // Moved out and run after the lock is released, because a script works on the dialog
            // and may raise a message box or queue further answers, which need the same mutex.
            script = std::move(m_dialogScripts.front());
            m_dialogScripts.pop_front();
        }
    }
    if (script)
        script(dialog);
    // Without a script the dialog is left untouched; with one, the log tells whether the script
    // ended it.
    LogF("dialog %d \"%s\": %s", dialog.GetTemplateId(), dialog.GetTitle().c_str(),
         !script            ? "dismissed (no answer)"
         : dialog.IsEnded() ? "ended"
                            : "dismissed");
}

// The offscreen behaviour of every back end that has no menus or dialogs of its own.

uint32_t IWindowBackend::TrackMenu(const PopupMenu& menu, WindowPoint screenPoint,
                                   WindowHandle owner)
{
    return OffscreenResponder::Get().AnswerMenu(menu, screenPoint, owner);
}

FileDialogResult IWindowBackend::ShowFileDialog(const FileDialogRequest& request)
{
    return OffscreenResponder::Get().AnswerFileDialog(request);
}

std::optional<uint32_t> IWindowBackend::ShowColourDialog(uint32_t argb, WindowHandle)
{
    return OffscreenResponder::Get().AnswerColourDialog(argb);
}

void IWindowBackend::RunDialog(Dialog& dialog)
{
    OffscreenResponder::Get().AnswerDialog(dialog);
}

void IWindowBackend::ShowModelessDialog(Dialog& dialog)
{
    // The script has already run when this returns, just as for a modal dialog.
    OffscreenResponder::Get().AnswerDialog(dialog);
}

IClipboardStore& IWindowBackend::GetClipboard()
{
    // One store shared by all back ends that keep this default, so text copied through one can be
    // pasted through another.
    static InProcessClipboard& store = *new InProcessClipboard;
    return store;
}

} // namespace platform
