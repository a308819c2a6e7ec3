// The ASIO stream components on the JACK driver, against a jackd with the dummy driver of the
// test's own at two rates: in run mode 1 a code component's sine goes through the ASIO output
// into JACK, where a probe client measures its frequency, and the probe's signal fed into
// JACK comes out of the ASIO input component and back on the second output. A rate the server
// does not run at is refused, and the device runs on at the server's.

#include "graph/GraphFixture.h"
#include "platform/audio/JackServer.h"
#include "primitives/system/LoopbackNet.h"

#include "dsp/InstStreamCode.h"
#include "engine/AudioDeviceState.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "media/sequencer/InstSeqStream.h"
#include "media/sequencer/Sequencer.h"
#include "platform/ProcessState.h"
#include "platform/audio/AsioDriverRegistry.h"
#include "platform/audio/JackAsioDriver.h"
#include "registry/FactoryTable.h"
#include "streams/devices/AsioHost.h"
#include "streams/devices/InstStreamAsio.h"
#include "support/EnvironmentVariable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

constexpr float kProbeLevel = 0.25f;
constexpr size_t kMeasuredFrames = 16384;
// The sine advances 1/64 turn per sample: rate / 64 Hz.
constexpr int kSamplesPerCycle = 64;

// What the probe client records, written on its process thread only.
struct Probe
{
    jack_port_t* out = nullptr;
    jack_port_t* sine = nullptr;
    jack_port_t* echo = nullptr;
    std::array<float, kMeasuredFrames> sineSamples{};
    std::atomic<size_t> recorded{0};
    std::atomic<int> echoBlocks{0}; // blocks whose echo held the probe's level throughout
};

int ProbeProcess(jack_nframes_t frames, void* argument)
{
    Probe& probe = *static_cast<Probe*>(argument);
    auto* out = static_cast<float*>(jack_port_get_buffer(probe.out, frames));
    std::fill(out, out + frames, kProbeLevel);
    const auto* sine = static_cast<const float*>(jack_port_get_buffer(probe.sine, frames));
    const auto* echo = static_cast<const float*>(jack_port_get_buffer(probe.echo, frames));
    size_t recorded = probe.recorded.load(std::memory_order_relaxed);
    // The recording starts with the first sound.
    for (jack_nframes_t i = 0; i < frames && recorded < kMeasuredFrames; ++i)
        if (recorded > 0 || sine[i] != 0.0f)
            probe.sineSamples[recorded++] = sine[i];
    probe.recorded.store(recorded, std::memory_order_release);
    if (std::all_of(echo, echo + frames, [](float sample) { return sample == kProbeLevel; }))
        probe.echoBlocks.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

double MeasureFrequency(const Probe& probe, int rate)
{
    int crossings = 0;
    size_t first = 0;
    size_t last = 0;
    for (size_t i = 1; i < kMeasuredFrames; ++i)
        if (probe.sineSamples[i - 1] < 0.0f && probe.sineSamples[i] >= 0.0f)
        {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    if (crossings < 2)
        return 0;
    return double(crossings - 1) * rate / double(last - first);
}

// Run mode 1 with the process's ASIO drivers, the JACK driver reaching the server; everything
// back at rest afterwards.
class JackRunTime
{
public:
    explicit JackRunTime(const JackServer& server)
        : m_serverName("JACK_DEFAULT_SERVER", server.GetName())
    {
        platform::ResetProcessState();
        SetRunMode(1);
        ResetAudioDeviceState();
        m_previous = platform::SetAsioDriverEntries(platform::MakeDefaultAsioDriverEntries());
        ReloadAsioDriverList();
    }
    ~JackRunTime()
    {
        platform::SetAsioDriverEntries(m_previous);
        ReloadAsioDriverList();
        ResetAudioDeviceState();
        platform::ResetProcessState();
    }
    JackRunTime(const JackRunTime&) = delete;
    JackRunTime& operator=(const JackRunTime&) = delete;

private:
    ScopedEnvironmentVariable m_serverName;
    std::vector<platform::AsioDriverEntry> m_previous;
};

TEST(AsioJack, ACodeSinePlaysIntoJackAndJackInputComesOutOfTheInputComponent)
{
    if (!JackServer::IsInstalled())
        GTEST_SKIP() << "jackd is not installed (package jackd2)";
    for (int rate : {44100, 48000})
    {
        SCOPED_TRACE(rate);
        JackServer server(rate);
        jack_client_t* client = server.Connect("probe");
        ASSERT_NE(client, nullptr) << "jackd did not start";
        Probe probe;
        {
            JackRunTime runTime(server);
            TestSchematic schematic;
            auto* input = new CInstStreamAsioIn(schematic.root, {2, 2});
            schematic.root->m_content->AddComponent(input);
            auto* output = new CInstStreamAsioOut(schematic.root, {40, 2});
            schematic.root->m_content->AddComponent(output);
            auto* code = static_cast<CInstStreamCode*>(
                CreateInstById(kTypeIdDspCode, schematic.root, {20, 2}));
            schematic.root->m_content->AddComponent(code);
            CMultiLineStateData state;
            state.text = "streamin in; streamout left; streamout right;\n"
                         "float phase = 0;\n"
                         "phase = phase + 0.015625;\n"
                         "phase = phase - ((phase >= 1) & 1);\n"
                         "left = 0.5*sin1(phase);\n"
                         "right = in;\n";
            code->SetData(&state);

            output->ToggleOption(0);
            ASSERT_EQ(GetAudioDeviceState().running.load(), kAsioRunning);
            EXPECT_EQ(schematic.synth.GetSampleRate(), float(rate));
            ASSERT_EQ(input->m_outputs.size(), 2u);
            ASSERT_EQ(output->m_inputs.size(), 2u);
            EXPECT_EQ(output->m_inputs[0]->GetName(), "playback_1");
            schematic.Link(input, 0, code, 0);
            schematic.Link(code, 1, output, 0);
            schematic.Link(code, 2, output, 1);
            schematic.synth.RecompileStreams();
            ASSERT_TRUE(output->IsCompiled());

            probe.out =
                jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            probe.sine =
                jack_port_register(client, "sine", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            probe.echo =
                jack_port_register(client, "echo", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            jack_set_process_callback(client, &ProbeProcess, &probe);
            ASSERT_EQ(jack_activate(client), 0);
            const std::string own = platform::kJackClientName;
            ASSERT_EQ(jack_connect(client, (own + ":out_1").c_str(), "probe:sine"), 0);
            ASSERT_EQ(jack_connect(client, (own + ":out_2").c_str(), "probe:echo"), 0);
            ASSERT_EQ(jack_connect(client, "probe:out", (own + ":in_1").c_str()), 0);

            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while ((probe.recorded.load(std::memory_order_acquire) < kMeasuredFrames ||
                    probe.echoBlocks.load() < 2) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            jack_deactivate(client);
            ASSERT_EQ(probe.recorded.load(), kMeasuredFrames);
            EXPECT_GE(probe.echoBlocks.load(), 2);
            const double expected = double(rate) / kSamplesPerCycle;
            EXPECT_NEAR(MeasureFrequency(probe, rate), expected, expected * 0.005);
            const float peak =
                *std::max_element(probe.sineSamples.begin(), probe.sineSamples.end());
            EXPECT_NEAR(peak, 0.5f, 0.01f);

            output->ToggleOption(0);
            EXPECT_EQ(GetAudioDeviceState().running.load(), kNoAudioDevice);
        }
        jack_client_close(client);
    }
}

// The server runs at its own rate only: the driver refuses any other, so the engine stops and
// starts it again and keeps the server's rate. Its blocks go on: the song moves on with them,
// and the load meter measures them.
TEST(AsioJack, ARateTheServerRefusesLeavesTheDeviceRunningAtTheOldRate)
{
    if (!JackServer::IsInstalled())
        GTEST_SKIP() << "jackd is not installed (package jackd2)";
    JackServer server(48000);
    jack_client_t* client = server.Connect("waiter");
    ASSERT_NE(client, nullptr) << "jackd did not start";
    {
        JackRunTime runTime(server);
        TestSchematic schematic;
        CSequencer& sequencer = *schematic.synth.m_sequencer;
        auto* track = new CInstSeqStream(schematic.root, {2, 2});
        schematic.root->m_content->AddComponent(track);
        auto* output = new CInstStreamAsioOut(schematic.root, {40, 2});
        schematic.root->m_content->AddComponent(output);
        output->ToggleOption(0);
        ASSERT_EQ(GetAudioDeviceState().running.load(), kAsioRunning);
        ASSERT_EQ(schematic.synth.GetSampleRate(), 48000.0f);
        schematic.Link(track, 0, output, 0);
        schematic.synth.RecompileStreams();
        sequencer.Start();
        ASSERT_TRUE(loopback::WaitUntil([&] { return sequencer.GetPosition() > 0; }));

        schematic.synth.SetSampleRate(44100.0f, false);
        EXPECT_EQ(GetAudioDeviceState().running.load(), kAsioRunning);
        EXPECT_EQ(schematic.synth.GetSampleRate(), 48000.0f);
        EXPECT_EQ(GetAsioSampleRate(), 48000.0f);
        EXPECT_EQ(sequencer.GetSampleRate(), 48000.0);
        EXPECT_EQ(output->GetSelectedIndex(), 0);
        const uint64_t position = sequencer.GetPosition();
        EXPECT_TRUE(
            loopback::WaitUntil([&] { return sequencer.GetPosition() > position + 4 * 256; }));
        // More than half a second of audio measured.
        EXPECT_TRUE(
            loopback::WaitUntil([&] { return schematic.synth.m_cpuLoad.GetLoad() > 0.0f; }));

        output->ToggleOption(0);
        EXPECT_EQ(GetAudioDeviceState().running.load(), kNoAudioDevice);
    }
    jack_client_close(client);
}

} // namespace
