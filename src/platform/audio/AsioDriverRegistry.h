#pragma once
// The drivers the ASIO-shaped host may open, in the order they are listed. The library
// registers its JACK driver itself; tests put drivers of their own in its place.

#include "platform/audio/AsioDriver.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

struct AsioDriverEntry
{
    // The entry's key; the listed name when there is no description.
    std::string key;
    std::string description;
    // Whether the driver's library is there; an entry that is not is left out of the list.
    std::function<bool()> isInstalled;
    std::function<std::unique_ptr<IAsioDriver>()> create;
};

// A copy of the registered entries, in order.
std::vector<AsioDriverEntry> GetAsioDriverEntries();
// Replaces the entries; returns those before. An empty call leaves no driver.
std::vector<AsioDriverEntry> SetAsioDriverEntries(std::vector<AsioDriverEntry> entries);
// The library's own entries: the JACK driver.
std::vector<AsioDriverEntry> MakeDefaultAsioDriverEntries();

} // namespace platform
