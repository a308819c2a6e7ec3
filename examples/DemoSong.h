#pragma once
// The notes the synthesizer demo is rendered from, written as a standard MIDI file: a chord of
// four notes, then a run of single notes at rising velocities, then sixteen notes held
// together.

#include <string>
#include <vector>

struct DemoNote
{
    double start; // seconds
    double end;
    int note;
    int velocity;
};

// The song's notes in the order they start; each part ends before the next begins.
const std::vector<DemoNote>& GetDemoSongNotes();
// Where each part lies, in seconds.
inline constexpr double kDemoChordStart = 0.0;
inline constexpr double kDemoRunStart = 1.5;
inline constexpr double kDemoHeldStart = 4.0;
inline constexpr double kDemoSongEnd = 6.0;

// Writes the notes as a standard MIDI file (note-on, note-off); false when it cannot be written.
bool WriteDemoSong(const std::string& path);
