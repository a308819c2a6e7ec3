#pragma once
// A standard MIDI file in memory: its header values and one event buffer per track chunk, with
// times in beats. Read from a file or memory, and written back as it is: the writer adds no
// running status, end-of-track event or track name of its own.

#include "media/files/MidiBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMidiFile
{
public:
    CMidiFile() = default;
    CMidiFile(const CMidiFile&) = delete;
    CMidiFile& operator=(const CMidiFile&) = delete;

    uint16_t m_headerRead = 0;
    uint16_t m_formatType = 0;
    uint16_t m_trackCount = 0;
    uint16_t m_division = 0;
    double m_tickLength = 0.0;
    // One per track chunk: the sequence or track name, empty without one.
    std::vector<std::string> m_trackNames;
    std::vector<std::unique_ptr<CMidiBuffer>> m_tracks;
};

// Null when the file cannot be read or is no valid standard MIDI file.
std::unique_ptr<CMidiFile> ReadMidiFile(const std::string& path);
std::unique_ptr<CMidiFile> ParseMidiFile(const uint8_t* data, size_t size);
// Header, then for every track of the header's count its events (a track without buffer is
// an empty chunk). False when the file cannot be created; a failed write throws the
// archive's exception.
bool WriteMidiFile(const std::string& path, const CMidiFile& file);
