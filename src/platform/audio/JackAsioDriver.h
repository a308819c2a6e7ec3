#pragma once
// The ASIO-shaped driver over a JACK server: its channels are the server's physical capture
// and playback ports, its buffer size and rate the server's, its samples 32-bit floats. JACK's
// process callback is the buffer switch.

#include "platform/audio/AsioDriver.h"

#include <memory>

namespace platform
{

// The client's name at the server.
inline constexpr char kJackClientName[] = "Velmorant";

// Whether the JACK client library loads; it is opened on first use.
bool IsJackInstalled();
// Null when the JACK client library cannot be loaded.
std::unique_ptr<IAsioDriver> MakeJackAsioDriver();

} // namespace platform
