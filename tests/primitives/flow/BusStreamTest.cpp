// Streams through a bus, compiled as a plug-in compiles them: float, double and boolean
// elements reach the extract's outputs sample by sample; a new names text rebuilds the audio
// after its pass.

#include "MathsBench.h"
#include "engine/AudioEngineLock.h"
#include "platform/sys/GuiThread.h"
#include "primitives/flow/InstBusCreate.h"
#include "primitives/flow/InstBusExtract.h"
#include "streams/StreamBench.h"
#include "support/RebuildCounter.h"
#include "support/SlowStepProbe.h"

#include <gtest/gtest.h>

namespace
{

struct Buses
{
    CInstBusCreate* create;
    CInstBusExtract* extract;
    ValueSource* createNames;
    ValueSource* extractNames;
};

// A bus create and a bus extract, each with its names linked from a source of its own.
Buses AddBuses(StreamBench& bench, const char* createNames, const char* extractNames)
{
    CInstCustom* root = bench.GetRoot();
    Buses buses{bench.Add<CInstBusCreate>(CInstBusCreate::kTypeId),
                bench.Add<CInstBusExtract>(CInstBusExtract::kTypeId),
                new ValueSource(root, S(createNames)), new ValueSource(root, S(extractNames))};
    root->m_content->AddComponent(buses.createNames);
    root->m_content->AddComponent(buses.extractNames);
    LinkNotified(root, buses.createNames->GetOutput(0), buses.create->GetInput(0));
    LinkNotified(root, buses.extractNames->GetOutput(0), buses.extract->GetInput(0));
    buses.create->UpdateOutputs();
    buses.extract->UpdateOutputs();
    return buses;
}

TEST(BusStreams, FloatDoubleAndBooleanElementsReachTheOutputsSampleBySample)
{
    StreamBench bench;
    CInstCustom* root = bench.GetRoot();
    auto [create, extract, createNames, extractNames] = AddBuses(bench, "f, d, b", "b, f, d");

    const int types[] = {kCtStream, kCtStreamDouble, kCtStreamBoolean};
    StreamBenchSource* sources[3];
    for (int i = 0; i < 3; ++i)
    {
        sources[i] = bench.AddSource(types[i]);
        LinkNotified(root, sources[i]->GetOutput(0), create->GetInput(i + 1));
    }
    LinkNotified(root, create->GetOutput(0), extract->GetInput(1));
    // Extract output k carries the element of create input kElement[k].
    const int element[] = {2, 0, 1};
    for (int k = 0; k < 3; ++k)
    {
        bench.Watch(extract, k);
        extract->R2L_SetInOutType(extract->NewPassId(), types[element[k]], k);
        ASSERT_EQ(extract->GetOutput(k)->GetType(), types[element[k]]);
    }
    bench.Compile();

    CMonoSoundProcess* process = bench.GetOutput()->GetSoundProcess();
    ASSERT_NE(process, nullptr);
    auto lanes = [&](int k)
    {
        const int32_t offset = extract->R2L_GetOffset(0, k);
        EXPECT_TRUE(process->GetData().Contains(offset, 32)) << k;
        return process->GetData().GetBytes() + offset;
    };
    for (int sample = 0; sample < 3; ++sample)
    {
        const float f = 0.25f * float(sample + 1);
        const double d = -1.0 / 3.0 * (sample + 1);
        const uint32_t b = sample % 2 == 0 ? 0xFFFFFFFFu : 0u;
        bench.Set(sources[0], std::array<float, 4>{f, -f, 2 * f, 0.0f});
        bench.Set(sources[1], std::array<double, 4>{d, -d, 0.5, 0.0});
        bench.Set(sources[2], std::array<uint32_t, 4>{b, ~b, b, 0u});
        bench.Run(1);

        std::array<uint32_t, 4> masks{};
        std::memcpy(masks.data(), lanes(0), sizeof(masks));
        EXPECT_EQ(masks, (std::array<uint32_t, 4>{b, ~b, b, 0u})) << sample;
        std::array<float, 4> floats{};
        std::memcpy(floats.data(), lanes(1), sizeof(floats));
        EXPECT_EQ(floats, (std::array<float, 4>{f, -f, 2 * f, 0.0f})) << sample;
        std::array<double, 4> doubles{};
        std::memcpy(doubles.data(), lanes(2), sizeof(doubles));
        EXPECT_EQ(doubles, (std::array<double, 4>{d, -d, 0.5, 0.0})) << sample;
    }
    // Each stream output has its own slot after the 32-byte scratch area.
    EXPECT_EQ(extract->R2L_GetOffset(0, 0), extract->GetBaseOffset() + 32);
    EXPECT_EQ(extract->R2L_GetOffset(0, 2), extract->GetBaseOffset() + 96);
}

// A new names text that a pass delivers rebuilds the engine's audio after the pass: the code is
// made executable with the audio mutex free and put in place in short holds of its own; the
// extract's requests for each of its stream outputs make one rebuild.
TEST(BusStreams, ANamesTriggerInAPassRebuildsTheAudioAfterItWithTheMutexFree)
{
    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope gui{clock};
    StreamBench bench;
    bench.GetEngine().SetVstAudioOutput(bench.GetOutput());
    CInstCustom* root = bench.GetRoot();
    auto [create, extract, createNames, extractNames] = AddBuses(bench, "f, g", "f, g");
    for (int i = 0; i < 2; ++i)
        LinkNotified(root, bench.AddSource(kCtStream)->GetOutput(0), create->GetInput(i + 1));
    LinkNotified(root, create->GetOutput(0), extract->GetInput(1));
    for (int k = 0; k < 2; ++k)
    {
        bench.Watch(extract, k);
        extract->R2L_SetInOutType(extract->NewPassId(), kCtStream, k);
    }
    bench.Compile();
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    RebuildCounter rebuilds(&bench.GetEngine());
    ScopedSlowStepProbe probe;
    const std::pair<CInst*, ValueSource*> buses[] = {{create, createNames},
                                                     {extract, extractNames}};
    for (const auto& [bus, names] : buses)
    {
        rebuilds.count = 0;
        probe.Clear();
        names->value = S("g, f");
        {
            // A pass: the GUI lock, then the audio mutex.
            std::lock_guard<RankedMutex> lock(platform::GuiThread::Get().GetGuiMutex());
            AudioEngineGuard hold;
            bus->L2R_TriggerId(bus->NewPassId(), 0);
            EXPECT_EQ(rebuilds.count, 0) << bus->GetTypeId();
        }
        EXPECT_TRUE(probe.Steps("audio code").empty()) << bus->GetTypeId();
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
        EXPECT_EQ(rebuilds.count, 1) << bus->GetTypeId();
        EXPECT_TRUE(probe.RanOutsideTheMutex("audio code")) << bus->GetTypeId();
        EXPECT_TRUE(bench.GetOutput()->IsCompiled()) << bus->GetTypeId();
    }
}

} // namespace
