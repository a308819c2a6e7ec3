// The functions the demos compute and the test signal, and the measurements the rendered
// files are checked with.

#include "DemoSignals.h"
#include "DemoSong.h"
#include "support/WavAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

namespace
{

// Checks the demos' reference functions against values worked out by hand, and checks the
// measuring functions against signals whose frequency, level and spectrum are known beforehand.
// Sine supplies those signals, starting at phase zero so that sample 0 is exactly 0; the chord
// test sums its own three lines. The measurements are also turned on MakeTestSignal, so a failure
// there can come from either side, and the WavAnalysis tests help tell which.
std::vector<float> Sine(double frequency, double amplitude, double rate, size_t frames)
{
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] =
            float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate));
    return samples;
}

} // namespace

TEST(DemoSignals, SoftClipIsLinearNearZeroAndHoldsAtOne)
{
    // The expected values fit x - 4/27 x^3 up to 1.5 and a constant beyond: 0.75 gives 0.75 -
    // 0.0625 = 0.6875, and 1.5 gives 1.5 - 0.5 = 1, so the curve meets the flat part without a
    // jump.
    struct Case
    {
        double input, expected;
    } cases[] = {{0.0, 0.0},    {0.01, 0.01 - 4.0 / 27.0 * 1e-6},
                 {1.5, 1.0},    {-1.5, -1.0},
                 {3.0, 1.0},    {-100.0, -1.0},
                 {0.75, 0.6875}};
    for (const Case& c : cases)
        EXPECT_NEAR(SoftClip(c.input), c.expected, 1e-12) << c.input;
    // The sweep crosses both joins at -1.5 and 1.5, where a mismatch would show as a step down;
    // equality is allowed because the ends are flat.
    for (double x = -2.0; x < 2.0; x += 0.01)
        EXPECT_LE(SoftClip(x), SoftClip(x + 0.01)) << x;
}

TEST(DemoSignals, ToneFrequencySpansFourOctavesAndGainFour)
{
    EXPECT_DOUBLE_EQ(ToneFrequency(0.0), 110.0);
    EXPECT_DOUBLE_EQ(ToneFrequency(0.5), 440.0);
    EXPECT_DOUBLE_EQ(ToneFrequency(1.0), 1760.0);
    EXPECT_DOUBLE_EQ(ToneLevel(0.25), 0.25);
    // 0.1 at a control of 0.5 reaches the clipper as 0.2, which is 4 * 0.5 * 0.1.
    EXPECT_DOUBLE_EQ(EffectOutput(0.1, 0.5), SoftClip(0.2));
}

TEST(DemoSignals, TestSignalRisesFromSilenceToFullScaleAt220Hz)
{
    std::vector<float> signal = MakeTestSignal(44100.0, 44100);
    ASSERT_EQ(signal.size(), 44100u);
    EXPECT_EQ(signal.front(), 0.0f);
    EXPECT_NEAR(MeasureFrequency(signal, 44100.0), kTestSignalFrequency, 0.01);
    // The first 4410 samples are a tenth of the signal, so a steady rise has reached only about
    // 0.1 there.
    EXPECT_LT(MeasurePeak(Slice(signal, 0, 4410)), 0.11);
    EXPECT_GT(MeasurePeak(Slice(signal, 40000, 44100)), 0.99);
    EXPECT_LE(MeasurePeak(signal), 1.0);
}

TEST(WavAnalysis, MeasuresTheFrequencyAndAmplitudeOfSines)
{
    struct Case
    {
        double frequency, amplitude, rate;
    } cases[] = {{110.0, 1.0, 44100.0},
                 {440.0, 0.5, 44100.0},
                 {1234.5, 0.25, 48000.0},
                 {1760.0, 0.01, 44100.0},
                 {5000.0, 0.8, 96000.0}};
    for (const Case& c : cases)
    {
        // As many frames as the rate make one second; the tolerances below are relative, so the
        // 0.01 sine is held as tightly as the loud ones.
        std::vector<float> sine = Sine(c.frequency, c.amplitude, c.rate, size_t(c.rate));
        EXPECT_NEAR(MeasureFrequency(sine, c.rate), c.frequency, c.frequency * 1e-4) << c.frequency;
        EXPECT_NEAR(MeasureSineAmplitude(sine), c.amplitude, c.amplitude * 2e-3) << c.frequency;
        EXPECT_NEAR(MeasurePeak(sine), c.amplitude, c.amplitude * 2e-3) << c.frequency;
    }
}

TEST(WavAnalysis, SilenceAndTooShortSignalsHaveNoFrequency)
{
    EXPECT_EQ(MeasureFrequency(std::vector<float>(1000), 44100.0), 0.0);
    EXPECT_EQ(MeasureFrequency({}, 44100.0), 0.0);
    // Two samples rise through zero once, which marks no full period to measure.
    EXPECT_EQ(MeasureFrequency({-1.0f, 1.0f}, 44100.0), 0.0);
    EXPECT_EQ(MeasureRms({}), 0.0);
    // An end past the last sample is cut to the size, not an error.
    EXPECT_EQ(Slice({1.0f, 2.0f}, 1, 10), std::vector<float>{2.0f});
}

TEST(WavAnalysis, MaxDeviationFindsTheWorstSample)
{
    std::vector<float> input = {0.1f, 0.5f, 1.0f, 2.0f};
    std::vector<float> output;
    for (float x : input)
        output.push_back(float(SoftClip(x)));
    auto expected = [](double x) { return SoftClip(x); };
    // The outputs were rounded to float, which costs at most about 3e-8 for values up to 1.
    EXPECT_LT(MaxDeviation(output, input, expected), 1e-7);
    output[2] += 0.25f;
    // No sample has index 99, so the check below proves that the index was written.
    size_t where = 99;
    EXPECT_NEAR(MaxDeviation(output, input, expected, &where), 0.25, 1e-6);
    EXPECT_EQ(where, 2u);
    // NaN compares false with everything, so a plain maximum would pass over it; it must count as
    // infinite and outrank the 0.25 still present at index 2.
    output[1] = NAN;
    EXPECT_TRUE(std::isinf(MaxDeviation(output, input, expected, &where)));
    EXPECT_EQ(where, 1u);
}

TEST(WavAnalysis, WorstSpurIsTheStrongestLineBesideTheTone)
{
    const double rate = 48000.0;
    std::vector<float> pure = Sine(1000.0, 1.0, rate, 16384);
    // 1000 Hz is about 341.3 cycles in 16384 samples, not a whole number, so the tone's own
    // leakage must not be taken for a spur.
    EXPECT_LT(MeasureWorstSpurDb(pure), -90.0);
    std::vector<float> spur = Sine(3100.0, 1e-3, rate, 16384);
    for (size_t i = 0; i < pure.size(); ++i)
        spur[i] += pure[i];
    // An amplitude of 1e-3 beside a tone of 1 is 20 log10(0.001) = -60 dB.
    EXPECT_NEAR(MeasureWorstSpurDb(spur), -60.0, 1.0);
}

TEST(WavAnalysis, PeakFrequencyFindsEachLineOfAChord)
{
    constexpr double kRate = 48000.0;
    const double lines[] = {261.63, 293.66, 329.63};
    std::vector<float> chord(12000);
    for (size_t i = 0; i < chord.size(); ++i)
        for (double frequency : lines)
            chord[i] +=
                float(0.3 * std::sin(2.0 * std::numbers::pi * frequency * double(i) / kRate));
    // The 2% bands do not overlap, so each holds one line. A quarter second resolves about 4 Hz,
    // yet the tolerance is near 0.03 Hz, so the peak must be located between whole cycles.
    for (double frequency : lines)
        EXPECT_NEAR(MeasurePeakFrequency(chord, kRate, frequency * 0.98, frequency * 1.02),
                    frequency, frequency * 1e-4);
    EXPECT_EQ(MeasurePeakFrequency({}, kRate, 100.0, 200.0), 0.0);
}

TEST(DemoSignals, SynthParametersSpanTheirRanges)
{
    struct Case
    {
        double (*function)(double);
        double atZero;
        double atOne;
    } cases[] = {
        {SynthAttackSeconds, 0.001, 1.0},
        {SynthReleaseSeconds, 0.01, 3.0},
        {SynthResonanceQ, 0.5, 12.0},
        {[](double cutoff) { return NoteFrequency(SynthCutoffNote(cutoff)); }, 32.7032, 19912.1}};
    // The cutoff limits in Hz correspond to notes 24 and 135, as 440 * 2^((24 - 69) / 12) =
    // 32.7032.
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.function(0.0), c.atZero, c.atZero * 1e-5);
        EXPECT_NEAR(c.function(1.0), c.atOne, c.atOne * 1e-5);
    }
    EXPECT_DOUBLE_EQ(NoteFrequency(69.0), 440.0);
    EXPECT_DOUBLE_EQ(SynthOutputGain(0.5), 0.125);
}

TEST(DemoSignals, SongHasAChordARunAndSixteenDistinctHeldNotes)
{
    std::vector<DemoNote> chord, run, held;
    for (const DemoNote& note : GetDemoSongNotes())
    {
        ASSERT_LT(note.start, note.end);
        (note.start >= kDemoHeldStart  ? held
         : note.start >= kDemoRunStart ? run
                                       : chord)
            .push_back(note);
    }
    EXPECT_EQ(chord.size(), 4u);
    EXPECT_GE(run.size(), 4u);
    // Notes of the run may touch but not overlap, so one sounds at a time.
    for (size_t i = 1; i < run.size(); ++i)
        EXPECT_GE(run[i].start, run[i - 1].end);
    ASSERT_EQ(held.size(), 16u);
    // A set drops repeated pitches, so 16 entries mean that all the held notes differ.
    std::set<int> notes;
    for (const DemoNote& note : held)
        notes.insert(note.note);
    EXPECT_EQ(notes.size(), 16u);
}
