#pragma once
// What the demo plug-ins compute, written once in C++: the tone's frequency and level as
// functions of its host parameters, the effect's gain and soft clip, and the test signal the
// effect is rendered on. The demos' DSP code computes the same functions; the test compares
// the rendered files against these.

#include <cstddef>
#include <vector>

// The tone: "Pitch" 0..1 spans four octaves up from 110 Hz; "Level" 0..1 is the peak amplitude.
double ToneFrequency(double pitch);
double ToneLevel(double level);

// The effect: "Gain" 0..1 multiplies the input by 0..4 before the soft clip.
double EffectGain(double gain);
// A cubic soft clip: linear near zero, reaching +-1 with a flat slope at +-1.5 and held there.
double SoftClip(double x);
// One sample of the effect's output for one sample of its input.
double EffectOutput(double input, double gain);

// The test signal: a 220 Hz sine whose amplitude rises linearly from 0 to 1 over the whole
// length, so that the effect's input sweeps its whole curve, gentle and clipped parts.
inline constexpr double kTestSignalFrequency = 220.0;
std::vector<float> MakeTestSignal(double sampleRate, size_t frames);
