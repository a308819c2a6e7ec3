#pragma once
// Starting other programs. A program is always started with an argument vector, never
// through a shell, so no text handed in can change what runs.

#include <functional>
#include <string>
#include <vector>

namespace platform
{

// Runs arguments[0] (looked up on PATH when it has no '/') with the given arguments, in
// workingFolder when that is not empty. Standard output and standard error both go into
// output, in the order written; standard input is empty. afterEachRead, when set, runs
// after each piece read. Reads until every process holding the output (the program and
// whatever it started) has closed it, then reaps the program. False when it could not be
// started.
bool RunProcessCaptureOutput(const std::vector<std::string>& arguments,
                             const std::string& workingFolder, std::string& output,
                             const std::function<void()>& afterEachRead = {});
// The same, with the output read and dropped as it comes.
bool RunProcessDiscardOutput(const std::vector<std::string>& arguments,
                             const std::string& workingFolder);
// Starts the program without waiting for it: its output goes nowhere and it runs in a session
// of its own ("setsid --fork"), which leaves no child of ours behind to reap. False when the
// program is no executable file (looked up on PATH when it has no '/') or could not be started.
bool StartProcessDetached(const std::vector<std::string>& arguments,
                          const std::string& workingFolder);

// A command line split into arguments as Windows programs split theirs: blanks and tabs
// separate arguments; double quotes group blanks into one; inside arguments, 2n backslashes
// before a quote give n backslashes and the quote groups, 2n+1 give n and a literal quote, ""
// inside quotes gives a literal quote; other backslashes stand as they are. The program name
// (the first argument) ends at its closing quote or first blank and knows no escapes.
std::vector<std::string> SplitCommandLine(const std::string& line);

} // namespace platform
