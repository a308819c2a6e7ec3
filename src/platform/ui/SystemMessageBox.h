#pragma once
// The library's own message-box and modal-dialog handlers (Log.h, ModalDialog.h install
// them at start). On the display the window layer shows its windows on, and never on the
// audio thread, a modal box asks the user, with the icon its type names, above its owner
// window (0 for none); otherwise the box is answered by a queued offscreen answer or its
// default button (a dialog counts as not created). The caller logs and records either way.

#include "platform/ui/ModalDialog.h"
#include "platform/ui/WindowTypes.h"

#include <string>

namespace platform
{

int ShowSystemMessageBox(const std::string& text, const std::string& caption, unsigned type,
                         WindowHandle owner = 0);
ModalDialogResult ShowSystemModalDialog(const ModalDialogRequest& request);

} // namespace platform
