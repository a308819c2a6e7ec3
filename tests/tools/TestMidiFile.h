#pragma once
// Standard MIDI files for the host's tests: format 0 at 480 ticks per quarter note and the
// default tempo of 120 quarter notes a minute, that is 960 ticks a second.

#include "media/files/MidiFileScanner.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// A channel message at its tick; program changes and channel aftertouch have no second data
// byte.
struct MidiFileEvent
{
    int tick;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

inline constexpr int kMidiFileTicksPerSecond = 960;

// Writes the events, in order of tick (events of one tick keep their order).
inline void WriteMidiFile(const std::string& path, std::vector<MidiFileEvent> events)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const MidiFileEvent& a, const MidiFileEvent& b)
                     { return a.tick < b.tick; });
    std::string track;
    int tick = 0;
    auto putDelta = [&track](uint32_t delta)
    {
        std::vector<uint8_t> bytes;
        AppendVarLen(bytes, delta);
        track.append(bytes.begin(), bytes.end());
    };
    for (const MidiFileEvent& event : events)
    {
        putDelta(uint32_t(event.tick - tick));
        tick = event.tick;
        track += {char(event.status), char(event.data1)};
        const int kind = event.status & 0xF0;
        if (kind != 0xC0 && kind != 0xD0)
            track += char(event.data2);
    }
    putDelta(0);
    track += {char(0xFF), 0x2F, 0};
    std::string out = "MThd";
    out += std::string{0, 0, 0, 6, 0, 0, 0, 1, 0x01, char(0xE0)};
    out += "MTrk";
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((track.size() >> shift) & 0xFF);
    out += track;
    std::ofstream(path, std::ios::binary) << out;
}
