#pragma once
// The host the benchmarks run plug-ins in: it answers its version, a fixed sample rate, the
// block size and block time the benchmark sets, and a realtime process level; nothing else.

#include "platform/vst/VstAbi.h"

#include <cstdint>
#include <ctime>

namespace benchmark_host
{

constexpr double kSampleRate = 44100.0;

struct HostState
{
    int32_t blockSize = 512;
    platform::vst::VstTimeInfo timeInfo{};
};

// One host per process, as the callback has no context of its own.
inline HostState& Host()
{
    static HostState state;
    return state;
}

inline intptr_t Callback(platform::vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    using namespace platform::vst;
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetTime:
        return reinterpret_cast<intptr_t>(&Host().timeInfo);
    case audioMasterGetSampleRate:
        return intptr_t(kSampleRate);
    case audioMasterGetBlockSize:
        return Host().blockSize;
    case audioMasterGetCurrentProcessLevel:
        return kVstProcessLevelRealtime;
    case audioMasterIOChanged:
    case audioMasterWantMidi:
        return 1;
    default:
        return 0;
    }
}

// The time of the given clock in seconds.
inline double Seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

} // namespace benchmark_host
