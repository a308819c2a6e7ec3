#pragma once
// Threads that need what std::thread cannot give: a stack of a chosen size, a name that shows
// in the process's thread list, a priority of their own.

#include <cstddef>
#include <functional>
#include <thread>
#include <utility>

namespace platform
{

// Names the calling thread in the process's thread list (at most 15 characters are kept), so
// that a listing or a report says whose thread it is. Every thread the plug-in starts names
// itself first.
void NameCurrentThread(const char* name);

// Names another thread the plug-in made, as above. A new thread bears its maker's name until
// it is named, so the maker names it as soon as it exists, and the thread names itself before
// it runs anything: whichever comes first, no listing taken after the start shows the maker's
// name on it.
void NameThread(std::thread& thread, const char* name);

// Starts a joinable thread that names itself (as above) before it runs body. The name is a
// literal: the thread reads it after the call has returned.
template <typename Body> std::thread StartNamedThread(const char* name, Body body)
{
    std::thread thread(
        [name, body = std::move(body)]() mutable
        {
            NameCurrentThread(name);
            body();
        });
    NameThread(thread, name);
    return thread;
}

// Starts a detached thread running body on a stack of stackSize bytes, named name (at most 15
// characters are kept). False when the thread could not be made; body is then not run.
bool StartDetachedThread(const char* name, size_t stackSize, std::function<void()> body);

enum class ThreadPriority
{
    BelowNormal,  // yields the processor to the ordinary threads around it
    TimeCritical, // runs ahead of every ordinary thread, still below audio threads
};

// Gives the calling thread the priority where the system allows it; false when it does not,
// and the thread goes on as it was. Only for threads the plug-in made: the host's threads keep
// their own.
bool SetCurrentThreadPriority(ThreadPriority priority);

} // namespace platform
