/*
 * Sends audio both ways between the JACK-backed ASIO driver and a probe client on a private jackd.
 * The probe's constant enters the driver's first input, while the ramp that BufferSwitch writes
 * leaves by its first output and is kept by ProbeProcess. Both callbacks share one Exchange with
 * the test thread, which waits on its condition variable. Buffers and callbacks are in place
 * before either client starts, and ports are connected only after both run. Both callbacks have
 * ended before the Exchange leaves the stack.
 */
#include "JackServer.h"

#include "platform/audio/JackAsioDriver.h"
#include "support/EnvironmentVariable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace
{

// A power of two is exact in a float, so the received input can be compared with ==.
constexpr float kProbeInput = 0.25f;

// Sample i of every block the driver's host writes.
float OutputSample(int32_t index)
{
    // Counting from 1 keeps sample 0 off zero, which ProbeProcess needs to tell a driver block
    // from silence. Sample 0 is 1/512 and sample 255 is 0.5, both exact.
    return float(index + 1) / 512.0f;
}

// What the buffer switch and the probe client saw; shared with their threads.
struct Exchange
{
    // Entries 0 and 1 are the inputs, 2 and 3 the outputs; BufferSwitch relies on this order.
    platform::AsioBufferInfo buffers[4];
    std::atomic<int> switches{0};
    std::atomic<int> inputsSeen{0}; // switches whose first input held the probe's signal
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex, unlike the atomic counters.
    std::vector<float> received; // a block the probe read from the driver's first output
    jack_port_t* probeIn = nullptr;
    jack_port_t* probeOut = nullptr;
};

// The buffer switch has no user argument, so it finds the exchange here. Set before the driver
// starts and cleared once the driver is gone.
Exchange* g_exchange = nullptr;

void BufferSwitch(int32_t half, int32_t)
{
    // Each channel has two buffers, and half picks the one to read or fill this time.
    Exchange& exchange = *g_exchange;
    const auto* input = static_cast<const float*>(exchange.buffers[0].buffers[half]);
    // Testing both ends rules out a block that the signal fills only in part.
    if (input[0] == kProbeInput && input[JackServer::kFrames - 1] == kProbeInput)
        exchange.inputsSeen.fetch_add(1);
    for (int output = 2; output < 4; ++output)
    {
        auto* samples = static_cast<float*>(exchange.buffers[output].buffers[half]);
        for (int i = 0; i < JackServer::kFrames; ++i)
            samples[i] = OutputSample(i);
    }
    exchange.switches.fetch_add(1);
    exchange.changed.notify_all();
}

int ProbeProcess(jack_nframes_t frames, void* argument)
{
    Exchange& exchange = *static_cast<Exchange*>(argument);
    auto* out = static_cast<float*>(jack_port_get_buffer(exchange.probeOut, frames));
    std::fill(out, out + frames, kProbeInput);
    const auto* in = static_cast<const float*>(jack_port_get_buffer(exchange.probeIn, frames));
    // Blocks from before the ports are connected are silent and must not count as received.
    if (in[0] != 0.0f)
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        exchange.received.assign(in, in + frames);
    }
    exchange.changed.notify_all();
    return 0;
}

TEST(JackAsioDriver, RendersThroughItsBufferSwitchIntoJackAndBack)
{
    if (!JackServer::IsInstalled())
        GTEST_SKIP() << "jackd is not installed (package jackd2)";
    JackServer server;
    jack_client_t* probe = server.Connect("probe");
    ASSERT_NE(probe, nullptr) << "jackd did not start";
    // The JACK library takes its default server name from this variable, so it is set before Init
    // to lead the driver to this test's server.
    ScopedEnvironmentVariable serverName("JACK_DEFAULT_SERVER", server.GetName());

    Exchange exchange;
    g_exchange = &exchange;
    std::unique_ptr<platform::IAsioDriver> driver = platform::MakeJackAsioDriver();
    ASSERT_TRUE(driver->Init(nullptr));
    int32_t inputs = 0;
    int32_t outputs = 0;
    ASSERT_EQ(driver->GetChannels(inputs, outputs), platform::kAsioOk);
    EXPECT_EQ(inputs, 2);
    EXPECT_EQ(outputs, 2);
    int32_t minimum = 0, maximum = 0, preferred = 0, granularity = -1;
    ASSERT_EQ(driver->GetBufferSize(minimum, maximum, preferred, granularity), platform::kAsioOk);
    EXPECT_EQ(preferred, JackServer::kFrames);
    EXPECT_EQ(minimum, JackServer::kFrames);
    double rate = 0;
    ASSERT_EQ(driver->GetSampleRate(rate), platform::kAsioOk);
    EXPECT_EQ(rate, JackServer::kRate);
    // The driver runs at the server's rate: 48000 is accepted, 44100 refused.
    EXPECT_EQ(driver->SetSampleRate(JackServer::kRate), platform::kAsioOk);
    EXPECT_NE(driver->SetSampleRate(44100), platform::kAsioOk);
    platform::AsioChannelInfo info;
    // Channels count from 0 but port names from 1, so channel 1 is "playback_2".
    info.channel = 1;
    info.isInput = 0;
    ASSERT_EQ(driver->GetChannelInfo(info), platform::kAsioOk);
    EXPECT_EQ(info.type, platform::kAsioFloat32Lsb);
    EXPECT_STREQ(info.name, "playback_2");

    exchange.buffers[0] = {1, 0, {}};
    exchange.buffers[1] = {1, 1, {}};
    exchange.buffers[2] = {0, 0, {}};
    exchange.buffers[3] = {0, 1, {}};
    platform::AsioCallbacks callbacks;
    callbacks.bufferSwitch = &BufferSwitch;
    ASSERT_EQ(driver->CreateBuffers(exchange.buffers, 4, JackServer::kFrames, &callbacks),
              platform::kAsioOk);

    exchange.probeIn = jack_port_register(probe, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    exchange.probeOut =
        jack_port_register(probe, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    // ProbeProcess uses both ports, so they are registered first, and JACK takes a process
    // callback only before the client is activated.
    jack_set_process_callback(probe, &ProbeProcess, &exchange);
    ASSERT_EQ(jack_activate(probe), 0);
    ASSERT_EQ(driver->Start(), platform::kAsioOk);
    const std::string own = platform::kJackClientName;
    ASSERT_EQ(jack_connect(probe, (own + ":out_1").c_str(), "probe:in"), 0);
    ASSERT_EQ(jack_connect(probe, "probe:out", (own + ":in_1").c_str()), 0);

    {
        // The lock is held through the comparison below, so the probe cannot replace the block
        // while it is being read.
        std::unique_lock<std::mutex> lock(exchange.mutex);
        const bool done = exchange.changed.wait_for(
            lock, std::chrono::seconds(60),
            [&]
            { return exchange.received.size() == JackServer::kFrames && exchange.inputsSeen > 0; });
        ASSERT_TRUE(done) << "switches: " << exchange.switches.load();
        for (int i = 0; i < JackServer::kFrames; ++i)
            ASSERT_EQ(exchange.received[i], OutputSample(i)) << i;
    }
    EXPECT_EQ(driver->Stop(), platform::kAsioOk);
    // Ends the calls of ProbeProcess, which holds a pointer to the local exchange.
    jack_deactivate(probe);
    jack_client_close(probe);
    EXPECT_EQ(driver->DisposeBuffers(), platform::kAsioOk);
    driver.reset();
    g_exchange = nullptr;
}

} // namespace
