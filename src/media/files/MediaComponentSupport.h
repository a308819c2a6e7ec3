#pragma once
// What the file components of this folder share: file paths resolved as the schematic's file
// components resolve them, output triggers, reading a whole audio file, the channel
// conversions of loaded waves, and giving up the Mem blocks and samples they own.

#include "graph/Inst.h"
#include "graph/MemBlock.h"
#include "media/files/SampleBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
class Archive;
}

// The path that a file component opens for the text of its input. Inside an engine, a relative
// path is resolved against the schematic's folder, and a bare file name is looked for there.
std::string ResolveMediaFilePath(CInst& component, const std::string& text);

// Triggers the component's output at the index; nothing when there is none.
void TriggerOutput(CInst& component, int index, int32_t passId);

// A whole audio file in interleaved float samples.
struct LoadedAudio
{
    SampleBuffer samples;
    uint32_t count = 0; // samples, not frames
    int32_t sampleRate = 0;
    int32_t channels = 0;
};

enum class AudioReadResult
{
    kNotOpened, // no reader accepts the file
    kNoSamples, // a reader opened it, but no samples could be read
    kRead,
};

// Opens the file with the first reader that accepts it and reads all its samples; onOpened
// runs between the two when given.
AudioReadResult ReadWholeAudioFile(const std::string& path, LoadedAudio& audio,
                                   const std::function<void()>& onOpened = nullptr);

// Channel conversions of frames interleaved samples of the given channel count; each result
// is a new buffer, null when it cannot be allocated.
// Channel (counted from 1) of each frame.
SampleBuffer ExtractChannel(const float* samples, uint32_t frames, int32_t channels,
                            int32_t channel);
// The mean of all channels of each frame.
SampleBuffer MixToMono(const float* samples, uint32_t frames, int32_t channels);
// Two channels per frame: a mono sample twice, otherwise the first two channels.
SampleBuffer ToStereo(const float* samples, uint32_t frames, int32_t channels);

// Reads a stored sample count and that many floats into a new buffer; null for a count of 0.
// A negative count, or one beyond what the stream holds, raises "File corrupted!".
SampleBuffer ReadStoredSamples(platform::Archive& archive, uint32_t& count);
// Writes the count and the samples as ReadStoredSamples reads them.
void WriteStoredSamples(platform::Archive& archive, const float* samples, uint32_t count);

// Deletes the blocks (their dependants hear of it first) and frees the samples while the audio
// lock is held, so that the audio thread never reads samples that are gone.
void ReleaseWaves(std::vector<std::unique_ptr<CMemBlock>> blocks,
                  std::vector<SampleBuffer> samples);
void ReleaseWave(std::unique_ptr<CMemBlock> block, SampleBuffer samples);
