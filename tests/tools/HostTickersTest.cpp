// The 25 and 40 ms tickers inside the built plug-in: a schematic that holds them loads in the
// command-line host, and while it renders at the pace of real time each ticks its counter at
// most once per period; the counts are the left and right channels.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "engine/InstTicker.h"
#include "primitives/flow/InstCounter.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";

std::vector<uint8_t> BuildTickerSchematic()
{
    SchematicBuilder schematic;
    CInst* counters[2];
    const int16_t tickers[2] = {kTypeIdTicker25, kTypeIdTicker40};
    for (int i = 0; i < 2; ++i)
    {
        CInst* ticker = schematic.Add(tickers[i], 2, 2 + 6.0f * float(i));
        counters[i] = schematic.Add(CInstCounter::kTypeId, 12, 2 + 6.0f * float(i));
        schematic.Link(ticker->GetOutput(0), counters[i]->GetInput(0));
    }
    AddTwoChannelCode(schematic, counters[0]->GetOutput(0), counters[1]->GetOutput(0),
                      "streamin fast; streamin slow; streamout left; streamout right;\n"
                      "left = fast;\n"
                      "right = slow;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmTk";
    schematic.header.m_effectName = "Tickers";
    return schematic.Save();
}

TEST(HostTickers, EachTicksItsCounterAtMostOncePerPeriodWhileThePluginRuns)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildTickerSchematic(), "Tickers.so");
    const std::string output = temp / "out.wav";
    const auto start = std::chrono::steady_clock::now();
    ProgramRun run = RunProgram(
        kHost, {plugin, "--paced", "--seconds", "2", "--block", "441", "--output", output},
        {.withStandardError = true});
    const double elapsedMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(run.status, 0) << run.output;
    auto channels = ReadFloatWav(output);
    ASSERT_EQ(channels.size(), 2u);
    ASSERT_EQ(channels[0].size(), 88200u);
    const float fast = channels[0].back();
    const float slow = channels[1].back();
    // Ticks of a period fire late but never early: no more than the time allows.
    EXPECT_GE(fast, 1.0f);
    EXPECT_LE(fast, elapsedMilliseconds / 25 + 1);
    EXPECT_GE(slow, 1.0f);
    EXPECT_LE(slow, elapsedMilliseconds / 40 + 1);
}

} // namespace
