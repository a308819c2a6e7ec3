// Reads of known mono, stereo and multi-channel memories: clamping, rounding to even, the hop
// reader's refresh every 2^k samples, the wave-array reader's per-lane waves, the float-array
// reader's wrapped index, and outputs that hold without memory.

#include "streams/primitives/InstStreamWaveRead.h"
#include "graph/GraphFixture.h"
#include "streams/StreamBench.h"
#include "streams/memory/MemoryFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{

using Lanes = std::array<float, 4>;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// 10 frames of each layout: mono 10 x i, stereo left i and right 100 + i, and four channels
// whose floats count up from 0.
std::vector<float> MonoFrames()
{
    std::vector<float> values;
    for (int i = 0; i < 10; ++i)
        values.push_back(10.0f * float(i));
    return values;
}
std::vector<float> StereoFrames()
{
    std::vector<float> values;
    for (int i = 0; i < 10; ++i)
        values.insert(values.end(), {float(i), 100.0f + float(i)});
    return values;
}
std::vector<float> CountingFloats(int count)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back(float(i));
    return values;
}

// A reader of type id with a Mem source on input 0 and an index source on input 1.
struct ReaderBench
{
    StreamBench bench;
    MemSource* memory = nullptr;
    StreamBenchSource* index = nullptr;
    CInst* reader = nullptr;

    ReaderBench(int typeId, CMemBlock* block, int memoryType = kCtMem)
    {
        reader = bench.Add(typeId);
        memory = new MemSource(bench.GetRoot(), memoryType);
        bench.GetRoot()->m_content->AddComponent(memory);
        memory->block = block;
        bench.Link(memory, 0, reader, 0);
        index = bench.AddSource(kCtStream);
        bench.Link(index, 0, reader, 1);
        bench.Watch(reader, 0);
        bench.Watch(reader, 1);
    }
    // The memory of the source written into the data blocks anew.
    void Refresh() { reader->L2R_TriggerId(reader->NewPassId(), 0); }
    std::array<Lanes, 2> Read(const Lanes& indexes)
    {
        bench.Set(index, indexes);
        bench.Run(1);
        return {bench.Lanes<float>(reader, 0), bench.Lanes<float>(reader, 1)};
    }
};

struct ReadCase
{
    const char* memory;
    Lanes index;
    Lanes left;
    Lanes right;
};

TEST(InstStreamWaveRead, ClampsRoundsAndPicksTheFramesOfEachLayout)
{
    TestWave mono(MonoFrames(), 1);
    TestWave stereo(StereoFrames(), 2);
    // Four channels of 10 frames: read as frames of two floats, limited to the memory's end.
    TestWave four(CountingFloats(40), 4);
    const ReadCase cases[] = {
        {"mono", {-3.0f, 2.5f, 3.5f, 20.0f}, {0, 20, 40, 90}, {0, 20, 40, 90}},
        {"mono", {kNaN, 9.49f, 0.5f, 1.5f}, {0, 90, 0, 20}, {0, 90, 0, 20}},
        {"stereo", {20.0f, -3.0f, 4.5f, 5.5f}, {9, 0, 4, 6}, {109, 100, 104, 106}},
        {"stereo", {9.0f, 1e30f, kNaN, 0.49f}, {9, 9, 0, 0}, {109, 109, 100, 100}},
        {"four", {5.0f, 19.0f, 100.0f, -1.0f}, {10, 38, 38, 0}, {11, 39, 39, 1}},
    };
    for (const ReadCase& row : cases)
    {
        const std::string name = row.memory;
        CMemBlock* block = name == "mono"     ? &mono.block
                           : name == "stereo" ? &stereo.block
                                              : &four.block;
        ReaderBench reader(CInstStreamWaveRead::kTypeId, block);
        reader.bench.Compile();
        const std::array<Lanes, 2> read = reader.Read(row.index);
        EXPECT_EQ(read[0], row.left) << name << " " << row.index[0];
        EXPECT_EQ(read[1], row.right) << name << " " << row.index[0];
    }
}

TEST(InstStreamWaveRead, OutputsHoldWithoutMemory)
{
    TestWave mono(MonoFrames(), 1);
    ReaderBench reader(CInstStreamWaveRead::kTypeId, &mono.block);
    reader.bench.Compile();
    const Lanes held = {10, 20, 30, 40};
    EXPECT_EQ(reader.Read({1, 2, 3, 4})[0], held);
    reader.memory->block = nullptr;
    reader.Refresh();
    const std::array<Lanes, 2> read = reader.Read({5, 6, 7, 8});
    EXPECT_EQ(read[0], held);
    EXPECT_EQ(read[1], held);
    // A memory with less than one frame is no memory.
    TestWave empty({}, 1);
    reader.memory->block = &empty.block;
    reader.Refresh();
    EXPECT_EQ(reader.Read({0, 0, 0, 0})[0], held);
    reader.memory->block = &mono.block;
    reader.Refresh();
    EXPECT_EQ(reader.Read({0, 0, 0, 0})[0], (Lanes{0, 0, 0, 0}));
}

TEST(InstStreamWaveReadHop, RefreshesEveryEighthSampleAndClampsTheExponent)
{
    TestWave counting(CountingFloats(64), 1);
    ReaderBench reader(CInstStreamWaveReadHop::kTypeId, &counting.block);
    auto* exponent = new RecordingInst(reader.bench.GetRoot(), 0, 1, kCtInt);
    reader.bench.GetRoot()->m_content->AddComponent(exponent);
    reader.bench.Link(exponent, 0, reader.reader, 2);
    auto* hop = dynamic_cast<CInstStreamWaveReadHop*>(reader.reader);
    ASSERT_NE(hop, nullptr);
    const struct
    {
        int32_t exponent;
        uint32_t mask;
    } masks[] = {{20, 4095}, {-2, 0}, {12, 4095}, {0, 0}, {3, 7}};
    for (const auto& row : masks)
    {
        exponent->intValue = row.exponent;
        hop->L2R_TriggerId(hop->NewPassId(), 2);
        EXPECT_EQ(hop->GetHopMask(), row.mask) << row.exponent;
    }
    reader.bench.Compile();
    // The index follows the sample; the output changes only where the sample counter is a
    // multiple of 8.
    for (int sample = 0; sample < 40; ++sample)
    {
        const float index = float(sample);
        const std::array<Lanes, 2> read = reader.Read({index, index, index, index});
        const float expected = float(sample & ~7);
        EXPECT_EQ(read[0], (Lanes{expected, expected, expected, expected})) << sample;
    }
}

TEST(InstStreamWaveArrayRead, ServesEachLaneFromItsWave)
{
    TestWave mono(CountingFloats(5), 1);
    std::vector<float> stereoValues;
    for (int i = 0; i < 3; ++i)
        stereoValues.insert(stereoValues.end(), {10.0f + float(i), 20.0f + float(i)});
    TestWave stereo(stereoValues, 2);
    ReaderBench reader(CInstStreamWaveArrayRead::kTypeId, nullptr, kCtMemArray);
    auto* index = reader.bench.AddSource(kCtStream);
    reader.bench.Link(index, 0, reader.reader, 2);
    reader.memory->array = {&mono.block, &stereo.block};
    reader.bench.Compile();
    // Wave indexes clamp to 0 .. 1 and round; sample indexes clamp to each wave's own frames.
    reader.bench.Set(index, Lanes{4.0f, 0.0f, 7.0f, 2.0f});
    std::array<Lanes, 2> read = reader.Read({-1.0f, 1.0f, 5.0f, 0.4f});
    EXPECT_EQ(read[0], (Lanes{4, 10, 12, 2}));
    EXPECT_EQ(read[1], (Lanes{4, 20, 22, 2}));
    // A wave without a block ends the lanes at it: that lane and those below it hold.
    reader.memory->array = {&mono.block, nullptr};
    reader.Refresh();
    reader.bench.Set(index, Lanes{1.0f, 1.0f, 1.0f, 1.0f});
    read = reader.Read({0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_EQ(read[0], (Lanes{4, 10, 12, 1}));
    // A wave of four channels is read in frames of two floats, never past its end.
    TestWave four(CountingFloats(40), 4);
    reader.memory->array = {&four.block};
    reader.Refresh();
    reader.bench.Set(index, Lanes{100.0f, 5.0f, 19.0f, 0.0f});
    read = reader.Read({0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(read[0], (Lanes{38, 10, 38, 0}));
    EXPECT_EQ(read[1], (Lanes{39, 11, 39, 1}));
    // No waves: every lane holds.
    reader.memory->array.clear();
    reader.Refresh();
    read = reader.Read({0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(read[0], (Lanes{38, 10, 38, 0}));
}

TEST(InstStreamFloatArrayRead, WrapsItsRoundedIndexAroundTheTable)
{
    StreamBench bench;
    auto* reader = bench.Add<CInstStreamFloatArrayRead>(CInstStreamFloatArrayRead::kTypeId);
    ASSERT_NE(reader, nullptr);
    auto* array = new RecordingInst(bench.GetRoot(), 0, 1, kCtFloatArray);
    bench.GetRoot()->m_content->AddComponent(array);
    bench.Link(array, 0, reader, 0);
    StreamBenchSource* index = bench.AddSource(kCtStream);
    bench.Link(index, 0, reader, 1);
    bench.Watch(reader, 0);
    array->floatArray = CountingFloats(CInstStreamFloatArrayRead::kTableSize);
    reader->UpdateOutputs(); // as after a load
    bench.Compile();
    bench.Set(index, Lanes{2048.0f, -1.0f, 2.5f, 3.5f});
    bench.Run(1);
    EXPECT_EQ(bench.Lanes<float>(reader, 0), (Lanes{0.0f, 2047.0f, 2.0f, 4.0f}));
    // A shorter array replaces only the start; an empty one changes nothing.
    array->floatArray = {-1.0f, -2.0f};
    reader->L2R_TriggerId(reader->NewPassId(), 1);
    array->floatArray.clear();
    reader->L2R_TriggerId(reader->NewPassId(), 0);
    bench.Set(index, Lanes{0.0f, 1.0f, 2.0f, -2049.0f});
    bench.Run(1);
    EXPECT_EQ(bench.Lanes<float>(reader, 0), (Lanes{-1.0f, -2.0f, 2.0f, 2047.0f}));
}

} // namespace
