/*
 * Opens a WAVE file, keeps its format chunk in memory and hands out its samples as floats. Open
 * works in a fixed order: the end of the form bounds both chunk searches, and the data search
 * comes last because it leaves the file at the first sample. ReadSlots reads on from there without
 * seeking, so m_position, counted in bytes of the data chunk, has to advance together with the
 * file. Read converts the raw slots in place, and ReadAll puts the same result into a buffer it
 * allocates.
 */
#include "media/files/WaveFileReader.h"

#include "engine/Helpers.h"

#include <cstring>

namespace AudioFile
{

namespace
{

// Offsets of the fields of the format chunk.
constexpr size_t kTagOffset = 0;
constexpr size_t kChannelsOffset = 2;
constexpr size_t kRateOffset = 4;
constexpr size_t kBitsOffset = 14;
constexpr size_t kMinimumFormatSize = 16;
constexpr size_t kStoredFormatSize = 18;
// Samples are read through a buffer of this many bytes.
constexpr size_t kReadBlock = 4096;

} // namespace

bool CWaveFileReader::Open(const std::string& name)
{
    Close();
    m_name = Trimmed(name);
    if (m_name.empty())
        return false;
    // The process has no wave resources to fall back on: a name that is no file fails.
    m_file = OpenMediaFile(m_name, "rb");
    if (m_file == nullptr)
        return false;
    uint64_t formEnd = 0;
    if (!ReadWaveForm(m_file.get(), formEnd) || !ReadFormat(formEnd) || !FindData(formEnd))
    {
        Close();
        return false;
    }
    return true;
}

bool CWaveFileReader::ReadFormat(uint64_t formEnd)
{
    RiffChunk chunk;
    // Position 12 is the first chunk after the RIFF header and the form type. The data search
    // starts there too, so neither depends on where the other ended.
    if (!FindRiffChunk(m_file.get(), 12, formEnd, MakeFourCC("fmt "), chunk) ||
        chunk.size < kMinimumFormatSize || chunk.size > formEnd - chunk.dataOffset)
        return false;
    // A 16-byte chunk is extended to 18 bytes with zeros, a longer one is kept whole. The getters
    // take a non-empty vector to mean that all their offsets can be read.
    m_format.assign(std::max<size_t>(chunk.size, kStoredFormatSize), 0);
    if (!ReadAt(m_file.get(), chunk.dataOffset, m_format.data(), chunk.size))
        return false;
    // Any width and channel count opens: samples of no bits or wider than 4 bytes read as
    // none, and a file of no channels has samples but no frames, which its readers see from
    // the count of channels.
    uint16_t tag = GetFormatTag();
    return tag == kFormatPcm || tag == kFormatFloat || tag == kFormatExtensible;
}

bool CWaveFileReader::FindData(uint64_t formEnd)
{
    m_dataSize = 0;
    m_position = 0;
    RiffChunk chunk;
    if (!FindRiffChunk(m_file.get(), 12, formEnd, MakeFourCC("data"), chunk))
        return false;
    // A data chunk longer than the file holds what the file holds.
    m_dataSize =
        uint32_t(std::min<uint64_t>(chunk.size, formEnd - std::min(formEnd, chunk.dataOffset)));
    return fseeko(m_file.get(), off_t(chunk.dataOffset), SEEK_SET) == 0;
}

void CWaveFileReader::Close()
{
    m_dataSize = 0;
    m_position = 0;
    m_file.reset();
    m_format.clear();
}

uint16_t CWaveFileReader::GetFormatTag() const
{
    return m_format.empty() ? 0 : ReadLittle16(&m_format[kTagOffset]);
}

uint16_t CWaveFileReader::GetBitsPerSample() const
{
    return m_format.empty() ? 0 : ReadLittle16(&m_format[kBitsOffset]);
}

int32_t CWaveFileReader::GetChannels()
{
    return m_format.empty() ? 0 : ReadLittle16(&m_format[kChannelsOffset]);
}

int32_t CWaveFileReader::GetSampleRate()
{
    return m_format.empty() ? 44100 : int32_t(ReadLittle32(&m_format[kRateOffset]));
}

uint32_t CWaveFileReader::ReadSlots(void* slots, uint32_t count)
{
    if (m_file == nullptr || slots == nullptr || count == 0 || m_position >= m_dataSize)
        return 0;
    uint32_t width = BytesPerSample();
    if (width == 0 || width > 4)
        return 0;
    // A partial sample at the end is left out: 10 remaining bytes hold three 3-byte samples.
    uint32_t n = std::min((m_dataSize - m_position) / width, count);
    uint8_t block[kReadBlock];
    // Whole samples only, so that none is split between two reads: 3-byte samples fit 1365 times
    // and use 4095 of the 4096 bytes.
    const size_t samplesPerBlock = kReadBlock / width;
    uint32_t done = 0;
    while (done < n)
    {
        size_t want = std::min<size_t>(samplesPerBlock, n - done);
        size_t got = std::fread(block, width, want, m_file.get());
        for (size_t i = 0; i < got; ++i)
        {
            // Cleared first, so the bytes above a narrow sample are 0; Read handles the sign.
            uint32_t slot = 0;
            std::memcpy(&slot, block + i * width, width);
            std::memcpy(static_cast<uint8_t*>(slots) + sizeof slot * (done + i), &slot,
                        sizeof slot);
        }
        done += uint32_t(got);
        if (got < want)
            break;
    }
    m_position += done * width;
    return done;
}

// The caller's floats serve as the 4-byte slots first, then each is overwritten with its converted
// value.
uint32_t CWaveFileReader::Read(float* buffer, uint32_t count)
{
    uint32_t n = ReadSlots(buffer, count);
    if (GetFormatTag() == kFormatFloat)
        return n;
    uint32_t width = BytesPerSample();
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t slot;
        std::memcpy(&slot, &buffer[i], sizeof slot);
        float value;
        switch (width)
        {
        case 1:
            // Unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255 gives 0.9921875.
            value = float(slot) / 128.0f - 1.0f;
            break;
        case 2:
            value = float(int16_t(slot)) / 32768.0f;
            break;
        case 3:
            // The shift moves the sign bit of the 24 into bit 31: 0x800000 becomes 0x80000000,
            // which gives -1.
            value = float(int32_t(slot << 8)) / 2147483648.0f;
            break;
        default:
            value = float(int32_t(slot)) / 2147483648.0f;
            break;
        }
        buffer[i] = value;
    }
    return n;
}

uint32_t CWaveFileReader::ReadAll(SampleBuffer& out, uint32_t count)
{
    out.reset();
    uint32_t width = BytesPerSample();
    if (m_file == nullptr || width == 0 || m_position >= m_dataSize)
        return 0;
    uint32_t n = std::min(count, (m_dataSize - m_position) / width);
    SampleBuffer buffer = AllocateSampleBuffer(n);
    // The result is all or nothing. A count of 0 ends here through the null buffer, and samples
    // wider than 4 bytes because Read gives 0 for them.
    if (buffer == nullptr || Read(buffer.get(), n) < n)
        return 0;
    out = std::move(buffer);
    return n;
}

} // namespace AudioFile
