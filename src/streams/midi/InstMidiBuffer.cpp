#include "streams/midi/InstMidiBuffer.h"

#include "graph/ConnectorOut.h"

CInstMidiBuffer::CInstMidiBuffer(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
}

void CInstMidiBuffer::L2R_TriggerId(int32_t passId, int index)
{
    if (index == 1)
    {
        // Taken out under the lock and sent outside it: a receiver may send MIDI back here.
        std::vector<CMidiMessage> messages;
        {
            std::lock_guard lock(m_mutex);
            messages.swap(m_collected);
        }
        for (const CMidiMessage& message : messages)
            GetOutput(0)->L2R_MidiEvent(passId, message);
        messages.clear();
        {
            // The buffer keeps its room, unless messages arrived while these went out.
            std::lock_guard lock(m_mutex);
            if (m_collected.empty())
                m_collected.swap(messages);
        }
        GetOutput(1)->L2R_TriggerId(passId);
    }
    else if (index == 2)
    {
        std::lock_guard lock(m_mutex);
        m_collected.clear();
    }
}

void CInstMidiBuffer::L2R_MidiEvent(int32_t, const CMidiMessage& message, int)
{
    std::lock_guard lock(m_mutex);
    m_collected.push_back(message);
}

size_t CInstMidiBuffer::GetCollectedCount()
{
    std::lock_guard lock(m_mutex);
    return m_collected.size();
}
