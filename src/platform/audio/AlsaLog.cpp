/*
 * Turns ALSA's error callbacks into log lines, with the handler set for the whole process. The
 * first call installs it, and calls arriving meanwhile on other threads wait until it is in place.
 */
#include "platform/audio/AlsaLog.h"

#include "platform/Log.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace platform
{

namespace
{

void LogAlsaError(const char* file, int line, const char* function, int error, const char* format,
                  ...)
{
    // Longer messages are cut to 511 characters.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    LogF("ALSA: %s:%d (%s) %s%s%s", file, line, function, text, error ? ": " : "",
         error ? snd_strerror(error) : "");
}

} // namespace

void RouteAlsaErrorsToLog()
{
    static std::once_flag installed;
    std::call_once(installed, [] { snd_lib_error_set_handler(&LogAlsaError); });
}

} // namespace platform
