#pragma once
// Threads that need what std::thread cannot give: a stack of a chosen size and a name that
// shows in the process's thread list.

#include <cstddef>
#include <functional>

namespace platform
{

// Starts a detached thread running body on a stack of stackSize bytes, named name (at most 15
// characters are kept). False when the thread could not be made; body is then not run.
bool StartDetachedThread(const char* name, size_t stackSize, std::function<void()> body);

} // namespace platform
