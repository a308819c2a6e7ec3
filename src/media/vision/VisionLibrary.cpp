/*
 * Loads the vision companion on first need and shares one pointer to its library between threads.
 * GetVisionLibrary answers null on failure, which LoadedVisionLibrary turns into an exception.
 */
#include "media/vision/VisionLibrary.h"

#include "platform/sys/DriverLibraries.h"

#include <atomic>
#include <mutex>

IVisionLibrary* GetVisionLibrary()
{
    static std::atomic<IVisionLibrary*> loaded{nullptr};
    static std::mutex loading;
    if (IVisionLibrary* library = loaded.load(std::memory_order_acquire))
        return library;
    std::lock_guard lock(loading);
    // Another thread may have finished loading while this one waited for the mutex, whose ordering
    // makes a relaxed read enough.
    if (IVisionLibrary* library = loaded.load(std::memory_order_relaxed))
        return library;
    platform::LibraryHandle companion = platform::LoadCompanionLibrary(kVisionCompanion);
    auto entry = reinterpret_cast<VisionCompanionEntry>(
        platform::FindLibrarySymbol(companion, kVisionCompanionEntry));
    IVisionLibrary* library = entry != nullptr ? entry() : nullptr;
    // A failure stores null, which reads as not loaded, so the next call tries again.
    loaded.store(library, std::memory_order_release);
    return library;
}

IVisionLibrary& LoadedVisionLibrary()
{
    if (IVisionLibrary* library = GetVisionLibrary())
        return *library;
    throw CVisionError(std::string(kVisionCompanion) + " cannot be loaded");
}
