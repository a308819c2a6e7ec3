#include "primitives/system/SyncHandle.h"

namespace
{

std::atomic<int32_t> g_liveHandles{0};

} // namespace

CSyncHandle::CSyncHandle(CInstSync* owner) : m_owner(owner)
{
    g_liveHandles.fetch_add(1, std::memory_order_relaxed);
}

CSyncHandle::~CSyncHandle()
{
    g_liveHandles.fetch_sub(1, std::memory_order_relaxed);
}

CSyncHandle* CSyncHandle::AddRef()
{
    m_refCount.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void CSyncHandle::Release()
{
    // Acquire-release: whoever frees the handle sees every other holder's last use of it.
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int32_t CSyncHandle::GetLiveCount()
{
    return g_liveHandles.load(std::memory_order_relaxed);
}
