#include "platform/ui/ModalDialog.h"

#include "platform/Log.h"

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
    ModalDialogHandler handler;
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
        std::lock_guard lock(state.mutex);
        handler = state.handler;
        if (state.recorded.size() >= kMaxRecorded)
            state.recorded.erase(state.recorded.begin());
        state.recorded.push_back(request);
    }
    if (handler)
        return handler(request);
    LogF("dialog %d not shown (no display): %s", request.templateId, request.text.c_str());
    return ModalDialogResult{};
}

ModalDialogHandler SetModalDialogHandler(ModalDialogHandler handler)
{
    std::lock_guard lock(State().mutex);
    return std::exchange(State().handler, std::move(handler));
}

std::vector<ModalDialogRequest> TakeRecordedModalDialogs()
{
    std::lock_guard lock(State().mutex);
    return std::exchange(State().recorded, {});
}

} // namespace platform
