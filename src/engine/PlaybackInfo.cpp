#include "engine/PlaybackInfo.h"

#include "engine/AudioEngineLock.h"
#include "engine/Helpers.h"
#include "engine/PassIdCounter.h"
#include "engine/Synth.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

constexpr std::array<double, kPlaybackInfoKindCount> kInitialValues = {120.0, 0.0, 0.0, 4.0,
                                                                       4.0,   0.0, 0.0};

// Generated code reads the values and their float copies at these addresses, so the store is
// never moved or freed.
struct PlaybackStore
{
    PlaybackStore() { Reset(); }

    void Reset()
    {
        for (int32_t kind = 0; kind < kPlaybackInfoKindCount; ++kind)
        {
            Write(kind, kInitialValues[kind], static_cast<float>(kInitialValues[kind]));
            changed[kind].store(false, std::memory_order_relaxed);
            listeners[kind].clear();
        }
    }

    // The audio code may read while the value is written: each copy is written whole.
    void Write(int32_t kind, double value, float copy)
    {
        std::atomic_ref<double>(values[kind]).store(value, std::memory_order_relaxed);
        std::atomic_ref<float>(floats[kind]).store(copy, std::memory_order_relaxed);
    }
    double Read(int32_t kind)
    {
        return std::atomic_ref<double>(values[kind]).load(std::memory_order_relaxed);
    }
    // Release: whoever sees the flag (acquire) also sees the value stored before it. The value
    // itself is read relaxed, since it may change again at any time.
    void MarkChanged(int32_t kind) { changed[kind].store(true, std::memory_order_release); }

    alignas(16) double values[kPlaybackInfoKindCount];
    alignas(16) float floats[kPlaybackInfoKindCount];
    std::atomic<bool> changed[kPlaybackInfoKindCount];
    std::vector<IPlaybackInfoListener*> listeners[kPlaybackInfoKindCount];
    // Under the audio mutex: the depth of NotifyPlaybackInfoListeners, and whether an entry
    // was emptied meanwhile.
    int notifying = 0;
    bool emptied = false;
};

PlaybackStore& PlaybackInfoStore()
{
    static PlaybackStore* store = new PlaybackStore();
    return *store;
}

bool IsKind(int32_t kind)
{
    return kind >= 0 && kind < kPlaybackInfoKindCount;
}

// A float whose 32 bits are all set, the float form of true.
float FloatMaskFromBool(bool flag)
{
    if (!flag)
        return 0.0f;
    uint32_t bits = 0xFFFFFFFFu;
    float mask;
    std::memcpy(&mask, &bits, sizeof(mask));
    return mask;
}

// Marks the kind changed when the value differs, then stores both copies.
void SetValue(int32_t kind, double value)
{
    PlaybackStore& store = PlaybackInfoStore();
    if (store.Read(kind) != value)
        store.MarkChanged(kind);
    store.Write(kind, value, static_cast<float>(value));
}

// The bar start that follows the position; it stays as it is under a time signature that
// gives no bar length. Answers whether the position gave one.
bool FollowBarStart(double position, bool markChanged)
{
    PlaybackStore& store = PlaybackInfoStore();
    double numerator = store.Read(kPlaybackNumerator);
    double denominator = store.Read(kPlaybackDenominator);
    double barStart = ComputeBarStart(position, numerator, denominator);
    bool computed = std::isfinite(barStart);
    if (!computed)
        barStart = store.Read(kPlaybackBarStart);
    if (markChanged || store.Read(kPlaybackBarStart) != barStart)
        store.MarkChanged(kPlaybackBarStart);
    store.Write(kPlaybackBarStart, barStart, static_cast<float>(barStart));
    return computed;
}

void SetFlag(int32_t kind, bool flag)
{
    PlaybackStore& store = PlaybackInfoStore();
    if (GetPlaybackFlag(kind) != flag)
        store.MarkChanged(kind);
    store.Write(kind, MaskFromBool(flag), FloatMaskFromBool(flag));
}

} // namespace

double MaskFromBool(bool flag)
{
    if (!flag)
        return 0.0;
    uint64_t bits = ~uint64_t{0};
    double mask;
    std::memcpy(&mask, &bits, sizeof(mask));
    return mask;
}

void SetPlaybackTempo(double bpm)
{
    SetValue(kPlaybackTempo, bpm);
}

void SetPlaybackNumerator(double numerator)
{
    SetValue(kPlaybackNumerator, numerator);
}

void SetPlaybackDenominator(double denominator)
{
    SetValue(kPlaybackDenominator, denominator);
}

void SetPlaybackBarStart(double quarterNotes)
{
    SetValue(kPlaybackBarStart, quarterNotes);
}

void SetHostPlaybackPosition(double quarterNotes)
{
    SetValue(kPlaybackPosition, quarterNotes);
}

void SetPlaybackPosition(double quarterNotes)
{
    SetHostPlaybackPosition(quarterNotes);
    FollowBarStart(quarterNotes, false);
}

void AdvancePlaybackPosition(double deltaQuarterNotes)
{
    PlaybackStore& store = PlaybackInfoStore();
    double position = store.Read(kPlaybackPosition) + deltaQuarterNotes;
    store.Write(kPlaybackPosition, position, static_cast<float>(position));
    bool moved = deltaQuarterNotes != 0.0;
    if (moved)
        store.MarkChanged(kPlaybackPosition);
    FollowBarStart(position, moved);
}

PlaybackAdvance BeginPlaybackAdvance(double deltaQuarterNotes, int32_t sampleCount)
{
    PlaybackStore& store = PlaybackInfoStore();
    // Each sample of a moving position marks both kinds, so marking them once is the same.
    if (sampleCount > 0 && deltaQuarterNotes != 0.0)
    {
        store.MarkChanged(kPlaybackPosition);
        store.MarkChanged(kPlaybackBarStart);
    }
    return {&store.values[kPlaybackPosition], &store.floats[kPlaybackPosition],
            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
}

void FollowPlaybackBarStart(PlaybackAdvance& advance)
{
    PlaybackStore& store = PlaybackInfoStore();
    const double position = store.Read(kPlaybackPosition);
    // The block start marked what moving marks; a bar start set from outside and met here
    // marks itself.
    advance.low = std::numeric_limits<double>::infinity();
    advance.high = -std::numeric_limits<double>::infinity();
    if (!FollowBarStart(position, false))
        return;
    // floor(p / q) * q never falls as p grows (a correctly rounded division by q > 0 keeps
    // the order), so the bar start is the same for every position between two that give it:
    // the position itself and the highest of the next bar's start and the few doubles below
    // it that still give this bar. No such one found: the range is the position alone.
    const double numerator = store.Read(kPlaybackNumerator);
    const double denominator = store.Read(kPlaybackDenominator);
    const double barStart = store.Read(kPlaybackBarStart);
    const double quarterNotesPerBar = numerator / denominator * 4.0;
    double high = barStart + quarterNotesPerBar;
    for (int step = 0; step < 4 && ComputeBarStart(high, numerator, denominator) != barStart;
         ++step)
        high = std::nextafter(high, -std::numeric_limits<double>::infinity());
    if (ComputeBarStart(high, numerator, denominator) != barStart || high < position)
        high = position;
    double low = ComputeBarStart(barStart, numerator, denominator) == barStart
                     ? std::min(barStart, position)
                     : position;
    advance.low = low;
    advance.high = high;
}

void SetOfflineFlag(bool offline)
{
    SetFlag(kPlaybackOffline, offline);
}

void SetTransportPlayingFlag(bool playing)
{
    SetFlag(kPlaybackPlaying, playing);
}

double ComputeBarStart(double position, double numerator, double denominator)
{
    double quarterNotesPerBar = numerator / denominator * 4.0;
    if (!std::isfinite(quarterNotesPerBar) || quarterNotesPerBar <= 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    return std::floor(position / quarterNotesPerBar) * quarterNotesPerBar;
}

double GetPlaybackValue(int32_t kind)
{
    return IsKind(kind) ? PlaybackInfoStore().Read(kind) : 0.0;
}

float GetPlaybackFloat(int32_t kind)
{
    if (!IsKind(kind))
        return 0.0f;
    return std::atomic_ref<float>(PlaybackInfoStore().floats[kind]).load(std::memory_order_relaxed);
}

bool GetPlaybackFlag(int32_t kind)
{
    // NaN compares unequal to 0.0, so the all-ones mask reads as true.
    return GetPlaybackValue(kind) != 0.0;
}

bool IsPlaybackInfoChanged(int32_t kind)
{
    return IsKind(kind) && PlaybackInfoStore().changed[kind].load(std::memory_order_acquire);
}

const double* GetPlaybackValueAddress(int32_t kind)
{
    return IsKind(kind) ? &PlaybackInfoStore().values[kind] : nullptr;
}

const float* GetPlaybackFloatAddress(int32_t kind)
{
    return IsKind(kind) ? &PlaybackInfoStore().floats[kind] : nullptr;
}

void AddPlaybackInfoListener(int32_t kind, IPlaybackInfoListener* listener)
{
    if (!IsKind(kind) || !listener)
        return;
    AudioEngineGuard lock;
    auto& list = PlaybackInfoStore().listeners[kind];
    if (std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

void RemovePlaybackInfoListener(int32_t kind, IPlaybackInfoListener* listener)
{
    if (!IsKind(kind))
        return;
    AudioEngineGuard lock;
    PlaybackStore& store = PlaybackInfoStore();
    auto& list = store.listeners[kind];
    if (store.notifying == 0)
    {
        RemoveFromVector(list, listener);
        return;
    }
    // While listeners are called, the list keeps its places: the entry is emptied and the
    // list closed up when the calls are done.
    std::replace(list.begin(), list.end(), listener, static_cast<IPlaybackInfoListener*>(nullptr));
    store.emptied = true;
}

size_t CountPlaybackInfoListeners(int32_t kind)
{
    if (!IsKind(kind))
        return 0;
    AudioEngineGuard lock;
    const auto& list = PlaybackInfoStore().listeners[kind];
    return size_t(std::count_if(list.begin(), list.end(),
                                [](IPlaybackInfoListener* listener) { return listener; }));
}

void NotifyPlaybackInfoListeners()
{
    // Called on the audio thread, which does not wait for the mutex: while another thread
    // holds it the changes stay marked, and the listeners hear of them at the next call.
    std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    PlaybackStore& store = PlaybackInfoStore();
    bool passTaken = false;
    int32_t passId = 0;
    ++store.notifying;
    for (int32_t kind = 0; kind < kPlaybackInfoKindCount; ++kind)
    {
        // Read before it is taken: an exchange is a locked instruction, and every block asks
        // for every kind while most blocks change none.
        std::atomic<bool>& changed = store.changed[kind];
        if (!changed.load(std::memory_order_relaxed) ||
            !changed.exchange(false, std::memory_order_acquire))
            continue;
        // A listener may add or remove listeners: those added meanwhile are called at the next
        // change, those removed meanwhile are not called (their entries are emptied). No copy
        // of the list is made: this runs on the audio thread.
        const auto& listeners = store.listeners[kind];
        const size_t count = listeners.size();
        for (size_t i = 0; i < count; ++i)
        {
            IPlaybackInfoListener* listener = listeners[i];
            if (!listener)
                continue;
            if (!passTaken)
            {
                CSynth* engine = listener->GetListenerEngine();
                if (!engine)
                    continue;
                passId = TakePassId(engine->m_passId);
                passTaken = true;
            }
            listener->OnPlaybackInfo(kind, passId);
        }
    }
    if (--store.notifying == 0 && store.emptied)
    {
        store.emptied = false;
        for (auto& list : store.listeners)
            std::erase(list, nullptr);
    }
}

void ResetPlaybackInfo()
{
    AudioEngineGuard lock;
    PlaybackInfoStore().Reset();
}
