/*
 * Keeps MIDI messages sorted by time and links each note-off to its note-on through m_partner. Add
 * queues open notes by channel and note, a note-off takes the oldest of its queue, and
 * CloseOpenNotes ends what is left. Pairing follows the order of the Add calls, not the times. The
 * links and queues hold pointers to entries, so entries must keep their address while others are
 * inserted.
 */
#include "media/files/MidiBuffer.h"

#include <algorithm>

bool CMidiBuffer::EntryOrder::operator()(const CEntry& a, const CEntry& b) const
{
    if (a.m_time != b.m_time)
        return a.m_time < b.m_time;
    // At equal times the message with the higher type value comes first.
    return a.m_message.GetType() > b.m_message.GetType();
}

CMidiBuffer::CMidiBuffer(const std::vector<const CMidiBuffer*>& buffers, const Filter& filter)
{
    for (const CMidiBuffer* buffer : buffers)
    {
        // The longest buffer sets the length, even if the filter rejects all its entries. With
        // lengths 4.0 and 6.5, notes still open at the end are closed at 6.5.
        m_length = std::max(m_length, buffer->m_length);
        for (const CEntry& entry : *buffer)
            if (filter(entry))
                Add(entry.m_time, entry.m_message);
    }
    CloseOpenNotes(m_length);
}

const CMidiBuffer::CEntry* CMidiBuffer::Insert(double time, CMidiMessage message)
{
    const CEntry& entry = *m_entries.emplace(time, std::move(message));
    m_length = std::max(m_length, time);
    return &entry;
}

namespace
{

uint16_t NoteKey(const CMidiMessage& message)
{
    // Channel in the high byte, note in the low one: status 0x93 with note 60 gives 3 * 256 + 60 =
    // 828.
    return uint16_t((message.GetByte(0) & 0x0F) * 256 + message.GetByte(1));
}

} // namespace

const CMidiBuffer::CEntry* CMidiBuffer::Add(double time, CMidiMessage message)
{
    if (message.IsEmpty())
        return nullptr;
    if (message.IsNoteOn())
    {
        const uint8_t note = message.GetByte(1);
        m_lowestNote = std::min(m_lowestNote, note);
        m_highestNote = std::max(m_highestNote, note);
        // Taken before the message is moved into its entry.
        const uint16_t key = NoteKey(message);
        const CEntry* entry = Insert(time, std::move(message));
        m_openNotes[key].push_back({m_openSerial++, entry});
        ++m_openCount;
        return entry;
    }
    if (message.IsNoteOff())
    {
        const auto open = m_openNotes.find(NoteKey(message));
        // A note-off without an open note is not stored.
        if (open == m_openNotes.end() || open->second.empty())
            return nullptr;
        // With two note-ons of the same key open, the note-off ends the one added first.
        const CEntry* noteOn = open->second.front().entry;
        open->second.pop_front();
        --m_openCount;
        const CEntry* entry = Insert(time, std::move(message));
        // The order of the entries depends on time and type alone, so setting partners on stored
        // entries does not disturb it.
        entry->m_partner = noteOn;
        noteOn->m_partner = entry;
        return entry;
    }
    return Insert(time, std::move(message));
}

void CMidiBuffer::CloseOpenNotes(double time)
{
    std::vector<OpenNote> open;
    open.reserve(m_openCount);
    for (const auto& [key, notes] : m_openNotes)
        open.insert(open.end(), notes.begin(), notes.end());
    // The notes were gathered key by key; the serial brings back the order in which they were
    // added.
    std::sort(open.begin(), open.end(),
              [](const OpenNote& a, const OpenNote& b) { return a.serial < b.serial; });
    for (const OpenNote& note : open)
    {
        const CMidiMessage& on = note.entry->m_message;
        // The note-off keeps the channel of its note-on: 0x93 becomes 0x83, with velocity 0.
        const CEntry* entry = Insert(
            time, CMidiMessage::FromShortMessage(0x80 | (on.GetByte(0) & 0x0F), on.GetByte(1), 0));
        entry->m_partner = note.entry;
        note.entry->m_partner = entry;
    }
    m_openNotes.clear();
    m_openCount = 0;
}

bool CMidiBuffer::SetLength(double length)
{
    // The entries are sorted, so the last one has the latest time; a length that would cut it off
    // is refused. An unchanged length also gives false.
    if (length == m_length || (!m_entries.empty() && m_entries.rbegin()->m_time > length))
        return false;
    m_length = length;
    return true;
}

CMidiBuffer::NoteRect CMidiBuffer::GetNoteRect(const CEntry& entry) const
{
    const CEntry* partner = entry.m_partner;
    // Only a note-on with a later partner gets a rectangle; the negated comparisons also reject
    // times that are not numbers.
    if (!(m_length > 0.0) || m_lowestNote > m_highestNote || entry.m_message.m_length < 3 ||
        !entry.m_message.IsNoteOn() || partner == nullptr || partner->m_message.IsEmpty() ||
        !(entry.m_time < partner->m_time))
        return {};
    const int span = m_highestNote - m_lowestNote + 1;
    // At least 10 rows are shown, with the notes centred. Notes 60 to 63 span 4, so pad is 6, the
    // bottom row is note 57 and each row is 0.1 high.
    const int rows = std::max(span, 10);
    const double rowHeight = 1.0 / rows;
    const int pad = std::max(10 - span, 0);
    const int bottomNote = m_lowestNote - pad / 2;
    const double x0 = std::clamp(entry.m_time / m_length, 0.0, 1.0);
    const double x1 = std::clamp(partner->m_time / m_length, 0.0, 1.0);
    const double y = std::clamp((entry.m_message.GetByte(1) - bottomNote) * rowHeight, 0.0, 1.0);
    // The vertical axis points down, so the top edge is 1 minus the note's upper edge: note 60
    // above has y 0.3 and its top at 0.6.
    return {float(x0), float(1.0 - (y + rowHeight)), float(x1 - x0), float(rowHeight)};
}
