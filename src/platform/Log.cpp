#include "platform/Log.h"

#include "platform/Format.h"
#include "platform/sys/GuiPass.h"
#include "platform/ui/SystemMessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

namespace platform
{
namespace
{

constexpr size_t kMaxRecorded = 256;

// The log's state is never destroyed: threads still running at exit may log.

std::mutex& SinkMutex()
{
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

LogSink& CurrentSink()
{
    static LogSink& sink = *new LogSink;
    return sink;
}

// An installed handler; empty while the library's own shows the boxes.
MessageBoxHandler& CurrentHandler()
{
    static MessageBoxHandler& handler = *new MessageBoxHandler;
    return handler;
}

std::vector<RecordedMessageBox>& Recorded()
{
    static std::vector<RecordedMessageBox>& recorded = *new std::vector<RecordedMessageBox>;
    return recorded;
}

} // namespace

// One rule for every log line: it carries no line end of its own, the sink ends it. Debugger
// text handed over with its closing CR LF (or LF) loses that end; line breaks inside stay.
void Log(const std::string& text)
{
    std::string_view end = "\r\n";
    if (!text.ends_with(end))
        end = "\n";
    const std::string line = text.ends_with(end) ? text.substr(0, text.size() - end.size()) : text;
    LogSink sink;
    {
        std::lock_guard lock(SinkMutex());
        sink = CurrentSink();
    }
    if (sink)
    {
        sink(line);
        return;
    }
    static const bool verbose = std::getenv("VELMORANT_LOG") != nullptr;
    if (verbose)
        std::fprintf(stderr, "velmorant: %s\n", line.c_str());
}

void LogCurrentException(const char* where)
{
    try
    {
        throw;
    }
    catch (const std::exception& error)
    {
        LogF("%s: %s", where, error.what());
    }
    catch (...)
    {
        LogF("%s: unknown exception", where);
    }
}

void LogF(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string line = FormatV(format, arguments);
    va_end(arguments);
    Log(line);
}

LogSink SetLogSink(LogSink sink)
{
    std::lock_guard lock(SinkMutex());
    return std::exchange(CurrentSink(), std::move(sink));
}

int DefaultMessageBoxAnswer(unsigned type)
{
    unsigned buttons = type & 0xF;
    unsigned defaultIndex = (type >> 8) & 0xF; // 0 first button, 1 second, 2 third
    switch (buttons)
    {
    case kMbOkCancel:
        return defaultIndex == 1 ? kIdCancel : kIdOk;
    case kMbYesNoCancel:
        return defaultIndex == 1 ? kIdNo : defaultIndex == 2 ? kIdCancel : kIdYes;
    case kMbYesNo:
        return defaultIndex == 1 ? kIdNo : kIdYes;
    default:
        return kIdOk;
    }
}

namespace
{

thread_local bool t_withoutUser = false;

} // namespace

MessageBoxesWithoutUser::MessageBoxesWithoutUser() : m_previous(std::exchange(t_withoutUser, true))
{
}

MessageBoxesWithoutUser::~MessageBoxesWithoutUser()
{
    t_withoutUser = m_previous;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned type, uintptr_t owner)
{
    if (!t_withoutUser && HoldsAudioMutexOutsidePass())
    {
        ShowMessageBoxAfterPass(text, caption, type);
        return DefaultMessageBoxAnswer(type);
    }
    MessageBoxHandler handler;
    {
        std::lock_guard lock(SinkMutex());
        handler = CurrentHandler();
    }
    int answer = DefaultMessageBoxAnswer(type);
    if (!t_withoutUser)
    {
        // Waits for the user: a pass of a GUI-lock holder lets the audio mutex go meanwhile.
        GuiPassPause pause;
        answer = handler ? handler(text, caption, type)
                         : ShowSystemMessageBox(text, caption, type, owner);
    }
    {
        std::lock_guard lock(SinkMutex());
        auto& recorded = Recorded();
        if (recorded.size() >= kMaxRecorded) // nobody reads them in a host: keep the newest
            recorded.erase(recorded.begin());
        recorded.push_back({text, caption, type, answer, owner});
    }
    Log("message box: " + (caption.empty() ? std::string() : caption + ": ") + text);
    return answer;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(SinkMutex());
    return std::exchange(CurrentHandler(), std::move(handler));
}

std::vector<RecordedMessageBox> TakeRecordedMessageBoxes()
{
    std::lock_guard lock(SinkMutex());
    return std::exchange(Recorded(), {});
}

} // namespace platform
