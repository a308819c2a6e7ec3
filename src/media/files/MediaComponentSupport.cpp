/*
 * Reads whole audio files for the components and moves sample buffers in and out of a schematic's
 * archive. Failures of an audio file are logged and become a result code, while a bad stored count
 * raises an exception that the caller has to expect.
 */
#include "media/files/MediaComponentSupport.h"

#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "media/files/OpenAudioFile.h"
#include "platform/Archive.h"
#include "platform/Log.h"

#include <functional>

AudioReadResult ReadWholeAudioFile(const std::string& path, LoadedAudio& audio,
                                   const std::function<void()>& onOpened)
{
    std::unique_ptr<AudioFile::CAbstractAudioFileReader> reader;
    try
    {
        reader = AudioFile::OpenAudioFile(path);
    }
    catch (const std::exception&)
    {
        // The reader stays null after an exception, so the caller gets the same answer as for a
        // file no reader accepts.
        platform::LogCurrentException(("Opening " + path).c_str());
    }
    if (reader == nullptr)
        return AudioReadResult::kNotOpened;
    if (onOpened)
        onOpened();
    audio.sampleRate = reader->GetSampleRate();
    audio.channels = reader->GetChannels();
    try
    {
        // A Mem block states its size in bytes in 32 bits.
        audio.count = reader->ReadAll(audio.samples, UINT32_MAX / sizeof(float));
    }
    catch (const std::exception&)
    {
        platform::LogCurrentException(("Reading " + path).c_str());
        // Samples read before the failure are dropped, so the result becomes kNoSamples and not a
        // partial wave.
        audio.samples.reset();
        audio.count = 0;
    }
    reader.reset();
    return audio.samples == nullptr ? AudioReadResult::kNoSamples : AudioReadResult::kRead;
}

SampleBuffer ReadStoredSamples(platform::Archive& archive, uint32_t& count)
{
    int32_t stored = archive.Get<int32_t>();
    count = 0;
    if (stored == 0)
        return nullptr;
    if (stored < 0)
        platform::ThrowFileCorrupted();
    // Checked before allocating, so a corrupted count cannot ask for a huge buffer.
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
    // For a count of 0 the pointer is not used and may be null.
    if (count != 0)
        archive.Write(samples, size_t(count) * sizeof(float));
}
