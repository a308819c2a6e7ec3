/*
 * Keeps the switch in a function-local atomic, built on first use; its relaxed accesses order no
 * other data.
 */
#include "editor/schematic/TriggerOnLink.h"

#include <atomic>

namespace
{

std::atomic<bool>& TriggerOnLinkFlag()
{
    static std::atomic<bool> flag{true};
    return flag;
}

} // namespace

bool IsTriggerOnLink()
{
    return TriggerOnLinkFlag().load(std::memory_order_relaxed);
}

void SetTriggerOnLink(bool on)
{
    TriggerOnLinkFlag().store(on, std::memory_order_relaxed);
}
