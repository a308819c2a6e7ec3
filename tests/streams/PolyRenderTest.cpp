// Host MIDI played through a MIDI-to-voices component into a poly section whose per-voice DSP
// code is a sawtooth at the voice's pitch and level; the test end point mixes the voices into
// the host output. Measured from the samples at two sample rates.

#include "PolyEndPointFixture.h"
#include "asm/CodeGuard.h"
#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineStateData.h"
#include "engine/CodeBuffer.h"
#include "engine/HostBlockRenderer.h"
#include "graph/GraphFixture.h"
#include "platform/ProcessState.h"
#include "registry/FactoryTable.h"
#include "streams/InstMidiVst.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/midi/InstMidiToVoices.h"
#include "support/WavAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

constexpr int kFrequencyOutput = 0;
constexpr int kVelocityOutput = 2;
constexpr int kRenderBlockSize = 256;

struct HostNote
{
    double start;
    double end;
    int note;
    int velocity;
};

class PolyRenderTest : public ::testing::TestWithParam<float>
{
protected:
    void SetUp() override
    {
        platform::ResetProcessState();
        SetRunMode(2);
        ClearGeneratedCodeFault();
        ResetCodeBufferSize();
        CInstMidiToVoices::ResetVoiceIds();
        schematic.synth.SetSampleRate(GetParam(), true);

        auto* output = new CInstStreamVstOutput(schematic.root, {200, 10});
        schematic.root->m_content->AddComponent(output);
        output->AddInput();
        CInst* midiIn = Add(CInstMidiVstInput::kTypeId);
        CInst* allocator = Add(CInstMidiToVoices::kTypeId);
        voices = static_cast<CInstVoicesToPoly*>(Add(610));
        auto* saw = static_cast<CInstStreamCode*>(Add(kTypeIdDspCode));
        CMultiLineStateData state;
        state.text = kSawVoiceCode;
        saw->SetData(&state);
        auto* endPoint = new CTestPolyEndPoint(schematic.root);
        schematic.root->m_content->AddComponent(endPoint);

        Link(midiIn, 0, allocator, 0);
        Link(allocator, 0, voices, 0);
        Link(voices, kFrequencyOutput, saw, 0);
        Link(voices, kVelocityOutput, saw, 1);
        // Output 0 of a code component carries its text; the declared outputs follow.
        Link(saw, 1, endPoint, 0);
        Link(endPoint, 0, output, 0);
        schematic.synth.RecompileStreams();
    }
    void TearDown() override
    {
        platform::ResetProcessState();
        ResetCodeBufferSize();
    }

    CInst* Add(int typeId) { return AddComponentOfType(schematic.root, typeId); }
    void Link(CInst* from, int output, CInst* to, int input)
    {
        LinkAsEditor(schematic.root, from, output, to, input);
    }
    size_t At(double seconds) const { return size_t(std::lround(seconds * GetParam())); }

    // Renders the notes block by block, each event at its sample; the lanes in use are
    // counted at every block's end.
    std::vector<float> Render(const std::vector<HostNote>& notes, double seconds)
    {
        struct Event
        {
            size_t sample;
            uint8_t status;
            uint8_t note;
            uint8_t velocity;
        };
        std::vector<Event> events;
        for (const HostNote& note : notes)
        {
            events.push_back({At(note.start), 0x90, uint8_t(note.note), uint8_t(note.velocity)});
            events.push_back({At(note.end), 0x80, uint8_t(note.note), 0});
        }
        std::sort(events.begin(), events.end(),
                  [](const Event& a, const Event& b) { return a.sample < b.sample; });
        const size_t length = At(seconds);
        std::vector<float> samples(length);
        schematic.Resume();
        CHostBlockRenderer renderer(schematic.synth);
        size_t next = 0;
        for (size_t block = 0; block < length; block += kRenderBlockSize)
        {
            const int32_t count = int32_t(std::min<size_t>(kRenderBlockSize, length - block));
            for (; next < events.size() && events[next].sample < block + size_t(count); ++next)
                renderer.AddHostMidi(int32_t(events[next].sample - block), events[next].status,
                                     events[next].note, events[next].velocity);
            float* outputs[] = {samples.data() + block};
            renderer.ProcessBlock(nullptr, outputs, count, true);
            int used = 0;
            for (const CPolySoundProcess* process : voices->GetProcesses().GetActiveProcesses())
                for (const auto& lane : process->GetLanes())
                    used += lane.free == 0 ? 1 : 0;
            mostLanesUsed = std::max(mostLanesUsed, used);
        }
        return samples;
    }
    // The sawtooth's amplitude from its RMS level.
    static double SawLevel(const std::vector<float>& samples)
    {
        return MeasureRms(samples) * std::sqrt(3.0);
    }

    TestSchematic schematic;
    CInstVoicesToPoly* voices = nullptr;
    int mostLanesUsed = 0;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(SampleRates, PolyRenderTest, ::testing::Values(44100.0f, 96000.0f),
                         [](const auto& info) { return std::to_string(int(info.param)); });

TEST_P(PolyRenderTest, EachNoteSoundsAtItsPitchAndLevelInALaneOfItsOwn)
{
    const double rate = GetParam();
    // A4 at full velocity, then E5 at half velocity overlapping it by a quarter second.
    const std::vector<float> samples = Render({{0.0, 0.5, 69, 127}, {0.25, 0.75, 76, 64}}, 1.0);
    ASSERT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr);

    const std::vector<float> first = Slice(samples, At(0.02), At(0.24));
    EXPECT_NEAR(MeasureFrequency(first, rate), 440.0, 0.5);
    EXPECT_NEAR(SawLevel(first), 1.0, 0.02);

    const std::vector<float> second = Slice(samples, At(0.52), At(0.74));
    EXPECT_NEAR(MeasureFrequency(second, rate), 659.255, 0.5);
    EXPECT_NEAR(SawLevel(second), 64.0 / 127.0, 0.02);

    // Both voices sound together in two lanes while they overlap.
    EXPECT_EQ(mostLanesUsed, 2);
    const std::vector<float> both = Slice(samples, At(0.27), At(0.48));
    EXPECT_NEAR(MeasureRms(both), std::sqrt((1.0 + (64.0 / 127.0) * (64.0 / 127.0)) / 3.0), 0.03);

    // Released voices end with the block of their note-off.
    EXPECT_EQ(MeasurePeak(Slice(samples, At(0.76), samples.size())), 0.0);
    EXPECT_TRUE(voices->GetProcesses().GetActiveProcesses().empty());
}
