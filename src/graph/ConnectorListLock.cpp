#include "graph/ConnectorListLock.h"

std::mutex& ConnectorListLock()
{
    // Never destroyed: components may go while the process unloads.
    static auto* lock = new std::mutex();
    return *lock;
}
