/*
 * One atomic pointer decides which graph seam answers: an installed one, else the component
 * graph's.
 */
#include "engine/PluginGraphSeam.h"

#include "engine/ComponentGraphPluginSeam.h"

#include <atomic>

namespace
{

// Null while the component graph's seam serves.
std::atomic<IPluginGraphSeam*> g_seam{nullptr};

} // namespace

IPluginGraphSeam& GetPluginGraphSeam()
{
    IPluginGraphSeam* seam = g_seam.load(std::memory_order_acquire);
    return seam ? *seam : GetComponentGraphPluginSeam();
}

IPluginGraphSeam* SetPluginGraphSeam(IPluginGraphSeam* seam)
{
    // A single exchange, so concurrent installers each get back the seam they replaced.
    return g_seam.exchange(seam, std::memory_order_acq_rel);
}
