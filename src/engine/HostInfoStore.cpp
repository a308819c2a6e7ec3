#include "engine/HostInfoStore.h"

#include "engine/HostInfo.h"
#include "engine/PlaybackInfo.h"

#include <atomic>

namespace
{

IHostInfoStore& GetBaseStore()
{
    // Never destroyed: the audio thread hands it the transport state until the process ends.
    static IHostInfoStore& store = *new IHostInfoStore;
    return store;
}

std::atomic<IHostInfoStore*> g_store{nullptr};

} // namespace

void IHostInfoStore::SetHostNames(const std::string& vendor, const std::string& product,
                                  int32_t vendorVersion)
{
    SetHostInfo(product, vendor, vendorVersion);
}

void IHostInfoStore::SetTempo(double tempo)
{
    SetPlaybackTempo(tempo);
}

void IHostInfoStore::SetPlaying(bool playing)
{
    SetTransportPlayingFlag(playing);
}

void IHostInfoStore::SetOffline(bool offline)
{
    SetOfflineFlag(offline);
}

void IHostInfoStore::SetPosition(double quarterNotes)
{
    SetHostPlaybackPosition(quarterNotes);
}

void IHostInfoStore::SetBarStart(double quarterNotes)
{
    SetPlaybackBarStart(quarterNotes);
}

void IHostInfoStore::SetTimeSignature(int32_t denominator, int32_t numerator)
{
    SetPlaybackDenominator(denominator);
    SetPlaybackNumerator(numerator);
}

void IHostInfoStore::NotifyListeners()
{
    NotifyPlaybackInfoListeners();
}

IHostInfoStore& GetHostInfoStore()
{
    // Read at every block: acquire, paired with the install's release, is all it needs to
    // see the installed store whole.
    IHostInfoStore* store = g_store.load(std::memory_order_acquire);
    return store ? *store : GetBaseStore();
}

IHostInfoStore* SetHostInfoStore(IHostInfoStore* store)
{
    return g_store.exchange(store, std::memory_order_acq_rel);
}
