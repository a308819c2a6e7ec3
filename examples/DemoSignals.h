#pragma once
// What the demo plug-ins compute, written once in C++: the tone's frequency and level as
// functions of its host parameters, the effect's gain and soft clip, the synthesizer's pitch,
// filter, envelope and output level, and the test signal the effect is rendered on. The demos'
// schematics compute the same functions; the tests compare the rendered files against these.

#include <cstddef>
#include <vector>

// The tone: "Pitch" 0..1 spans four octaves up from 110 Hz (the note 45 + 48 x pitch);
// "Level" 0..1 is the peak amplitude.
double ToneNote(double pitch);
double ToneFrequency(double pitch);
double ToneLevel(double level);

// The effect: "Gain" 0..1 multiplies the input by 0..4 before the soft clip.
double EffectGain(double gain);
// A cubic soft clip: linear near zero, reaching +-1 with a flat slope at +-1.5 and held there.
double SoftClip(double x);
// One sample of the effect's output for one sample of its input.
double EffectOutput(double input, double gain);

// The synthesizer. Equal temperament, note 69 at 440 Hz.
double NoteFrequency(double note);
// "Cutoff" 0..1: the low-pass cutoff from note 24 (32.7 Hz) to note 135 (19.9 kHz).
double SynthCutoffNote(double cutoff);
// "Resonance" 0..1: the filter's Q, 0.5 to 12.
double SynthResonanceQ(double resonance);
// "Attack" 0..1: the envelope's rise from 0 to full level, 1 ms to 1 s.
double SynthAttackSeconds(double attack);
// "Release" 0..1: the time the level takes to fall by 60 dB after the note ends, 10 ms to 3 s.
double SynthReleaseSeconds(double release);
// The decay after the attack falls by 60 dB towards the sustain level in this time.
inline constexpr double kSynthDecaySeconds = 0.3;
inline constexpr double kSynthSustainLevel = 0.7;
// A voice ends once its released level is below this.
inline constexpr double kSynthEndLevel = 0.0001;
// "Volume" 0..1: the gain from the sum of the voices (each a saw of +-1 times its envelope
// and velocity) to the outputs.
double SynthOutputGain(double volume);
// A host parameter of a demo: its name and its value at load.
struct DemoParameter
{
    const char* name;
    float value;
};
// The synthesizer's parameters in the host's order.
inline constexpr DemoParameter kSynthParameters[] = {
    {"Cutoff", 0.6f}, {"Resonance", 0.3f}, {"Attack", 0.2f}, {"Release", 0.3f}, {"Volume", 0.8f}};
enum SynthParameterIndex
{
    kSynthCutoff,
    kSynthResonance,
    kSynthAttack,
    kSynthRelease,
    kSynthVolume,
};

// The test signal: a 220 Hz sine whose amplitude rises linearly from 0 to 1 over the whole
// length, so that the effect's input sweeps its whole curve, gentle and clipped parts.
inline constexpr double kTestSignalFrequency = 220.0;
std::vector<float> MakeTestSignal(double sampleRate, size_t frames);
