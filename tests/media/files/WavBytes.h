#pragma once
// WAV files spelled out byte by byte for the reader tests: a RIFF/WAVE form with a format
// chunk, optional chunks before the data, the data and any chunks after it.

#include <cstdint>
#include <string>
#include <vector>

struct WavChunk
{
    std::string id;
    std::vector<uint8_t> bytes;
};

inline void PutLittle(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A chunk with its pad byte when the size is odd.
inline void PutChunk(std::vector<uint8_t>& out, const WavChunk& chunk)
{
    out.insert(out.end(), chunk.id.begin(), chunk.id.end());
    PutLittle(out, chunk.bytes.size(), 4);
    out.insert(out.end(), chunk.bytes.begin(), chunk.bytes.end());
    if (chunk.bytes.size() & 1)
        out.push_back(0);
}

// The fields of a format chunk; formatSize above 16 is filled with zeros.
inline std::vector<uint8_t> FormatChunk(uint16_t tag, uint16_t channels, uint32_t rate,
                                        uint16_t bits, size_t formatSize = 16)
{
    std::vector<uint8_t> fmt;
    uint32_t blockAlign = channels * ((bits + 7u) / 8u);
    PutLittle(fmt, tag, 2);
    PutLittle(fmt, channels, 2);
    PutLittle(fmt, rate, 4);
    PutLittle(fmt, blockAlign * rate, 4);
    PutLittle(fmt, blockAlign, 2);
    PutLittle(fmt, bits, 2);
    fmt.resize(formatSize, 0);
    return fmt;
}

// "RIFF" size "WAVE" and the chunks in order.
inline std::vector<uint8_t> RiffWave(const std::vector<WavChunk>& chunks)
{
    std::vector<uint8_t> body;
    for (const WavChunk& chunk : chunks)
        PutChunk(body, chunk);
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    PutLittle(file, body.size() + 4, 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E'});
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

inline std::vector<uint8_t> SimpleWav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                                      const std::vector<uint8_t>& data)
{
    return RiffWave({{"fmt ", FormatChunk(tag, channels, rate, bits)}, {"data", data}});
}
