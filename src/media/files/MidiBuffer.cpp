#include "media/files/MidiBuffer.h"

#include <algorithm>

namespace
{

bool IsSoundingNoteOn(const CMidiMessage& message)
{
    return CMidiBuffer::StatusClass(message) == 0x90 && message.GetByte(2) > 0;
}

bool IsNoteOff(const CMidiMessage& message)
{
    const uint8_t statusClass = CMidiBuffer::StatusClass(message);
    return statusClass == 0x80 || (statusClass == 0x90 && message.GetByte(2) == 0);
}

} // namespace

uint8_t CMidiBuffer::StatusClass(const CMidiMessage& message)
{
    if (message.IsEmpty())
        return 0;
    const uint8_t status = message.GetByte(0);
    return status >= 0xF0 ? status : uint8_t(status & 0xF0);
}

bool CMidiBuffer::EntryOrder::operator()(const CEntry& a, const CEntry& b) const
{
    if (a.m_time != b.m_time)
        return a.m_time < b.m_time;
    return StatusClass(a.m_message) > StatusClass(b.m_message);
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
    if (IsSoundingNoteOn(message))
    {
        const uint8_t note = message.GetByte(1);
        m_lowestNote = std::min(m_lowestNote, note);
        m_highestNote = std::max(m_highestNote, note);
        const CEntry* entry = Insert(time, std::move(message));
        m_openNotes.push_back(entry);
        return entry;
    }
    if (IsNoteOff(message))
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
        !IsSoundingNoteOn(entry.m_message) || partner == nullptr || partner->m_message.IsEmpty() ||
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
