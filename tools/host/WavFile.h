#pragma once
// Reads and writes RIFF WAVE files for the command-line host: PCM of 8, 16, 24 and 32 bits and
// IEEE floats of 32 and 64 bits are read; the host writes 32-bit floats.

#include <cstdint>
#include <string>
#include <vector>

struct WavData
{
    int32_t sampleRate = 44100;
    // One vector of samples per channel, each of the same length.
    std::vector<std::vector<float>> channels;

    size_t GetFrameCount() const { return channels.empty() ? 0 : channels[0].size(); }
};

// False with a message when the file cannot be read or is no WAVE file this reader knows.
bool ReadWavFile(const std::string& path, WavData& data, std::string& error);
// Whether a file of 32-bit float samples can hold this many: a WAVE file counts its bytes in
// 32 bits.
bool FitsWavFile(uint64_t frames, size_t channels);
// Writes 32-bit float samples; false with a message when the file cannot be written.
bool WriteWavFile(const std::string& path, const WavData& data, std::string& error);
