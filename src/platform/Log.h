#pragma once
// Where diagnostics and message boxes go. The plug-in has no console: debugger output
// becomes log lines; message boxes are logged and recorded, and the library's handler
// (SystemMessageBox.h) shows them on the window layer's display or gives a default answer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform
{

// Debugger output and diagnostics. The default sink writes to stderr when the
// environment variable VELMORANT_LOG is set and keeps quiet otherwise.
void Log(const std::string& line);
void LogF(const char* format, ...) __attribute__((format(printf, 1, 2)));
using LogSink = std::function<void(const std::string&)>;
LogSink SetLogSink(LogSink sink); // returns the previous sink; an empty sink restores the default
// Inside a catch block: logs the exception being handled as "where: what", or
// "where: unknown exception" for one that is no std::exception.
void LogCurrentException(const char* where);

// Message box buttons and answers, with the values the system's callers compare against.
enum MessageBoxType : unsigned
{
    kMbOk = 0x0,
    kMbOkCancel = 0x1,
    kMbYesNoCancel = 0x3,
    kMbYesNo = 0x4,
    kMbIconError = 0x10,
    kMbIconQuestion = 0x20,
    kMbIconWarning = 0x30,
    kMbIconInformation = 0x40,
    kMbDefButton2 = 0x100,
    kMbDefButton3 = 0x200,
};
enum MessageBoxAnswer : int
{
    kIdOk = 1,
    kIdCancel = 2,
    kIdYes = 6,
    kIdNo = 7
};

struct RecordedMessageBox
{
    std::string text;
    std::string caption;
    unsigned type = 0;
    int answer = 0;
    // The window the box was shown for (a handle of the window layer); 0 for none.
    uintptr_t owner = 0;
};

// Shows a message box through the installed handler, then logs and records it. The owner is
// the window (a handle of the window layer) the box belongs to and stays above; 0 for none.
// A thread that holds the audio mutex outside a pass of the GUI lock's holder waits for no
// user: the box is handed to the GUI thread (ShowMessageBoxAfterPass, GuiPass.h), without its
// owner, which may be gone by then, and the call answers the default button at once.
// An empty handler set puts the library's own back; the setter returns the previous handler
// (empty for the library's own).
int MessageBox(const std::string& text, const std::string& caption = "", unsigned type = kMbOk,
               uintptr_t owner = 0);
int DefaultMessageBoxAnswer(unsigned type);

using MessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, unsigned type)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The message boxes shown since the last call, oldest first; clears the record.
std::vector<RecordedMessageBox> TakeRecordedMessageBoxes();

// For its scope, a message box asked on the calling thread waits for no user: it answers its
// default button and is logged and recorded as if shown. The GUI thread runs the boxes still
// handed to it this way when it stops, so that a box raised just before a close is not lost.
class MessageBoxesWithoutUser
{
public:
    MessageBoxesWithoutUser();
    ~MessageBoxesWithoutUser();
    MessageBoxesWithoutUser(const MessageBoxesWithoutUser&) = delete;
    MessageBoxesWithoutUser& operator=(const MessageBoxesWithoutUser&) = delete;

private:
    bool m_previous;
};

} // namespace platform
