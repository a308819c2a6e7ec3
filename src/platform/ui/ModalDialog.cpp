/*
 * Records each modal dialog request and passes it to a replaceable handler, whose result goes back
 * to the caller. Handler and record are shared by the whole process under one mutex.
 */
#include "platform/ui/ModalDialog.h"

#include "platform/sys/GuiPass.h"
#include "platform/ui/SystemMessageBox.h"

#include <mutex>
#include <utility>

namespace platform
{

namespace
{

// Nobody reads the record in a host: the newest are kept.
constexpr size_t kMaxRecorded = 256;

struct DialogState
{
    std::mutex mutex;
    ModalDialogHandler handler = ShowSystemModalDialog;
    std::vector<ModalDialogRequest> recorded;
};

DialogState& State()
{
    static DialogState state;
    return state;
}

} // namespace

ModalDialogResult ShowModalDialog(const ModalDialogRequest& request)
{
    DialogState& state = State();
    ModalDialogHandler handler;
    {
        // The handler is copied and then called without the lock, so it may show another dialog or
        // replace the handler without deadlocking.
        std::lock_guard lock(state.mutex);
        handler = state.handler;
        // At 256 entries the oldest makes room for the new one.
        if (state.recorded.size() >= kMaxRecorded)
            state.recorded.erase(state.recorded.begin());
        state.recorded.push_back(request);
    }
    // Waits for the user, without the audio mutex of a pass.
    GuiPassPause pause;
    return handler(request);
}

ModalDialogHandler SetModalDialogHandler(ModalDialogHandler handler)
{
    std::lock_guard lock(State().mutex);
    return std::exchange(State().handler,
                         handler ? std::move(handler) : ModalDialogHandler(ShowSystemModalDialog));
}

std::vector<ModalDialogRequest> TakeRecordedModalDialogs()
{
    std::lock_guard lock(State().mutex);
    return std::exchange(State().recorded, {});
}

} // namespace platform
