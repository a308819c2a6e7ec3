#include "asm/VarSource.h"

#include <atomic>

namespace
{
std::atomic<IVarSourceReader*> g_reader{nullptr};
}

IVarSourceReader* SetVarSourceReader(IVarSourceReader* reader)
{
    return g_reader.exchange(reader);
}

IVarSourceReader* GetVarSourceReader()
{
    return g_reader.load();
}
