/*
 * Turns the bytes of a standard MIDI file into a CMidiFile and back. Reading loads the whole file,
 * then the scanner walks the bytes and calls the builder, which fills the record as the calls
 * arrive. The header call has to come before the events, because it sets the tick length that
 * turns delta ticks into beats. Writing goes the other way: the chunks are put together in memory
 * and handed to the disk file in one write.
 */
#include "media/files/MidiFile.h"

#include "engine/MidiStatus.h"
#include "engine/Paths.h"
#include "media/files/MidiFileScanner.h"
#include "platform/Archive.h"

#include <cstring>
#include <filesystem>

namespace
{

// Fills the record from the scanner: times accumulate per track in beats, notes are paired
// and the ones left open close at the track's end.
class CMidiFileBuilder : public IMidiFileEvents
{
public:
    explicit CMidiFileBuilder(CMidiFile& file) : m_file(file) {}

    void OnHeader(const MidiFileHeader& header) override
    {
        m_file.m_formatType = header.format;
        m_file.m_trackCount = header.trackCount;
        m_file.m_division = header.division;
        // A division of 480 gives 1/480 beat per tick. TrackBytes divides by this value, and the
        // scanner refuses a header for which it would be 0.
        m_file.m_tickLength = MidiTickLength(header.division);
        m_file.m_headerRead = 1;
    }
    void OnTrackStart() override
    {
        // Names and tracks grow together, so one index serves both. Their number is that of the
        // track chunks found, which may differ from the header's m_trackCount. Delta times count
        // within their own track, hence the clock restarts.
        m_file.m_trackNames.emplace_back();
        m_file.m_tracks.push_back(std::make_unique<CMidiBuffer>());
        m_time = 0.0;
    }
    void OnEvent(uint32_t delta, uint8_t status, const uint8_t* data, uint32_t dataLength) override
    {
        uint8_t type = 0;
        const uint8_t* payload = nullptr;
        uint32_t payloadLength = 0;
        // A sequence or track name.
        if (status == 0xFF && SplitMetaEvent(data, dataLength, type, payload, payloadLength) &&
            type == 0x03)
            m_file.m_trackNames.back().assign(reinterpret_cast<const char*>(payload),
                                              payloadLength);
        // An event cut off by the track's end keeps the full length of its status, the missing
        // bytes zero, so that it is written back whole.
        const uint32_t statusLength = MidiStatusLength(status);
        // A note-on cut off after its key byte has a status length of 3 and one data byte: 3 > 2,
        // so three bytes are stored and the velocity reads 0.
        const uint32_t length = statusLength != kMidiVariableLength && statusLength > dataLength + 1
                                    ? statusLength
                                    : dataLength + 1;
        uint8_t* bytes = new uint8_t[length]();
        bytes[0] = status;
        std::memcpy(bytes + 1, data, dataLength);
        // The clock moves on even when Add drops the event, so later events keep their place. At
        // 480 ticks per beat a delta of 240 adds 0.5.
        m_time += delta * m_file.m_tickLength;
        m_file.m_tracks.back()->Add(m_time, CMidiMessage::FromBytes(bytes, length, false));
    }
    void OnTrackEnd() override
    {
        CMidiBuffer& track = *m_file.m_tracks.back();
        track.CloseOpenNotes(track.GetLength());
    }

private:
    CMidiFile& m_file;
    double m_time = 0.0;
};

void AppendBigEndian(std::vector<uint8_t>& bytes, uint32_t value, int count)
{
    // The top byte goes first: 480 with a count of 2 gives 0x01, then 0xE0.
    for (int shift = 8 * (count - 1); shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(value >> shift));
}

void AppendChunk(std::vector<uint8_t>& bytes, const char* id, const std::vector<uint8_t>& data)
{
    bytes.insert(bytes.end(), id, id + 4);
    AppendBigEndian(bytes, uint32_t(data.size()), 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
}

std::vector<uint8_t> TrackBytes(const CMidiBuffer& track, double tickLength)
{
    std::vector<uint8_t> bytes;
    double previous = 0.0;
    for (const CMidiBuffer::CEntry& entry : track)
    {
        // previous stays as it is for a skipped entry, so that entry's gap goes into the delta of
        // the next event written.
        if (entry.m_message.IsEmpty())
            continue;
        AppendVarLen(bytes, uint32_t(int64_t((entry.m_time - previous) / tickLength)));
        bytes.insert(bytes.end(), entry.m_message.m_bytes,
                     entry.m_message.m_bytes + entry.m_message.m_length);
        previous = entry.m_time;
    }
    return bytes;
}

} // namespace

std::unique_ptr<CMidiFile> ParseMidiFile(const uint8_t* data, size_t size)
{
    auto file = std::make_unique<CMidiFile>();
    CMidiFileBuilder builder(*file);
    // What the builder stored before a fault is freed with the record; the caller gets a full scan
    // or null.
    if (data == nullptr || !ScanMidiFile(data, size, builder))
        return nullptr;
    return file;
}

std::unique_ptr<CMidiFile> ReadMidiFile(const std::string& path)
{
    // Far beyond any real song; a larger file is not read into memory at all.
    constexpr uint64_t kMaxMidiFileBytes = uint64_t(256) << 20;

    const std::string native = NativePath(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(native, error))
        return nullptr;
    std::vector<uint8_t> bytes;
    try
    {
        platform::DiskFile file(native, platform::DiskFile::kRead);
        const uint64_t size = file.GetLength();
        if (size < 1 || size > kMaxMidiFileBytes)
            return nullptr;
        bytes.resize(size);
        if (file.Read(bytes.data(), bytes.size()) != bytes.size())
            return nullptr;
    }
    catch (const platform::ArchiveException&)
    {
        return nullptr;
    }
    return ParseMidiFile(bytes.data(), bytes.size());
}

bool WriteMidiFile(const std::string& path, const CMidiFile& file)
{
    std::unique_ptr<platform::DiskFile> disk;
    try
    {
        disk = std::make_unique<platform::DiskFile>(NativePath(path), platform::DiskFile::kWrite);
    }
    catch (const platform::ArchiveException&)
    {
        return false;
    }
    std::vector<uint8_t> header;
    AppendBigEndian(header, file.m_formatType, 2);
    AppendBigEndian(header, file.m_trackCount, 2);
    AppendBigEndian(header, file.m_division, 2);
    std::vector<uint8_t> bytes;
    AppendChunk(bytes, "MThd", header);
    // The header's count rules, so the chunks match the number written above: with a count of 3
    // and two buffers the third chunk has length 0, and buffers beyond the count are left out.
    for (size_t track = 0; track < file.m_trackCount; ++track)
    {
        const bool hasBuffer = track < file.m_tracks.size() && file.m_tracks[track] != nullptr;
        AppendChunk(bytes, "MTrk",
                    hasBuffer ? TrackBytes(*file.m_tracks[track], file.m_tickLength)
                              : std::vector<uint8_t>{});
    }
    disk->Write(bytes.data(), bytes.size());
    disk->Flush();
    return true;
}
