#pragma once
// The ALSA library's complaints (an unknown device, a missing sequencer) go to the log, not to
// the host's terminal.

namespace platform
{

// Installs the library's error handler once; every ALSA user calls it before its first call.
void RouteAlsaErrorsToLog();

} // namespace platform
