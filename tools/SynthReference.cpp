/*
 * Renders notes as band-limited sawtooth waves, each passed through a resonant low-pass filter and
 * an envelope, and writes the same mix to both channels. NoteOn picks a wavetable for the pitch
 * and adds a voice that points to it. Process works out the coefficients once per block, runs the
 * voices one by one into m_mix and applies the output gain. Phase, filter memory and level stay in
 * the voice, so consecutive blocks join without a break.
 */
#include "SynthReference.h"

#include "DemoSignals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tools
{

namespace
{

// A power of two, because Process wraps table indices with a bit mask.
constexpr int kWaveLength = 2048;
constexpr int kLastWave = 1023;

} // namespace

SynthReference::SynthReference(double sampleRate, const std::array<double, 5>& parameters)
    : m_sampleRate(sampleRate), m_parameters(parameters)
{
}

const std::vector<float>& SynthReference::Wave(int count)
{
    // Each harmonic count is built once. Voices keep pointers to these vectors, so the container
    // must not move its elements when it grows.
    auto [place, made] = m_waves.try_emplace(count);
    if (!made)
        return place->second;
    std::vector<float>& wave = place->second;
    wave.resize(kWaveLength);
    for (int i = 0; i < kWaveLength; ++i)
    {
        double sum = 0.0;
        // Harmonics weighted by 1/k and scaled by 2/pi approach a ramp falling from 1 to -1.
        for (int k = 1; k <= count; ++k)
            sum += std::sin(2.0 * std::numbers::pi * k * i / kWaveLength) / k;
        wave[size_t(i)] = float(sum * 2.0 / std::numbers::pi);
    }
    return wave;
}

void SynthReference::NoteOn(int note, int velocity)
{
    Voice voice;
    // The pitch as a fraction of half the sample rate; its inverse is the number of harmonics that
    // fit below that limit. For 440 Hz at 44100 Hz that is 50, with a step of about 0.00998 cycles
    // per sample.
    const double frequency = NoteFrequency(note) / (m_sampleRate / 2.0);
    voice.wave = &Wave(std::clamp(int(1.0 / frequency), 1, kLastWave));
    voice.step = float(frequency / 2.0);
    voice.velocity = float(velocity) / 127.0f;
    m_voices.push_back(voice);
}

void SynthReference::Process(float* left, float* right, int32_t frames)
{
    // The block's coefficients and rates.
    const double cutoff = std::clamp(
        NoteFrequency(SynthCutoffNote(m_parameters[0])) / (m_sampleRate / 2.0), 0.01, 0.997);
    const double q = std::max(SynthResonanceQ(m_parameters[1]), 0.01);
    // The upper clamp on cutoff keeps this tangent finite, and the floor on q keeps the divisions
    // by it defined.
    const double k = std::tan(std::numbers::pi * cutoff / 2.0);
    const double norm = 1.0 / (1.0 + k / q + k * k);
    const float b0 = float(k * k * norm), b1 = 2.0f * b0, b2 = b0;
    const float a1 = float(2.0 * (k * k - 1.0) * norm);
    const float a2 = float((1.0 - k / q + k * k) * norm);
    const float rise = float(1.0 / (SynthAttackSeconds(m_parameters[2]) * m_sampleRate));
    // The distance to the target shrinks to about a thousandth over the decay time; release works
    // alike, towards zero.
    const float decay = float(std::log(1000.0) / (kSynthDecaySeconds * m_sampleRate));
    const float release =
        float(std::log(1000.0) / (SynthReleaseSeconds(m_parameters[3]) * m_sampleRate));
    const float sustain = float(kSynthSustainLevel);
    const float gain = float(SynthOutputGain(m_parameters[4]));

    m_mix.assign(size_t(frames), 0.0f);
    for (Voice& voice : m_voices)
    {
        const float* wave = voice.wave->data();
        for (int32_t i = 0; i < frames; ++i)
        {
            voice.phase += voice.step;
            if (voice.phase >= 1.0f)
                voice.phase -= 1.0f;
            const float x = voice.phase * kWaveLength;
            const int r = int(x);
            const float fraction = x - float(r);
            const float s1 = wave[r & (kWaveLength - 1)];
            // The mask turns index 2048 into 0, so interpolation runs smoothly across the table's
            // end.
            const float s2 = wave[(r + 1) & (kWaveLength - 1)];
            const float saw = s1 + (s2 - s1) * fraction;

            const float w = saw - a1 * voice.d1 - a2 * voice.d2;
            const float filtered = b0 * w + b1 * voice.d1 + b2 * voice.d2;
            // d2 must take the old d1 before d1 is overwritten.
            voice.d2 = voice.d1;
            voice.d1 = w;

            // The attack is linear and ends for good at 1. A voice no longer held fades from
            // whatever level it had, even in mid-attack.
            if (voice.held && voice.rising)
            {
                voice.level = std::min(voice.level + rise, 1.0f);
                voice.rising = voice.level < 1.0f;
            }
            else if (voice.held)
                voice.level += (sustain - voice.level) * decay;
            else
                voice.level -= voice.level * release;
            m_mix[size_t(i)] += filtered * voice.level * voice.velocity;
        }
    }
    for (int32_t i = 0; i < frames; ++i)
        left[i] = right[i] = m_mix[size_t(i)] * gain;
}

} // namespace tools
