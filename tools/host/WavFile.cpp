/*
 * Converts between WAVE bytes and one float vector per channel. Reading loads the whole file,
 * walks its chunks to find the format fields and the sample block, checks the combination, then
 * decodes each interleaved sample into its channel. Writing first asks whether the byte count fits
 * the 32-bit size fields, builds the header and interleaved samples in memory, and only then opens
 * the output. Both directions report failure through the return value and the error string.
 */
#include "host/WavFile.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace
{

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t ReadU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Tests no format or width itself: a float that isn't 32 bits wide is taken as 64, and any other
// unlisted width as 32-bit PCM. ReadWavFile must therefore reject other combinations before
// calling.
float DecodeSample(const uint8_t* p, uint16_t format, uint16_t bits)
{
    if (format == kFormatFloat)
    {
        if (bits == 32)
        {
            float value;
            std::memcpy(&value, p, 4);
            return value;
        }
        double value;
        std::memcpy(&value, p, 8);
        return float(value);
    }
    switch (bits)
    {
    case 8:
        // 8-bit PCM is unsigned with its midpoint at 128, so 0 gives -1.0 and 128 gives 0.0.
        return (float(p[0]) - 128.0f) / 128.0f;
    case 16:
        return float(int16_t(ReadU16(p))) / 32768.0f;
    case 24:
    {
        // The three bytes go into the top of the word so that the shift back down extends the
        // sign: FF FF FF becomes FFFFFF00, which is -256, then -1.
        int32_t value =
            int32_t((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24));
        return float(value >> 8) / 8388608.0f;
    }
    default:
        return float(double(int32_t(ReadU32(p))) / 2147483648.0);
    }
}

} // namespace

bool ReadWavFile(const std::string& path, WavData& data, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    {
        error = path + " is no WAVE file";
        return false;
    }
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* samples = nullptr;
    size_t sampleBytes = 0;
    size_t position = 12;
    while (position + 8 <= bytes.size())
    {
        const uint8_t* chunk = bytes.data() + position;
        size_t size = ReadU32(chunk + 4);
        // The loop condition keeps this subtraction from wrapping. A chunk that claims more than
        // the file holds is cut to what is left.
        size_t available = bytes.size() - position - 8;
        if (size > available)
            size = available;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16)
        {
            format = ReadU16(chunk + 8);
            channels = ReadU16(chunk + 10);
            rate = ReadU32(chunk + 12);
            bits = ReadU16(chunk + 22);
            // The extensible form keeps the real format code in the first two bytes of its
            // subformat field, 24 bytes into the chunk body, hence the minimum of 26.
            if (format == kFormatExtensible && size >= 26)
                format = ReadU16(chunk + 32);
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            samples = chunk + 8;
            sampleBytes = size;
        }
        // Chunks are padded to an even length and the pad byte isn't counted in the size, so a
        // size of 5 advances by 14.
        position += 8 + size + (size & 1);
    }
    bool known = (format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                 (format == kFormatFloat && (bits == 32 || bits == 64));
    // Checked after the walk, so the chunks may come in either order. An empty data chunk still
    // sets the pointer and yields zero frames.
    if (!known || channels == 0 || rate == 0 || !samples)
    {
        error = path + ": unsupported WAVE format";
        return false;
    }
    size_t frameBytes = size_t(channels) * (bits / 8);
    // Rounds down, dropping a partial last frame: 10 bytes of 16-bit stereo make 2 frames.
    size_t frames = sampleBytes / frameBytes;
    data.sampleRate = int32_t(rate);
    data.channels.assign(channels, std::vector<float>(frames));
    for (size_t frame = 0; frame < frames; ++frame)
        for (size_t channel = 0; channel < channels; ++channel)
            data.channels[channel][frame] =
                DecodeSample(samples + frame * frameBytes + channel * (bits / 8), format, bits);
    return true;
}

bool FitsWavFile(uint64_t frames, size_t channels)
{
    // The RIFF size field counts the 36 header bytes after it as well as the samples.
    constexpr uint64_t kMostSampleBytes = UINT32_MAX - 36;
    // Dividing the limit avoids overflow in a product of frames and channels, and the zero test
    // guards the division. Two channels allow 536870907 frames.
    return channels <= UINT16_MAX &&
           (channels == 0 || frames <= kMostSampleBytes / (uint64_t(channels) * 4));
}

bool WriteWavFile(const std::string& path, const WavData& data, std::string& error)
{
    // Taken from the first channel; the loop below indexes every channel up to this count, so none
    // may be shorter.
    size_t frames = data.GetFrameCount();
    if (!FitsWavFile(frames, data.channels.size()))
    {
        error = path + ": too many samples for a WAVE file";
        return false;
    }
    uint16_t channels = uint16_t(data.channels.size());
    uint32_t dataBytes = uint32_t(frames * channels * 4);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, kFormatFloat);
    PutU16(out, channels);
    PutU32(out, uint32_t(data.sampleRate));
    PutU32(out, uint32_t(data.sampleRate) * channels * 4);
    PutU16(out, uint16_t(channels * 4));
    PutU16(out, 32);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataBytes);
    for (size_t frame = 0; frame < frames; ++frame)
        for (size_t channel = 0; channel < channels; ++channel)
        {
            uint32_t bits;
            // Copies the bit pattern; a cast would turn 0.5 into 0.
            std::memcpy(&bits, &data.channels[channel][frame], 4);
            PutU32(out, bits);
        }
    std::ofstream file(path, std::ios::binary);
    // A failed open also lands here, since writing to a failed stream leaves it failed.
    if (!file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size())))
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
