/*
 * Opens PCM streams through the shared ALSA system and checks listing, a write and start in both
 * directions, a bounded drain and a failed open, with no sound card needed. Open hands back an
 * owned stream or null and reports a code through its last argument. The drain test first adds a
 * device to ALSA's global configuration, which Open then finds by name.
 */
#include "platform/audio/PcmDevices.h"

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{

// ALSA's "null" device is there without a sound card.
TEST(AlsaPcm, TheNullDeviceOpensForPlaybackAndCapture)
{
    platform::IPcmSystem& alsa = platform::GetAlsaPcmSystem();
    const std::vector<platform::PcmDeviceInfo> outputs = alsa.ListOutputDevices();
    const auto isNull = [](const platform::PcmDeviceInfo& info) { return info.id == "null"; };
    ASSERT_TRUE(std::any_of(outputs.begin(), outputs.end(), isNull));
    const std::vector<platform::PcmDeviceInfo> inputs = alsa.ListCaptureDevices();
    ASSERT_TRUE(std::any_of(inputs.begin(), inputs.end(), isNull));
    EXPECT_EQ(std::count_if(outputs.begin(), outputs.end(),
                            [](const platform::PcmDeviceInfo& info) { return info.isDefault; }),
              1);

    // Both streams go out of scope at the end of a pass, so the second rate opens the device
    // afresh.
    for (int rate : {44100, 48000})
    {
        SCOPED_TRACE(rate);
        int32_t error = 1;
        std::unique_ptr<platform::IPcmStream> playback =
            alsa.Open("null", false, 2, rate, 4096, error);
        ASSERT_NE(playback, nullptr);
        EXPECT_EQ(error, platform::kPcmOk);
        EXPECT_GE(playback->GetAvailableFrames(), 256);
        // Write counts frames, not samples: 256 frames of two channels take 512 values.
        std::vector<int16_t> block(2 * 256, 1000);
        EXPECT_EQ(playback->Write(block.data(), 256), 256);
        EXPECT_EQ(playback->Start(), platform::kPcmOk);

        std::unique_ptr<platform::IPcmStream> capture =
            alsa.Open("null", true, 2, rate, 4096, error);
        ASSERT_NE(capture, nullptr);
        EXPECT_EQ(capture->Start(), platform::kPcmOk);
        EXPECT_GE(capture->GetAvailableFrames(), 0);
        playback->Stop();
        capture->Stop();
    }
}

// A drain ends within its limit even on a device that never plays and whose own drain blocks
// (as a sound server's plugin may, whatever the stream's non-blocking mode).
TEST(AlsaPcm, ADrainEndsWithinItsLimitWhereTheDevicesDrainBlocks)
{
    // Fills the global tree snd_config, which has to exist before a definition can be loaded into
    // it. The call returns 1 when it has read the files, so only a negative result is a failure.
    ASSERT_GE(snd_config_update(), 0);
    const std::string definition =
        "pcm_type.velmorant_blocking { lib \"" VELMORANT_BLOCKING_ALSA_PLUGIN "\" }\n"
        "pcm.velmorant_blocking { type velmorant_blocking }\n";
    snd_input_t* input = nullptr;
    ASSERT_EQ(snd_input_buffer_open(&input, definition.c_str(), ssize_t(definition.size())), 0);
    ASSERT_EQ(snd_config_load(snd_config, input), 0);
    snd_input_close(input);

    int32_t error = 1;
    std::unique_ptr<platform::IPcmStream> playback =
        platform::GetAlsaPcmSystem().Open("velmorant_blocking", false, 2, 44100, 4096, error);
    ASSERT_NE(playback, nullptr) << error;
    std::vector<int16_t> block(2 * 256, 1000);
    ASSERT_EQ(playback->Write(block.data(), 256), 256);
    ASSERT_EQ(playback->Start(), platform::kPcmOk);
    // Timed from after Start, so only the drain counts. Five seconds leaves a slow machine ample
    // room above 0.2 s and still fails if the ten-second block is waited out.
    const auto start = std::chrono::steady_clock::now();
    playback->Drain(200);
    // The device's drain blocks for ten seconds; the limit is a fifth of a second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The failure has to show twice: as a null stream and as a code other than kPcmOk.
TEST(AlsaPcm, AMissingDeviceIsNoDriver)
{
    int32_t error = 0;
    EXPECT_EQ(platform::GetAlsaPcmSystem().Open("no-such-device", false, 2, 44100, 4096, error),
              nullptr);
    EXPECT_NE(error, platform::kPcmOk);
}

} // namespace
