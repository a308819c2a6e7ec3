#pragma once
// The common interface of the audio file readers. Counts and results always count samples
// (single channel values), not frames; samples come as 32-bit floats, interleaved as in the
// file. A reader reads its data once from the beginning; reading again needs a new Open.

#include "graph/SampleBuffer.h"

#include <cstdint>
#include <string>

namespace AudioFile
{

class CAbstractAudioFileReader
{
public:
    virtual ~CAbstractAudioFileReader() = default;
    // Closes what is open, then opens the named file; false when it is not of the reader's kind.
    virtual bool Open(const std::string& name) = 0;
    virtual bool IsOpen() = 0;
    virtual void Close() = 0;
    // Reads up to count samples into the buffer; the number read.
    virtual uint32_t Read(float* buffer, uint32_t count) = 0;
    // Reads min(count, samples left) samples into a new buffer stored in out; the number
    // read. When fewer can be read, out is null and the result is 0.
    virtual uint32_t ReadAll(SampleBuffer& out, uint32_t count) = 0;
    virtual int32_t GetChannels() { return 2; }
    virtual int32_t GetSampleRate() { return 44100; }
};

} // namespace AudioFile
