/*
 * A load trigger queues a request, ReadWave reads and converts the file from that request alone,
 * and TakeWave puts the result in place and fires the outputs. Clearing and loading a stored
 * schematic go through the same Replace. The block is a view over the sample buffer, so the two
 * change together, and the old pair is handed to ReleaseWave together.
 */
#include "media/files/InstWaveLoad.h"

#include "graph/ConnectorIn.h"
#include "media/files/MediaComponentSupport.h"
#include "platform/Archive.h"
#include "primitives/system/ParsePath.h"

// ReadWave is static and gets just the request, so the slow part touches no member; TakeWave is
// the step that changes the component.
CInstWaveLoad::CInstWaveLoad(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position),
      m_read(&ReadWave, [this](WaveRead& read) { TakeWave(read); })
{
}

CInstWaveLoad::~CInstWaveLoad()
{
    ReleaseWave(std::move(m_block), std::move(m_samples));
}

void CInstWaveLoad::Replace(SampleBuffer& samples, uint32_t count, int32_t channels,
                            std::unique_ptr<CMemBlock>& oldBlock)
{
    // The swap leaves the old samples in the caller's buffer, and the old block goes to oldBlock.
    // Nothing is freed here: the caller keeps both until it passes them to ReleaseWave.
    oldBlock = std::move(m_block);
    std::swap(m_samples, samples);
    m_sampleCount = count;
    m_channels = channels;
    // Without samples the block stays null after the move above, which is how a cleared component
    // answers no wave. The block's size is in bytes: 1000 samples make 4000.
    if (m_samples != nullptr)
        m_block = std::make_unique<CMemBlock>(m_samples.get(), count * 4, channels);
}

void CInstWaveLoad::Load(platform::Archive& archive, int)
{
    // The order is that of Save: rate, channels, then the counted samples. All of it is read into
    // locals first, so an exception from a corrupted stream leaves the present wave untouched.
    int32_t rate = archive.Get<int32_t>();
    int32_t channels = archive.Get<int32_t>();
    uint32_t count = 0;
    SampleBuffer samples = ReadStoredSamples(archive, count);
    std::unique_ptr<CMemBlock> oldBlock;
    m_sampleRate = rate;
    Replace(samples, count, channels, oldBlock);
    m_status = m_block != nullptr ? kWaveLoaded : kWaveEmpty;
    ReleaseWave(std::move(oldBlock), std::move(samples));
}

void CInstWaveLoad::Save(platform::Archive& archive)
{
    archive << m_sampleRate << m_channels;
    WriteStoredSamples(archive, m_samples.get(), m_samples != nullptr ? m_sampleCount : 0);
}

void CInstWaveLoad::UpdateOutputs()
{
    TriggerOutput(*this, 0, NewPassId());
}

void CInstWaveLoad::L2R_TriggerId(int32_t passId, int index)
{
    // A clear waits for a load handed over before it, in the order they came.
    if ((index != 1 && index != 2) || m_handOver.Defer(*this, index))
        return;
    if (index == 1)
        LoadFile(passId);
    else
        Clear(passId);
}

void CInstWaveLoad::LoadFile(int32_t passId)
{
    // Path and selection are fetched within this pass and copied into the request, so later
    // changes at the inputs do not affect a read already asked for.
    m_read.RequestOrRunAtOnce(GetSynth(),
                              {ResolveSchematicFilePath(*this, GetInput(0)->GetString(passId)),
                               GetInput(3)->GetInt(passId)});
}

CInstWaveLoad::WaveRead CInstWaveLoad::ReadWave(WaveRequest& request)
{
    const CSlowStep slow("wave file");
    WaveRead read;
    // The callback only notes that the file opened; the loading status is set and fired later by
    // TakeWave.
    read.result = ReadWholeAudioFile(request.path, read.audio, [&read] { read.opened = true; });
    LoadedAudio& audio = read.audio;
    const int32_t channels = audio.channels;
    const int32_t selection = request.selection;
    // These cases keep the audio as read, with converted still true. A selection of 3 on a stereo
    // file, for example, keeps both channels.
    if (read.result != AudioReadResult::kRead || channels <= 1 || selection == 0 ||
        selection > channels)
        return read;
    // The count covers all channels: 88200 stereo values are 44100 frames, which is also the count
    // of the mono result.
    const uint32_t frames = audio.count / uint32_t(channels);
    SampleBuffer mono = selection > 0
                            ? ExtractChannel(audio.samples.get(), frames, channels, selection)
                            : MixToMono(audio.samples.get(), frames, channels);
    // Without memory for the conversion the component keeps what it had.
    read.converted = mono != nullptr;
    audio.samples = std::move(mono);
    audio.channels = 1;
    audio.count = frames;
    return read;
}

void CInstWaveLoad::TakeWave(WaveRead& read)
{
    const int32_t passId = NewPassId();
    if (read.opened)
    {
        m_status = kWaveLoading;
        TriggerOutput(*this, 4, NewPassId());
    }
    if (read.result == AudioReadResult::kNotOpened)
        m_status = kWaveNotOpened;
    else if (read.result == AudioReadResult::kNoSamples)
        m_status = kWaveNoSamples;
    else if (read.converted)
    {
        LoadedAudio& audio = read.audio;
        std::unique_ptr<CMemBlock> oldBlock;
        m_sampleRate = audio.sampleRate;
        Replace(audio.samples, audio.count, audio.channels, oldBlock);
        for (int output = 0; output <= 3; ++output)
            TriggerOutput(*this, output, passId);
        // Replace swapped the buffers, so audio.samples now holds the former wave. It is released
        // after the triggers, when receivers have had the chance to fetch the new block.
        ReleaseWave(std::move(oldBlock), std::move(audio.samples));
        m_status = kWaveLoaded;
    }
    TriggerOutput(*this, 4, NewPassId());
}

void CInstWaveLoad::Clear(int32_t passId)
{
    // A load asked for before the clear puts nothing in place after it.
    m_read.Drop();
    // Starts null and comes back from Replace holding the old samples, which is why it is passed
    // to ReleaseWave at the end.
    SampleBuffer none;
    std::unique_ptr<CMemBlock> oldBlock;
    m_sampleRate = 0;
    Replace(none, 0, 0, oldBlock);
    for (int output = 0; output <= 3; ++output)
        TriggerOutput(*this, output, passId);
    m_status = kWaveEmpty;
    TriggerOutput(*this, 4, NewPassId());
    ReleaseWave(std::move(oldBlock), std::move(none));
}

CMemBlock* CInstWaveLoad::R2L_GetMem(int32_t, int index)
{
    return index == 0 ? ThreadMemAnswer(GetSynth(), m_memAnswers, [this] { return m_block.get(); })
                      : nullptr;
}

int32_t CInstWaveLoad::R2L_GetInt(int32_t, int index)
{
    if (index < 0 || size_t(index) >= m_paintedInts.size())
        return 0;
    return m_paintedInts[size_t(index)].Read(GetSynth(), [&] { return IntOutput(index); });
}

int32_t CInstWaveLoad::IntOutput(int index) const
{
    switch (index)
    {
    case 1:
        return m_sampleRate;
    case 2:
        return m_channels;
    case 3:
        // The check avoids a division by zero after a clear, which sets the channels to 0. With
        // 1000 samples in 2 channels the answer is 500 frames.
        return m_channels > 0 ? int32_t(m_sampleCount / uint32_t(m_channels)) : 0;
    case 4:
        return m_status;
    default:
        return 0;
    }
}
