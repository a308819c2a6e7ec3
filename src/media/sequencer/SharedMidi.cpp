/*
 * Keeps the MIDI events of a medium in a buffer that is made only when there is something to hold,
 * so a null buffer stands for an empty medium and the readers test for it. The Collect methods
 * append pointers to messages inside the buffer, which stay usable only while that buffer lives; a
 * load or an import replaces it. Note handling relies on the partner links between the two halves
 * of a note.
 */
#include "media/sequencer/SharedMidi.h"

#include "media/files/MidiFile.h"
#include "media/sequencer/Sequencer.h"
#include "platform/Archive.h"

#include <cstring>

namespace
{

// Ticks of an exported file per beat.
constexpr uint16_t kExportDivision = 96;

// Takes the event in its file form: 0xFF, the type, the data length, then the data.
CMidiMessage MetaEvent(std::initializer_list<uint8_t> bytes)
{
    return CMidiMessage::FromBytes(std::data(bytes), uint32_t(bytes.size()));
}

} // namespace

void CSeqSharedMidi::AddEvent(double time, const CMidiMessage& message)
{
    if (!m_events)
        m_events = std::make_unique<CMidiBuffer>();
    m_events->Add(time, message);
}

void CSeqSharedMidi::CloseOpenNotes(double time)
{
    if (m_events)
        m_events->CloseOpenNotes(time);
}

void CSeqSharedMidi::CollectRange(double from, double to,
                                  std::vector<const CMidiMessage*>& messages) const
{
    if (!m_events)
        return;
    // The range is half open so that ranges laid end to end deliver an event on the border once:
    // one at 1 belongs to 1..2, not to 0..1.
    for (auto entry = m_events->LowerBound(from); entry != m_events->end() && entry->m_time < to;
         ++entry)
        if (!entry->m_message.IsEmpty())
            messages.push_back(&entry->m_message);
}

void CSeqSharedMidi::CollectSounding(double time, std::vector<const CMidiMessage*>& messages) const
{
    if (!m_events)
        return;
    // The scan starts at the beginning because a sounding note may have begun at any earlier time.
    // A note from 1 to 5 is found for time 3 and still for 5, but not for 1. Events without a
    // partner are passed over.
    for (auto entry = m_events->begin(); entry != m_events->end() && entry->m_time < time; ++entry)
        if (entry->m_partner != nullptr && entry->m_partner->m_time >= time)
            messages.push_back(&entry->m_message);
}

void CSeqSharedMidi::CollectEnding(double time, std::vector<const CMidiMessage*>& messages) const
{
    if (!m_events)
        return;
    // Partners are linked both ways, so here the entry is the later half: for time 3, a note from
    // 1 to 5 gives its note-off at 5.
    for (auto entry = m_events->LowerBound(time); entry != m_events->end(); ++entry)
        if (entry->m_partner != nullptr && entry->m_partner->m_time < time)
            messages.push_back(&entry->m_message);
}

void CSeqSharedMidi::SaveContent(platform::Archive& archive)
{
    if (!m_events)
    {
        // An empty medium writes the same length and count as a filled one, so LoadContent needs a
        // single layout.
        archive << 0.0 << uint32_t(0);
        return;
    }
    archive << m_events->GetLength() << uint32_t(m_events->size());
    for (const CMidiBuffer::CEntry& entry : *m_events)
    {
        archive << entry.m_time << entry.m_message.m_length;
        archive.Write(entry.m_message.m_bytes, entry.m_message.m_length);
    }
}

void CSeqSharedMidi::LoadContent(platform::Archive& archive, int)
{
    // The old events go before the count is checked, so a stream refused there leaves the medium
    // empty.
    m_events.reset();
    const double length = archive.Get<double>();
    const uint32_t count = archive.Get<uint32_t>();
    // Each event takes its time and its length at least.
    archive.CheckCount(count, sizeof(double) + sizeof(uint32_t));
    // No events but a length above 0 still makes a buffer, since the length is what
    // GetNaturalLength reports.
    if (count == 0 && !(length > 0.0))
        return;
    m_events = std::make_unique<CMidiBuffer>();
    m_events->SetLength(length);
    for (uint32_t i = 0; i < count; ++i)
    {
        const double time = archive.Get<double>();
        const uint32_t size = archive.Get<uint32_t>();
        // The size comes from the stream, so it is checked before that many bytes are allocated.
        archive.CheckCount(size);
        auto bytes = std::make_unique<uint8_t[]>(size);
        archive.Read(bytes.get(), size);
        m_events->Add(time, CMidiMessage::FromBytes(bytes.release(), size, false));
    }
}

bool CSeqSharedMidi::ImportFile(const std::string& path)
{
    std::unique_ptr<CMidiFile> file = ReadMidiFile(path);
    if (!file)
        return false;
    std::vector<const CMidiBuffer*> tracks;
    for (const auto& track : file->m_tracks)
        tracks.push_back(track.get());
    // The list holds bare pointers into the file object, which must outlive this constructor call.
    // The filter drops tempo marks and track ends along with the other meta events.
    m_events = std::make_unique<CMidiBuffer>(tracks, [](const CMidiBuffer::CEntry& entry)
                                             { return entry.m_message.GetByte(0) != 0xFF; });
    return true;
}

bool CSeqSharedMidi::ExportFile(const std::string& path, double start, double length)
{
    CSequencer* sequencer = GetSequencer();
    if (sequencer == nullptr)
        return false;
    CMidiFile file;
    file.m_formatType = 1;
    file.m_trackCount = 2;
    file.m_division = kExportDivision;
    file.m_tickLength = 1.0 / kExportDivision;

    auto tempo = std::make_unique<CMidiBuffer>();
    // The tempo event carries microseconds per beat in three bytes, highest first: 0.5 seconds
    // gives 500000, or 07 A1 20.
    const uint32_t microseconds = uint32_t(sequencer->GetSecondsPerBeat() * 1000000.0);
    tempo->Add(0.0, MetaEvent({0xFF, 0x51, 0x03, uint8_t(microseconds >> 16),
                               uint8_t(microseconds >> 8), uint8_t(microseconds)}));
    tempo->Add(0.0, MetaEvent({0xFF, 0x2F, 0x00}));
    file.m_tracks.push_back(std::move(tempo));

    auto events = std::make_unique<CMidiBuffer>();
    if (m_events)
        for (const CMidiBuffer::CEntry& entry : *m_events)
        {
            if (entry.m_time < start)
            {
                // A note begun before the start is moved to 0 if it ends at or after the start:
                // with start 4, a note from 3 to 6 becomes 0 to 2.
                if (entry.m_partner != nullptr && entry.m_partner->m_time >= start)
                    events->Add(0.0, entry.m_message);
            }
            else if (entry.m_time < start + length)
                events->Add(entry.m_time - start, entry.m_message);
        }
    // Note-offs at or beyond the end were left out above, so open notes are closed at the length:
    // with start 4 and length 4, a note from 7 to 9 becomes 3 to 4. This comes before the
    // end-of-track event, which must be the last of its track.
    events->CloseOpenNotes(length);
    events->Add(length, MetaEvent({0xFF, 0x2F, 0x00}));
    file.m_tracks.push_back(std::move(events));
    return WriteMidiFile(path, file);
}
