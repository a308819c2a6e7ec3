/*
 * Turns a MIDI file into channel messages stamped in seconds. ReadMidiFile loads the whole file
 * and has ScanMidiFile report to a TickEventCollector, which stores messages and tempo changes
 * with ticks counted from their track's start. The list is then sorted into one timeline and
 * walked once, adding up seconds at the tempo in force.
 */
#include "host/MidiFile.h"

#include "media/files/MidiFileScanner.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{

constexpr uint32_t kDefaultTempo = 500000; // microseconds per quarter note (120 BPM)

struct TickEvent
{
    uint64_t tick;
    size_t order;
    bool isTempo;
    uint32_t tempo;
    uint8_t bytes[3];
};

// Gathers the channel messages and tempo changes of all tracks with their ticks; system
// exclusive and other meta events are passed over.
class TickEventCollector : public IMidiFileEvents
{
public:
    void OnHeader(const MidiFileHeader& header) override { division = header.division; }
    void OnTrackStart() override { m_tick = 0; }
    void OnEvent(uint32_t delta, uint8_t status, const uint8_t* data, uint32_t dataLength) override
    {
        // Comes before any filtering, since the next delta is measured from a skipped event too.
        m_tick += delta;
        if (status == 0xFF)
        {
            uint8_t type = 0;
            const uint8_t* payload = nullptr;
            uint32_t length = 0;
            if (SplitMetaEvent(data, dataLength, type, payload, length) && type == 0x51 &&
                length == 3)
            {
                // The three bytes are big-endian: 07 A1 20 gives 500000.
                const uint32_t tempo = uint32_t(payload[0]) << 16 | payload[1] << 8 | payload[2];
                events.push_back({m_tick, events.size(), true, tempo, {}});
            }
            return;
        }
        if (status >= 0xF0)
            return;
        TickEvent event{m_tick, events.size(), false, 0, {status}};
        // A message with one data byte, such as a program change, keeps 0 in the third byte.
        std::memcpy(event.bytes + 1, data, std::min<uint32_t>(dataLength, 2));
        events.push_back(event);
    }
    void OnTrackEnd() override {}

    uint16_t division = 0;
    std::vector<TickEvent> events;

private:
    uint64_t m_tick = 0;
};

} // namespace

bool ReadMidiFile(const std::string& path, std::vector<TimedMidiEvent>& result, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    TickEventCollector collector;
    if (!ScanMidiFile(bytes.data(), bytes.size(), collector))
    {
        error = path + " is no standard MIDI file or is damaged";
        return false;
    }
    std::vector<TickEvent>& events = collector.events;
    // Merges the tracks by time. On equal ticks the collected order decides, so a controller
    // change stays ahead of the note that follows it in its track.
    std::stable_sort(events.begin(), events.end(),
                     [](const TickEvent& a, const TickEvent& b)
                     { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    // Ticks become seconds through the tempo map; SMPTE ticks have a fixed length.
    const bool smpte = (collector.division & 0x8000) != 0;
    const double smpteTickSeconds = MidiTickLength(collector.division) * 0.5;
    double seconds = 0.0;
    uint64_t lastTick = 0;
    uint32_t tempo = kDefaultTempo;
    result.clear();
    for (const TickEvent& event : events)
    {
        const double ticks = double(event.tick - lastTick);
        // The span before an event runs at the tempo set earlier, so this precedes the tempo
        // update. With division 480 and tempo 500000, 240 ticks add 0.25 s.
        seconds += smpte ? ticks * smpteTickSeconds : ticks * tempo / 1e6 / collector.division;
        lastTick = event.tick;
        if (event.isTempo)
        {
            // A tempo of 0 is ignored; it would give all following ticks no length.
            if (event.tempo > 0)
                tempo = event.tempo;
            continue;
        }
        TimedMidiEvent timed;
        timed.seconds = seconds;
        std::memcpy(timed.bytes, event.bytes, 3);
        result.push_back(timed);
    }
    return true;
}
