#pragma once
// Walks the chunks and events of a standard MIDI file in memory: the header, then each track
// chunk's events with their delta times and status bytes, also where the file uses running
// status. The sequencer's file record and the command-line host's event list are both built
// from it, so it depends on nothing else.

#include <cstddef>
#include <cstdint>
#include <vector>

struct MidiFileHeader
{
    uint16_t format = 0;
    uint16_t trackCount = 0;
    uint16_t division = 0;
};

class IMidiFileEvents
{
public:
    virtual ~IMidiFileEvents() = default;
    virtual void OnHeader(const MidiFileHeader& header) = 0;
    virtual void OnTrackStart() = 0;
    // Delta ticks since the track's previous event; the event is its status byte and the
    // data bytes after it as the file has them (a meta event's type and length quantity, a
    // system exclusive event's length quantity, then their data).
    virtual void OnEvent(uint32_t delta, uint8_t status, const uint8_t* data,
                         uint32_t dataLength) = 0;
    virtual void OnTrackEnd() = 0;
};

// False for a file that is not a standard MIDI file or is damaged: a chunk longer than the
// data, a header shorter than 6 bytes or with a division of 0 ticks, a track before the
// header, a delta time cut off or longer than 4 bytes, an undefined status, a data byte with
// no earlier event, no header, no tracks in the header or no track chunk. What was reported
// before the fault is not taken back.
bool ScanMidiFile(const uint8_t* data, size_t size, IMidiFileEvents& events);

// Beats per tick of a division: ticks per quarter note, or (top bit set) a negative frame
// rate and ticks per frame, taken at 120 beats per minute; 0 for a division of no ticks.
double MidiTickLength(uint16_t division);

// The parts of a meta event's data (the bytes after 0xFF): its type, and the data its length
// quantity gives, cut at the end of the bytes. False without a type.
bool SplitMetaEvent(const uint8_t* data, uint32_t dataLength, uint8_t& type,
                    const uint8_t*& payload, uint32_t& payloadLength);

// A 32-bit value as 1 to 4 groups of 7 bits, the most significant first; bits above 2^28 are
// lost.
void AppendVarLen(std::vector<uint8_t>& bytes, uint32_t value);
