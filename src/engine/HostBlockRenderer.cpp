#include "engine/HostBlockRenderer.h"

#include "engine/MidiMessage.h"
#include "engine/Synth.h"

#include <algorithm>

namespace
{

constexpr uint8_t kDataMask = 0x7F;

} // namespace

CHostBlockRenderer::CHostBlockRenderer(CSynth& synth) : m_synth(synth)
{
    m_pendingMidi.reserve(kPendingReserve);
}

void CHostBlockRenderer::AddHostMidi(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2,
                                     bool engineFree)
{
    PendingHostMidi event;
    event.offset = offset;
    event.bytes[0] = status;
    event.bytes[1] = data1;
    event.bytes[2] = data2;
    if (offset <= 0)
    {
        // Events carried over from a busy block wait at offset 0 and go first.
        if (engineFree && (m_pendingMidi.empty() || m_pendingMidi.front().offset > 0))
        {
            Deliver(event);
            return;
        }
        offset = event.offset = 0;
    }
    auto after = std::upper_bound(m_pendingMidi.begin(), m_pendingMidi.end(), offset,
                                  [](int32_t value, const PendingHostMidi& entry)
                                  { return value < entry.offset; });
    m_pendingMidi.insert(after, event);
}

void CHostBlockRenderer::ProcessBlock(float** inputs, float** outputs, int32_t count, bool replace)
{
    int32_t position = 0;
    size_t next = 0;
    while (position < count)
    {
        if (next == m_pendingMidi.size())
        {
            m_synth.ProcessHostBlock(inputs, outputs, position, count - position, replace);
            break;
        }
        if (m_pendingMidi[next].offset >= count)
        {
            m_synth.ProcessHostBlock(inputs, outputs, position, count - position, replace);
            // Every event beyond the block moves on, not only the first: offsets count from
            // the start of the block in which they are used.
            for (size_t i = next; i < m_pendingMidi.size(); ++i)
                m_pendingMidi[i].offset -= count;
            break;
        }
        // A copy: the engine may run any component code while the event is delivered.
        const PendingHostMidi event = m_pendingMidi[next];
        m_synth.ProcessHostBlock(inputs, outputs, position, event.offset - position, replace);
        position = event.offset;
        Deliver(event);
        ++next;
    }
    m_pendingMidi.erase(m_pendingMidi.begin(),
                        m_pendingMidi.begin() + static_cast<ptrdiff_t>(next));
    if (m_sendQueuedMidi)
        m_sendQueuedMidi();
}

void CHostBlockRenderer::SkipBlock(int32_t count)
{
    for (PendingHostMidi& event : m_pendingMidi)
        event.offset = std::max(event.offset - std::max(count, 0), 0);
}

void CHostBlockRenderer::Deliver(const PendingHostMidi& event)
{
    m_synth.OnHostMidi(CMidiMessage::FromShortMessage(event.bytes[0], event.bytes[1] & kDataMask,
                                                      event.bytes[2] & kDataMask));
}
