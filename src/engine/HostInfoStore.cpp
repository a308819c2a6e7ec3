#include "engine/HostInfoStore.h"

#include <atomic>

namespace
{

IHostInfoStore& GetBaseStore()
{
    static IHostInfoStore store;
    return store;
}

std::atomic<IHostInfoStore*> g_store{nullptr};

} // namespace

void IHostInfoStore::SetHostNames(const std::string&, const std::string&, int32_t) {}
void IHostInfoStore::SetTempo(double) {}
void IHostInfoStore::SetPlaying(bool) {}
void IHostInfoStore::SetOffline(bool) {}
void IHostInfoStore::SetPosition(double) {}
void IHostInfoStore::SetBarStart(double) {}
void IHostInfoStore::SetTimeSignature(int32_t, int32_t) {}
void IHostInfoStore::NotifyListeners() {}

IHostInfoStore& GetHostInfoStore()
{
    IHostInfoStore* store = g_store.load();
    return store ? *store : GetBaseStore();
}

IHostInfoStore* SetHostInfoStore(IHostInfoStore* store)
{
    return g_store.exchange(store);
}
