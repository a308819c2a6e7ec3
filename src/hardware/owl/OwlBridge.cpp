/*
 * Hands out the system that makes monitor bridges: an installed one, else the Linux one, which
 * makes none.
 */
#include "hardware/owl/OwlBridge.h"

#include "hardware/DriverChecks.h"

#include <atomic>

namespace
{

class CLinuxOwlSystem final : public IOwlSystem
{
public:
    bool CheckLibraries(bool show, bool once) override { return CheckOwlDlls(show, once); }
    int32_t CreateBridge(std::unique_ptr<IOwlBridge>& bridge) override
    {
        // Emptied, so that the caller keeps no earlier bridge beside a failure code.
        bridge.reset();
        return kOwlNoRuntime;
    }
};

std::atomic<IOwlSystem*> g_system{nullptr};

} // namespace

IOwlSystem& GetOwlSystem()
{
    static CLinuxOwlSystem& linuxSystem = *new CLinuxOwlSystem;
    // Pairs with the release in SetOwlSystem.
    IOwlSystem* system = g_system.load(std::memory_order_acquire);
    return system != nullptr ? *system : linuxSystem;
}

void SetOwlSystem(IOwlSystem* system)
{
    g_system.store(system, std::memory_order_release);
}
