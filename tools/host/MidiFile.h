#pragma once
// Reads a standard MIDI file (format 0 or 1) for the command-line host: its channel messages
// with their times in seconds, following the file's tempo changes. System exclusive and meta
// events other than tempo are passed over.

#include <cstdint>
#include <string>
#include <vector>

struct TimedMidiEvent
{
    double seconds = 0.0;
    uint8_t bytes[3] = {};
};

// The events in time order (events of one time keep the order of their tracks); false with a
// message when the file cannot be read.
bool ReadMidiFile(const std::string& path, std::vector<TimedMidiEvent>& events, std::string& error);
