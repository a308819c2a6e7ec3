#pragma once
// The host that the benchmark and the stress tool show a plug-in: its version, a time record
// that the tool fills before each block, the sample rate and block size the tool set, and
// real-time processing.

#include "platform/vst/VstAbi.h"

#include <cstdint>
#include <ctime>

namespace tools
{

struct ToolHostState
{
    double sampleRate = 44100.0;
    int32_t blockSize = 512;
    // Written by the rendering thread before each block; the plug-in asks for it there.
    platform::vst::VstTimeInfo timeInfo{};
};

inline ToolHostState& GetToolHostState()
{
    static ToolHostState state;
    return state;
}

inline intptr_t ToolHostCallback(platform::vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*,
                                 float)
{
    using namespace platform::vst;
    ToolHostState& state = GetToolHostState();
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetTime:
        return reinterpret_cast<intptr_t>(&state.timeInfo);
    case audioMasterGetSampleRate:
        return intptr_t(state.sampleRate);
    case audioMasterGetBlockSize:
        return state.blockSize;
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

} // namespace tools
