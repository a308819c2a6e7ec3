#include "engine/CpuLoadMeter.h"

#include <gtest/gtest.h>

#include <thread>

TEST(CpuLoadMeter, MeasuresAfterHalfASecondOfAudio)
{
    CCpuLoadMeter meter;
    EXPECT_FLOAT_EQ(meter.GetLoad(), -1.0f);
    meter.Update(0.1f, 0.25f);
    meter.Update(0.1f, 0.25f);
    EXPECT_FLOAT_EQ(meter.GetLoad(), -1.0f); // exactly half a second is not yet more
    meter.Update(0.1f, 0.25f);
    unsigned processors = std::thread::hardware_concurrency();
    EXPECT_NEAR(meter.GetLoad(), 0.3f / 0.75f / static_cast<float>(processors ? processors : 1),
                1e-6);
    // The accumulators start again after a measurement.
    meter.Update(1.0f, 0.1f);
    EXPECT_NEAR(meter.GetLoad(), 0.3f / 0.75f / static_cast<float>(processors ? processors : 1),
                1e-6);
    meter.Reset();
    EXPECT_FLOAT_EQ(meter.GetLoad(), -1.0f);
}
