#pragma once
// The host that the benchmark and the stress tool show a plug-in: its version, a time record
// that the tool fills before each block, the sample rate and block size the tool set, and
// real-time processing. And what every tool host hands a plug-in: the time record of a
// transport at a sample, and the MIDI events of a block.

#include "platform/vst/VstAbi.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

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

// The time record a host hands over at the sample position: the tempo, the position in
// quarter notes and its bar's start in 4/4, all valid; playing or standing still; changed on
// the first block of a run.
inline void FillTimeInfo(platform::vst::VstTimeInfo& info, double sampleRate, double tempo,
                         int64_t position, bool playing, bool changed, int32_t numerator = 4,
                         int32_t denominator = 4)
{
    using namespace platform::vst;
    info = VstTimeInfo{};
    info.samplePos = double(position);
    info.sampleRate = sampleRate;
    info.tempo = tempo;
    info.ppqPos = double(position) / sampleRate * tempo / 60.0;
    const double quartersPerBar = 4.0 * numerator / denominator;
    info.barStartPos = std::floor(info.ppqPos / quartersPerBar) * quartersPerBar;
    info.timeSigNumerator = numerator;
    info.timeSigDenominator = denominator;
    info.flags = kVstTempoValid | kVstPpqPosValid | kVstBarsValid | kVstTimeSigValid;
    if (playing)
        info.flags |= kVstTransportPlaying;
    if (changed)
        info.flags |= kVstTransportChanged;
}

// The MIDI events of one block, handed to the effect in one effProcessEvents call.
class MidiEventBlock
{
public:
    void Clear() { m_events.clear(); }
    bool IsEmpty() const { return m_events.empty(); }
    // A channel message of three bytes at the sample offset within the block.
    void Add(int32_t deltaFrames, const uint8_t bytes[3])
    {
        platform::vst::VstMidiEvent event{};
        event.type = platform::vst::kVstMidiType;
        event.byteSize = int32_t(sizeof(event));
        event.deltaFrames = deltaFrames;
        std::memcpy(event.midiData, bytes, 3);
        m_events.push_back(event);
    }
    // Nothing without events.
    void Deliver(platform::vst::AEffect* effect)
    {
        using namespace platform::vst;
        if (m_events.empty())
            return;
        const size_t bytes =
            offsetof(VstEvents, events) + std::max<size_t>(m_events.size(), 2) * sizeof(VstEvent*);
        m_list.assign((bytes + sizeof(intptr_t) - 1) / sizeof(intptr_t), 0);
        auto* events = reinterpret_cast<VstEvents*>(m_list.data());
        events->numEvents = int32_t(m_events.size());
        VstEvent** slots = &events->events[0];
        for (size_t i = 0; i < m_events.size(); ++i)
            slots[i] = reinterpret_cast<VstEvent*>(&m_events[i]);
        effect->dispatcher(effect, effProcessEvents, 0, 0, events, 0.0f);
    }

private:
    std::vector<platform::vst::VstMidiEvent> m_events;
    // The VstEvents record with room for every pointer.
    std::vector<intptr_t> m_list;
};

} // namespace tools
