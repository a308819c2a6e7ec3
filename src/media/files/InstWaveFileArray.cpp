/*
 * Keeps a row of wave slots, all mono or all stereo, that triggers resize, load, clear and
 * convert. Four parallel vectors hold a slot's memory block, samples, rate and frame count under
 * the same index and must stay equally long. A change prepares what it can first, swaps the slots
 * under the audio lock when there is a synth, fires the outputs after unlocking, and only then
 * gives the old waves to ReleaseWaves. That order keeps file reading and conversion out of the
 * lock, and old memory alive until the outputs have fired.
 */
#include "media/files/InstWaveFileArray.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "media/files/MediaComponentSupport.h"
#include "platform/Archive.h"
#include "primitives/system/ParsePath.h"

#include <algorithm>
#include <new>

namespace
{

// Format versions that added stored fields.
constexpr int kVersionWithMode = 85;
// Slots from older data load with rate 0 and a frame count worked out from their samples.
constexpr int kVersionWithRates = 88;

} // namespace

CInstWaveFileArray::CInstWaveFileArray(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

CInstWaveFileArray::~CInstWaveFileArray()
{
    std::vector<std::unique_ptr<CMemBlock>> blocks;
    std::vector<SampleBuffer> samples;
    for (size_t slot = 0; slot < m_blocks.size(); ++slot)
        TakeSlot(slot, blocks, samples);
    ReleaseWaves(std::move(blocks), std::move(samples));
}

// Moves ownership out of the slot: the raw pointer in m_blocks passes to a unique_ptr, and the
// slot is nulled so that it is not freed twice. An empty slot adds a null entry. Rate and frame
// count are left to the caller.
void CInstWaveFileArray::TakeSlot(size_t slot, std::vector<std::unique_ptr<CMemBlock>>& blocks,
                                  std::vector<SampleBuffer>& samples)
{
    blocks.emplace_back(m_blocks[slot]);
    m_blocks[slot] = nullptr;
    samples.push_back(std::move(m_samples[slot]));
}

void CInstWaveFileArray::FireArrays(int32_t passId)
{
    TriggerOutput(*this, 0, NewPassId());
    TriggerOutput(*this, 1, passId);
    TriggerOutput(*this, 2, passId);
}

// Reads in the order Save writes: mode, slot count, then samples, rate and frames per slot. The
// old slots are emptied first, so data that is refused does not bring them back.
void CInstWaveFileArray::Load(platform::Archive& archive, int version)
{
    std::vector<std::unique_ptr<CMemBlock>> oldBlocks;
    std::vector<SampleBuffer> oldSamples;
    for (size_t slot = 0; slot < m_blocks.size(); ++slot)
        TakeSlot(slot, oldBlocks, oldSamples);
    m_blocks.clear();
    m_samples.clear();
    m_rates.clear();
    m_frames.clear();
    ReleaseWaves(std::move(oldBlocks), std::move(oldSamples));

    int32_t mode = version >= kVersionWithMode ? archive.Get<int32_t>() : 2;
    // Every slot holds mono or stereo waves.
    if (mode != 1 && mode != 2)
        platform::ThrowFileCorrupted();
    m_mode = mode;
    int32_t slots = archive.Get<int32_t>();
    if (slots < 0 || slots > kMostSlots)
        platform::ThrowFileCorrupted();
    // Each slot takes at least its sample count.
    archive.CheckCount(uint64_t(slots), sizeof(int32_t));
    for (int32_t slot = 0; slot < slots; ++slot)
    {
        uint32_t count = 0;
        SampleBuffer samples = ReadStoredSamples(archive, count);
        int32_t rate = 0;
        // In stereo, 88200 samples make 44100 frames. Data with stored frame counts replaces this
        // value.
        int32_t frames = int32_t(count / uint32_t(m_mode));
        if (version >= kVersionWithRates)
        {
            rate = archive.Get<int32_t>();
            frames = archive.Get<int32_t>();
        }
        m_blocks.push_back(samples != nullptr ? new CMemBlock(samples.get(), count * 4, m_mode)
                                              : nullptr);
        m_samples.push_back(std::move(samples));
        m_rates.push_back(rate);
        m_frames.push_back(frames);
    }
}

void CInstWaveFileArray::Save(platform::Archive& archive)
{
    // Triggers of any thread change what is saved under the audio mutex.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    // When input 8 is true, each slot is written with no samples, rate 0 and 0 frames. The slot
    // count is still stored, so loading gives the same number of slots, all empty.
    bool withoutWaves = GetInput(8)->GetBoolean(NewPassId());
    archive << m_mode << int32_t(m_blocks.size());
    for (size_t slot = 0; slot < m_blocks.size(); ++slot)
    {
        CMemBlock* block = withoutWaves ? nullptr : m_blocks[slot];
        // The block size is in bytes and a sample is a four-byte float, hence the division.
        WriteStoredSamples(archive, m_samples[slot].get(),
                           block != nullptr ? block->GetSize() / 4 : 0);
        archive << (withoutWaves ? 0 : m_rates[slot]) << (withoutWaves ? 0 : m_frames[slot]);
    }
}

void CInstWaveFileArray::UpdateOutputs()
{
    TriggerOutput(*this, 0, NewPassId());
}

// Inputs 0, 3, 4 and 8 are values that the handlers and Save read for themselves, so a trigger on
// them does nothing. Input 6 is both trigger and value.
void CInstWaveFileArray::L2R_TriggerId(int32_t passId, int index)
{
    switch (index)
    {
    case 1:
        ApplySlotCount(passId);
        break;
    case 2:
        ClearSlot(passId);
        break;
    case 5:
        LoadSlot(passId);
        break;
    case 6:
        ChangeMode(passId);
        break;
    case 7:
        ClearAll(passId);
        break;
    default:
        break;
    }
}

void CInstWaveFileArray::ApplySlotCount(int32_t passId)
{
    // Out-of-range requests are clamped, not refused; a count equal to the present one fires no
    // outputs.
    size_t count = size_t(std::clamp(GetInput(0)->GetInt(passId), 0, kMostSlots));
    if (count == m_blocks.size())
        return;
    std::vector<std::unique_ptr<CMemBlock>> oldBlocks;
    std::vector<SampleBuffer> oldSamples;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        try
        {
            // All memory is claimed before the first slot changes, so a failure cannot leave the
            // four vectors with different lengths. It happens under the lock because reserve may
            // move the arrays that other threads read.
            m_blocks.reserve(count);
            m_samples.reserve(count);
            m_rates.reserve(count);
            m_frames.reserve(count);
            oldBlocks.reserve(m_blocks.size());
            oldSamples.reserve(m_blocks.size());
        }
        catch (const std::bad_alloc&)
        {
            // Abandoned: the slots stay as they were.
            return;
        }
        // Going from 4 slots to 2 takes out slots 2 and 3; when growing, the loop does not run. It
        // must come before the resize, which would drop the raw pointers without freeing their
        // blocks.
        for (size_t slot = count; slot < m_blocks.size(); ++slot)
            TakeSlot(slot, oldBlocks, oldSamples);
        m_blocks.resize(count, nullptr);
        m_samples.resize(count);
        m_rates.resize(count, 0);
        m_frames.resize(count, 0);
    }
    FireArrays(passId);
    ReleaseWaves(std::move(oldBlocks), std::move(oldSamples));
}

// Empties the slot but keeps it, so the numbers of the other slots do not shift. A slot number out
// of range is ignored.
void CInstWaveFileArray::ClearSlot(int32_t passId)
{
    int32_t slot = GetInput(3)->GetInt(passId);
    if (!IsValidSlot(slot))
        return;
    std::vector<std::unique_ptr<CMemBlock>> oldBlocks;
    std::vector<SampleBuffer> oldSamples;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        TakeSlot(size_t(slot), oldBlocks, oldSamples);
        m_rates[size_t(slot)] = 0;
        m_frames[size_t(slot)] = 0;
    }
    TriggerOutput(*this, 0, NewPassId());
    TriggerOutput(*this, 1, passId);
    TriggerOutput(*this, 2, passId);
    ReleaseWaves(std::move(oldBlocks), std::move(oldSamples));
}

void CInstWaveFileArray::ClearAll(int32_t passId)
{
    std::vector<std::unique_ptr<CMemBlock>> oldBlocks;
    std::vector<SampleBuffer> oldSamples;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        for (size_t slot = 0; slot < m_blocks.size(); ++slot)
        {
            TakeSlot(slot, oldBlocks, oldSamples);
            m_rates[slot] = 0;
            m_frames[slot] = 0;
        }
    }
    FireArrays(passId);
    ReleaseWaves(std::move(oldBlocks), std::move(oldSamples));
}

void CInstWaveFileArray::LoadSlot(int32_t passId)
{
    int32_t slot = GetInput(3)->GetInt(passId);
    if (!IsValidSlot(slot))
        return;
    LoadedAudio audio;
    // A file that cannot be read leaves the slot alone and fires nothing.
    if (ReadWholeAudioFile(ResolveSchematicFilePath(*this, GetInput(4)->GetString(passId)),
                           audio) != AudioReadResult::kRead)
        return;
    uint32_t count = audio.count;
    if (audio.channels != m_mode)
    {
        // A file of no channels has no frames, and leaves the slot as it was.
        uint32_t frames = audio.channels > 0 ? count / uint32_t(audio.channels) : 0;
        // A mono file of 1000 samples has 1000 frames; for stereo slots it becomes 2000 samples, a
        // block of 8000 bytes, and the frame count stays 1000.
        SampleBuffer converted = m_mode == 2
                                     ? ToStereo(audio.samples.get(), frames, audio.channels)
                                     : MixToMono(audio.samples.get(), frames, audio.channels);
        if (converted == nullptr)
            return;
        audio.samples = std::move(converted);
        count = frames * uint32_t(m_mode);
    }
    std::vector<std::unique_ptr<CMemBlock>> oldBlocks;
    std::vector<SampleBuffer> oldSamples;
    auto* block = new CMemBlock(audio.samples.get(), count * 4, m_mode);
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        TakeSlot(size_t(slot), oldBlocks, oldSamples);
        m_blocks[size_t(slot)] = block;
        m_samples[size_t(slot)] = std::move(audio.samples);
        m_rates[size_t(slot)] = audio.sampleRate;
        m_frames[size_t(slot)] = int32_t(count / uint32_t(m_mode));
    }
    for (int output = 0; output <= 2; ++output)
        TriggerOutput(*this, output, passId);
    ReleaseWaves(std::move(oldBlocks), std::move(oldSamples));
}

void CInstWaveFileArray::ChangeMode(int32_t passId)
{
    bool mono = GetInput(6)->GetBoolean(passId);
    int32_t mode = mono ? 1 : 2;
    if (mode == m_mode)
        return;
    // Everything is converted into a separate list first, so running out of memory halfway cannot
    // leave some slots mono and others stereo.
    std::vector<SampleBuffer> converted(m_blocks.size());
    for (size_t slot = 0; slot < m_blocks.size(); ++slot)
    {
        if (m_blocks[slot] == nullptr)
            continue;
        // Still divides by the old mode: a stereo block of 8000 bytes holds 2000 samples, or 1000
        // frames.
        uint32_t frames = m_blocks[slot]->GetSize() / 4 / uint32_t(m_mode);
        converted[slot] = mono ? MixToMono(m_samples[slot].get(), frames, 2)
                               : ToStereo(m_samples[slot].get(), frames, 1);
        if (converted[slot] == nullptr)
            return; // without memory the slots stay as they are
    }
    std::vector<std::unique_ptr<CMemBlock>> oldBlocks;
    std::vector<SampleBuffer> oldSamples;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        for (size_t slot = 0; slot < m_blocks.size(); ++slot)
        {
            if (m_blocks[slot] == nullptr)
                continue;
            // From stereo to mono, 8000 bytes become 8000 / 2 * 1 = 4000. The size is read before
            // TakeSlot, which nulls the block pointer.
            uint32_t size = m_blocks[slot]->GetSize() / uint32_t(m_mode) * uint32_t(mode);
            TakeSlot(slot, oldBlocks, oldSamples);
            m_blocks[slot] = new CMemBlock(converted[slot].get(), size, mode);
            m_samples[slot] = std::move(converted[slot]);
        }
        // Set after the loop, which needs the old mode for its sizes, but under the same lock, so
        // a reader holding it does not meet new blocks with the old mode.
        m_mode = mode;
    }
    // Rates and frame counts do not depend on the channel count, so outputs 1 and 2 stay quiet.
    TriggerOutput(*this, 0, passId);
    TriggerOutput(*this, 3, passId);
    ReleaseWaves(std::move(oldBlocks), std::move(oldSamples));
}

CInst::MemArray* CInstWaveFileArray::R2L_GetMemArray(int32_t, int index)
{
    if (index != 0)
        return nullptr;
    return ThreadMemArrayAnswer(GetSynth(), m_waveAnswers, [this] { return &m_blocks; });
}

// Entry n of either list belongs to wave n of output 0; an empty slot cleared by a trigger reads 0
// in both.
CInst::IntArray* CInstWaveFileArray::R2L_GetIntArray(int32_t, int index)
{
    if (index == 1)
        return m_rateAnswers.Answer(GetSynth(), m_rates);
    if (index == 2)
        return m_frameAnswers.Answer(GetSynth(), m_frames);
    return nullptr;
}

int32_t CInstWaveFileArray::R2L_GetInt(int32_t, int index)
{
    return index == 3 ? m_paintedMode.Read(GetSynth(), [this] { return m_mode; }) : 0;
}
