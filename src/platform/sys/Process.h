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
// after each piece read. Waits for the program to end. False when it could not be started.
bool RunProcessCaptureOutput(const std::vector<std::string>& arguments,
                             const std::string& workingFolder, std::string& output,
                             const std::function<void()>& afterEachRead = {});

} // namespace platform
