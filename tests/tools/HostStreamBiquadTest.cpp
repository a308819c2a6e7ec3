// A band-limited saw through the biquad filter and its coefficient calculator, in a schematic
// appended to the plug-in and rendered by the command-line host at two sample rates: the left
// channel carries the filtered saw, the right the saw itself. Each harmonic passes with the
// gain that the low-pass of the same cutoff and resonance predicts: the fundamental is kept,
// the harmonics above the cutoff fall away.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "graph/ConnectorOut.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace
{

const std::string kHostProgram = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoOutput = 9;
constexpr int kSawOscillator = 27;
constexpr int kBiquadFilter = 40;
constexpr int kBiquadCalculator = 41;
// In the streams' unit, 1.0 = half the sample rate.
constexpr double kSawFrequency = 0.01;
constexpr double kCutoff = 0.1;
constexpr double kResonance = 2.0;
const char* const kControlCode = "streamout frequency;\nstreamout cutoff;\nstreamout q;\n"
                                 "frequency = 0.01;\ncutoff = 0.1;\nq = 2.0;\n";

std::vector<uint8_t> BuildFilteredSaw()
{
    SchematicBuilder schematic;
    auto* controls = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 2, 2));
    CMultiLineStateData state;
    state.text = kControlCode;
    controls->SetData(&state);
    CInst* saw = schematic.Add(kSawOscillator, 12, 2);
    CInst* calculator = schematic.Add(kBiquadCalculator, 12, 8);
    CInst* filter = schematic.Add(kBiquadFilter, 22, 2);
    // Output 0 of the code component carries its compiled text; the declared outputs follow.
    schematic.Link(controls->GetOutput(1), saw->GetInput(0));
    schematic.Link(controls->GetOutput(2), calculator->GetInput(0));
    schematic.Link(controls->GetOutput(3), calculator->GetInput(1));
    schematic.Link(saw->GetOutput(0), filter->GetInput(0));
    for (int coefficient = 0; coefficient < 5; ++coefficient)
        schematic.Link(calculator->GetOutput(coefficient), filter->GetInput(coefficient + 1));
    CInst* left = schematic.Add(kMonoOutput, 30, 2, "Left");
    CInst* right = schematic.Add(kMonoOutput, 30, 6, "Right");
    schematic.Link(filter->GetOutput(0), left->GetInput(0));
    schematic.Link(saw->GetOutput(0), right->GetInput(0));
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmBq";
    schematic.header.m_effectName = "Filtered saw";
    return schematic.Save();
}

// |H| of the bilinear low-pass at a frequency in cycles per sample, its tangent at the cutoff
// the calculator reads from the table.
double LowPassGain(double cycles)
{
    const double k = std::tan(std::numbers::pi / 2 * std::nearbyint(kCutoff * 16384) / 16384);
    const double norm = 1.0 / (1.0 + k / kResonance + k * k);
    const double b0 = k * k * norm, a1 = 2 * (k * k - 1) * norm;
    const double a2 = (1 - k / kResonance + k * k) * norm;
    const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * cycles);
    return std::abs(b0 * (1.0 + 2.0 * z + z * z) / (1.0 + a1 * z + a2 * z * z));
}

// The amplitude of the line at a frequency in cycles per sample, under a Blackman-Harris
// window.
double LineAmplitude(const std::vector<float>& samples, size_t begin, size_t count, double cycles)
{
    std::complex<double> sum = 0.0;
    double windowSum = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double x = 2 * std::numbers::pi * double(i) / double(count);
        const double window =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        sum += double(samples[begin + i]) * window *
               std::polar(1.0, -2 * std::numbers::pi * cycles * double(i));
        windowSum += window;
    }
    return 2 * std::abs(sum) / windowSum;
}

} // namespace

TEST(HostStreamBiquad, FilteredSawFollowsThePredictedResponseAtTwoRates)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildFilteredSaw(), "FilteredSaw.so");
    for (int rate : {44100, 96000})
    {
        const std::string output = temp / ("saw" + std::to_string(rate) + ".wav");
        ProgramRun run = RunProgram(
            kHostProgram,
            {plugin, "--rate", std::to_string(rate), "--samples", "16384", "--output", output},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        uint32_t writtenRate = 0;
        const auto channels = ReadFloatWav(output, &writtenRate);
        EXPECT_EQ(writtenRate, uint32_t(rate));
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 16384u);
        const double fundamental = kSawFrequency / 2; // cycles per sample
        for (int harmonic : {1, 2, 5, 10, 15, 20, 40, 80})
        {
            const double cycles = fundamental * harmonic;
            const double in = LineAmplitude(channels[1], 4096, 8192, cycles);
            const double out = LineAmplitude(channels[0], 4096, 8192, cycles);
            ASSERT_GT(in, 1e-3) << "harmonic " << harmonic;
            const double predicted = LowPassGain(cycles);
            EXPECT_NEAR(out / in, predicted, 0.01 + 0.02 * predicted)
                << "harmonic " << harmonic << " at " << rate;
            if (harmonic == 1)
            {
                EXPECT_NEAR(out / in, 1.0, 0.02) << "the fundamental is kept";
            }
            if (harmonic >= 20)
            {
                EXPECT_LT(out / in, 0.3) << "harmonic " << harmonic << " is attenuated";
            }
            RecordProperty("GainOfHarmonic" + std::to_string(harmonic) + "At" +
                               std::to_string(rate),
                           std::to_string(out / in) + " predicted " + std::to_string(predicted));
        }
    }
}
