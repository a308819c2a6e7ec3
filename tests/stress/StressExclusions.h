#pragma once
// The types the thread stress leaves out for now, each with the fault it would report: a fault
// known and being mended stays out until its mend lands, and comes back in then.

struct StressExcludedType
{
    int typeId;
    const char* fault;
};

inline constexpr StressExcludedType kStressExclusions[] = {
    // The host's audio input and output: the engine makes them for the root module's pins at
    // each load; they have no descriptor and are never saved.
    {207, "not a stored type: made by the engine for the root module's pins"},
    {332, "not a stored type: made by the engine for the root module's pins"},
};

// The fault that keeps out the second host thread, which asks for the chunk and hands MIDI
// over while the blocks render; null once it runs.
inline constexpr const char* kSecondHostThreadFault = nullptr;

// Renders silent blocks before the close, so that no MIDI the host sent is still queued then.
// Off: the close runs with the host's MIDI still queued, as a host may close it.
inline constexpr bool kDrainBeforeClose = false;

// The fault that keeps the type out; null for a type that runs.
inline const char* StressExclusion(int typeId)
{
    for (const StressExcludedType& excluded : kStressExclusions)
        if (excluded.typeId == typeId)
            return excluded.fault;
    return nullptr;
}
