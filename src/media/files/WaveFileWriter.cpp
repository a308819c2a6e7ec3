/*
 * Writes a WAVE file front to back: Open puts down a header, Write converts samples and appends
 * them through WriteBytes, and Close goes back to the two size fields. m_dataSize counts the bytes
 * that reached the data chunk and ties these stages together. A failed Open leaves m_file null, so
 * later writes are refused and Close does nothing.
 */
#include "media/files/WaveFileWriter.h"

#include "engine/Helpers.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace AudioFile;

namespace
{

// The table of these rows is indexed by format code, so its order must follow the values of
// WaveSampleFormat.
struct FormatRow
{
    uint16_t tag;
    uint16_t bits;
};

// By format code: the format tag and the bits per sample.
constexpr FormatRow kFormats[] = {{1, 8}, {1, 16}, {1, 24}, {1, 32}, {3, 32}};
constexpr uint32_t kHeaderSize = 12;

// Truncation toward zero of value, limited to [low, high]; NaN gives 0.
int64_t Saturate(double value, int64_t low, int64_t high)
{
    if (std::isnan(value))
        return 0;
    // Both limits are tested before the cast, because converting a double outside the range of
    // int64_t is undefined.
    if (value <= double(low))
        return low;
    if (value >= double(high))
        return high;
    return int64_t(value);
}

} // namespace

uint8_t CWaveFileWriter::ToUnsigned8(float sample)
{
    // Saturate would turn NaN into 0, which is the lowest level here; silence is 128.
    if (std::isnan(sample))
        return 128;
    // A sample of 0 gives 128; 1 gives 256 and is limited to 255.
    return uint8_t(Saturate(double((sample + 1.0f) * 128.0f), 0, 255));
}

int16_t CWaveFileWriter::ToSigned16(float sample)
{
    return int16_t(Saturate(double(sample * 32768.0f), INT16_MIN, INT16_MAX));
}

int32_t CWaveFileWriter::ToSigned32(float sample)
{
    // The product is taken in double, which holds INT32_MAX exactly: 1.0 gives 2147483648 and is
    // limited to 2147483647.
    return int32_t(Saturate(double(sample) * 2147483648.0, INT32_MIN, INT32_MAX));
}

bool CWaveFileWriter::Open(const std::string& path, int32_t format, int32_t sampleRate,
                           int32_t channels)
{
    // Must come before the members are set, since closing the previous file still needs its sizes.
    Close();
    m_name = Trimmed(path);
    m_format = format;
    m_sampleRate = sampleRate;
    m_channels = channels;
    // The format has to be checked before it indexes kFormats.
    if (format < kWaveUnsigned8 || format > kWaveFloat32 || channels < 1 || channels > 65535)
        return false;
    m_file = OpenMediaFile(m_name, "w+b");
    if (m_file == nullptr)
        return false;

    const FormatRow& row = kFormats[format];
    uint32_t blockAlign = uint32_t(row.bits / 8) * uint32_t(channels);
    // The two extra bytes of the float format stay 0 from the cleared header and move the first
    // sample from byte 44 to byte 46.
    m_formatChunkSize = format == kWaveFloat32 ? 18 : 16;
    m_dataSize = 0;
    uint8_t header[kHeaderSize + 8 + 18 + 8] = {};
    WriteLittle32(header, MakeFourCC("RIFF"));
    WriteLittle32(header + 8, MakeFourCC("WAVE"));
    uint8_t* fmt = header + kHeaderSize;
    WriteLittle32(fmt, MakeFourCC("fmt "));
    WriteLittle32(fmt + 4, m_formatChunkSize);
    WriteLittle16(fmt + 8, row.tag);
    WriteLittle16(fmt + 10, uint16_t(channels));
    WriteLittle32(fmt + 12, uint32_t(sampleRate));
    WriteLittle32(fmt + 16, blockAlign * uint32_t(sampleRate));
    WriteLittle16(fmt + 20, uint16_t(blockAlign));
    WriteLittle16(fmt + 22, row.bits);
    uint8_t* data = fmt + 8 + m_formatChunkSize;
    WriteLittle32(data, MakeFourCC("data"));
    size_t size = size_t(data + 8 - header);
    if (std::fwrite(header, 1, size, m_file.get()) != size)
    {
        m_file.reset();
        return false;
    }
    return true;
}

bool CWaveFileWriter::Write(const float* samples, uint32_t count)
{
    if (m_file == nullptr || count == 0)
        return false;
    const uint32_t width = kFormats[m_format].bits / 8u;
    // The product is tested in 64 bits because the byte counts below are 32-bit.
    if (uint64_t(count) * width > std::numeric_limits<uint32_t>::max())
        return false;
    if (m_format == kWaveFloat32)
        return WriteBytes(samples, count * width);
    std::vector<uint8_t> bytes(size_t(count) * width);
    uint8_t* out = bytes.data();
    for (uint32_t i = 0; i < count; ++i, out += width)
    {
        switch (m_format)
        {
        case kWaveUnsigned8:
            *out = ToUnsigned8(samples[i]);
            break;
        case kWaveSigned16:
            WriteLittle16(out, uint16_t(ToSigned16(samples[i])));
            break;
        case kWaveSigned24:
        {
            // The top 24 bits of the 32-bit value.
            uint32_t value = uint32_t(ToSigned32(samples[i]));
            // Low byte first: a sample of 0.5 is 0x40000000 and is stored as 00 00 40.
            out[0] = uint8_t(value >> 8);
            out[1] = uint8_t(value >> 16);
            out[2] = uint8_t(value >> 24);
            break;
        }
        default:
            WriteLittle32(out, uint32_t(ToSigned32(samples[i])));
            break;
        }
    }
    return WriteBytes(bytes.data(), uint32_t(bytes.size()));
}

bool CWaveFileWriter::WriteBytes(const void* bytes, uint32_t length)
{
    if (m_file == nullptr)
        return false;
    // The RIFF size must stay within 32 bits: header, format chunk, data header, data and pad.
    uint64_t total = uint64_t(4) + 8 + m_formatChunkSize + 8 + m_dataSize + length + 1;
    if (total > std::numeric_limits<uint32_t>::max())
        return false;
    size_t written = std::fwrite(bytes, 1, length, m_file.get());
    // The bytes of a partial write count too, so that Close stores the size the data really has.
    m_dataSize += uint32_t(written);
    return written == length;
}

void CWaveFileWriter::Close()
{
    if (m_file == nullptr)
        return;
    std::FILE* file = m_file.get();
    // The pad byte goes out before the seeks, while the file still stands at the end of the data.
    // It counts in the RIFF size but not in the data size: 101 bytes after a 16-byte format chunk
    // give 138 and 101.
    if (m_dataSize & 1)
        std::fputc(0, file);
    uint32_t padded = m_dataSize + (m_dataSize & 1);
    uint8_t size[4];
    WriteLittle32(size, 4 + 8 + m_formatChunkSize + 8 + padded);
    if (fseeko(file, 4, SEEK_SET) == 0)
        std::fwrite(size, 1, 4, file);
    WriteLittle32(size, m_dataSize);
    // The data size lies at byte 40, or at 42 for the float format.
    if (fseeko(file, off_t(kHeaderSize + 8 + m_formatChunkSize + 4), SEEK_SET) == 0)
        std::fwrite(size, 1, 4, file);
    m_file.reset();
}
