/*
 * Decides which MIDI back end the process uses. An installed pointer wins; without one, a default
 * is chosen on first need and kept.
 */
#include "platform/midi/MidiBackend.h"

#include "platform/midi/LoopbackMidiBackend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform
{

namespace
{

constexpr int32_t kProcessLoopbackPorts = 2;

std::atomic<IMidiBackend*>& InstalledBackend()
{
    static std::atomic<IMidiBackend*> backend{nullptr};
    return backend;
}

IMidiBackend& DefaultBackend()
{
    static IMidiBackend& backend = []() -> IMidiBackend&
    {
        // Read once, on the first call; later changes to the variable have no effect.
        const char* choice = std::getenv(kMidiBackendVariable);
        if (choice && std::strcmp(choice, "loopback") == 0)
            return GetProcessLoopbackMidiBackend();
        return GetAlsaMidiBackend();
    }();
    return backend;
}

} // namespace

IMidiBackend& GetProcessLoopbackMidiBackend()
{
    // Never deleted, so it stays valid while static objects are destroyed at exit.
    static LoopbackMidiBackend& backend = *new LoopbackMidiBackend(kProcessLoopbackPorts);
    return backend;
}

IMidiBackend& GetMidiBackend()
{
    IMidiBackend* backend = InstalledBackend().load(std::memory_order_acquire);
    return backend ? *backend : DefaultBackend();
}

IMidiBackend* SetMidiBackend(IMidiBackend* backend)
{
    // Only swaps the pointer; neither back end is deleted here.
    return InstalledBackend().exchange(backend, std::memory_order_acq_rel);
}

} // namespace platform
