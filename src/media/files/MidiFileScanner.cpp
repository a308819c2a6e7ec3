/*
 * Walks a standard MIDI file held in memory and reports what it finds while it goes. ScanMidiFile
 * steps from chunk to chunk, passes on the header and hands track chunks to ScanTrack, which
 * splits them into delta times and events. Since the calls are made during the walk, a receiver
 * has to discard what it got when the result is false. The small functions for variable-length
 * quantities and meta events also serve code that stores or writes events.
 */
#include "media/files/MidiFileScanner.h"

#include "engine/MidiStatus.h"

#include <algorithm>
#include <cstring>

namespace
{

uint32_t BigEndian(const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// A length written as a variable-length quantity: its value and the bytes it takes, as far as
// the data goes.
struct VarLen
{
    uint32_t value = 0;
    uint32_t size = 0;
    bool complete = false;
};

// Stops at the first byte without its top bit, or after four bytes. 0x83 0x60 gives (3 << 7) |
// 0x60 = 480 with a size of 2.
VarLen ReadVarLen(const uint8_t* bytes, size_t count)
{
    VarLen result;
    while (result.size < 4 && result.size < count)
    {
        const uint8_t byte = bytes[result.size++];
        result.value = (result.value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
        {
            result.complete = true;
            break;
        }
    }
    return result;
}

// The length of an event whose status is followed by rest bytes; 0 for an undefined status.
// Meta and system exclusive events take their length from the quantity after the status (and
// the meta type); a length that runs past the data is cut by the caller.
uint64_t EventLength(uint8_t status, const uint8_t* rest, size_t restCount)
{
    const uint32_t length = MidiStatusLength(status);
    if (length != kMidiVariableLength)
        return length;
    if (status != 0xFF)
    {
        const VarLen dataLength = ReadVarLen(rest, restCount);
        // Status, quantity and data together: 0xF0 with a quantity of 5 gives 1 + 1 + 5 = 7.
        return 1 + uint64_t(dataLength.size) + dataLength.value;
    }
    // With the type or the length quantity missing, the event takes whatever is left.
    if (restCount < 2)
        return 1 + restCount;
    const VarLen dataLength = ReadVarLen(rest + 1, restCount - 1);
    return 2 + uint64_t(dataLength.size) + dataLength.value;
}

bool ScanTrack(const uint8_t* data, size_t size, IMidiFileEvents& events)
{
    events.OnTrackStart();
    size_t position = 0;
    int previousStatus = -1;
    while (position < size)
    {
        const VarLen delta = ReadVarLen(data + position, size - position);
        if (!delta.complete)
            return false;
        position += delta.size;
        // A delta time with no event behind it ends the track without a fault.
        if (position >= size)
            break;
        // Running status: a data byte repeats the status of the event before, whatever its
        // kind.
        uint8_t status = data[position];
        size_t restStart = position + 1;
        if (status < 0x80)
        {
            if (previousStatus < 0)
                return false;
            status = uint8_t(previousStatus);
            // The byte just read is already data, so the rest starts at it: after 90 3C 40, the
            // bytes 60 3E 40 are a delta of 0x60 and another note-on, for key 3E.
            restStart = position;
        }
        const size_t restCount = size - restStart;
        const uint64_t length = std::min<uint64_t>(EventLength(status, data + restStart, restCount),
                                                   1 + uint64_t(restCount));
        // The cap above is at least 1, so 0 can come only from an undefined status.
        if (length == 0)
            return false;
        events.OnEvent(delta.value, status, data + restStart, uint32_t(length - 1));
        previousStatus = status;
        position = restStart + (length - 1);
    }
    // The track ends with its chunk, not at an end-of-track event; events after such a one are
    // still reported.
    events.OnTrackEnd();
    return true;
}

} // namespace

double MidiTickLength(uint16_t division)
{
    if (!(division & 0x8000))
        return division == 0 ? 0.0 : 1.0 / division;
    // 0xE728 means 25 frames per second (0xE7 is -25) of 40 ticks. That is 1000 ticks per second,
    // or 500 per beat at two beats per second, so a tick is 0.002 beats.
    const int framesPerSecond = -int(int8_t(division >> 8));
    const int ticksPerFrame = division & 0xFF;
    if (ticksPerFrame == 0)
        return 0.0;
    return 1.0 / (framesPerSecond * ticksPerFrame * 0.5);
}

bool ScanMidiFile(const uint8_t* data, size_t size, IMidiFileEvents& events)
{
    bool headerRead = false;
    uint16_t trackCount = 0;
    bool trackRead = false;
    size_t position = 0;
    while (size - position >= 8)
    {
        const uint8_t* chunk = data + position;
        const uint32_t length = BigEndian(chunk + 4, 4);
        // position never passes size, so comparing with what is left cannot wrap.
        if (length > size - position - 8)
            return false;
        if (std::memcmp(chunk, "MThd", 4) == 0)
        {
            if (length < 6)
                return false;
            MidiFileHeader header;
            header.format = uint16_t(BigEndian(chunk + 8, 2));
            header.trackCount = uint16_t(BigEndian(chunk + 10, 2));
            header.division = uint16_t(BigEndian(chunk + 12, 2));
            if (MidiTickLength(header.division) == 0.0)
                return false;
            trackCount = header.trackCount;
            headerRead = true;
            events.OnHeader(header);
        }
        else if (std::memcmp(chunk, "MTrk", 4) == 0)
        {
            if (!headerRead || !ScanTrack(chunk + 8, length, events))
                return false;
            trackRead = true;
        }
        position += 8 + size_t(length);
    }
    return headerRead && trackCount != 0 && trackRead;
}

bool SplitMetaEvent(const uint8_t* data, uint32_t dataLength, uint8_t& type,
                    const uint8_t*& payload, uint32_t& payloadLength)
{
    if (dataLength < 1)
        return false;
    type = data[0];
    const VarLen length = ReadVarLen(data + 1, dataLength - 1);
    // ReadVarLen takes no more bytes than it is given, so start is at most dataLength and the
    // subtraction below cannot wrap.
    const uint32_t start = 1 + length.size;
    payload = data + start;
    payloadLength = std::min(length.value, dataLength - start);
    return true;
}

void AppendVarLen(std::vector<uint8_t>& bytes, uint32_t value)
{
    // Testing the whole shifted value keeps zero groups in the middle: 0x4000 gives 0x81 0x80
    // 0x00. The value 0 still yields one byte.
    for (int shift : {21, 14, 7})
        if ((value >> shift) != 0)
            bytes.push_back(uint8_t(0x80 | ((value >> shift) & 0x7F)));
    bytes.push_back(uint8_t(value & 0x7F));
}
