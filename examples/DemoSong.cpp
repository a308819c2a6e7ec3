#include "DemoSong.h"

#include "host/MidiFileWriter.h"

#include <cmath>

const std::vector<DemoNote>& GetDemoSongNotes()
{
    static const std::vector<DemoNote> notes = []
    {
        std::vector<DemoNote> song;
        // C major seventh: C4 E4 G4 B4.
        for (int note : {60, 64, 67, 71})
            song.push_back({kDemoChordStart, kDemoChordStart + 1.0, note, 100});
        // A C major scale from C5, a quarter of a second a note, louder as it goes.
        const int run[] = {72, 74, 76, 77, 79, 81, 83, 84};
        for (int i = 0; i < 8; ++i)
            song.push_back(
                {kDemoRunStart + 0.25 * i, kDemoRunStart + 0.25 * i + 0.2, run[i], 40 + 12 * i});
        // Sixteen notes a whole tone apart, C3 to F#5.
        for (int i = 0; i < 16; ++i)
            song.push_back({kDemoHeldStart, kDemoSongEnd, 48 + 2 * i, 80});
        return song;
    }();
    return notes;
}

bool WriteDemoSong(const std::string& path)
{
    std::vector<MidiFileEvent> events;
    auto tick = [](double seconds) { return int(std::lround(seconds * kMidiFileTicksPerSecond)); };
    for (const DemoNote& note : GetDemoSongNotes())
    {
        events.push_back({tick(note.start), 0x90, uint8_t(note.note), uint8_t(note.velocity)});
        events.push_back({tick(note.end), 0x80, uint8_t(note.note), 0});
    }
    return WriteMidiFile(path, events);
}
