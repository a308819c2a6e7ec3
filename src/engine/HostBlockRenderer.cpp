#include "engine/HostBlockRenderer.h"

#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "platform/Log.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr uint8_t kDataMask = 0x7F;

} // namespace

CHostBlockRenderer::CHostBlockRenderer(CSynth& synth) : m_synth(synth)
{
    m_pendingMidi.reserve(kPendingReserve);
}

CHostBlockRenderer::~CHostBlockRenderer() = default;

void CHostBlockRenderer::PrepareCatchUp(int32_t inputChannels, int32_t outputChannels)
{
    auto make = [](std::vector<std::unique_ptr<float[]>>& channels, std::vector<float*>& pointers,
                   int32_t count)
    {
        channels.clear();
        pointers.clear();
        for (int32_t channel = 0; channel < count; ++channel)
        {
            channels.push_back(std::make_unique<float[]>(size_t(kCatchUpRoom)));
            pointers.push_back(channels.back().get());
        }
    };
    inputChannels = std::max(inputChannels, 0);
    outputChannels = std::max(outputChannels, 0);
    m_hostInputs.store(inputChannels, std::memory_order_relaxed);
    // The room of every channel together is checked before any of it is made.
    if (!platform::ProductWithin(kMostCatchUpSamples,
                                 {int64_t{inputChannels} + outputChannels, kCatchUpRoom}))
    {
        platform::LogF("Host catch-up: %d input and %d output channels of %d samples pass the "
                       "%llu samples it may keep; skipped blocks are not caught up",
                       inputChannels, outputChannels, kCatchUpRoom,
                       static_cast<unsigned long long>(kMostCatchUpSamples));
        inputChannels = outputChannels = 0;
    }
    make(m_catchUpInputs, m_inputPointers, inputChannels);
    make(m_catchUpOutputs, m_outputPointers, outputChannels);
    m_catchUp = 0;
    Publish();
}

namespace
{

PendingHostMidi MakeEvent(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2)
{
    PendingHostMidi event;
    event.offset = offset;
    event.bytes[0] = status;
    event.bytes[1] = data1;
    event.bytes[2] = data2;
    return event;
}

} // namespace

void CHostBlockRenderer::AddHostMidi(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2,
                                     bool engineFree)
{
    PendingHostMidi event = MakeEvent(offset, status, data1, data2);
    if (offset <= 0)
    {
        // Events carried over from a busy block wait at offset 0 and go first.
        if (engineFree && StartIsClear())
        {
            Deliver(event);
            return;
        }
        offset = 0;
    }
    // While blocks wait to be caught up, offsets count from the first of them.
    const int64_t placed = std::min<int64_t>(offset + m_catchUp, INT32_MAX);
    offset = event.offset = int32_t(placed);
    auto after = std::upper_bound(m_pendingMidi.begin(), m_pendingMidi.end(), offset,
                                  [](int32_t value, const PendingHostMidi& entry)
                                  { return value < entry.offset; });
    m_pendingMidi.insert(after, event);
    Publish();
}

bool CHostBlockRenderer::DeliverAtOnce(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2)
{
    // An event handed over earlier counts until it waits among the audio thread's own, which
    // m_startClear then tells of.
    if (offset > 0 || m_handedOverWaiting.load(std::memory_order_acquire) != 0 ||
        !m_startClear.load(std::memory_order_acquire))
        return false;
    Deliver(MakeEvent(offset, status, data1, data2));
    return true;
}

bool CHostBlockRenderer::HandOverHostMidi(int32_t offset, uint8_t status, uint8_t data1,
                                          uint8_t data2)
{
    m_handedOverWaiting.fetch_add(1, std::memory_order_acq_rel);
    if (m_handedOver.Push(MakeEvent(offset, status, data1, data2)))
        return true;
    m_handedOverWaiting.fetch_sub(1, std::memory_order_acq_rel);
    return false;
}

void CHostBlockRenderer::TakeHandedOverMidi(bool engineFree)
{
    // As many as there were when it began: those handed over meanwhile wait for the next time.
    for (uint32_t taken = 0; taken < kHandedOverRoom; ++taken)
    {
        PendingHostMidi event;
        if (!m_handedOver.Pop(event))
            return;
        AddHostMidi(event.offset, event.bytes[0], event.bytes[1], event.bytes[2], engineFree);
        m_handedOverWaiting.fetch_sub(1, std::memory_order_acq_rel);
    }
}

bool CHostBlockRenderer::StartIsClear() const
{
    return m_catchUp == 0 && (m_pendingMidi.empty() || m_pendingMidi.front().offset > 0);
}

void CHostBlockRenderer::Publish()
{
    m_startClear.store(StartIsClear(), std::memory_order_release);
}

void CHostBlockRenderer::ProcessBlock(float** inputs, float** outputs, int32_t count, bool replace)
{
    RenderPieces(inputs, outputs, count, replace);
    if (m_sendQueuedMidi)
        m_sendQueuedMidi();
}

void CHostBlockRenderer::RenderPieces(float** inputs, float** outputs, int32_t count, bool replace)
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
    Publish();
}

void CHostBlockRenderer::SkipBlock(float** inputs, int32_t count)
{
    if (count <= 0)
        return;
    if (m_outputPointers.empty())
    {
        // No room to catch up: the events due in the block move to the start of the next.
        for (PendingHostMidi& event : m_pendingMidi)
            event.offset = std::max(event.offset - count, 0);
        Publish();
        return;
    }
    // Kept while there is room; the samples after it are caught up with silent input.
    if (m_catchUp < kCatchUpRoom)
    {
        const auto kept = size_t(std::min<int64_t>(count, kCatchUpRoom - m_catchUp));
        const auto given = size_t(std::max(m_hostInputs.load(std::memory_order_relaxed), 0));
        for (size_t channel = 0; channel < m_catchUpInputs.size(); ++channel)
        {
            float* room = m_catchUpInputs[channel].get() + m_catchUp;
            if (inputs && channel < given && inputs[channel])
                std::memcpy(room, inputs[channel], kept * sizeof(float));
            else
                std::fill(room, room + kept, 0.0f);
        }
    }
    m_catchUp += count;
    Publish();
}

void CHostBlockRenderer::CatchUp()
{
    if (m_catchUp == 0)
        return;
    const int64_t skipped = m_catchUp;
    m_catchUp = 0;
    Publish();
    const auto most = int64_t(std::llround(kMostCatchUpSeconds * m_synth.GetSampleRate()));
    const int64_t rendered = std::min(skipped, std::max<int64_t>(most, 0));
    for (int64_t done = 0; done < rendered; done += kCatchUpRoom)
    {
        const auto piece = int32_t(std::min<int64_t>(rendered - done, kCatchUpRoom));
        if (done > 0)
            for (size_t channel = 0; channel < m_catchUpInputs.size(); ++channel)
                std::fill_n(m_inputPointers[channel], piece, 0.0f);
        RenderPieces(m_inputPointers.data(), m_outputPointers.data(), piece, true);
    }
    if (rendered == skipped)
        return;
    // The rest passes without rendering; its events come at once, in their order.
    const auto passed = int32_t(std::min<int64_t>(skipped - rendered, INT32_MAX));
    size_t due = 0;
    while (due < m_pendingMidi.size() && m_pendingMidi[due].offset < passed)
        ++due;
    for (size_t i = 0; i < due; ++i)
        Deliver(m_pendingMidi[i]);
    m_pendingMidi.erase(m_pendingMidi.begin(), m_pendingMidi.begin() + static_cast<ptrdiff_t>(due));
    for (PendingHostMidi& event : m_pendingMidi)
        event.offset -= passed;
    Publish();
    m_synth.PassHostSamples(passed);
}

void CHostBlockRenderer::Deliver(const PendingHostMidi& event)
{
    m_synth.OnHostMidi(CMidiMessage::FromShortMessage(event.bytes[0], event.bytes[1] & kDataMask,
                                                      event.bytes[2] & kDataMask));
}
