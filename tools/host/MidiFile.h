#pragma once
// Reads a standard MIDI file for the command-line host: its channel messages with their times
// in seconds, following the file's tempo changes (or the fixed tick of an SMPTE division).
// System exclusive and meta events other than tempo are passed over. The file is walked by the
// system's own scanner (media/files/MidiFileScanner.h).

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
