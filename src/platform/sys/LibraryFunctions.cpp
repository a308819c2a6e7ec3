/*
 * Opens a library on first use and copies its functions' addresses into the caller's slots, one
 * thread at a time under a mutex, until a pass has filled them all; from then on an atomic flag
 * answers without the mutex.
 */
#include "platform/sys/LibraryFunctions.h"

#include "platform/Log.h"

#include <cstring>
#include <dlfcn.h>

namespace platform
{

LazyLibrary::LazyLibrary(const char* name, Opener opener) : m_name(name), m_opener(opener) {}

bool LazyLibrary::Load(std::span<const LibraryFunctionSlot> slots)
{
    if (m_loaded.load(std::memory_order_acquire))
        return true;
    std::lock_guard lock(m_mutex);
    // Another thread may have finished the loading while this one waited for the mutex.
    if (m_loaded.load(std::memory_order_relaxed))
        return true;
    std::string failure;
    if (LibraryHandle library = m_opener(m_name))
    {
        for (const LibraryFunctionSlot& slot : slots)
        {
            void* address = FindLibrarySymbol(library, slot.name);
            if (address == nullptr)
            {
                failure = std::string("has no ") + slot.name;
                break;
            }
            // The member is a function pointer of the function's own type.
            std::memcpy(slot.member, &address, sizeof address);
        }
    }
    else
    {
        const char* reason = dlerror();
        failure = std::string("cannot be loaded") + (reason ? std::string(": ") + reason : "");
    }
    if (failure.empty())
    {
        // Pairs with the acquire load above: a thread that skips the mutex still sees the filled
        // slots.
        m_loaded.store(true, std::memory_order_release);
        return true;
    }
    if (!m_failureLogged)
        Log(std::string(m_name) + " " + failure);
    m_failureLogged = true;
    return false;
}

} // namespace platform
