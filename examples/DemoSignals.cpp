/*
 * Maps host parameter values to the quantities the demos work with, and makes the effect's test
 * input. The functions keep no state and build on each other: ToneFrequency passes ToneNote
 * through NoteFrequency, EffectOutput passes the gained input through SoftClip.
 */
#include "DemoSignals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double ToneNote(double pitch)
{
    return 45.0 + 48.0 * pitch;
}

double ToneFrequency(double pitch)
{
    return NoteFrequency(ToneNote(pitch));
}

double ToneLevel(double level)
{
    return level;
}

double EffectGain(double gain)
{
    return 4.0 * gain;
}

double SoftClip(double x)
{
    // Held first because the cubic turns back beyond 1.5; there it gives 1.5 - 0.5 = 1.
    double y = std::clamp(x, -1.5, 1.5);
    return y - (4.0 / 27.0) * y * y * y;
}

double EffectOutput(double input, double gain)
{
    return SoftClip(EffectGain(gain) * input);
}

double NoteFrequency(double note)
{
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

double SynthCutoffNote(double cutoff)
{
    return 24.0 + 111.0 * cutoff;
}

double SynthResonanceQ(double resonance)
{
    return 0.5 + 11.5 * resonance * resonance;
}

double SynthAttackSeconds(double attack)
{
    return 0.001 * std::pow(1000.0, attack);
}

double SynthReleaseSeconds(double release)
{
    return 0.01 * std::pow(300.0, release);
}

double SynthOutputGain(double volume)
{
    return 0.25 * volume;
}

std::vector<float> MakeTestSignal(double sampleRate, size_t frames)
{
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i)
    {
        // The last frame gets exactly 1; a single frame would divide by zero, so it gets 0.
        double amplitude = frames > 1 ? double(i) / double(frames - 1) : 0.0;
        double phase = 2.0 * std::numbers::pi * kTestSignalFrequency * double(i) / sampleRate;
        samples[i] = float(amplitude * std::sin(phase));
    }
    return samples;
}
