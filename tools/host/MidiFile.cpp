#include "host/MidiFile.h"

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

// Bytes of data that follow a channel status.
int DataLength(uint8_t status)
{
    uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_position >= m_size; }
    bool Byte(uint8_t& value)
    {
        if (m_position >= m_size)
            return false;
        value = m_data[m_position++];
        return true;
    }
    bool VarLength(uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            uint8_t byte;
            if (!Byte(byte))
                return false;
            value = (value << 7) | (byte & 0x7F);
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }
    bool Skip(size_t count)
    {
        if (count > m_size - m_position)
            return false;
        m_position += count;
        return true;
    }
    const uint8_t* Here() const { return m_data + m_position; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

uint32_t BigEndian(const uint8_t* p, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | p[i];
    return value;
}

bool ReadTrack(const uint8_t* data, size_t size, std::vector<TickEvent>& events, size_t& order)
{
    Reader reader(data, size);
    uint64_t tick = 0;
    uint8_t running = 0;
    while (!reader.AtEnd())
    {
        uint32_t delta;
        uint8_t status;
        if (!reader.VarLength(delta) || !reader.Byte(status))
            return false;
        tick += delta;
        if (status == 0xFF)
        {
            uint8_t type;
            uint32_t length;
            if (!reader.Byte(type) || !reader.VarLength(length))
                return false;
            if (type == 0x51 && length == 3)
            {
                const uint8_t* p = reader.Here();
                if (!reader.Skip(3))
                    return false;
                events.push_back({tick, order++, true, BigEndian(p, 3), {}});
                continue;
            }
            if (!reader.Skip(length))
                return false;
            if (type == 0x2F)
                break;
            continue;
        }
        if (status == 0xF0 || status == 0xF7)
        {
            uint32_t length;
            if (!reader.VarLength(length) || !reader.Skip(length))
                return false;
            continue;
        }
        TickEvent event{tick, order++, false, 0, {}};
        int first = 0;
        if (status < 0x80)
        {
            // Running status: the byte read is the first data byte.
            if (!running)
                return false;
            event.bytes[1] = status;
            status = running;
            first = 1;
        }
        else
        {
            running = status;
        }
        event.bytes[0] = status;
        for (int i = 1 + first; i <= DataLength(status); ++i)
            if (!reader.Byte(event.bytes[i]))
                return false;
        events.push_back(event);
    }
    return true;
}

} // namespace

bool ReadMidiFile(const std::string& path, std::vector<TimedMidiEvent>& result, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0)
    {
        error = path + " is no standard MIDI file";
        return false;
    }
    uint32_t headerSize = BigEndian(bytes.data() + 4, 4);
    uint16_t division = uint16_t(BigEndian(bytes.data() + 12, 2));
    if (headerSize < 6 || (division & 0x8000) || division == 0)
    {
        error = path + ": unsupported MIDI time division";
        return false;
    }
    std::vector<TickEvent> events;
    size_t order = 0;
    size_t position = 8 + size_t(headerSize);
    while (position + 8 <= bytes.size())
    {
        const uint8_t* chunk = bytes.data() + position;
        size_t size = BigEndian(chunk + 4, 4);
        if (size > bytes.size() - position - 8)
        {
            error = path + ": track runs past the end of the file";
            return false;
        }
        if (std::memcmp(chunk, "MTrk", 4) == 0 && !ReadTrack(chunk + 8, size, events, order))
        {
            error = path + ": damaged track";
            return false;
        }
        position += 8 + size;
    }
    std::stable_sort(events.begin(), events.end(), [](const TickEvent& a, const TickEvent& b)
                     { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    // Ticks become seconds through the tempo map.
    double seconds = 0.0;
    uint64_t lastTick = 0;
    uint32_t tempo = kDefaultTempo;
    result.clear();
    for (const TickEvent& event : events)
    {
        seconds += double(event.tick - lastTick) * tempo / 1e6 / division;
        lastTick = event.tick;
        if (event.isTempo)
        {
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
