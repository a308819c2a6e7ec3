#include "media/files/MidiBuffer.h"

#include <algorithm>

bool CMidiBuffer::EntryOrder::operator()(const CEntry& a, const CEntry& b) const
{
    if (a.m_time != b.m_time)
        return a.m_time < b.m_time;
    return a.m_message.GetType() > b.m_message.GetType();
}

CMidiBuffer::CMidiBuffer(const std::vector<const CMidiBuffer*>& buffers, const Filter& filter)
{
    for (const CMidiBuffer* buffer : buffers)
    {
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

const CMidiBuffer::CEntry* CMidiBuffer::Add(double time, CMidiMessage message)
{
    if (message.IsEmpty())
        return nullptr;
    if (message.IsNoteOn())
    {
        const uint8_t note = message.GetByte(1);
        m_lowestNote = std::min(m_lowestNote, note);
        m_highestNote = std::max(m_highestNote, note);
        const CEntry* entry = Insert(time, std::move(message));
        m_openNotes.push_back(entry);
        return entry;
    }
    if (message.IsNoteOff())
    {
        const uint8_t channel = message.GetByte(0) & 0x0F;
        const uint8_t note = message.GetByte(1);
        const auto open = std::find_if(m_openNotes.begin(), m_openNotes.end(),
                                       [&](const CEntry* on) {
                                           return (on->m_message.GetByte(0) & 0x0F) == channel &&
                                                  on->m_message.GetByte(1) == note;
                                       });
        if (open == m_openNotes.end())
            return nullptr;
        const CEntry* noteOn = *open;
        m_openNotes.erase(open);
        const CEntry* entry = Insert(time, std::move(message));
        entry->m_partner = noteOn;
        noteOn->m_partner = entry;
        return entry;
    }
    return Insert(time, std::move(message));
}

void CMidiBuffer::CloseOpenNotes(double time)
{
    for (const CEntry* noteOn : m_openNotes)
    {
        const CMidiMessage& on = noteOn->m_message;
        const CEntry* entry = Insert(
            time, CMidiMessage::FromShortMessage(0x80 | (on.GetByte(0) & 0x0F), on.GetByte(1), 0));
        entry->m_partner = noteOn;
        noteOn->m_partner = entry;
    }
    m_openNotes.clear();
}

bool CMidiBuffer::SetLength(double length)
{
    if (length == m_length || (!m_entries.empty() && m_entries.rbegin()->m_time > length))
        return false;
    m_length = length;
    return true;
}

CMidiBuffer::NoteRect CMidiBuffer::GetNoteRect(const CEntry& entry) const
{
    const CEntry* partner = entry.m_partner;
    if (!(m_length > 0.0) || m_lowestNote > m_highestNote || entry.m_message.m_length < 3 ||
        !entry.m_message.IsNoteOn() || partner == nullptr || partner->m_message.IsEmpty() ||
        !(entry.m_time < partner->m_time))
        return {};
    const int span = m_highestNote - m_lowestNote + 1;
    const int rows = std::max(span, 10);
    const double rowHeight = 1.0 / rows;
    const int pad = std::max(10 - span, 0);
    const int bottomNote = m_lowestNote - pad / 2;
    const double x0 = std::clamp(entry.m_time / m_length, 0.0, 1.0);
    const double x1 = std::clamp(partner->m_time / m_length, 0.0, 1.0);
    const double y = std::clamp((entry.m_message.GetByte(1) - bottomNote) * rowHeight, 0.0, 1.0);
    return {float(x0), float(1.0 - (y + rowHeight)), float(x1 - x0), float(rowHeight)};
}
