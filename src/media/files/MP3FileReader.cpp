/*
 * Bytes go from the file into m_input, frames are decoded from there into m_samples, and Read
 * hands those values out as floats, decoding the next frame when they run out. m_position and
 * m_fill track the input bytes, m_samplePosition and m_sampleCount the decoded values. Open must
 * succeed before Read gives anything, and Close resets all four counters.
 */
#include "media/files/MP3FileReader.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace AudioFile
{

CMP3FileReader::CMP3FileReader() : m_state(std::make_unique<Mp3DecoderState>())
{
    Mp3ResetDecoder(*m_state);
}

CMP3FileReader::~CMP3FileReader()
{
    Close();
}

bool CMP3FileReader::Open(const std::string& name)
{
    Close();
    // Others may read the file while it is open; the C library does not deny writing.
    m_file = OpenMediaFile(name, "rb");
    if (m_file == nullptr)
        return false;
    // The decoder state outlives Close, so each Open resets this part of it before decoding
    // another file.
    m_state->header[0] = 0;
    m_input = std::make_unique<uint8_t[]>(kInputBytes);
    if (!FillBuffer() || !DecodeNextFrame() || m_lastFrame.bytes <= 0)
    {
        Close();
        return false;
    }
    // A leading tag (cover art, say) can fill more than one buffer before the first frame:
    // the format is that of the first frame found, however far in.
    while (m_lastFrame.channels == 0 && DecodeNextFrame())
    {
    }
    // The values of this frame stay in m_samples, so the first Read starts with them and the
    // search for the format loses no sound.
    m_firstFrame = m_lastFrame;
    return true;
}

void CMP3FileReader::Close()
{
    m_file.reset();
    m_input.reset();
    m_lastFrame = Mp3FrameInfo();
    m_firstFrame = Mp3FrameInfo();
    m_fill = 0;
    m_position = 0;
    m_sampleCount = 0;
    m_samplePosition = 0;
}

bool CMP3FileReader::FillBuffer()
{
    if (m_file == nullptr || m_input == nullptr)
        return false;
    // The unread rest moves to the front to make room. With position 20000 and fill 32768, 12768
    // bytes move and 20000 become free.
    if (m_position > kRefillPosition && m_position < m_fill)
    {
        std::memmove(m_input.get(), m_input.get() + m_position, size_t(m_fill - m_position));
        m_fill -= m_position;
        m_position = 0;
    }
    else if (m_position >= m_fill)
    {
        m_fill = 0;
        m_position = 0;
    }
    size_t got = std::fread(m_input.get() + m_fill, 1, size_t(kInputBytes - m_fill), m_file.get());
    m_fill += int(got);
    return got > 0;
}

bool CMP3FileReader::DecodeNextFrame()
{
    if (m_input == nullptr)
        return false;
    // Only a buffer filled to the end is refilled: a smaller fill means the last read came up
    // short, so the file has no more to give.
    if (m_fill == kInputBytes && m_position > kRefillPosition)
        FillBuffer();
    if (m_position > m_fill)
        throw std::runtime_error("Read pointer of MP3 buffer beyond actual data");
    if (m_position == m_fill)
        return false;
    int frames = Mp3DecodeFrame(*m_state, m_input.get() + m_position, m_fill - m_position,
                                m_samples, m_lastFrame);
    // The decoder counts frames per channel: 1152 stereo frames are 2304 values. Skipped data
    // gives 0 values but still consumes bytes, and so counts as success.
    m_sampleCount = frames * m_lastFrame.channels;
    m_samplePosition = 0;
    m_position += m_lastFrame.bytes;
    return m_lastFrame.bytes > 0;
}

uint32_t CMP3FileReader::Read(float* buffer, uint32_t count)
{
    uint32_t done = 0;
    while (done < count)
    {
        if (m_samplePosition >= m_sampleCount)
        {
            if (!DecodeNextFrame())
                break;
            // A successful decode may have produced no values, so the position is checked again
            // before copying.
            continue;
        }
        uint32_t n = std::min(count - done, uint32_t(m_sampleCount - m_samplePosition));
        // Scales 16-bit values to the range from -1 to just below 1: -32768 becomes -1.0 and 16384
        // becomes 0.5.
        for (uint32_t i = 0; i < n; ++i)
            buffer[done + i] = float(m_samples[m_samplePosition + int(i)]) * (1.0f / 32768.0f);
        m_samplePosition += int(n);
        done += n;
    }
    return done;
}

uint32_t CMP3FileReader::ReadAll(SampleBuffer& out, uint32_t)
{
    out.reset();
    // The stream's length is known only at its end: the values are read into a buffer that
    // doubles as it fills, so a short file costs little.
    std::vector<float> values;
    size_t block = kFirstReadAllBlock;
    for (;;)
    {
        const size_t total = values.size();
        // The block is cut to what the limit still allows; 0 means the limit is reached.
        block = std::min<size_t>(block, kMaxReadAllValues - total);
        if (block == 0)
            break;
        values.resize(total + block);
        const uint32_t read = Read(values.data() + total, uint32_t(block));
        values.resize(total + read);
        // Read comes up short only when no further frame can be decoded, so this is the end of the
        // stream.
        if (read < block)
            break;
        block = std::min<size_t>(block * 2, kReadAllBlock);
    }
    if (values.empty())
        return 0;
    SampleBuffer buffer = AllocateSampleBuffer(values.size());
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer.get(), values.data(), values.size() * sizeof(float));
    out = std::move(buffer);
    return uint32_t(values.size());
}

int32_t CMP3FileReader::GetChannels()
{
    // Before a successful Open, or when no frame with a format was found, the answer is stereo,
    // and 44100 for the rate below.
    return m_firstFrame.channels > 0 ? m_firstFrame.channels : 2;
}

int32_t CMP3FileReader::GetSampleRate()
{
    return m_firstFrame.sampleRate > 0 ? m_firstFrame.sampleRate : 44100;
}

} // namespace AudioFile
