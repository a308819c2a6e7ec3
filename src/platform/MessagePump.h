#pragma once
// The calling thread's pending window messages, as far as the engine needs them: long
// operations on the user-interface thread (a save with a progress dialog, a close that waits
// for the schematic) let that thread handle what is waiting so that the dialog paints and its
// Cancel button works. The X11 back end installs its pump while it runs. The offscreen back
// end has no queue of its own (its input is handed in as calls, and the GUI thread runs its
// timers on its own thread), so without a display nothing is ever waiting.

#include <cstdint>
#include <functional>

namespace platform
{

// Message ids that bound the messages a pass handles.
constexpr uint32_t kWmSysCommand = 0x0112;
constexpr uint32_t kWmTimer = 0x0113;

// Handles one message of the calling thread whose id is at most maxMessageId; false when
// no such message is waiting.
using MessagePump = std::function<bool(uint32_t maxMessageId)>;

// Installs the pump; returns the previous one. An empty pump means no display.
MessagePump SetMessagePump(MessagePump pump);
bool PumpOneMessage(uint32_t maxMessageId);

} // namespace platform
