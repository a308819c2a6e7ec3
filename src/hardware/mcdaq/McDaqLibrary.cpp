#include "hardware/mcdaq/McDaqLibrary.h"

#include "platform/sys/DriverLibraries.h"

#include <atomic>
#include <mutex>

namespace mcdaq
{

namespace
{

#define VELMORANT_BIND_MCDAQ(name) library.name.Bind(handle, #name)

void BindAll(Library& library, platform::LibraryHandle handle)
{
    VELMORANT_BIND_MCDAQ(cbAIn);
    VELMORANT_BIND_MCDAQ(cbToEngUnits);
    VELMORANT_BIND_MCDAQ(cbCLoad);
    VELMORANT_BIND_MCDAQ(cbCIn);
    VELMORANT_BIND_MCDAQ(cbDBitOut);
    VELMORANT_BIND_MCDAQ(cbSetConfig);
    VELMORANT_BIND_MCDAQ(cbDIn);
    VELMORANT_BIND_MCDAQ(cbDConfigPort);
    VELMORANT_BIND_MCDAQ(cbAOut);
    VELMORANT_BIND_MCDAQ(cbDConfigBit);
    VELMORANT_BIND_MCDAQ(cbVIn);
    VELMORANT_BIND_MCDAQ(cbTIn);
}

#undef VELMORANT_BIND_MCDAQ

std::mutex g_bindMutex;
std::atomic<const Library*> g_bound{nullptr};

} // namespace

const Library* LibraryIfPresent()
{
    if (const Library* library = g_bound.load(std::memory_order_acquire))
        return library;
    // An absent library is not searched for again at every trigger, nor waited for.
    if (!platform::LoadDriverLibrarySet(platform::DriverLibrarySet::MeasurementComputing))
        return nullptr;
    std::lock_guard lock(g_bindMutex);
    if (const Library* library = g_bound.load(std::memory_order_acquire))
        return library;
    platform::LibraryHandle handle =
        platform::GetDriverLibrarySetLibrary(platform::DriverLibrarySet::MeasurementComputing);
    if (handle == nullptr)
        return nullptr;
    // One binding for the process, as the library stays loaded; bound again only after a
    // test has forgotten it.
    static Library& library = *new Library;
    BindAll(library, handle);
    g_bound.store(&library, std::memory_order_release);
    return &library;
}

void ForgetLibraryForTest()
{
    std::lock_guard lock(g_bindMutex);
    g_bound.store(nullptr, std::memory_order_release);
}

} // namespace mcdaq
