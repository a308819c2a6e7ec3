/*
 * Keeps a resizable set of waves, each owned by its slot, and edits it on triggers: resize, clear,
 * set and change of channel count. Three lists run in parallel: the owning slots, the block
 * pointers handed to the output, and the sample counts; the first two change together under the
 * audio mutex, while the counts may follow later. Each edit swaps waves under the mutex, fires the
 * outputs without it, and frees the replaced waves last. Text describes the array for display, and
 * Load and Save store it slot by slot.
 */
#include "streams/memory/InstMemArraySetAt.h"

#include "engine/AudioEngineLock.h"
#include "engine/Helpers.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cstring>

namespace
{

// Format versions that added stored fields.
constexpr int kWaveArrayVersionWithChannels = 85;
constexpr int kWaveArrayVersionWithSamples = 88;

} // namespace

CInstMemArraySetAt::CInstMemArraySetAt(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

CInstMemArraySetAt::~CInstMemArraySetAt()
{
    Release(m_slots);
}

void CInstMemArraySetAt::Release(std::vector<OwnedWave>& waves)
{
    // ReleaseWaves takes blocks and buffers as separate lists, so each wave is taken apart first.
    // The caller's vector ends empty, and can be filled again, as Load does.
    std::vector<std::unique_ptr<CMemBlock>> blocks;
    std::vector<SampleBuffer> buffers;
    for (OwnedWave& wave : waves)
    {
        blocks.push_back(std::move(wave.block));
        buffers.push_back(std::move(wave.buffer));
    }
    waves.clear();
    ReleaseWaves(std::move(blocks), std::move(buffers));
}

OwnedWave CInstMemArraySetAt::Swap(size_t slot, OwnedWave wave)
{
    // The caller holds the audio mutex and has checked the slot. The output's pointer is refreshed
    // in the same step, so m_waves does not keep pointing at the wave handed back.
    std::swap(m_slots[slot], wave);
    m_waves[slot] = m_slots[slot].Get();
    return wave;
}

OwnedWave CInstMemArraySetAt::Convert(const CMemBlock& source, int32_t channels, int32_t& frames)
{
    const auto* values = static_cast<const float*>(source.GetData());
    // The size is in bytes and a sample is a 4-byte float, so count is in floats over all
    // channels.
    uint32_t count = source.GetSize() / 4;
    int32_t from = source.GetChannelLayout();
    OwnedWave wave;
    if (from == 2 && channels == 1)
    {
        // Here count turns from floats into frames for the mixer: 8 stereo floats become 4 mono
        // ones, and 4 is also the size of the new buffer.
        count /= 2;
        wave.buffer = MixToMono(values, count, 2);
    }
    else if (from == 1 && channels == 2)
    {
        // The mono count is the frame count, so it is doubled only after the call: 4 floats in, 8
        // out.
        wave.buffer = ToStereo(values, count, 1);
        count *= 2;
    }
    else if ((wave.buffer = AllocateSampleBuffer(count)) != nullptr)
        std::memcpy(wave.buffer.get(), values, size_t(count) * 4);
    // Without a buffer the wave stays empty and frames becomes 0, which callers store as an empty
    // slot.
    if (wave.buffer != nullptr)
        wave.block = std::make_unique<CMemBlock>(wave.buffer.get(), count * 4, channels);
    // Samples are counted per channel: 8 floats in 2 channels make 4 frames.
    frames = wave.buffer != nullptr && channels > 0 ? int32_t(count) / channels : 0;
    return wave;
}

int32_t CInstMemArraySetAt::Channels()
{
    CRequestLock lock(GetSynth());
    return m_channels;
}

void CInstMemArraySetAt::L2R_TriggerId(int32_t passId, int index)
{
    // Count, index and wave (inputs 0, 3 and 4) do nothing when they change; they are read when
    // one of these triggers arrives.
    switch (index)
    {
    case 1:
        ResizeArray(passId);
        break;
    case 2:
        Clear(passId);
        break;
    case 5:
        Set(passId);
        break;
    case 6:
        ChangeChannels(passId);
        break;
    default:
        break;
    }
}

void CInstMemArraySetAt::Set(int32_t passId)
{
    CMemBlock* source = GetInput(4)->R2L_GetMem(NewPassId());
    int32_t index = GetInput(3)->GetInt(passId);
    if (source == nullptr || index < 0)
        return;
    // Converted outside the audio mutex, into the channel count the array has now.
    const int32_t channels = Channels();
    int32_t frames = 0;
    OwnedWave wave = Convert(*source, channels, frames);
    bool placed = false;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        // An index past the end places nothing and fires no output; the converted wave is then
        // freed at the end.
        if (size_t(index) < m_slots.size())
        {
            // The count changed meanwhile: converted again, under the mutex this once.
            if (channels != m_channels)
                wave = Convert(*source, m_channels, frames);
            // From here wave holds what the slot had before. A failed conversion still replaces
            // it, leaving an empty slot with 0 samples.
            wave = Swap(size_t(index), std::move(wave));
            m_samples[size_t(index)] = frames;
            placed = true;
        }
    }
    if (placed)
    {
        RenewPassId(passId);
        TriggerOutput(*this, 0, passId);
        TriggerOutput(*this, 1, passId);
    }
    // This frees the replaced wave, or the unused conversion, only after the outputs have
    // announced the new one.
    ReleaseOwnedWave(wave);
}

void CInstMemArraySetAt::ResizeArray(int32_t passId)
{
    // A negative count acts as 0 and empties the array.
    size_t count = size_t(std::max(GetInput(0)->GetInt(passId), 0));
    std::vector<OwnedWave> removed;
    bool growing = false;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        if (count == m_slots.size())
            return;
        growing = count > m_slots.size();
        // Going from 5 slots to 3 moves waves 3 and 4 out, so that resize drops only empty slots
        // and the waves outlive the trigger below.
        if (!growing)
            removed.assign(std::make_move_iterator(m_slots.begin() + ptrdiff_t(count)),
                           std::make_move_iterator(m_slots.end()));
        m_slots.resize(count);
        m_waves.resize(count, nullptr);
        // When growing, the sample counts grow along with the waves; when shrinking, they are cut
        // only after output 0 has fired. Either way the count list is not shorter than the wave
        // list while receivers react.
        if (growing)
            m_samples.resize(count, 0);
    }
    TriggerOutput(*this, 0, NewPassId());
    if (!growing)
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        // The current slot count is used, not count, because another trigger may have resized the
        // array while the mutex was free.
        m_samples.resize(m_slots.size());
    }
    TriggerOutput(*this, 1, RenewPassId(passId));
    Release(removed);
}

void CInstMemArraySetAt::Clear(int32_t passId)
{
    int32_t index = GetInput(3)->GetInt(passId);
    if (index < 0)
        return;
    OwnedWave old;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        if (size_t(index) >= m_slots.size())
            return;
        // The slot stays in place but empty, so the other waves keep their indices.
        old = Swap(size_t(index), {});
    }
    TriggerOutput(*this, 0, NewPassId());
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        // Checked again because the array may have shrunk between the two locks.
        if (size_t(index) < m_samples.size())
            m_samples[size_t(index)] = 0;
    }
    TriggerOutput(*this, 1, RenewPassId(passId));
    ReleaseOwnedWave(old);
}

void CInstMemArraySetAt::ChangeChannels(int32_t passId)
{
    bool mono = GetInput(6)->GetBoolean(passId);
    int32_t channels = mono ? 1 : 2;
    std::vector<OwnedWave> waves;
    {
        // Every wave is converted: a rare change, made whole under the audio mutex.
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        // 3 - channels is the other of 1 and 2: a request for mono goes on only from 2, one for
        // stereo only from 1. An unchanged setting therefore does nothing.
        if (m_channels != 3 - channels)
            return;
        m_channels = channels;
        waves.resize(m_slots.size());
        // Slots without a wave are skipped and stay empty in the new list.
        for (size_t slot = 0; slot < m_slots.size(); ++slot)
            if (CMemBlock* block = m_slots[slot].Get())
            {
                int32_t frames = 0;
                waves[slot] = Convert(*block, channels, frames);
                // Mixing or doubling channels keeps the number of frames, so the stored count
                // changes only where no wave came out.
                if (waves[slot].block == nullptr)
                    m_samples[slot] = 0;
            }
        // After the swap waves holds the old ones, freed below once the outputs have fired. The
        // output's pointers are rebuilt under the same lock, before a reader could follow an old
        // one.
        std::swap(waves, m_slots);
        for (size_t slot = 0; slot < m_slots.size(); ++slot)
            m_waves[slot] = m_slots[slot].Get();
    }
    RenewPassId(passId);
    TriggerOutput(*this, 0, passId);
    TriggerOutput(*this, 2, passId);
    Release(waves);
}

CInst::MemArray* CInstMemArraySetAt::R2L_GetMemArray(int32_t, int)
{
    return ThreadMemArrayAnswer(GetSynth(), m_waveAnswers, [this] { return &m_waves; });
}

CInst::IntArray* CInstMemArraySetAt::R2L_GetIntArray(int32_t, int index)
{
    return index == 1 ? m_sampleAnswers.Answer(GetSynth(), m_samples) : nullptr;
}

int32_t CInstMemArraySetAt::R2L_GetInt(int32_t, int index)
{
    return index == 2 ? m_paintedChannels.Read(GetSynth(), [this] { return m_channels; }) : 0;
}

std::string CInstMemArraySetAt::R2L_GetString(int32_t, int)
{
    return m_paintedText.Read(GetSynth(), [this] { return Text(); });
}

std::string CInstMemArraySetAt::Text() const
{
    if (m_waves.empty())
        return "Empty wave array";
    std::string text = FormatString("%d Waves\r\n", int(m_waves.size()));
    text += "index\tbytes\tsamples\tchannels\r\n";
    for (size_t slot = 0; slot < m_waves.size(); ++slot)
    {
        text += FormatString("%d\t\t", int(slot));
        if (const CMemBlock* wave = m_waves[slot])
        {
            int32_t channels = wave->GetChannelLayout();
            int32_t size = int32_t(wave->GetSize());
            // 800 bytes in 2 channels show as 100 samples; a channel count of 0 shows 0 instead of
            // dividing by it.
            text += FormatString("%d\t%d\t%d", size, channels != 0 ? size / (channels * 4) : 0,
                                 channels);
        }
        else
            text += "<empty>";
        text += "\r\n";
    }
    return text;
}

void CInstMemArraySetAt::UpdateOutputs()
{
    // Load has already filled the array, so it only needs announcing.
    TriggerOutput(*this, 0, NewPassId());
}

void CInstMemArraySetAt::Load(platform::Archive& archive, int version)
{
    // Waves held before the load are freed first, and all three lists start empty so that they
    // stay in step as slots are appended.
    Release(m_slots);
    m_waves.clear();
    m_samples.clear();
    // Archives without a stored channel count are read as stereo.
    m_channels = version >= kWaveArrayVersionWithChannels ? archive.Get<int32_t>() : 2;
    // A count below 1 holds no slot.
    const int32_t count = std::max(archive.Get<int32_t>(), 0);
    // Each slot takes at least its float count.
    archive.CheckCount(uint64_t(count), sizeof(int32_t));
    for (int32_t slot = 0; slot < count; ++slot)
    {
        // A slot of fewer than 1 float is empty, and no data follows.
        const int32_t floats = archive.Get<int32_t>();
        // The byte size, floats * 4, must fit a signed 32-bit number, as the block's size is also
        // handled as one.
        if (floats > INT32_MAX / 4)
            platform::ThrowFileCorrupted();
        OwnedWave wave;
        if (floats > 0)
            wave = ReadStoredWave(archive, uint32_t(floats) * 4, m_channels);
        int32_t samples = 0;
        if (version >= kWaveArrayVersionWithSamples)
            samples = archive.Get<int32_t>();
        else if (m_channels > 0)
            samples = floats / m_channels;
        m_waves.push_back(wave.Get());
        m_slots.push_back(std::move(wave));
        m_samples.push_back(samples);
    }
}

void CInstMemArraySetAt::Save(platform::Archive& archive)
{
    // Triggers of any thread change what is saved under the audio mutex.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    // The order is the one Load reads: channels, slot count, then for each slot its float count,
    // data and samples. An empty slot writes 0 and no data, but still its sample count.
    archive << m_channels << int32_t(m_slots.size());
    for (size_t slot = 0; slot < m_slots.size(); ++slot)
    {
        const CMemBlock* wave = m_slots[slot].Get();
        int32_t floats = wave != nullptr ? int32_t(wave->GetSize() / 4) : 0;
        archive << floats;
        if (floats > 0)
            archive.Write(wave->GetData(), size_t(floats) * 4);
        archive << m_samples[slot];
    }
}
