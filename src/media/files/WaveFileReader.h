#pragma once
// Reads WAV files from disk: integer PCM of 1 to 32 bits per sample (format tags 1 and 0xFFFE,
// the latter read by its bits per sample alone) and 32-bit IEEE float (tag 3), as floats.
// Chunks between "fmt " and "data" ("LIST" and others) are skipped. Samples wider than 4 bytes
// (64-bit floats) open but are never read.

#include "media/files/AbstractAudioFileReader.h"
#include "media/files/RiffFile.h"

#include <vector>

namespace AudioFile
{

class CWaveFileReader : public CAbstractAudioFileReader
{
public:
    static constexpr uint16_t kFormatPcm = 1;
    static constexpr uint16_t kFormatFloat = 3;
    static constexpr uint16_t kFormatExtensible = 0xFFFE;

    CWaveFileReader() = default;
    ~CWaveFileReader() override { Close(); }

    bool Open(const std::string& name) override;
    bool IsOpen() override { return m_file != nullptr; }
    void Close() override;
    uint32_t Read(float* buffer, uint32_t count) override;
    uint32_t ReadAll(SampleBuffer& out, uint32_t count) override;
    int32_t GetChannels() override;
    int32_t GetSampleRate() override;

    uint16_t GetFormatTag() const;
    uint16_t GetBitsPerSample() const;

private:
    bool ReadFormat(uint64_t formEnd);
    bool FindData(uint64_t formEnd);
    // Copies whole samples into 4-byte slots of the buffer, each in the low bytes of its slot;
    // the number of slots filled.
    uint32_t ReadSlots(void* slots, uint32_t count);
    uint32_t BytesPerSample() const { return (GetBitsPerSample() + 7u) / 8u; }

    std::string m_name;
    FilePointer m_file;
    // The format chunk, at least 18 bytes long.
    std::vector<uint8_t> m_format;
    uint32_t m_dataSize = 0;
    uint32_t m_position = 0;
};

} // namespace AudioFile
