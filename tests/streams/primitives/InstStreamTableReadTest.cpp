// The wave-table oscillator: its constants from the memory's size, its output against a model
// of the interpolation step by step, the reset edge, and the held output and phase without
// memory.

#include "streams/primitives/InstStreamTableRead.h"
#include "streams/StreamBench.h"
#include "streams/memory/MemoryFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace
{

using Lanes = std::array<float, 4>;

struct TableBench
{
    StreamBench bench;
    MemSource* memory = nullptr;
    StreamBenchSource* rate = nullptr;
    StreamBenchSource* offset = nullptr;
    StreamBenchSource* reset = nullptr;
    CInstStreamTableRead* table = nullptr;

    explicit TableBench(CMemBlock* block)
    {
        table = bench.Add<CInstStreamTableRead>(CInstStreamTableRead::kTypeId);
        memory = new MemSource(bench.GetRoot());
        bench.GetRoot()->m_content->AddComponent(memory);
        memory->block = block;
        bench.Link(memory, 0, table, 0);
        rate = bench.AddSource(kCtStream);
        offset = bench.AddSource(kCtStream);
        reset = bench.AddSource(kCtStreamBoolean);
        bench.Link(rate, 0, table, 1);
        bench.Link(offset, 0, table, 2);
        bench.Link(reset, 0, table, 3);
        bench.Watch(table, 0);
        Refresh();
        bench.Compile();
    }
    void Refresh() { table->L2R_TriggerId(table->NewPassId(), 0); }
};

// One lane of the oscillator as its steps state it, in the same float operations.
struct TableModel
{
    const std::vector<float>* values;
    int32_t tables;
    int32_t bits;
    float ramp = 0.0f;
    bool previousReset = false;

    float Step(float rate, float offset, bool reset)
    {
        const float phase = reset && !previousReset ? 0.0f : ramp;
        previousReset = reset;
        const int32_t wave =
            int32_t(std::nearbyint(std::min(1.0f / rate, float(tables - 1)) + -0.5f)) &
            (tables - 1);
        const int32_t start = wave << bits;
        const float advanced = rate * 0.5f + phase;
        ramp = advanced - std::trunc(advanced);
        const float position = (phase + offset) * float(2 * tables);
        const int32_t index = int32_t(std::nearbyint(position));
        const float d = (float(index) - position) + -0.5f;
        const int32_t mask = 2 * tables - 1;
        const float lower = (*values)[size_t((index & mask) + start)];
        const float upper = (*values)[size_t(((index + 1) & mask) + start)];
        return (lower - upper) * d + lower;
    }
};

TEST(InstStreamTableRead, TakesItsConstantsFromTheMemorySize)
{
    const struct
    {
        size_t floats;
        CInstStreamTableRead::TableConstants constants;
    } cases[] = {
        {8192, {128.0f, 63.0f, 127, 63, 7}}, // 32768 bytes
        {32, {8.0f, 3.0f, 7, 3, 3}},
        {50, {10.0f, 4.0f, 9, 4, 3}}, // five tables of ten floats
        {1, {0.0f, -1.0f, 0, 0, 0}},  // no whole table: the masks stay at 0
    };
    for (const auto& row : cases)
    {
        TestWave wave(std::vector<float>(row.floats, 0.0f), 1);
        TableBench bench(&wave.block);
        const CInstStreamTableRead::TableConstants constants = bench.table->GetTableConstants();
        EXPECT_EQ(constants.sampleMultiplier, row.constants.sampleMultiplier) << row.floats;
        EXPECT_EQ(constants.waveLimit, row.constants.waveLimit) << row.floats;
        EXPECT_EQ(constants.sampleMask, row.constants.sampleMask) << row.floats;
        EXPECT_EQ(constants.waveMask, row.constants.waveMask) << row.floats;
        EXPECT_EQ(constants.bits, row.constants.bits) << row.floats;
    }
}

TEST(InstStreamTableRead, InterpolatesWithinTheTableOfItsRate)
{
    // Four tables of eight floats, every value distinct.
    std::vector<float> values;
    for (int i = 0; i < 32; ++i)
        values.push_back(float(i * i) * 0.125f);
    TestWave wave(values, 1);
    TableBench bench(&wave.block);
    // Rates whose reciprocal lies away from the table boundaries (the code's reciprocal is an
    // approximation): 0.7 reads table 1, 0.4 table 2.
    const Lanes rate = {0.7f, 0.4f, 0.7f, 0.4f};
    const Lanes offset = {0.0f, 0.25f, -0.3f, 0.9f};
    std::array<TableModel, 4> model;
    model.fill(TableModel{&values, 4, 3});
    bench.bench.Set(bench.rate, rate);
    bench.bench.Set(bench.offset, offset);
    for (int sample = 0; sample < 24; ++sample)
    {
        // Lane 2 is reset from sample 10 on: its phase restarts once, at the rising edge.
        const bool reset = sample >= 10;
        bench.bench.Set(bench.reset, std::array<uint32_t, 4>{0, 0, reset ? ~0u : 0u, 0});
        bench.bench.Run(1);
        const Lanes output = bench.bench.Lanes<float>(bench.table, 0);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(output[size_t(lane)],
                      model[size_t(lane)].Step(rate[size_t(lane)], offset[size_t(lane)],
                                               lane == 2 && reset))
                << "sample " << sample << " lane " << lane;
    }
}

TEST(InstStreamTableRead, HoldsItsOutputAndPhaseWithoutMemory)
{
    std::vector<float> values;
    for (int i = 0; i < 8; ++i)
        values.push_back(float(i));
    TestWave wave(values, 1);
    TableBench bench(&wave.block);
    bench.bench.Set(bench.rate, Lanes{0.25f, 0.25f, 0.25f, 0.25f});
    bench.bench.Run(3);
    const Lanes held = bench.bench.Lanes<float>(bench.table, 0);
    bench.memory->block = nullptr;
    bench.Refresh();
    bench.bench.Run(5);
    EXPECT_EQ(bench.bench.Lanes<float>(bench.table, 0), held);
    // The phase went on from where it stopped: the next sample is the fourth.
    TableBench fresh(&wave.block);
    fresh.bench.Set(fresh.rate, Lanes{0.25f, 0.25f, 0.25f, 0.25f});
    fresh.bench.Run(4);
    bench.memory->block = &wave.block;
    bench.Refresh();
    bench.bench.Run(1);
    EXPECT_EQ(bench.bench.Lanes<float>(bench.table, 0), fresh.bench.Lanes<float>(fresh.table, 0));
}

} // namespace
