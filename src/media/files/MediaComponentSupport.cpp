#include "media/files/MediaComponentSupport.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "media/files/OpenAudioFile.h"
#include "platform/Archive.h"
#include "primitives/system/ParsePath.h"

#include <functional>

std::string ResolveMediaFilePath(CInst& component, const std::string& text)
{
    CParsePath path(text, false, false);
    if (CSynth* synth = component.GetSynth())
    {
        std::string folder = synth->GetSchematicFolder();
        if (path.IsRelative())
            path.Parse(path.GetAbsolutePath(folder), false, false);
        if (path.GetFolder().empty())
            path.Parse(folder + "/" + path.GetFileName(), false, false);
    }
    return path.GetPath(false, false);
}

void TriggerOutput(CInst& component, int index, int32_t passId)
{
    if (CConnectorOut* output = component.GetOutput(index))
        output->L2R_TriggerId(passId);
}

AudioReadResult ReadWholeAudioFile(const std::string& path, LoadedAudio& audio,
                                   const std::function<void()>& onOpened)
{
    std::unique_ptr<AudioFile::CAbstractAudioFileReader> reader = AudioFile::OpenAudioFile(path);
    if (reader == nullptr)
        return AudioReadResult::kNotOpened;
    if (onOpened)
        onOpened();
    audio.sampleRate = reader->GetSampleRate();
    audio.channels = reader->GetChannels();
    // A Mem block states its size in bytes in 32 bits.
    audio.count = reader->ReadAll(audio.samples, UINT32_MAX / sizeof(float));
    reader.reset();
    return audio.samples == nullptr ? AudioReadResult::kNoSamples : AudioReadResult::kRead;
}

SampleBuffer ExtractChannel(const float* samples, uint32_t frames, int32_t channels,
                            int32_t channel)
{
    SampleBuffer result = AllocateSampleBuffer(frames);
    if (result == nullptr)
        return result;
    const float* frame = samples + (channel - 1);
    for (uint32_t i = 0; i < frames; ++i, frame += channels)
        result[i] = *frame;
    return result;
}

SampleBuffer MixToMono(const float* samples, uint32_t frames, int32_t channels)
{
    SampleBuffer result = AllocateSampleBuffer(frames);
    if (result == nullptr)
        return result;
    const float* frame = samples;
    for (uint32_t i = 0; i < frames; ++i, frame += channels)
    {
        float sum = 0;
        for (int32_t c = 0; c < channels; ++c)
            sum += frame[c];
        result[i] = sum / float(channels);
    }
    return result;
}

SampleBuffer ToStereo(const float* samples, uint32_t frames, int32_t channels)
{
    SampleBuffer result = AllocateSampleBuffer(size_t(frames) * 2);
    if (result == nullptr)
        return result;
    const float* frame = samples;
    for (uint32_t i = 0; i < frames; ++i, frame += channels)
    {
        result[2 * i] = frame[0];
        result[2 * i + 1] = channels == 1 ? frame[0] : frame[1];
    }
    return result;
}

SampleBuffer ReadStoredSamples(platform::Archive& archive, uint32_t& count)
{
    int32_t stored = archive.Get<int32_t>();
    count = 0;
    if (stored == 0)
        return nullptr;
    if (stored < 0)
        platform::ThrowFileCorrupted();
    archive.CheckCount(uint64_t(stored), sizeof(float));
    SampleBuffer samples = AllocateSampleBuffer(uint32_t(stored));
    if (samples == nullptr)
        throw std::bad_alloc();
    archive.Read(samples.get(), size_t(stored) * sizeof(float));
    count = uint32_t(stored);
    return samples;
}

void WriteStoredSamples(platform::Archive& archive, const float* samples, uint32_t count)
{
    archive << int32_t(count);
    if (count != 0)
        archive.Write(samples, size_t(count) * sizeof(float));
}

void ReleaseWaves(std::vector<std::unique_ptr<CMemBlock>> blocks, std::vector<SampleBuffer> samples)
{
    AudioEngineGuard guard;
    blocks.clear();
    samples.clear();
}

void ReleaseWave(std::unique_ptr<CMemBlock> block, SampleBuffer samples)
{
    AudioEngineGuard guard;
    block.reset();
    samples.reset();
}
