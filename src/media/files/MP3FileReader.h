#pragma once
// Reads MP3 files (MPEG audio layers I to III) from disk with the system's own decoder: the
// file is read through a 32 KiB buffer and decoded one frame at a time into a sample buffer
// of 16-bit values, handed out as floats. The channel count and sample rate are the first
// frame's.

#include "media/files/AbstractAudioFileReader.h"
#include "media/files/Mp3Decoder.h"
#include "media/files/RiffFile.h"

#include <memory>

namespace AudioFile
{

class CMP3FileReader : public CAbstractAudioFileReader
{
public:
    static constexpr int kInputBytes = 32768;
    // The buffer is refilled once the decoder has passed this position.
    static constexpr int kRefillPosition = kInputBytes / 2;
    // ReadAll reads the stream in blocks of this many values at first, doubling up to
    // kReadAllBlock.
    static constexpr uint32_t kFirstReadAllBlock = 4608;
    static constexpr uint32_t kReadAllBlock = 262144;
    // The most values ReadAll gives: their size in bytes fits 32 bits, as a Mem block's does.
    static constexpr uint32_t kMaxReadAllValues = UINT32_MAX / sizeof(float);

    CMP3FileReader();
    ~CMP3FileReader() override;

    bool Open(const std::string& name) override;
    bool IsOpen() override { return m_input != nullptr; }
    void Close() override;
    uint32_t Read(float* buffer, uint32_t count) override;
    // Reads the whole rest of the stream, at most kMaxReadAllValues values; the count is not
    // used.
    uint32_t ReadAll(SampleBuffer& out, uint32_t count) override;
    int32_t GetChannels() override;
    int32_t GetSampleRate() override;

private:
    bool FillBuffer();
    bool DecodeNextFrame();

    std::unique_ptr<Mp3DecoderState> m_state;
    Mp3FrameInfo m_lastFrame;
    Mp3FrameInfo m_firstFrame;
    FilePointer m_file;
    std::unique_ptr<uint8_t[]> m_input;
    int m_fill = 0;
    int m_position = 0;
    int16_t m_samples[kMp3MaxOutputValues];
    int m_sampleCount = 0;
    int m_samplePosition = 0;
};

} // namespace AudioFile
