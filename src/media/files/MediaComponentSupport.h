#pragma once
// What the file components of this folder share: file paths resolved as the schematic's file
// components resolve them, output triggers and reading a whole audio file.

#include "graph/Inst.h"
#include "graph/MemBlock.h"
#include "graph/OutputTrigger.h"
#include "graph/SampleBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
class Archive;
}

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

// Reads a stored sample count and that many floats into a new buffer; null for a count of 0.
// A negative count, or one beyond what the stream holds, raises "File corrupted!".
SampleBuffer ReadStoredSamples(platform::Archive& archive, uint32_t& count);
// Writes the count and the samples as ReadStoredSamples reads them.
void WriteStoredSamples(platform::Archive& archive, const float* samples, uint32_t count);
