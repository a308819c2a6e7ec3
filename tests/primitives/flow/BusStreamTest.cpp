// Streams through a bus, compiled as a plug-in compiles them: float, double and boolean
// elements reach the extract's outputs sample by sample.

#include "MathsBench.h"
#include "primitives/flow/InstBusCreate.h"
#include "primitives/flow/InstBusExtract.h"
#include "streams/StreamBench.h"

#include <gtest/gtest.h>

namespace
{

TEST(BusStreams, FloatDoubleAndBooleanElementsReachTheOutputsSampleBySample)
{
    StreamBench bench;
    CInstCustom* root = bench.GetRoot();
    auto* create = bench.Add<CInstBusCreate>(CInstBusCreate::kTypeId);
    auto* extract = bench.Add<CInstBusExtract>(CInstBusExtract::kTypeId);
    auto* createNames = new ValueSource(root, S("f, d, b"));
    auto* extractNames = new ValueSource(root, S("b, f, d"));
    root->m_content->AddComponent(createNames);
    root->m_content->AddComponent(extractNames);
    LinkNotified(root, createNames->GetOutput(0), create->GetInput(0));
    LinkNotified(root, extractNames->GetOutput(0), extract->GetInput(0));
    create->UpdateOutputs();
    extract->UpdateOutputs();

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

} // namespace
