#pragma once
// The synthesizer demo's voices written as plain C++, for the benchmark to time the plug-in
// against: per voice the same band-limited saw (a wave of 2048 values holding the harmonics
// up to 1 / frequency, read with linear interpolation), the same resonant low-pass (a biquad
// from the bilinear transform), the same envelope (linear attack, exponential decay towards
// the sustain level, exponential release) times the velocity; the voices summed and scaled by
// the volume. The parameters are turned into coefficients and rates once per block, as a
// plain C++ synthesizer would.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace tools
{

class SynthReference
{
public:
    // parameters: "Cutoff", "Resonance", "Attack", "Release", "Volume" (0..1 each).
    SynthReference(double sampleRate, const std::array<double, 5>& parameters);

    // Starts a voice of the note (69 = 440 Hz) at the velocity (1..127).
    void NoteOn(int note, int velocity);
    // Renders frames samples of the sum into both outputs.
    void Process(float* left, float* right, int32_t frames);

private:
    struct Voice
    {
        const std::vector<float>* wave = nullptr;
        float step = 0.0f; // cycles per sample
        float phase = 0.0f;
        float velocity = 0.0f;
        float level = 0.0f;
        bool rising = true;
        bool held = true;
        float d1 = 0.0f, d2 = 0.0f; // the filter's state
    };

    // The wave of the saw with the harmonics 1 to count, made once per count.
    const std::vector<float>& Wave(int count);

    double m_sampleRate;
    std::array<double, 5> m_parameters;
    std::vector<Voice> m_voices;
    // By harmonic count; the voices point into it.
    std::map<int, std::vector<float>> m_waves;
    std::vector<float> m_mix;
};

} // namespace tools
