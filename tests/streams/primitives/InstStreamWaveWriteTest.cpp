// The wave writers pass their inputs through and write only lanes whose index lies inside the
// memory; outside a poly process only lane 0 writes, whatever the other lanes carry, and in a
// poly process only the lanes whose voices sound.

#include "streams/primitives/InstStreamWaveWrite.h"
#include "engine/HostBlockRenderer.h"
#include "streams/PolyEndPointFixture.h"
#include "streams/StreamBench.h"
#include "streams/Voices.h"
#include "streams/memory/MemoryFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

using Lanes = std::array<float, 4>;

// Puts a writer between a memory on input 0 and one stream source for each further input, so
// inputs[i] feeds writer input i + 1. The block may be null.
struct WriterBench
{
    StreamBench bench;
    MemSource* memory = nullptr;
    std::vector<StreamBenchSource*> inputs;
    CInst* writer = nullptr;

    WriterBench(int typeId, CMemBlock* block)
    {
        writer = bench.Add(typeId);
        memory = new MemSource(bench.GetRoot());
        bench.GetRoot()->m_content->AddComponent(memory);
        memory->block = block;
        bench.Link(memory, 0, writer, 0);
        // Taking the count from the writer lets one bench serve the mono writer (index, value) and
        // the stereo writer (index, left, right).
        for (size_t input = 1; input < writer->m_inputs.size(); ++input)
        {
            inputs.push_back(bench.AddSource(kCtStream));
            bench.Link(inputs.back(), 0, writer, int(input));
        }
        for (size_t output = 0; output < writer->m_outputs.size(); ++output)
            bench.Watch(writer, int(output));
        bench.Compile();
    }
    // Runs one sample. The lanes come in input order, index first; there must be no more entries
    // than sources, and a source without an entry is not set.
    void Write(const std::vector<Lanes>& lanes)
    {
        for (size_t input = 0; input < lanes.size(); ++input)
            bench.Set(inputs[input], lanes[input]);
        bench.Run(1);
    }
};

// The expected values cover the whole memory, so a stray write by another lane shows as well.
struct WriteCase
{
    const char* what;
    Lanes index;
    std::vector<float> expected;
};

TEST(InstStreamWaveWriteMono, WritesLaneZeroInsideTheMemoryOnly)
{
    // Lane 0 carries the value 1 and the others 2 to 4, so a foreign write can be told by its
    // number. The two ends differ: -7 is raised to 0 and written, while 6, one past the last
    // float, is skipped and not lowered to 5.
    const WriteCase cases[] = {
        {"lane 0 only", {2.0f, 3.0f, 4.0f, 5.0f}, {0, 0, 1, 0, 0, 0}},
        {"rounded to even", {2.5f, 0.0f, 0.0f, 0.0f}, {0, 0, 1, 0, 0, 0}},
        {"negative made 0", {-7.0f, 1.0f, 1.0f, 1.0f}, {1, 0, 0, 0, 0, 0}},
        {"last", {5.0f, 1.0f, 1.0f, 1.0f}, {0, 0, 0, 0, 0, 1}},
        {"outside: no lane writes", {6.0f, 1.0f, 2.0f, 3.0f}, {0, 0, 0, 0, 0, 0}},
    };
    for (const WriteCase& row : cases)
    {
        TestWave wave(std::vector<float>(6, 0.0f), 1);
        WriterBench writer(CInstStreamWaveWriteMono::kTypeId, &wave.block);
        const Lanes values = {1.0f, 2.0f, 3.0f, 4.0f};
        writer.Write({row.index, values});
        EXPECT_EQ(wave.data, row.expected) << row.what;
        // The values pass through in all four lanes, also in the row where nothing is written.
        EXPECT_EQ(writer.bench.Lanes<float>(writer.writer, 0), values) << row.what;
    }
}

TEST(InstStreamWaveWriteMono, WritesAStereoMemoryInsideItsFrameLimit)
{
    // Three frames of two floats: the limit is frame 2, written with a one-float stride.
    TestWave wave(std::vector<float>(6, 0.0f), 2);
    WriterBench writer(CInstStreamWaveWriteMono::kTypeId, &wave.block);
    // Index 2 lands on float 2, not on float 4 where frame 2 starts. Index 3 is past the frame
    // limit, so the 6 appears nowhere although the memory has a float 3.
    writer.Write({{2.0f, 0, 0, 0}, {5.0f, 0, 0, 0}});
    writer.Write({{3.0f, 0, 0, 0}, {6.0f, 0, 0, 0}});
    EXPECT_EQ(wave.data, (std::vector<float>{0, 0, 5, 0, 0, 0}));
}

TEST(InstStreamWaveWriteStereo, WritesFramesOfTwoFloatsAndPassesBothInputs)
{
    TestWave wave(std::vector<float>(8, 0.0f), 2);
    WriterBench writer(CInstStreamWaveWriteStereo::kTypeId, &wave.block);
    const Lanes left = {5.0f, 6.0f, 7.0f, 8.0f};
    const Lanes right = {-5.0f, -6.0f, -7.0f, -8.0f};
    // Frame 1 is floats 2 and 3, which take 5 and -5. Lanes 1 to 3 point at frames inside the
    // memory too, yet leave them alone.
    writer.Write({{1.0f, 2.0f, 3.0f, 0.0f}, left, right});
    writer.Write({{4.0f, 0.0f, 0.0f, 0.0f}, left, right}); // frame 4 lies outside
    EXPECT_EQ(wave.data, (std::vector<float>{0, 0, 5, -5, 0, 0, 0, 0}));
    EXPECT_EQ(writer.bench.Lanes<float>(writer.writer, 0), left);
    EXPECT_EQ(writer.bench.Lanes<float>(writer.writer, 1), right);
}

TEST(InstStreamWaveWrite, PassesTheInputsThroughWithoutMemory)
{
    WriterBench writer(CInstStreamWaveWriteStereo::kTypeId, nullptr);
    const Lanes left = {1.0f, 2.0f, 3.0f, 4.0f};
    const Lanes right = {5.0f, 6.0f, 7.0f, 8.0f};
    writer.Write({{0, 0, 0, 0}, left, right});
    EXPECT_EQ(writer.bench.Lanes<float>(writer.writer, 0), left);
    EXPECT_EQ(writer.bench.Lanes<float>(writer.writer, 1), right);
    // A memory arriving later is written from the trigger on.
    TestWave wave(std::vector<float>(4, 0.0f), 2);
    writer.memory->block = &wave.block;
    // The code was compiled while there was no memory; a trigger on input 0 is enough to bring the
    // block in, with no new compile. Frame 1 then takes 1 and 5 in floats 2 and 3.
    writer.writer->L2R_TriggerId(writer.writer->NewPassId(), 0);
    writer.Write({{1, 0, 0, 0}, left, right});
    EXPECT_EQ(wave.data, (std::vector<float>{0, 0, 1, 5}));
}

} // namespace

namespace
{

// L2R_VoiceNew is given an owner for each voice; this one ignores releases, as the test only looks
// at the memory.
class SilentOwner : public IVoices
{
public:
    void ReleaseVoice(int32_t) override {}
};

// A poly section whose voices write their pitch at their pitch into the memory: only the
// sounding lanes write.
TEST(InstStreamWaveWritePoly, OnlySoundingLanesWrite)
{
    platform::ResetProcessState();
    SetRunMode(2);
    // Cleared before the run so that the fault check after the block speaks of this test's code
    // alone.
    ClearGeneratedCodeFault();
    TestSchematic schematic;
    auto* output = new CInstStreamVstOutput(schematic.root, {200, 10});
    schematic.root->m_content->AddComponent(output);
    output->AddInput();
    auto* voices = static_cast<CInstVoicesToPoly*>(AddComponentOfType(schematic.root, 610));
    CInst* writer = AddComponentOfType(schematic.root, CInstStreamWaveWriteMono::kTypeId);
    auto* endPoint = new CTestPolyEndPoint(schematic.root);
    schematic.root->m_content->AddComponent(endPoint);
    auto* memory = new MemSource(schematic.root);
    schematic.root->m_content->AddComponent(memory);
    // Filled with -1 and not 0, so that a silent lane writing 0 at index 0 would be seen.
    TestWave wave(std::vector<float>(128, -1.0f), 1);
    memory->block = &wave.block;
    constexpr int kPitchOutput = 1;
    LinkAsEditor(schematic.root, memory, 0, writer, 0);
    // The pitch output feeds both the index and the value, so a voice of pitch 20 writes 20 at
    // float 20 and each write names its lane.
    LinkAsEditor(schematic.root, voices, kPitchOutput, writer, 1);
    LinkAsEditor(schematic.root, voices, kPitchOutput, writer, 2);
    LinkAsEditor(schematic.root, writer, 0, endPoint, 0);
    LinkAsEditor(schematic.root, endPoint, 0, output, 0);
    schematic.synth.RecompileStreams();
    SilentOwner owner;
    // Three voices with pitches 10, 20 and 30 leave one of the four lanes without a voice.
    for (int32_t voice = 1; voice <= 3; ++voice)
        voices->L2R_VoiceNew(voices->NewPassId(), voice, 10 * voice, 100, 0, &owner, 0);
    std::vector<float> samples(4);
    float* outputs[] = {samples.data()};
    schematic.Resume();
    // Over the four samples each voice writes the same value to the same place, so the result does
    // not depend on the block's length.
    CHostBlockRenderer(schematic.synth).ProcessBlock(nullptr, outputs, 4, true);
    EXPECT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr);
    std::vector<float> expected(128, -1.0f);
    for (int pitch : {10, 20, 30})
        expected[size_t(pitch)] = float(pitch);
    EXPECT_EQ(wave.data, expected);
    platform::ResetProcessState();
}

} // namespace
