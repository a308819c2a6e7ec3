#pragma once
// Message boxes that components hand to the GUI thread, which shows them after its pass.

#include "platform/Log.h"
#include "platform/sys/GuiThread.h"
#include "support/WaitFor.h"

#include <cstddef>
#include <utility>
#include <vector>

// The message boxes shown, once at least count of them are: by the running GUI thread, or in
// manual mode by a pump on the test's thread.
inline std::vector<platform::RecordedMessageBox> TakeShownMessageBoxes(size_t count)
{
    std::vector<platform::RecordedMessageBox> shown;
    WaitFor(
        [&]
        {
            platform::GuiThread::Get().Pump();
            for (platform::RecordedMessageBox& box : platform::TakeRecordedMessageBoxes())
                shown.push_back(std::move(box));
            return shown.size() >= count;
        });
    return shown;
}
