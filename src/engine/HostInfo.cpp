/*
 * Keeps one process-wide record of the host's names and version, together with the list of
 * components to notify when it changes. SetHostInfo writes the values, then triggers the listed
 * components, which can read them back through the getters. Both the values and the list sit
 * behind one mutex; only the known flag is read without it.
 */
#include "engine/HostInfo.h"

#include "engine/AudioEngineLock.h"
#include "engine/InstVstHostInfo.h"
#include "graph/ConnectorOut.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace
{

// Lock order: the audio mutex, then this one. Whoever holds it calls nothing outside this
// file, except SetHostInfo, which holds the audio mutex already.
struct HostStore
{
    // Recursive because SetHostInfo keeps it locked while triggering: code reached on the same
    // thread can call the getters, or add and remove components, without deadlocking.
    std::recursive_mutex mutex;
    std::string vendor;
    std::string product;
    int32_t vendorVersion = 0;
    std::atomic<bool> known{false};
    std::vector<CInstVstHostInfo*> components;
};

HostStore& HostInfoStore()
{
    // Created on first use and never deleted, so calls made during static destruction still find a
    // live store.
    static HostStore* store = new HostStore();
    return *store;
}

} // namespace

void SetHostInfo(const std::string& product, const std::string& vendor, int32_t vendorVersion)
{
    // The triggers travel through running schematics.
    AudioEngineGuard audio;
    HostStore& store = HostInfoStore();
    std::lock_guard<std::recursive_mutex> lock(store.mutex);
    store.product = product;
    store.vendor = vendor;
    store.vendorVersion = vendorVersion;
    store.known.store(true);
    // A component that a trigger removes or adds is handled by walking a copy.
    std::vector<CInstVstHostInfo*> components = store.components;
    for (CInstVstHostInfo* component : components)
    {
        // The copy may hold a component that an earlier trigger removed, so the pointer is looked
        // up in the live list before it is used. One added meanwhile is not triggered in this
        // round.
        if (std::find(store.components.begin(), store.components.end(), component) ==
            store.components.end())
            continue;
        int32_t passId = component->NewPassId();
        for (int index = 0; index < 3; ++index)
            if (CConnectorOut* output = component->GetOutput(index))
                output->L2R_TriggerId(passId);
    }
}

bool IsHostInfoKnown()
{
    return HostInfoStore().known.load();
}

std::string GetHostVendor()
{
    HostStore& store = HostInfoStore();
    std::lock_guard<std::recursive_mutex> lock(store.mutex);
    return store.vendor;
}

std::string GetHostProduct()
{
    HostStore& store = HostInfoStore();
    std::lock_guard<std::recursive_mutex> lock(store.mutex);
    return store.product;
}

int32_t GetHostVendorVersion()
{
    HostStore& store = HostInfoStore();
    std::lock_guard<std::recursive_mutex> lock(store.mutex);
    return store.vendorVersion;
}

void AddHostInfoComponent(CInstVstHostInfo* component, bool checkDuplicate)
{
    HostStore& store = HostInfoStore();
    std::lock_guard<std::recursive_mutex> lock(store.mutex);
    // Without the check a component can be listed twice: it then counts as 2 and is triggered
    // twice per SetHostInfo, until one removal erases both entries.
    if (checkDuplicate && std::find(store.components.begin(), store.components.end(), component) !=
                              store.components.end())
        return;
    store.components.push_back(component);
}

void RemoveHostInfoComponent(CInstVstHostInfo* component)
{
    // On another thread this waits until a running SetHostInfo has finished its triggers.
    HostStore& store = HostInfoStore();
    std::lock_guard<std::recursive_mutex> lock(store.mutex);
    std::erase(store.components, component);
}

size_t CountHostInfoComponent(const CInstVstHostInfo* component)
{
    HostStore& store = HostInfoStore();
    std::lock_guard<std::recursive_mutex> lock(store.mutex);
    return static_cast<size_t>(
        std::count(store.components.begin(), store.components.end(), component));
}

void ResetHostInfo()
{
    HostStore& store = HostInfoStore();
    std::lock_guard<std::recursive_mutex> lock(store.mutex);
    store.vendor.clear();
    store.product.clear();
    store.vendorVersion = 0;
    store.known.store(false);
}
