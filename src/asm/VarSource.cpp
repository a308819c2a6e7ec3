/*
 * Holds one process-wide atomic pointer to the installed reader; both functions turn a null into
 * the component graph's reader, so the pointer they return is not null.
 */
#include "asm/VarSource.h"

#include <atomic>

namespace
{
// Null while the component graph's reader serves.
std::atomic<IVarSourceReader*> g_reader{nullptr};
} // namespace

IVarSourceReader* SetVarSourceReader(IVarSourceReader* reader)
{
    IVarSourceReader* previous = g_reader.exchange(reader, std::memory_order_acq_rel);
    return previous != nullptr ? previous : &GetComponentGraphVarSourceReader();
}

IVarSourceReader* GetVarSourceReader()
{
    IVarSourceReader* reader = g_reader.load(std::memory_order_acquire);
    return reader != nullptr ? reader : &GetComponentGraphVarSourceReader();
}
