#pragma once
// WAVE files for the host's tests: 16-bit stereo input files built sample by sample, and the
// channels of the 32-bit float files that the host writes.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

inline void PutLe32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char(value >> (8 * i));
}

inline void PutLe16(std::string& out, uint16_t value)
{
    out += char(value);
    out += char(value >> 8);
}

// A 16-bit PCM WAVE file of frames frames on two channels; sample(frame, channel) gives each
// sample.
inline void WriteStereo16Wav(const std::string& path, uint32_t frames, uint32_t rate,
                             const std::function<int16_t(uint32_t, int)>& sample)
{
    std::string data;
    for (uint32_t i = 0; i < frames; ++i)
        for (int channel = 0; channel < 2; ++channel)
            PutLe16(data, uint16_t(sample(i, channel)));
    std::string out = "RIFF";
    PutLe32(out, 36 + uint32_t(data.size()));
    out += "WAVEfmt ";
    PutLe32(out, 16);
    PutLe16(out, 1);
    PutLe16(out, 2);
    PutLe32(out, rate);
    PutLe32(out, rate * 4);
    PutLe16(out, 4);
    PutLe16(out, 16);
    out += "data";
    PutLe32(out, uint32_t(data.size()));
    std::ofstream(path, std::ios::binary) << out << data;
}

// The channels of a WAVE file of 32-bit samples with a 44-byte header, as the host writes it;
// its sample rate goes to *rate when given.
inline std::vector<std::vector<float>> ReadFloatWav(const std::string& path,
                                                    uint32_t* rate = nullptr)
{
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44)
        return {};
    uint16_t channels;
    std::memcpy(&channels, bytes.data() + 22, 2);
    if (rate)
        std::memcpy(rate, bytes.data() + 24, 4);
    uint32_t size;
    std::memcpy(&size, bytes.data() + 40, 4);
    size_t frames = size / 4 / channels;
    std::vector<std::vector<float>> result(channels, std::vector<float>(frames));
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels; ++c)
            std::memcpy(&result[c][i], bytes.data() + 44 + (i * channels + c) * 4, 4);
    return result;
}
