/*
 * Keeps one process-wide list of drivers behind a mutex, starting with the JACK entry. Callers
 * receive copies and install whole lists, so no reference to the guarded list leaves the lock.
 */
#include "platform/audio/AsioDriverRegistry.h"

#include "platform/audio/JackAsioDriver.h"

#include <mutex>

namespace platform
{

namespace
{

struct DriverRegistry
{
    std::mutex mutex;
    std::vector<AsioDriverEntry> entries = MakeDefaultAsioDriverEntries();
};

DriverRegistry& Registry()
{
    // Allocated and not destroyed, so the list stays usable while other static objects are torn
    // down at exit.
    static DriverRegistry& registry = *new DriverRegistry;
    return registry;
}

} // namespace

std::vector<AsioDriverEntry> MakeDefaultAsioDriverEntries()
{
    AsioDriverEntry jack;
    jack.key = "JACK";
    jack.description = "JACK Audio Connection Kit";
    jack.isInstalled = &IsJackInstalled;
    jack.create = []() { return MakeJackAsioDriver(); };
    return {jack};
}

std::vector<AsioDriverEntry> GetAsioDriverEntries()
{
    DriverRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.entries;
}

std::vector<AsioDriverEntry> SetAsioDriverEntries(std::vector<AsioDriverEntry> entries)
{
    DriverRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // The swap leaves the old list in the parameter, ready to return.
    std::swap(registry.entries, entries);
    return entries;
}

} // namespace platform
