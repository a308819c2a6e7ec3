#include "DemoSignals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double ToneFrequency(double pitch)
{
    return 110.0 * std::pow(16.0, pitch);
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
    double y = std::clamp(x, -1.5, 1.5);
    return y - (4.0 / 27.0) * y * y * y;
}

double EffectOutput(double input, double gain)
{
    return SoftClip(EffectGain(gain) * input);
}

std::vector<float> MakeTestSignal(double sampleRate, size_t frames)
{
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i)
    {
        double amplitude = frames > 1 ? double(i) / double(frames - 1) : 0.0;
        double phase = 2.0 * std::numbers::pi * kTestSignalFrequency * double(i) / sampleRate;
        samples[i] = float(amplitude * std::sin(phase));
    }
    return samples;
}
