#pragma once
// Writes float samples as a RIFF/WAVE file in one of five sample formats. The header is
// written by Open with sizes of 0; Close fills them in and pads an odd data chunk. Samples
// beyond full scale are saturated to the format's range; samples in range are stored by the
// truncating conversion of each format.

#include "media/files/RiffFile.h"

#include <cstdint>
#include <string>

// The sample format codes of the writer.
enum WaveSampleFormat : int32_t
{
    kWaveUnsigned8 = 0,
    kWaveSigned16 = 1,
    kWaveSigned24 = 2,
    kWaveSigned32 = 3,
    kWaveFloat32 = 4,
};

class CWaveFileWriter
{
public:
    CWaveFileWriter() = default;
    ~CWaveFileWriter() { Close(); }
    CWaveFileWriter(const CWaveFileWriter&) = delete;
    CWaveFileWriter& operator=(const CWaveFileWriter&) = delete;

    // Creates or truncates the file and writes everything up to the data; a file still open is
    // closed first. False for an unknown format code, a channel count outside 1 to 65535 or a
    // file that cannot be written.
    bool Open(const std::string& path, int32_t format, int32_t sampleRate, int32_t channels);
    // Converts count interleaved samples (not frames) and appends them; false when no file is
    // open, count is 0, the data would outgrow the format's 32-bit sizes or writing fails.
    bool Write(const float* samples, uint32_t count);
    // Appends raw bytes to the data chunk.
    bool WriteBytes(const void* bytes, uint32_t length);
    // Writes the sizes and closes the file; nothing when none is open.
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    // The stored value of a sample in each integer format (the float format stores it as it is).
    static uint8_t ToUnsigned8(float sample);
    static int16_t ToSigned16(float sample);
    static int32_t ToSigned32(float sample);

private:
    std::string m_name;
    int32_t m_format = kWaveSigned16;
    int32_t m_sampleRate = 44100;
    int32_t m_channels = 2;
    AudioFile::FilePointer m_file;
    uint32_t m_formatChunkSize = 0;
    uint32_t m_dataSize = 0;
};
